/*
 * Tests how loadPictureFile fails. A missing file or a folder throws Error. An empty name, an
 * unknown or absent extension and an unreadable PDF return an aborted outcome with no picture and,
 * where one exists, a reason.
 */
#include "image/formats/LoadOperation.h"
#include "base/Error.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace qm;
namespace fs = std::filesystem;

TEST(LoadOperation, MissingFileNamesItsFullPath) {
    const fs::path dir = fs::temp_directory_path();
    // Changes the process's working directory, so the relative name resolves against the temp
    // folder. The change lasts for later tests in the same process.
    fs::current_path(dir);
    try {
        loadPictureFile("no-such-page.png", 0);
        FAIL() << "no error";
    } catch (const Error& e) {
        // The message carries the absolute, lexically normalised path, not the relative name
        // passed in.
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open file \"" + (dir / "no-such-page.png").lexically_normal().string() +
                      "\". No such file or directory");
    }
}

TEST(LoadOperation, AFolderCannotBeOpened) {
    const fs::path dir = fs::temp_directory_path() / "qm-folder.png";
    fs::create_directories(dir);
    // A directory named like a PNG still throws instead of giving a quiet outcome.
    EXPECT_THROW(loadPictureFile(dir.string(), 0), Error);
}

TEST(LoadOperation, QuietOutcomes) {
    const fs::path dir = fs::temp_directory_path();
    const fs::path pdf = dir / "qm-page.pdf";
    std::ofstream(pdf) << "%PDF-1.4";
    for (const std::string& name :
         {std::string(), (dir / "page.xyz").string(), pdf.string(), (dir / "noext").string()}) {
        // None of these names gives a picture, and none throws.
        const LoadOutcome out = loadPictureFile(name, 0);
        EXPECT_TRUE(out.aborted) << name;
        EXPECT_FALSE(out.picture) << name;
    }
}

TEST(LoadOperation, SaysWhyAFileYieldsNoPicture) {
    const fs::path dir = fs::temp_directory_path() / "qm-reasons";
    fs::create_directories(dir);
    auto file = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    // The first 20 bytes of a PNG: the signature and part of the header chunk.
    const std::string pngStart("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x10", 20);
    struct Case {
        std::string name;
        std::string reason;
    } cases[] = {
        {file("page.xyz", "words"), "\".xyz\" is not the extension of a picture format"},
        {file("noext", "words"), "The name has no extension to tell its picture format"},
        {file("page.eps", "%!PS-Adobe-3.0 EPSF-3.0\n"), "PostScript Level 2 files are not read"},
        {file("page.pdf", "%PDF-1.4\n"), ""}, // poppler gives no reason of its own
        {file("notes.png", "plain words, not a picture"), "Not a PNG file"},
        {file("cut.png", pngStart), "unexpected end of file"},
        {file("notes.jpg", "plain words"), "Not a JPEG file: starts with 0x70 0x6c"},
    };
    // The reason comes either from the extension check or from the format's own reader, and the
    // JPEG reader names the first two bytes in hex.
    for (const Case& c : cases) {
        const LoadOutcome out = loadPictureFile(c.name, 0);
        EXPECT_FALSE(out.picture) << c.name;
        EXPECT_TRUE(out.aborted) << c.name;
        EXPECT_EQ(out.reason, c.reason) << c.name;
    }
}
