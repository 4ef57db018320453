// The text layer without drawing: fonts by number, label lifetimes and the
// number format of the frame-rate label.
#include "graphics/sprite_sheet_manager.h"
#include "graphics/text.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test begins with one font, number 0. The sheet is adopted first because font_load looks it
// up by name.
class TextTest : public testing::Test {
  protected:
    void SetUp() override {
        sheets.adopt("fontg.png", std::make_unique<CSpriteSheet>(8, 8, 768, 8, SAnimationTable{}));
        text.font_load(sheets, "fontg.png");
    }

    CSpriteSheetManager sheets;
    CText text;
};

// With one font loaded, number 1 equals the count and is refused: a message, a null label and
// nothing added.
TEST_F(TextTest, FontNumberMustBeBelowTheCount) {
    testing::internal::CaptureStderr();
    CLabel* label = text.text_add(0, 0, "x", 1, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Incorrect font!\n");
    EXPECT_EQ(label, nullptr);
    EXPECT_EQ(text.label_count(), 0u);

    testing::internal::CaptureStderr();
    label = text.text_add(10, 20, "AB", 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get_text(), "AB");
    EXPECT_EQ(label->get_x(), 10);
    EXPECT_EQ(label->get_y(), 20);

    // A second font gets the next number.
    text.font_load(sheets, "fontg.png");
    // Loading the same sheet again still counts as a new font, so number 1, refused above, now
    // works.
    EXPECT_NE(text.text_add(0, 0, "x", 1, 0), nullptr);
}

// A lifetime of 0 means permanent. The count goes from 3 to 2 at the first step, stays at 2, and
// drops to 1 at the third.
TEST_F(TextTest, TimedLabelIsRemovedByItsNthStep) {
    CLabel* permanent = text.text_add(0, 0, "stay", 0, 0);
    text.text_add(0, 0, "one", 0, 1);
    text.text_add(0, 0, "three", 0, 3);
    text.think();
    EXPECT_EQ(text.label_count(), 2u);
    text.think();
    EXPECT_EQ(text.label_count(), 2u);
    text.think();
    EXPECT_EQ(text.label_count(), 1u);
    for (int i = 0; i < 1000; ++i)
        text.think();
    EXPECT_EQ(text.label_count(), 1u);
    EXPECT_EQ(permanent->get_text(), "stay");
}

// "b" and "c" are neighbours and end at the same step, so removing one must not skip the next. The
// count goes 4, 2, 0.
TEST_F(TextTest, ConsecutiveLabelsExpiringTogetherAreBothRemoved) {
    text.text_add(0, 0, "a", 0, 2);
    text.text_add(0, 0, "b", 0, 1);
    text.text_add(0, 0, "c", 0, 1);
    text.text_add(0, 0, "d", 0, 2);
    text.think();
    EXPECT_EQ(text.label_count(), 2u);
    text.think();
    EXPECT_EQ(text.label_count(), 0u);
}

// The fractions 59.5 and -1.25 are exact in a float, so the expected digits involve no rounding.
TEST(Label, ChangeTextWritesSixDecimals) {
    CLabel label(0, 0, "0", nullptr, 0);
    struct {
        float value;
        const char* text;
    } cases[] = {{0, "0.000000"}, {60, "60.000000"}, {59.5f, "59.500000"}, {-1.25f, "-1.250000"}};
    for (const auto& c : cases) {
        label.change_text(c.value);
        EXPECT_EQ(label.get_text(), c.text);
    }
    label.change_text(std::string("fps"));
    EXPECT_EQ(label.get_text(), "fps");
}

} // namespace
