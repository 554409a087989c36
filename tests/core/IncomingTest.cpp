/*
 * Tests how clipboard or drop data is understood: parsing a text/uri-list into local paths,
 * judging a path as a picture by its name, choosing among the offered MIME types, and decoding
 * offered bytes into a Picture. chooseIncoming takes the offered types, a callback that fetches
 * the uri list, and whether the toolkit can read an image. It returns an IncomingChoice that names
 * a file, lists data types to try in order, or says another image or nothing.
 */
#include "image/formats/Incoming.h"
#include "image/Dib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qm::IncomingChoice;
using namespace std::literals;

// Only file URIs with no host or with localhost become paths. Percent escapes decode as UTF-8, the
// scheme matches in any case, and # comment lines and CRLF or LF endings are accepted. Other hosts
// and schemes, bad or cut escapes, escaped or raw NUL bytes, raw tabs, and empty or relative
// entries are dropped.
TEST(Incoming, LocalFilesFromUriList) {
    struct Case {
        std::string_view list;
        std::vector<std::string> files;
    } cases[] = {
        {"file:///tmp/a.png\r\n", {"/tmp/a.png"}},
        {"file:///tmp/a.png", {"/tmp/a.png"}},
        {"file://localhost/tmp/b%20c.png\n", {"/tmp/b c.png"}},
        {"FILE:///tmp/Caps.PNG\n", {"/tmp/Caps.PNG"}},
        {"file:/tmp/short.png\n", {"/tmp/short.png"}},
        {"file:///tmp/Gr%C3%B6%C3%9Fe.png\n", {"/tmp/Größe.png"}},
        {"# copied by a file manager\r\nfile:///a.tif\r\nfile:///b.jpg\r\n", {"/a.tif", "/b.jpg"}},
        {"file://otherhost/share/x.png\n", {}},
        {"https://example.org/x.png\nsmb://server/x.png\n", {}},
        {"file:///broken%zz.png\nfile:///nul%00.png\nfile:///cut%2\n", {}},
        {"file://\nfile:relative.png\n\n", {}},
        {"file:///raw\0nul.png\nfile:///tab\there.png\n"sv, {}},
        {"", {}},
    };
    // The sv suffix on the raw-NUL case keeps the embedded NUL inside the view; without it the
    // string would end at the NUL.
    for (const Case& c : cases)
        EXPECT_EQ(qm::localFilesFromUriList(c.list), c.files) << c.list;
}

TEST(Incoming, PictureFileNamesFollowTheFormatTable) {
    // Only the extension of the last path component decides, through the format table. A dot in a
    // folder name is not enough, and .eps is refused.
    for (const char* yes :
         {"/a/b.png", "/a/b.TIF", "/a/b.jpeg", "/a/b.dcx", "/a/b.pbm", "/a/b.pdf"})
        EXPECT_TRUE(qm::isPictureFileName(yes)) << yes;
    for (const char* no : {"/a/b.txt", "/a/b", "/a.png/b", "/a/b.eps", "/a/.png.d/x"})
        EXPECT_FALSE(qm::isPictureFileName(no)) << no;
}

// The expected dataTypes are lower-cased and ordered PNG, BMP, GIF, then JPEG, whatever order they
// were offered in. A picture file from the uri list beats image data. A list with no picture name
// falls back to the data.
TEST(Incoming, WhatWinsAmongTheOfferedFormats) {
    struct Case {
        const char* what;
        std::vector<std::string> offered;
        const char* uriList;
        bool toolkitImage;
        IncomingChoice::Kind kind;
        std::string file;
        std::vector<std::string> dataTypes;
    } cases[] = {
        {"nothing", {}, "", false, IncomingChoice::Kind::Nothing, {}, {}},
        {"text only",
         {"text/plain", "UTF8_STRING"},
         "",
         false,
         IncomingChoice::Kind::Nothing,
         {},
         {}},
        {"png", {"image/png"}, "", true, IncomingChoice::Kind::Data, {}, {"image/png"}},
        {"lossless first",
         {"image/jpeg", "image/bmp", "image/png", "image/gif"},
         "",
         true,
         IncomingChoice::Kind::Data,
         {},
         {"image/png", "image/bmp", "image/gif", "image/jpeg"}},
        {"case of the type",
         {"IMAGE/PNG"},
         "",
         true,
         IncomingChoice::Kind::Data,
         {},
         {"image/png"}},
        {"only the toolkit reads it",
         {"image/webp"},
         "",
         true,
         IncomingChoice::Kind::OtherImage,
         {},
         {}},
        {"unreadable and the toolkit neither",
         {"image/webp"},
         "",
         false,
         IncomingChoice::Kind::Nothing,
         {},
         {}},
        {"a copied file beats its data",
         {"text/uri-list", "image/png"},
         "file:///pages/scan.tif\r\n",
         true,
         IncomingChoice::Kind::File,
         "/pages/scan.tif",
         {}},
        {"the first picture among the files",
         {"text/uri-list"},
         "file:///notes.txt\r\nfile:///pages/two.png\r\nfile:///pages/three.png\r\n",
         false,
         IncomingChoice::Kind::File,
         "/pages/two.png",
         {}},
        {"no picture among the files, data instead",
         {"text/uri-list", "image/png"},
         "file:///notes.txt\r\n",
         true,
         IncomingChoice::Kind::Data,
         {},
         {"image/png"}},
        {"a web address is no file",
         {"text/uri-list"},
         "https://example.org/page.png\r\n",
         false,
         IncomingChoice::Kind::Nothing,
         {},
         {}},
    };
    for (const Case& c : cases) {
        // Counts the callback's calls, to check that the uri list is fetched once and only when
        // text/uri-list is offered.
        int fetched = 0;
        const IncomingChoice got = qm::chooseIncoming(
            c.offered,
            [&] {
                ++fetched;
                return std::string(c.uriList);
            },
            c.toolkitImage);
        EXPECT_EQ(got.kind, c.kind) << c.what;
        EXPECT_EQ(got.file, c.file) << c.what;
        EXPECT_EQ(got.dataTypes, c.dataTypes) << c.what;
        const bool offersList =
            std::find(c.offered.begin(), c.offered.end(), "text/uri-list") != c.offered.end();
        EXPECT_EQ(fetched, offersList ? 1 : 0) << c.what << ": the list is read only when offered";
    }
}

TEST(Incoming, OurOwnCopyPastesBackWithItsPixelKind) {
    // A width of 13 pixels leaves a partial last byte in each 1-bit row. The decoded picture must
    // stay Bw1 and equal pixel for pixel, not be widened to colour.
    qm::Picture bw(13, 5, qm::PixelKind::Bw1);
    for (int y = 0; y < bw.height(); ++y)
        bw.mutableRow(y)[0] = std::uint8_t(0xA5 ^ y);
    const std::vector<std::uint8_t> bmp = qm::encodeBmpFile(bw, std::nullopt, 300, 300);
    const auto back = qm::decodeIncomingData("image/bmp", bmp);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->kind(), qm::PixelKind::Bw1);
    EXPECT_TRUE(*back == bw);
}

// Truncated bytes, bytes that do not match their label, empty input and a type with no reader all
// give no value. The intact BMP decodes, so the failures come from the input.
TEST(Incoming, DataThatIsNotFullyDecodedIsNothing) {
    qm::Picture gray(8, 8, qm::PixelKind::Gray8);
    const std::vector<std::uint8_t> bmp = qm::encodeBmpFile(gray, std::nullopt, 96, 96);
    const std::vector<std::uint8_t> cut(bmp.begin(), bmp.begin() + std::ptrdiff_t(bmp.size() / 2));
    EXPECT_FALSE(qm::decodeIncomingData("image/bmp", cut).has_value());
    EXPECT_FALSE(qm::decodeIncomingData("image/png", bmp).has_value()) << "BMP bytes labelled PNG";
    EXPECT_FALSE(qm::decodeIncomingData("image/bmp", {}).has_value());
    EXPECT_FALSE(qm::decodeIncomingData("image/webp", bmp).has_value()) << "no reader of ours";
    EXPECT_TRUE(qm::decodeIncomingData("image/bmp", bmp).has_value());
}
