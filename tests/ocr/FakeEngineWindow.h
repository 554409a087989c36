#pragma once

// The main window with the fake plug-in behind the process binding.
#include "image/widgets/PictureView.h"
#include "ocr/EngineBinding.h"
#include "tests/app/AppFixture.h"
#include "tests/ocr/fakeplugin/FakeState.h"

#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

class FakeEngineWindowTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        engine =
            std::make_unique<qm::ProcessEngineBinding>(std::vector<std::string>{QM_FAKE_PLUGIN});
        ASSERT_TRUE(engine->EngineAvailable());
        keep = dlopen(QM_FAKE_PLUGIN, RTLD_NOW | RTLD_NOLOAD); // the log outlives the binding
        state = reinterpret_cast<fake::StateFn>(dlsym(keep, fake::kStateName))();
        state->calls.clear();
    }
    void TearDown() override {
        AppTest::TearDown();
        engine.reset();
        state->reset();
        dlclose(keep);
    }
    TMainForm& started() {
        TMainForm& f = window();
        f.runFormCreate(); // the start-up picture is not beside the test: one error box
        f.ImageEnVect->setPicture(qm::Picture(50, 20, qm::PixelKind::Gray8));
        return f;
    }

    std::unique_ptr<qm::ProcessEngineBinding> engine;
    void* keep = nullptr;
    fake::State* state = nullptr;
};
