// What labels put on the screen: glyphs advancing by the font's width less
// one, gaps for bytes without a glyph.
#include "draw_fixture.h"

namespace {

using namespace gl_testing;

// Glyphs advance by the frame width minus one: 7 pixels in an 8-pixel font.
TEST_F(DrawTest, LabelsAdvanceAndLeaveGapsForBytesWithoutGlyphs) {
    sheets.load("fontg.png");
    struct {
        const char* text;
        std::vector<int> lit_columns; // the first column of every block drawn
    } cases[] = {
        {"AB", {10, 17}},
        {"A B", {10, 24}},
        {"A\nB", {10, 24}},
        {"A\xc8"
         "B",
         {10, 24}},
        {"\x7f", {10}},
    };
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        CText text;
        text.font_load(sheets, "fontg.png");
        text.text_add(10, 40, c.text, 0, 0);
        text.draw();
        std::vector<int> starts;
        for (int x = 0; x < 60; ++x)
            if (field_pixel(x, 40) == WHITE && field_pixel(x - 1, 40) == BLACK)
                starts.push_back(x);
        EXPECT_EQ(starts, c.lit_columns) << testing::PrintToString(std::string(c.text));
    }
}

} // namespace
