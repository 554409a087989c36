/*
 * Test fixture for the main window. SetUp installs RecordingBoxes and RecordingShell, so the code
 * under test records its messages and shell requests instead of showing them. The window is built
 * lazily by window(), and activeWindow() also shows and activates it. TearDown destroys the window
 * before removing the fakes, so anything the window does while closing still reaches the recording
 * objects. The ribbon helpers report the active tab's caption and whether context groups 0 and 1
 * are visible.
 */
#pragma once

#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "app/Shell.h"
#include "app/ribbon/Ribbon.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// Message boxes written down instead of shown.
struct RecordingBoxes : qm::MessageBoxes {
    struct Box {
        Icon icon;
        QString caption, text;
    };
    std::vector<Box> shown;
    // Tests set this before the action that asks; ask returns it for every question.
    Answer answer = Answer::Cancel; // what every question is answered
    void show(QWidget*, Icon icon, const QString& caption, const QString& text) override {
        shown.push_back({icon, caption, text});
    }
    Answer ask(QWidget*, const QString& caption, const QString& text) override {
        // Questions are recorded with the Question icon alongside the plain boxes, so a test can
        // count them by caption.
        shown.push_back({Icon::Question, caption, text});
        return answer;
    }
};

// The desktop shell written down instead of asked.
struct RecordingShell : qm::Shell {
    std::vector<QString> opened;
    // Lets a test act at the moment the window asks to open something.
    std::function<void()> onOpen;
    void open(const QString& address) override {
        opened.push_back(address);
        if (onOpen)
            onOpen();
    }
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        qm::setMessageBoxes(&boxes);
        qm::setShell(&shell);
    }
    void TearDown() override {
        // Reset before removing the fakes, so the window's destruction still reaches them rather
        // than a null handler.
        form.reset();
        qm::setMessageBoxes(nullptr);
        qm::setShell(nullptr);
    }

    // A built window, not shown and without FormCreate.
    TMainForm& window() {
        if (!form)
            form = std::make_unique<TMainForm>();
        return *form;
    }
    // The window shown and activated for the first time.
    TMainForm& activeWindow() {
        TMainForm& f = window();
        f.show();
        f.activateWindow();
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // reference.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        QApplication::processEvents();
        return f;
    }
    qm::ribbon::Ribbon& ribbon() { return *window().ribbon(); }
    QString activeTab() {
        const int t = ribbon().tabs().activeTab();
        // A negative index, meaning no active tab, gives an empty caption.
        return t < 0 ? QString() : ribbon().tabCaption(t);
    }
    bool documentTools() { return ribbon().tabs().isContextVisible(0); }
    bool imageTools() { return ribbon().tabs().isContextVisible(1); }

    RecordingBoxes boxes;
    RecordingShell shell;
    std::unique_ptr<TMainForm> form;
};
