// What particles put on the screen: two-pixel points in their own colour.
#include "draw_fixture.h"

namespace {

using namespace gl_testing;

// A particle is a 2 x 2 block of pixels in its own colour, whatever point
// size was set before: one at (100, 100) covers x and y 99 and 100.
TEST_F(DrawTest, ParticlesAreTwoPixelPointsInTheirOwnColour) {
    CParticleManager particles;
    glPointSize(5);
    glColor4f(0.25f, 0.5f, 0.75f, 1);
    struct {
        int x, y;
        SPixel colour;
    } cases[] = {{100, 100, RED}, {200, 50, BLUE}, {300, 400, WHITE}};
    for (const auto& c : cases) {
        particles.set_colour(c.colour.r / 255.0f, c.colour.g / 255.0f, c.colour.b / 255.0f, 1);
        particles.create_angle(static_cast<float>(c.x), static_cast<float>(c.y), 20, 0);
    }
    particles.draw();
    for (const auto& c : cases) {
        std::vector<std::pair<int, int>> lit;
        for (int y = c.y - 3; y <= c.y + 3; ++y)
            for (int x = c.x - 3; x <= c.x + 3; ++x)
                if (!(field_pixel(x, y) == BLACK)) {
                    lit.emplace_back(x, y);
                    EXPECT_EQ(field_pixel(x, y), c.colour) << x << ", " << y;
                }
        EXPECT_EQ(lit, (std::vector<std::pair<int, int>>{
                           {c.x - 1, c.y - 1}, {c.x, c.y - 1}, {c.x - 1, c.y}, {c.x, c.y}}))
            << "particle at " << c.x << ", " << c.y;
    }
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
}

} // namespace
