// The picture core's modules load whole, and only from absolute paths.
#include "image/formats/PictureModule.h"
#include "image/formats/LoadOperation.h"
#include "image/formats/dicom/DicomModule.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace qm;

namespace {

// Checks that a PictureModule yields its entry points only when the module loads from an absolute
// path and every named symbol is found. The path comes either from setPath or from the folder in
// QUILLMOOR_MODULE_DIR. It also checks that a load needing a missing module gives that as its
// reason. kDicomEntries names both entry points of the DICOM module.
const std::vector<const char*> kDicomEntries{dicom::kReadFrameSymbol, dicom::kCountFramesSymbol};

TEST(PictureModule, LoadsOnlyAModuleWithEveryEntryPointFromAnAbsolutePath) {
    const std::string module = QM_BIN_DIR "/libquillmoor-dicom.so";
    const struct {
        const char* what;
        std::string path;
        std::vector<const char*> entries;
        bool loads;
    } cases[] = {
        {"the module", module, kDicomEntries, true},
        {"an entry point it lacks", module, {dicom::kReadFrameSymbol, "qm_no_such_entry"}, false},
        {"no such file", QM_BIN_DIR "/libquillmoor-none.so", kDicomEntries, false},
        {"a path from the working folder", "./libquillmoor-dicom.so", kDicomEntries, false},
    };
    // In the module's folder: a relative name would find it there if it were searched.
    const std::string before = std::filesystem::current_path().string();
    // ASSERT stops the test if the folder cannot be entered, since every case depends on the
    // working folder.
    ASSERT_EQ(::chdir(QM_BIN_DIR), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PictureModule m(dicom::kModuleFileName, c.entries);
        m.setPath(c.path);
        // Entry points come all or none: a module missing one symbol yields zero entries, not the
        // ones it has.
        EXPECT_EQ(m.entryPoints().size(), c.loads ? c.entries.size() : 0u);
    }
    // Restores the working folder for the tests that follow.
    ASSERT_EQ(::chdir(before.c_str()), 0);
}

TEST(PictureModule, ProgramsElsewhereNameTheModuleFolderByAnAbsolutePathOnly) {
    const char* set = std::getenv("QUILLMOOR_MODULE_DIR");
    // Saves the variable so that it can be restored afterwards, or unset again if it was not set.
    const std::string saved = set ? set : "";
    const std::string before = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir(QM_BIN_DIR), 0);
    ::setenv("QUILLMOOR_MODULE_DIR", QM_BIN_DIR, 1);
    EXPECT_FALSE(PictureModule(dicom::kModuleFileName, kDicomEntries).entryPoints().empty());
    ::setenv("QUILLMOOR_MODULE_DIR", ".", 1);
    // "." names the same folder, the current one, but as a relative path, so no entry points are
    // found.
    EXPECT_TRUE(PictureModule(dicom::kModuleFileName, kDicomEntries).entryPoints().empty());
    ASSERT_EQ(::chdir(before.c_str()), 0);
    if (set)
        ::setenv("QUILLMOOR_MODULE_DIR", saved.c_str(), 1);
    else
        ::unsetenv("QUILLMOOR_MODULE_DIR");
}

TEST(PictureModuleDeathTest, AMissingModuleIsGivenAsTheReasonTheFileYieldsNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: no module loaded yet
    // The child runs the block and exits 0 only when no picture was loaded and the reason names
    // the missing module; "" accepts any error output.
    EXPECT_EXIT(
        {
            // This program does not sit beside the module, and is not told where it is.
            ::unsetenv("QUILLMOOR_MODULE_DIR");
            const LoadOutcome out =
                loadPictureFile(QM_TESTDATA "/formats/dicom/pydicom/CT_small.dcm", 0);
            const bool named =
                !out.picture && out.reason ==
                                    "The DICOM module libquillmoor-dicom.so is missing from "
                                    "Quillmoor's installation";
            std::_Exit(named ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
