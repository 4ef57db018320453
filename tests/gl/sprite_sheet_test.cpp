// What a sprite sheet puts on the screen: a cell upright, mirrored, turned
// and scaled, an animation step's cell, a glyph at an integer position.
#include "draw_fixture.h"

namespace {

using namespace gl_testing;

TEST_F(DrawTest, CellIsDrawnUprightMirroredAndTurnedCounterClockwise) {
    struct {
        int frame;
        float angle;
        std::array<SPixel, 4> quadrants; // top left, top right, bottom left, bottom right
    } cases[] = {
        {0, 0, {RED, GREEN, BLUE, WHITE}},
        {-1, 0, {GREEN, RED, WHITE, BLUE}},
        {0, 90, {GREEN, WHITE, RED, BLUE}},
        {1, 0, {YELLOW, YELLOW, YELLOW, YELLOW}},
        {-2, 0, {YELLOW, YELLOW, YELLOW, YELLOW}},
        {2, 0, {CYAN, CYAN, CYAN, CYAN}},
        {3, 0, {MAGENTA, MAGENTA, MAGENTA, MAGENTA}},
    };
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        draw_cell(*quad, c.frame, 100, 100, c.angle, 1);
        EXPECT_EQ(quadrants(), c.quadrants) << "frame " << c.frame << " angle " << c.angle;
        EXPECT_EQ(field_pixel(91, 100), BLACK);
        EXPECT_EQ(field_pixel(108, 100), BLACK);
    }
}
TEST_F(DrawTest, ScaleAndAnimationStepChooseSizeAndCell) {
    draw_cell(*quad, 0, 100, 100, 0, 2); // 32 x 32
    EXPECT_EQ(field_pixel(86, 113), RED);
    EXPECT_EQ(field_pixel(113, 86), WHITE);
    EXPECT_EQ(field_pixel(117, 100), BLACK);
    glClear(GL_COLOR_BUFFER_BIT);
    draw_step(*quad, 1, 0, 100, 100); // animation 1 step 0 shows cell 0
    EXPECT_EQ(quadrants(), (std::array<SPixel, 4>{RED, GREEN, BLUE, WHITE}));
}
TEST_F(DrawTest, DrawIntPutsTheGlyphsLowerLeftCornerOnThePixel) {
    CSpriteSheet* font = sheets.load("fontg.png");
    draw_cell_at(*font, 33, 10, 20); // 'A': a 6 x 7 block at the cell's lower left
    EXPECT_EQ(field_pixel(10, 20), WHITE);
    EXPECT_EQ(field_pixel(15, 26), WHITE);
    EXPECT_EQ(field_pixel(9, 20), BLACK);
    EXPECT_EQ(field_pixel(10, 19), BLACK);
    EXPECT_EQ(field_pixel(16, 20), BLACK);
    EXPECT_EQ(field_pixel(10, 27), BLACK);
}

} // namespace
