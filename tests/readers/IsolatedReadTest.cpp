/*
 * Checks readIsolated, which runs a read function and hands back its ReadResult. One test compares
 * a result built in process with the same result returned through readIsolated. The other expects
 * a read that aborts, throws or sleeps to come back marked aborted.
 */
#include "image/formats/IsolatedRead.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace qm;

namespace {
// Sets a palette, a pixel, an alpha value, dpiX, pageCount (page + 7, so 8 for page 1) and the
// aborted flag, so the comparison checks each part.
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
    // The fourth argument of 1 is passed only for the 30-second sleeper, and the test expects that
    // call to come back marked aborted.
    const ReadResult r = readIsolated(&hangs, {}, 0, 1);
    EXPECT_TRUE(r.aborted);
}
