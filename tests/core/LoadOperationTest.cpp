#include "image/formats/LoadOperation.h"
#include "base/Error.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace qm;
namespace fs = std::filesystem;

TEST(LoadOperation, MissingFileNamesItsFullPath) {
    const fs::path dir = fs::temp_directory_path();
    fs::current_path(dir);
    try {
        loadPictureFile("no-such-page.png", 0);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open file \"" + (dir / "no-such-page.png").lexically_normal().string() +
                      "\". No such file or directory");
    }
}

TEST(LoadOperation, AFolderCannotBeOpened) {
    const fs::path dir = fs::temp_directory_path() / "qm-folder.png";
    fs::create_directories(dir);
    EXPECT_THROW(loadPictureFile(dir.string(), 0), Error);
}

TEST(LoadOperation, QuietOutcomes) {
    const fs::path dir = fs::temp_directory_path();
    const fs::path pdf = dir / "qm-page.pdf";
    std::ofstream(pdf) << "%PDF-1.4";
    for (const std::string& name :
         {std::string(), (dir / "page.xyz").string(), pdf.string(), (dir / "noext").string()}) {
        const LoadOutcome out = loadPictureFile(name, 0);
        EXPECT_TRUE(out.aborted) << name;
        EXPECT_FALSE(out.picture) << name;
    }
}
