/*
 * Checks the static format table and the helpers built on it: taking the extension from a path,
 * looking up a FormatId or video kind by extension without regard to case, and building the
 * open-dialog filter. openDialogFilter takes a predicate that says which formats have a reader,
 * plus a flag for video. It returns a combined common entry first, All Files second, then one
 * entry per format. joinFilter flattens those entries into the pipe-separated form.
 */
#include "image/formats/FormatTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

using namespace qm;

TEST(FormatTable, HasTheRowsInOrder) {
    // Rows are checked by index, so inserting or reordering rows breaks these expectations. Row 5
    // has no extensions and row 17 is not readable.
    ASSERT_EQ(std::size(kFormatTable), 26u);
    EXPECT_EQ(kFormatTable[0].description, "TIFF Bitmap");
    EXPECT_EQ(kFormatTable[5].description, "Raw Bitmap");
    EXPECT_EQ(kFormatTable[5].extensions, "");
    EXPECT_FALSE(kFormatTable[17].readable); // PostScript
    EXPECT_EQ(kFormatTable[18].description, "Portable Document Format");
    EXPECT_TRUE(kFormatTable[18].readable);
    EXPECT_EQ(kFormatTable[25].description, "Microsoft HD Photo");
}

TEST(FormatTable, ExtensionRule) {
    struct Case {
        const char* name;
        const char* ext;
    } cases[] = {
        {"/a/b/page.TIF", ".tif"}, {"page", ""},   {"/a.b/page", ""}, {"/a.b/page.x.PNG", ".png"},
        {"/a/.hidden", ".hidden"}, {"page.", "."}, {"", ""},
    };
    // The extension starts at the last dot of the final path component and is lower-cased. A dot
    // only in a folder name gives none, a name starting with a dot is its own extension, and a
    // trailing dot yields just ".".
    for (const auto& c : cases)
        EXPECT_EQ(fileExtension(c.name), c.ext) << c.name;
}

TEST(FormatTable, LooksUpExtensionsWithoutRegardToCase) {
    // The leading dot is optional, as "g3f" shows. Video extensions such as .avi are no picture
    // format.
    EXPECT_EQ(formatForExtension(".JPEG"), FormatId::Jpeg);
    EXPECT_EQ(formatForExtension("g3f"), FormatId::Tiff);
    EXPECT_EQ(formatForExtension(".pbm"), FormatId::Pnm);
    EXPECT_EQ(formatForExtension(".sr2"), FormatId::CameraRaw);
    EXPECT_EQ(formatForExtension(".pdf"), FormatId::Pdf);
    EXPECT_FALSE(formatForExtension(".xyz"));
    EXPECT_FALSE(formatForExtension(""));
    EXPECT_FALSE(formatForExtension("."));
    EXPECT_FALSE(formatForExtension(".avi"));
}

TEST(FormatTable, VideoKinds) {
    EXPECT_EQ(videoKindForExtension(".avi"), VideoKind::Avi);
    EXPECT_EQ(videoKindForExtension(".WMV"), VideoKind::DirectShow);
    EXPECT_EQ(videoKindForExtension(".mpeg"), VideoKind::DirectShow);
    // An unknown video extension gives VideoKind::None rather than an empty result.
    EXPECT_EQ(videoKindForExtension(".mp4"), VideoKind::None);
}

TEST(FormatTable, FilterWithEveryReaderMatchesTheFullList) {
    const auto entries = openDialogFilter(
        [](FormatId id) {
            // Every format except Iev, Lyr and All reports a reader, and video is on, so this
            // gives the complete list.
            return id != FormatId::Iev && id != FormatId::Lyr && id != FormatId::All;
        },
        true);
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[0].patterns,
              "*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif;*.gif;*.jpg;*.jpeg;*.jpe;*.jif;*.pcx;*.bmp;"
              "*.dib;*.rle;*.ico;*.cur;*.png;*.dcm;*.dic;*.dicom;*.v2;*.wmf;*.emf;*.tga;*.targa;"
              "*.vda;*.icb;*.vst;*.pix;*.pxm;*.ppm;*.pgm;*.pbm;*.wbmp;*.jp2;*.j2k;*.jpc;*.j2c;"
              "*.pdf;*.dcx;*.crw;*.cr2;*.nef;*.raw;*.pef;*.raf;*.x3f;*.bay;*.orf;*.srf;*.mrw;*.dcr;"
              "*.sr2;*.psd;*.wdp;*.hdp;*.avi;*.mpg;*.mpeg;*.wmv");
    // The common entry's text repeats its own pattern list in parentheses.
    EXPECT_EQ(entries[0].text, "Common Graphic Files (" + entries[0].patterns + ")");
    EXPECT_EQ(entries[1].text, "All Files (*.*)");
    EXPECT_EQ(entries[1].patterns, "*.*");
    EXPECT_EQ(entries[2].text, "JPEG Bitmap (*.jpg;*.jpeg;*.jpe;*.jif)");
    EXPECT_EQ(entries[3].text, "TIFF Bitmap (*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif)");
    // Video entries come after the picture formats. The Mpeg entry lists .mpeg before .mpg, the
    // reverse of the common list.
    EXPECT_EQ(entries[entries.size() - 3].text, "Video for Windows (*.avi)");
    EXPECT_EQ(entries[entries.size() - 2].text, "Mpeg (*.mpeg;*.mpg)");
    EXPECT_EQ(entries[entries.size() - 2].patterns, "*.mpeg;*.mpg");
    EXPECT_EQ(entries.back().text, "Windows Media Video (*.wmv)");
    // PostScript, which is unreadable, and Raw Bitmap, which has no extensions, get no entry of
    // their own, while PDF does.
    bool pdf = false;
    for (const auto& e : entries) {
        EXPECT_EQ(e.text.find("PostScript"), std::string::npos);
        EXPECT_EQ(e.text.find("Raw Bitmap"), std::string::npos);
        pdf = pdf || (e.text == "Portable Document Format (*.pdf)" && e.patterns == "*.pdf");
    }
    EXPECT_TRUE(pdf);
}

TEST(FormatTable, FilterGrowsWithTheReaders) {
    // With only PNG readable and no video, the list holds just the common entry, All Files and the
    // PNG entry.
    const auto entries = openDialogFilter([](FormatId id) { return id == FormatId::Png; }, false);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, "Common Graphic Files (*.png)");
    EXPECT_EQ(joinFilter(entries), "Common Graphic Files (*.png)|*.png|All Files (*.*)|*.*|"
                                   "Portable Network Graphics (*.png)|*.png");
}

TEST(FormatTable, CommonEntryHoldsEveryPatternOfTheOtherEntries) {
    for (const bool video : {false, true}) {
        const auto entries = openDialogFilter([](FormatId) { return true; }, video);
        // Wrapping the list in semicolons lets each pattern be found as a whole item by searching
        // for ";pattern;".
        const std::string common = ";" + entries[0].patterns + ";";
        std::vector<std::string> listed;
        for (size_t i = 2; i < entries.size(); ++i) {
            std::string_view patterns = entries[i].patterns;
            while (!patterns.empty()) {
                const auto semi = patterns.find(';');
                const std::string pattern(patterns.substr(0, semi));
                EXPECT_NE(common.find(";" + pattern + ";"), std::string::npos)
                    << pattern << " of " << entries[i].text;
                listed.push_back(pattern);
                // The last pattern has no semicolon after it, so the whole remainder is dropped.
                patterns.remove_prefix(semi == std::string_view::npos ? patterns.size() : semi + 1);
            }
        }
        // Nothing twice and nothing beyond the other entries.
        const auto count = std::count(common.begin(), common.end(), ';') - 1;
        std::sort(listed.begin(), listed.end());
        listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
        // The semicolon count minus one is the number of common patterns; for example ";a;b;" has
        // three semicolons and two patterns. Matching the deduplicated listed patterns shows the
        // common entry has no duplicates and nothing extra.
        EXPECT_EQ(size_t(count), listed.size());
    }
}

TEST(FormatTable, CommonEntryOfOneFormatListsAllItsExtensions) {
    const auto entries = openDialogFilter([](FormatId id) { return id == FormatId::Tiff; }, false);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, "Common Graphic Files (*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif)");
    // With a single readable format, the common entry uses exactly that format's pattern list.
    EXPECT_EQ(entries[0].patterns, entries[2].patterns);
}
