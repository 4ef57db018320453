// The sprite sheet's grid and animation queries, without a texture, and
// reading its description from a file.
#include "graphics/sheet_description.h"
#include "graphics/sprite_sheet.h"
#include "support/temp_dir.h"
#include "tools/assets/png_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::CTempDir;

namespace {

// Takes the frame size and the animations from the text, while the image size is passed in
// separately, so the grid can be tested with no picture loaded.
CSpriteSheet sheet_from(const std::string& description, int image_width, int image_height) {
    SSheetDescription d = parse_sheet_description(description);
    return CSpriteSheet(d.frame_width, d.frame_height, image_width, image_height,
                        std::move(d.animations));
}

// 100 / 32 gives 3 columns with 4 pixels left over, and 70 / 32 gives 2 rows with 6 left over; the
// remainders must not count as cells.
TEST(SpriteSheet, GridCountsWholeCellsOnly) {
    CSpriteSheet sheet = sheet_from("32x32;\n", 100, 70);
    EXPECT_EQ(sheet.get_columns(), 3);
    EXPECT_EQ(sheet.get_rows(), 2);
    EXPECT_EQ(sheet.get_width(), 32u);
    EXPECT_EQ(sheet.get_height(), 32u);
}

TEST(SpriteSheet, UnusableFrameSizeGivesEmptyGrid) {
    for (const char* header : {"0x8;\n", "8x0;\n", "x;\n", "70000x8;\n"}) {
        // Capturing keeps whatever the parser or the sheet prints about these headers out of the
        // test log; the text is dropped, since this test is about the grid.
        testing::internal::CaptureStderr();
        CSpriteSheet sheet = sheet_from(header, 64, 64);
        testing::internal::GetCapturedStderr();
        // The product is 0 as soon as either count is, so the test does not demand that both are.
        EXPECT_EQ(sheet.get_columns() * sheet.get_rows(), 0) << header;
    }
}

TEST(SpriteSheet, StepsAndPausesOutsideTheTableAreZero) {
    // The numbers pair up as frame and pause: animation 1 has the steps (0, 4) and (1, 6),
    // animation 2 has the step (2, 7) and a lone 3.
    CSpriteSheet sheet = sheet_from("8x8;\n0 4 1 6;2 7 3;", 16, 16);
    ASSERT_EQ(sheet.get_animations(), 2u);
    EXPECT_EQ(sheet.get_frames(1), 2u);
    EXPECT_EQ(sheet.get_pause(1, 0), 4);
    EXPECT_EQ(sheet.get_pause(1, 1), 6);
    // Animations count from 1 but steps from 0, so get_frames(1), which is 2, is the first step
    // past the end.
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
    // The sheet starts with a 0 x 0 frame, so the 4 x 2 grid checked below can come only from the
    // 16x32 header: 64 / 16 and 64 / 32.
    CSpriteSheet sheet(0, 0, 64, 64, {});
    bool ok = false;
    SAnimationTable table = sheet.read_description(dir.file("a.png.spr").c_str(), ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(table, (SAnimationTable{{0, 3}, {1, 2}}));
    EXPECT_EQ(sheet.get_columns(), 4);
    EXPECT_EQ(sheet.get_rows(), 2);

    // ok is true and table holds two animations from the first read, so both checks show that a
    // failed read replaces old results.
    table = sheet.read_description(dir.file("missing.png.spr").c_str(), ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(table.empty());
}

// Descriptions are data from anywhere: one past the size limit, or a device
// or a FIFO in the data set, is refused with a line that names it instead of
// being read for ever.
TEST(SpriteSheet, ParsePropsRefusesWhatItCannotReadToTheEnd) {
    CTempDir dir;
    const std::string big = dir.file("big.png.spr");
    // The file is 5 + 1048576 + 1 bytes long, 6 over the limit.
    ASSERT_TRUE(assets::write_file(
        big, "8x8;\n" + std::string(CSpriteSheet::DESCRIPTION_LIMIT, '1') + ";"));
    const std::string device = dir.file("zero.png.spr");
    // The link has an ordinary name, but reading through it would yield zeros without end.
    ASSERT_EQ(symlink("/dev/zero", device.c_str()), 0);
    const std::string fifo = dir.file("fifo.png.spr");
    // With no writer on the FIFO, a plain blocking open for reading would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct {
        std::string path;
        std::string message;
    } cases[] = {
        {big, big + " is larger than 1048576 bytes; it is not read\n"},
        {device, device + " is not a regular file; it is not read\n"},
        {fifo, fifo + " is not a regular file; it is not read\n"},
    };
    for (const auto& c : cases) {
        CSpriteSheet sheet(0, 0, 64, 64, {});
        // Starting from true proves that the refusal itself sets ok to false.
        bool ok = true;
        testing::internal::CaptureStderr();
        SAnimationTable table = sheet.read_description(c.path.c_str(), ok);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_FALSE(ok) << c.path;
        EXPECT_TRUE(table.empty());
    }
    // Exactly the limit is read.
    ASSERT_TRUE(assets::write_file(
        big, "8x8;\n" + std::string(CSpriteSheet::DESCRIPTION_LIMIT - 6, '1') + ";"));
    // Header, digits and semicolon now add up to 5 + (1048576 - 6) + 1, the limit itself. The
    // single long number still makes one animation entry.
    CSpriteSheet sheet(0, 0, 64, 64, {});
    bool ok = false;
    EXPECT_EQ(sheet.read_description(big.c_str(), ok).size(), 1u);
    EXPECT_TRUE(ok);
}

} // namespace
