/*
 * Checks how an engine status and its description become an error message, and that EngineError
 * keeps the status and its details. A description is used after trailing whitespace and dots are
 * trimmed. If nothing is left, the status's system text is used, and otherwise "OLE error" with
 * the status as eight uppercase hex digits.
 */
#include "ocr/EngineError.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// For example, " . \n" trims to nothing, so 0x80004005 falls back to "Unspecified error". "..."
// with the unknown 0x8abcdef0 gives "OLE error 8ABCDEF0". UTF-16 text comes out as UTF-8 bytes.
TEST(EngineErrorMessage, DescriptionThenSystemTextThenStatus) {
    struct Case {
        std::uint32_t status;
        std::u16string description;
        const char* message;
    } cases[] = {
        {0x80004005, u"Picture is empty", "Picture is empty"},
        {0x80004005, u"Picture is empty.  \r\n\t", "Picture is empty"},
        {0x80004005, u"Ends with dots...", "Ends with dots"},
        {0x80004005, u"Keeps \"quotes\"", "Keeps \"quotes\""},
        {0x80004005, u"Caf\u00e9 \u2013 ok", "Caf\xc3\xa9 \xe2\x80\x93 ok"},
        {0x80004005, u"", "Unspecified error"},
        {0x80004005, u" . \n", "Unspecified error"},
        {0x80070057, u"", "The parameter is incorrect"},
        {0x8007000E, u"", "Not enough memory resources are available to complete this operation"},
        {0x8004DEAD, u"", "OLE error 8004DEAD"},
        {0x8abcdef0, u"...", "OLE error 8ABCDEF0"},
        {0x80000001, u"", "OLE error 80000001"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engineErrorMessage(iev::IevStatus(c.status), c.description), c.message)
            << std::hex << c.status;
    }
}

TEST(EngineErrorMessage, ErrorCarriesStatusAndDetails) {
    // The braces give the description, source, help file and help context in that order. The empty
    // description makes what() the system text for kInvalidArg.
    EngineError e(iev::kInvalidArg, {u"", u"src", u"help.chm", 7});
    EXPECT_STREQ(e.what(), "The parameter is incorrect");
    EXPECT_EQ(e.status(), iev::kInvalidArg);
    EXPECT_EQ(e.source(), u"src");
    EXPECT_EQ(e.helpFile(), u"help.chm");
    EXPECT_EQ(e.helpContext(), 7u);
    const Error& base = e; // reaches the default error report as any error
    EXPECT_STREQ(base.what(), "The parameter is incorrect");
}

} // namespace
} // namespace qm
