#include "image/formats/IsolatedRead.h"

#include "base/Error.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

using namespace qm;

namespace {
ReadResult paletteWithAlpha(const ReadSource&, int page) {
    ReadResult r;
    r.picture = Picture(5, 3, PixelKind::Palette8);
    r.picture.setPalette({{1, 2, 3}, {4, 5, 6}});
    r.picture.mutableRow(2)[4] = 1;
    r.picture.addAlpha();
    r.picture.mutableAlphaRow(1)[0] = 9;
    r.picture.dpiX = 300;
    r.pageCount = page + 7;
    r.aborted = true;
    return r;
}
ReadResult crashes(const ReadSource&, int) {
    std::abort();
}
ReadResult hangs(const ReadSource&, int) {
    ::sleep(30);
    return {};
}
ReadResult throws(const ReadSource&, int) {
    throw std::runtime_error("no");
}
ReadResult refuses(const ReadSource&, int) {
    throw Error("Cannot open file \"/tmp/locked.pdf\". The document is protected by a password");
}
} // namespace

TEST(IsolatedRead, BringsThePictureBackWhole) {
    const ReadResult here = paletteWithAlpha({}, 1);
    const ReadResult there = readIsolated(&paletteWithAlpha, {}, 1);
    EXPECT_TRUE(there.picture == here.picture);
    EXPECT_EQ(there.picture.dpiX, 300);
    EXPECT_EQ(there.pageCount, 8);
    EXPECT_TRUE(there.aborted);
}

TEST(IsolatedRead, ACrashHangOrThrowEndsAsAnAbortedLoad) {
    for (ReadFn read : {&crashes, &throws}) {
        const ReadResult r = readIsolated(read, {}, 0);
        EXPECT_TRUE(r.aborted);
        EXPECT_TRUE(r.picture.isEmpty());
    }
    const ReadResult r = readIsolated(&hangs, {}, 0, {.timeoutSeconds = 1});
    EXPECT_TRUE(r.aborted);
}

namespace {
template <std::size_t MiB> ReadResult allocates(const ReadSource&, int) {
    std::vector<std::uint8_t> block(MiB << 20, 1);
    ReadResult r;
    r.pageCount = int(block[block.size() / 2]) + 1;
    return r;
}
} // namespace

TEST(IsolatedRead, ADecodeAskingForMoreThanItsBoundIsAnAbortedLoad) {
    const IsolationLimits limits{std::uint64_t(64) << 20};
    EXPECT_EQ(readIsolated(&allocates<16>, {}, 0, limits).pageCount, 2);
    // Far past the bound, under the sanitizers' allowance for themselves too.
    const ReadResult r = readIsolated(&allocates<2048>, {}, 0, limits);
    EXPECT_TRUE(r.aborted);
}

// A bound follows the declared picture, no larger than the caller's pixel
// limit, never past the ceiling but for the file's own share; without a
// header only the fixed part and the file count.
TEST(IsolatedRead, TheMemoryBoundFollowsTheDeclaredPicture) {
    const std::vector<std::uint8_t> file(1000);
    const ReadSource source{file, {}, 1 << 20};
    const DecodeCost cost{100, 2, 3, 5};
    EXPECT_EQ(isolatedMemoryBound(source, std::nullopt, cost), 100u + 2000u);
    const DeclaredPicture picture{200, 100, 2, 4};
    EXPECT_EQ(isolatedMemoryBound(source, picture, cost),
              100u + 2000u + 200u * 100 * 2 * 4 * 3 + 200u * 100 * 5);
    // Beyond the pixel limit: no more than the limit's worth.
    const DeclaredPicture huge{1 << 20, 1 << 20, 1, 1};
    EXPECT_EQ(isolatedMemoryBound(source, huge, cost),
              100u + 2000u + (1u << 20) * 3 + (1u << 20) * 5);
    const DeclaredPicture manyFrames{1024, 1024, 100000, 1};
    EXPECT_EQ(isolatedMemoryBound(source, manyFrames, cost),
              100u + 2000u + (1u << 20) * 3 + (1u << 20) * 5);
    // What the header claims stops at the ceiling; the file's share comes on top.
    const ReadSource unlimited{file, {}, 0};
    EXPECT_EQ(isolatedMemoryBound(unlimited, huge, cost), kMaxIsolatedMemory + 2000);
    EXPECT_EQ(isolatedMemoryBound(source, std::nullopt, {std::uint64_t(1) << 40, 0, 0, 0}),
              kMaxIsolatedMemory);
}

TEST(IsolatedRead, TheReadersOwnErrorComesBackWithItsMessage) {
    try {
        readIsolated(&refuses, {}, 0);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(
            e.what(),
            "Cannot open file \"/tmp/locked.pdf\". The document is protected by a password");
    }
}
