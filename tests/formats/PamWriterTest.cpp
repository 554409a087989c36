// The PAM writer: one row per pixel kind, header and samples checked byte for
// byte on a two-pixel picture.
#include "base/Error.h"
#include "image/Pam.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace qm {
namespace {

// Checks encodePam on a picture of two pixels in one row, once for each pixel kind. Each PamCase
// builds its picture only when make is called, and holds the whole expected file: the header from
// header() followed by the samples from bytes(). One test compares the two exactly, under the
// case's name. A second test checks that an empty picture and an output file that cannot be
// created both raise Error. header() fixes WIDTH 2 and HEIGHT 1, so every case must build exactly
// that size. For example, header(3, 255, "RGB") gives the P7 header with DEPTH 3, MAXVAL 255,
// TUPLTYPE RGB, then ENDHDR and a newline.
std::string header(int depth, int maxval, const char* tuple) {
    return "P7\nWIDTH 2\nHEIGHT 1\nDEPTH " + std::to_string(depth) + "\nMAXVAL " +
           std::to_string(maxval) + "\nTUPLTYPE " + tuple + "\nENDHDR\n";
}

std::string bytes(std::initializer_list<int> values) {
    // Each value becomes one byte, so only 0..255 are meaningful here; 0xff and 255 give the same
    // byte.
    std::string s;
    for (int v : values)
        s.push_back(char(v));
    return s;
}

template <typename T> void put(Picture& p, int index, T value) {
    // Copies the value's bytes in host order to element index of row 0, so index counts elements
    // of T, not bytes: put<std::uint16_t>(p, 1, v) fills bytes 2 and 3. The writer must then turn
    // these into big-endian output whatever the host order.
    std::memcpy(p.mutableRow(0) + index * sizeof(T), &value, sizeof(T));
}

struct PamCase {
    const char* name;
    std::function<Picture()> make;
    std::string expected;
};

const PamCase kCases[] = {
    {"1-bit: 1 = white, maxval 1",
     [] {
         Picture p(2, 1, PixelKind::Bw1);
         // Bits run from the most significant one: 0x40 is 0100 0000, so pixel 0 is 0 and pixel 1
         // is 1, and the writer emits the two bits as whole samples 0 and 1.
         p.mutableRow(0)[0] = 0x40; // black, white
         return p;
     },
     header(1, 1, "BLACKANDWHITE") + bytes({0, 1})},
    {"1-bit with alpha becomes 8-bit gray with alpha",
     [] {
         Picture p(2, 1, PixelKind::Bw1);
         p.mutableRow(0)[0] = 0x80; // white, black
         p.addAlpha();
         // Pixel 0 keeps the alpha that addAlpha starts with, which the expected 255 shows to be
         // opaque; the 1-bit values become 255 and 0 at MAXVAL 255.
         p.mutableAlphaRow(0)[1] = 0;
         return p;
     },
     header(2, 255, "GRAYSCALE_ALPHA") + bytes({255, 255, 0, 0})},
    {"8-bit gray",
     [] {
         Picture p(2, 1, PixelKind::Gray8);
         p.mutableRow(0)[0] = 7;
         p.mutableRow(0)[1] = 250;
         return p;
     },
     header(1, 255, "GRAYSCALE") + bytes({7, 250})},
    {"16-bit gray is big-endian",
     [] {
         Picture p(2, 1, PixelKind::Gray16);
         put<std::uint16_t>(p, 0, 0x0102);
         put<std::uint16_t>(p, 1, 0xfffe);
         return p;
     },
     header(1, 65535, "GRAYSCALE") + bytes({1, 2, 0xff, 0xfe})},
    {"16-bit gray with alpha scales alpha to 16 bits",
     [] {
         Picture p(2, 1, PixelKind::Gray16);
         p.addAlpha();
         // Gray stays at the constructor's 0. Alpha 0 becomes 0x0000, and pixel 1's untouched 255
         // becomes 0xffff, which is 255 times 257.
         p.mutableAlphaRow(0)[0] = 0;
         return p;
     },
     header(2, 65535, "GRAYSCALE_ALPHA") + bytes({0, 0, 0, 0, 0, 0, 0xff, 0xff})},
    {"palette expanded to RGB",
     [] {
         Picture p(2, 1, PixelKind::Palette8);
         p.setPalette({{1, 2, 3}, {4, 5, 6}});
         // Pixel 0 takes index 1, giving 4, 5, 6; pixel 1 stays at index 0, giving 1, 2, 3.
         p.mutableRow(0)[0] = 1;
         return p;
     },
     header(3, 255, "RGB") + bytes({4, 5, 6, 1, 2, 3})},
    {"RGB with alpha",
     [] {
         Picture p(2, 1, PixelKind::Rgb24);
         std::memcpy(p.mutableRow(0), "\x01\x02\x03\x04\x05\x06", 6);
         p.addAlpha();
         p.mutableAlphaRow(0)[1] = 9;
         return p;
     },
     header(4, 255, "RGB_ALPHA") + bytes({1, 2, 3, 255, 4, 5, 6, 9})},
    {"48-bit RGB",
     [] {
         Picture p(2, 1, PixelKind::Rgb48);
         // Element i holds 0x100 * i + 1, so the values 0x0001, 0x0101, 0x0201 and so on come out
         // high byte first: 0, 1, 1, 1, 2, 1.
         for (int i = 0; i < 6; ++i)
             put<std::uint16_t>(p, i, std::uint16_t(0x100 * i + 1));
         return p;
     },
     header(3, 65535, "RGB") + bytes({0, 1, 1, 1, 2, 1, 3, 1, 4, 1, 5, 1})},
    {"CMYK keeps 0 = no ink",
     [] {
         Picture p(2, 1, PixelKind::Cmyk32);
         std::memcpy(p.mutableRow(0), "\x00\x40\x80\xff\x01\x02\x03\x04", 8);
         return p;
     },
     header(4, 255, "CMYK") + bytes({0, 0x40, 0x80, 0xff, 1, 2, 3, 4})},
    {"RGBx drops its fourth byte",
     [] {
         Picture p(2, 1, PixelKind::Rgbx32);
         std::memcpy(p.mutableRow(0), "\x01\x02\x03\x63\x04\x05\x06\x63", 8);
         return p;
     },
     header(3, 255, "RGB") + bytes({1, 2, 3, 4, 5, 6})},
    {"CIELab converted to RGB: white and black",
     [] {
         Picture p(2, 1, PixelKind::CieLab24);
         std::memcpy(p.mutableRow(0), "\xff\x00\x00\x00\x00\x00", 6);
         return p;
     },
     header(3, 255, "RGB") + bytes({255, 255, 255, 0, 0, 0})},
    {"float gray clamped to 0..1 at 16 bits",
     [] {
         Picture p(2, 1, PixelKind::GrayFloat32);
         // 0.5 times 65535 is 32767.5, which is expected to round to 0x8000; 7.0 is clamped to 1.0
         // and gives 0xffff.
         put<float>(p, 0, 0.5f);
         put<float>(p, 1, 7.0f);
         return p;
     },
     header(1, 65535, "GRAYSCALE") + bytes({0x80, 0x00, 0xff, 0xff})},
};

TEST(PamWriter, EveryPixelKind) {
    for (const PamCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // make() builds a fresh picture for each case. SCOPED_TRACE adds the case name to any
        // failure, and the loop goes on to the next case.
        EXPECT_EQ(encodePam(c.make()), c.expected);
    }
}

TEST(PamWriter, RefusesAnEmptyPictureAndAnUnwritableFile) {
    EXPECT_THROW(encodePam(Picture()), Error);
    Picture p(1, 1, PixelKind::Gray8);
    try {
        // The path's folder does not exist, so creating the file fails. The message quotes the
        // path and then gives the system's reason.
        writePamFile(p, "/nonexistent-folder/out.pam");
        // Reached only if writePamFile returns without throwing.
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file \"/nonexistent-folder/out.pam\". No such file or directory");
    }
}

} // namespace
} // namespace qm
