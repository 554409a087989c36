#pragma once

// The window with the fake engine held inside Recognize, for tests of what
// happens while it reads.
#include "app/ribbon/RibbonItem.h"
#include "tests/ocr/FakeEngineWindow.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ReadingFixture : public FakeEngineWindowTest {
protected:
    void SetUp() override {
        FakeEngineWindowTest::SetUp();
        state->gate.closed = true;
    }
    void TearDown() override {
        safety.reset();
        FakeEngineWindowTest::TearDown();
    }

    // Runs `action` once the engine is inside Recognize, with the window's
    // event loop running; the reading then goes on until the action (or the
    // test) opens the gate or cancels. A reading left hanging ends after a while.
    void whileReading(std::function<void()> action) {
        auto* poll = new QTimer;
        poll->setInterval(2);
        const QDeadlineTimer deadline(10000);
        QObject::connect(poll, &QTimer::timeout, [this, poll, deadline, action] {
            if (!state->gate.waiting && !deadline.hasExpired())
                return;
            poll->stop();
            poll->deleteLater();
            EXPECT_TRUE(state->gate.waiting) << "the engine was never reached";
            action();
            safety = std::make_unique<QTimer>();
            safety->setSingleShot(true);
            QObject::connect(safety.get(), &QTimer::timeout, [this] {
                ADD_FAILURE() << "the reading was left hanging";
                state->gate.closed = false;
            });
            safety->start(10000);
        });
        poll->start();
    }
    static bool on(TMainForm& f, const char* item) { return f.item(item).isEnabled(); }
    std::size_t count(const std::string& name) const {
        const std::vector<std::string> n = state->names();
        return std::size_t(std::count(n.begin(), n.end(), name));
    }

    std::unique_ptr<QTimer> safety;
};
