// Models load with the "C" number format, on several threads at once.
#include "ocr/plugin/NumberLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>

namespace {

using iev::plugin::CNumberFormat;

std::string numberFormat() {
    const char* now = std::setlocale(LC_NUMERIC, nullptr);
    return now ? now : "";
}

TEST(CNumberFormat, OverlappingLoadsKeepCUntilTheLastEndsAndThenPutTheUsersBack) {
    if (!std::setlocale(LC_NUMERIC, "C.UTF-8"))
        GTEST_SKIP() << "no C.UTF-8 locale here";
    // Two loads that overlap without nesting, as two threads' loads do.
    auto first = std::make_unique<CNumberFormat>();
    EXPECT_EQ(numberFormat(), "C");
    auto second = std::make_unique<CNumberFormat>();
    first.reset();
    EXPECT_EQ(numberFormat(), "C") << "the second load still reads its model";
    second.reset();
    EXPECT_EQ(numberFormat(), "C.UTF-8");
    // And again from the start.
    {
        CNumberFormat again;
        EXPECT_EQ(numberFormat(), "C");
    }
    EXPECT_EQ(numberFormat(), "C.UTF-8");
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace
