// Sprite-sheet descriptions and the sheet's grid and animation queries,
// without a texture.
#include "graphics/sheet_description.h"
#include "graphics/sprite_sheet.h"
#include "support/temp_dir.h"
#include "tools/assets/png_writer.h"

#include <climits>
#include <gtest/gtest.h>

using testing_support::CTempDir;

namespace {

struct SParseCase {
    const char* name;
    std::string bytes;
    unsigned short width;
    unsigned short height;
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
    testing::internal::CaptureStderr();
    SSheetDescription d = parse_sheet_description(c.bytes);
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(d.frame_width, c.width);
    EXPECT_EQ(d.frame_height, c.height);
    EXPECT_EQ(d.animations, c.animations);
    EXPECT_EQ(messages, c.messages);
}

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
    SSheetDescription d = parse_sheet_description(std::string("8\0x8;\n", 6));
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages, std::string("char:\0 string:8\n", 16) + PARSE_ERROR);
    EXPECT_EQ(d.frame_width, 8);
}

CSpriteSheet sheet_from(const std::string& description, int image_width, int image_height) {
    SSheetDescription d = parse_sheet_description(description);
    return CSpriteSheet(d.frame_width, d.frame_height, image_width, image_height,
                        std::move(d.animations));
}

TEST(SpriteSheet, GridCountsWholeCellsOnly) {
    CSpriteSheet sheet = sheet_from("32x32;\n", 100, 70);
    EXPECT_EQ(sheet.get_columns(), 3);
    EXPECT_EQ(sheet.get_rows(), 2);
    EXPECT_EQ(sheet.get_width(), 32u);
    EXPECT_EQ(sheet.get_height(), 32u);
}

TEST(SpriteSheet, UnusableFrameSizeGivesEmptyGrid) {
    for (const char* header : {"0x8;\n", "8x0;\n", "x;\n", "70000x8;\n"}) {
        testing::internal::CaptureStderr();
        CSpriteSheet sheet = sheet_from(header, 64, 64);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(sheet.get_columns() * sheet.get_rows(), 0) << header;
    }
}

TEST(SpriteSheet, StepsAndPausesOutsideTheTableAreZero) {
    CSpriteSheet sheet = sheet_from("8x8;\n0 4 1 6;2 7 3;", 16, 16);
    ASSERT_EQ(sheet.get_animations(), 2u);
    EXPECT_EQ(sheet.get_frames(1), 2u);
    EXPECT_EQ(sheet.get_pause(1, 0), 4);
    EXPECT_EQ(sheet.get_pause(1, 1), 6);
    EXPECT_EQ(sheet.get_pause(1, sheet.get_frames(1)), 0);
    // An odd count leaves the last value out of every step.
    EXPECT_EQ(sheet.get_frames(2), 1u);
    EXPECT_EQ(sheet.get_pause(2, 1), 0);
    EXPECT_EQ(sheet.get_frames(sheet.get_animations() + 1), 0u);
    EXPECT_EQ(sheet.get_pause(sheet.get_animations() + 1, 0), 0);
}

TEST(SpriteSheet, ParsePropsReadsFileAndReportsOneThatCannotBeOpened) {
    CTempDir dir;
    ASSERT_TRUE(assets::write_file(dir.file("a.png.spr"), std::string("16x32;\n0 3;1 2;")));
    CSpriteSheet sheet(0, 0, 64, 64, {});
    bool ok = false;
    SAnimationTable table = sheet.parse_props(dir.file("a.png.spr").c_str(), ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(table, (SAnimationTable{{0, 3}, {1, 2}}));
    EXPECT_EQ(sheet.get_columns(), 4);
    EXPECT_EQ(sheet.get_rows(), 2);

    table = sheet.parse_props(dir.file("missing.png.spr").c_str(), ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(table.empty());
}

} // namespace
