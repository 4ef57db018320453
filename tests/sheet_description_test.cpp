// Sprite-sheet descriptions (".spr" files): the header's frame size, the
// body's animations, comments, signs, separators, the parse messages, and
// numbers beyond their range.
#include "graphics/sheet_description.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

// Feeds in-memory sheet descriptions to parse_sheet_description and checks the frame size, the
// animation table and the exact text written to standard error. Most inputs are rows of one table,
// run through a single parameterised test. Two inputs that don't fit a plain literal, one with an
// embedded NUL and one half a million bytes long, have tests of their own. Each test captures
// standard error around the parse call and compares afterwards.
struct SParseCase {
    const char* name;
    std::string bytes;
    unsigned short width;
    unsigned short height;
    // One inner list per animation, holding its numbers flat in reading order. An odd count is
    // kept as it is: "0 5 1 5" without a closing separator gives {0, 5, 1}.
    SAnimationTable animations;
    std::string messages; // everything written to the standard error stream
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const SParseCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string PARSE_ERROR = ".Parsing error!";

class ParseDescription : public testing::TestWithParam<SParseCase> {};

TEST_P(ParseDescription, GivesFrameSizeAnimationsAndMessages) {
    const SParseCase& c = GetParam();
    // Capture has to begin before the parse and be collected before the next capture starts, since
    // only one can be active per stream.
    testing::internal::CaptureStderr();
    SSheetDescription d = parse_sheet_description(c.bytes);
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(d.frame_width, c.width);
    EXPECT_EQ(d.frame_height, c.height);
    EXPECT_EQ(d.animations, c.animations);
    // An empty expectation means the parse must be silent, which also covers unusable frame sizes
    // and saturated body numbers.
    EXPECT_EQ(messages, c.messages);
}

// Digits gather until something ends the number, and a stray header byte does not: in "3 2x8;" the
// blank is reported with "3" pending, then the 2 makes the width 32. The lambda turns each name
// into part of the test's name, so names must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseDescription,
    testing::Values(
        SParseCase{"ThreeAnimationsOneSpanningTwoLines",
                   "32x32;\n0 8 1 8 2 8 1 8;   #idle\n4 3, 5 3, 6 3;\n-1 6\n-2 6;\n",
                   32,
                   32,
                   {{0, 8, 1, 8, 2, 8, 1, 8}, {4, 3, 5, 3, 6, 3}, {-1, 6, -2, 6}},
                   ""},
        SParseCase{"CarriageReturnInHeaderIsOneMessage",
                   "32x48;\r\n0 8;\r\n",
                   32,
                   48,
                   {{0, 8}},
                   "char:\r string:\n" + PARSE_ERROR},
        SParseCase{"StrayHeaderBytesKeepPendingDigits",
                   "3 2x8;\n0 1;",
                   32,
                   8,
                   {{0, 1}},
                   "char:  string:3\n" + PARSE_ERROR},
        SParseCase{"EveryStrayHeaderByteReports",
                   "x;8x8;a\n",
                   8,
                   8,
                   {},
                   "char:x string:\n" + PARSE_ERROR + "char:; string:\n" + PARSE_ERROR +
                       "char:a string:\n" + PARSE_ERROR},
        SParseCase{"HeaderWithoutLineFeedEndsAtEndOfFile", "16x24;", 16, 24, {}, ""},
        SParseCase{"NumberStillBeingReadAtEndIsLost", "8x8;\n0 5 1 5", 8, 8, {{0, 5, 1}}, ""},
        SParseCase{"CommentDoesNotEndNumber", "8x8;\n12#c\n3;", 8, 8, {{123}}, ""},
        SParseCase{"MinusAfterDigitsSeparates", "8x8;\n5-3;", 8, 8, {{5, 3}}, ""},
        SParseCase{"DoubleMinusIsOneSign", "8x8;\n--5;", 8, 8, {{5}}, ""},
        SParseCase{"LoneMinusBeforeBlankIsDropped", "8x8;\n- 5;", 8, 8, {{5}}, ""},
        SParseCase{"LoneMinusBeforeSemicolonIsZero", "8x8;\n-;", 8, 8, {{0}}, ""},
        SParseCase{"NegativeFrames", "8x8;\n-12 3 -1 4;", 8, 8, {{-12, 3, -1, 4}}, ""},
        SParseCase{"DoubleSemicolonsMakeNoEmptyAnimation",
                   "8x8;\n;;0 1;;2 3;;",
                   8,
                   8,
                   {{0, 1}, {2, 3}},
                   ""},
        SParseCase{
            "DigitsAfterHeaderSemicolonBeginFirstNumber", "8x8;12\n3 4;", 8, 8, {{123, 4}}, ""},
        SParseCase{"CommentUpToEndOfFile", "8x8;\n0 1 #c 2 3;", 8, 8, {{0, 1}}, ""},
        SParseCase{
            "AnyOtherBodyByteSeparates", "8x8;\n1\t2,3x4\r\n5;", 8, 8, {{1, 2, 3, 4, 5}}, ""},
        SParseCase{"EmptyInput", "", 0, 0, {}, ""},
        // Frame sizes that cannot be used come back as 0 (an empty grid).
        SParseCase{"WidthMissing", "8;\n0 1;", 0, 8, {{0, 1}}, ""},
        SParseCase{"ZeroHeight", "8x0;\n", 8, 0, {}, ""},
        SParseCase{"SizeAbove16Bits", "65536x65535;\n", 0, 65535, {}, ""},
        SParseCase{"SizeFarBeyond64Bits", "99999999999999999999999x8;\n", 0, 8, {}, ""},
        // Body numbers beyond 32 bits saturate.
        SParseCase{"BodyNumbersSaturate",
                   "8x8;\n2147483647 2147483648 -2147483648 -2147483649 "
                   "99999999999999999999999 -99999999999999999999999;",
                   8,
                   8,
                   {{INT_MAX, INT_MAX, INT_MIN, INT_MIN, INT_MAX, INT_MIN}},
                   ""}),
    [](const testing::TestParamInfo<SParseCase>& info) { return std::string(info.param.name); });

TEST(ParseDescription, EmbeddedNulByteIsReportedLikeAnyOther) {
    testing::internal::CaptureStderr();
    // The explicit length of 6 is needed because building the string from the literal alone would
    // stop at the NUL and leave just "8".
    SSheetDescription d = parse_sheet_description(std::string("8\0x8;\n", 6));
    std::string messages = testing::internal::GetCapturedStderr();
    // The 16 bytes include the NUL after "char:". The 8 after "string:" is the pending digit,
    // which survives to become the width.
    EXPECT_EQ(messages, std::string("char:\0 string:8\n", 16) + PARSE_ERROR);
    EXPECT_EQ(d.frame_width, 8);
}

TEST(ParseDescription, StrayHeaderBytesPastTheTenthAreCounted) {
    testing::internal::CaptureStderr();
    SSheetDescription d = parse_sheet_description(std::string(500000, 'q') + "8x8;\n0 1;");
    std::string messages = testing::internal::GetCapturedStderr();
    std::string one = "char:q string:\n" + PARSE_ERROR;
    std::string expected;
    for (int k = 0; k < 10; ++k)
        expected += one;
    // 500000 stray bytes less the 10 reported in full leave 499990 for the closing count.
    EXPECT_EQ(messages, expected + " (and 499990 more in this header)\n");
    EXPECT_EQ(d.frame_width, 8);
    EXPECT_EQ(d.animations, (SAnimationTable{{0, 1}}));
}

} // namespace
