// The Tesseract plug-in itself, on real pages.
#include "ocr/OcrCommand.h"
#include "tests/ocr/OcrFixtures.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(RealEngine, Loads) {
    EngineBinding binding({QM_REAL_PLUGIN});
    ASSERT_TRUE(binding.EngineAvailable()) << binding.loadProblem();
}

} // namespace
} // namespace qm
