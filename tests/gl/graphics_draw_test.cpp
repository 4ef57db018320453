// What sheets, sprites, particles and labels put on the screen, read back
// from a real OpenGL context inside the 2D projection bracket.
#include "gl_fixture.h"

#include "graphics/particle_manager.h"
#include "graphics/sprite_manager.h"
#include "graphics/sprite_sheet_manager.h"
#include "graphics/text.h"
#include "graphics/texture.h"
#include "support/data_set.h"

namespace {

using namespace gl_testing;

// quad.png: 32 x 32 in 16 x 16 cells. Cell 0 has four 8 x 8 quadrants (red
// top left, green top right, blue bottom left, white bottom right); cell 1
// is yellow, cell 2 cyan, cell 3 magenta.
assets::SImage make_quad_image() {
    assets::SImage image(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            SPixel p;
            if (x < 16 && y < 16)
                p = y < 8 ? (x < 8 ? RED : GREEN) : (x < 8 ? BLUE : WHITE);
            else if (y < 16)
                p = YELLOW;
            else
                p = x < 16 ? CYAN : MAGENTA;
            image.set(x, y, p.r, p.g, p.b);
        }
    return image;
}

class DrawTest : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        previous_sheets = game::ssmanager;
        previous_sprites = game::smanager;
        game::ssmanager = &sheets;
        game::smanager = &sprites;
        write_sheet("quad.png", make_quad_image(), "16x16;\n0 5;");
        write_sheet("white.png", testing_support::make_solid_image(32, 32, 255, 255, 255),
                    "32x32;\n0 5;");
        write_sheet("fontg.png", testing_support::make_font_image(), "8x8;\n");
        quad = sheets.load("quad.png");
        sheets.load("white.png");
        glEnable2D();
    }
    void TearDown() override {
        glDisable2D();
        game::ssmanager = previous_sheets;
        game::smanager = previous_sprites;
        GlTest::TearDown();
    }
    // The four quadrants of a 16 x 16 cell drawn centred on (100, 100).
    std::array<SPixel, 4> quadrants() {
        return {field_pixel(96, 104), field_pixel(104, 104), field_pixel(96, 96),
                field_pixel(104, 96)};
    }

    CSpriteSheetManager sheets;
    CSpriteManager sprites;
    CSpriteSheetManager* previous_sheets = nullptr;
    CSpriteManager* previous_sprites = nullptr;
    CSpriteSheet* quad = nullptr;
};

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
        quad->draw(c.frame, 100, 100, c.angle, 1);
        EXPECT_EQ(quadrants(), c.quadrants) << "frame " << c.frame << " angle " << c.angle;
        EXPECT_EQ(field_pixel(91, 100), BLACK);
        EXPECT_EQ(field_pixel(108, 100), BLACK);
    }
}

TEST_F(DrawTest, ScaleAndAnimationStepChooseSizeAndCell) {
    quad->draw(0, 100, 100, 0, 2); // 32 x 32
    EXPECT_EQ(field_pixel(86, 113), RED);
    EXPECT_EQ(field_pixel(113, 86), WHITE);
    EXPECT_EQ(field_pixel(117, 100), BLACK);
    glClear(GL_COLOR_BUFFER_BIT);
    quad->draw(1u, 0u, 100, 100, 0, 1); // animation 1 step 0 shows cell 0
    EXPECT_EQ(quadrants(), (std::array<SPixel, 4>{RED, GREEN, BLUE, WHITE}));
}

TEST_F(DrawTest, TintAndAlphaReachThePixelsAndTheColourIsRestored) {
    glColor4f(0.25f, 0.5f, 0.75f, 1);
    unsigned id = sprites.create_sprite("white.png", LAYER_ENEMY);
    CSprite* sprite = sprites.get_sprite(id);
    sprite->set_position(100, 100, 0);
    sprite->set_tint(1, 0.5f, 0);
    sprite->set_alpha(0.5f);
    sprites.draw(LAYER_ENEMY);
    EXPECT_TRUE(field_pixel(100, 100).near({128, 64, 0})) << field_pixel(100, 100);
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
    // Drawn on its own, the sprite restores the colour too.
    sprite->set_position(200, 100, 0);
    sprite->draw();
    EXPECT_TRUE(field_pixel(200, 100).near({128, 64, 0})) << field_pixel(200, 100);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
}

// White sheet of 32 x 32 at (100, 100): the sprite covers 16 pixels each
// side of its centre, the halo copies 16.8, 17.6 and 18.4 (fixed frame) or
// 20 (animating) with alphas 0.5, 0.3 and 0.2 over black.
TEST_F(DrawTest, BlurDrawsThreeFainterLargerCopies) {
    const SPixel two_copies{112, 112, 112};   // 1 - 0.7 * 0.8 = 0.44
    const SPixel three_copies{184, 184, 184}; // 1 - 0.5 * 0.7 * 0.8 = 0.72
    const SPixel last_copy{51, 51, 51};
    struct {
        bool animating;
        float alpha;
        std::vector<std::pair<int, SPixel>> row; // x offset from the centre, pixel
    } cases[] = {
        {false, 1, {{15, WHITE}, {16, three_copies}, {17, two_copies}, {18, BLACK}}},
        {true,
         1,
         {{16, three_copies}, {17, two_copies}, {18, last_copy}, {19, last_copy}, {20, BLACK}}},
        // The halo's alphas do not follow the sprite's.
        {false, 0, {{0, three_copies}, {16, three_copies}}},
    };
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        unsigned id = sprites.create_sprite("white.png", LAYER_ENEMY);
        CSprite* sprite = sprites.get_sprite(id);
        sprite->set_position(100, 100, 0);
        sprite->set_blur(1);
        sprite->set_alpha(c.alpha);
        if (c.animating) {
            ASSERT_EQ(sprite->start_animation(1, 0), 0);
        }
        sprites.draw(LAYER_ENEMY);
        for (const auto& [offset, expected] : c.row)
            EXPECT_TRUE(field_pixel(100 + offset, 100).near(expected))
                << "animating " << c.animating << " alpha " << c.alpha << " offset " << offset
                << ": " << field_pixel(100 + offset, 100);
        sprites.destroy_sprite(id);
    }
}

TEST_F(DrawTest, LayerDrawsByIdentifierAndOnlyItsOwnSprites) {
    for (int i = 0; i < 3; ++i)
        sprites.create_sprite("white.png", LAYER_ENEMY);
    sprites.destroy_sprite(2);
    unsigned reused = sprites.create_sprite("white.png", LAYER_ENEMY);
    ASSERT_EQ(reused, 2u);
    sprites.get_sprite(reused)->set_tint(1, 0, 0);
    sprites.get_sprite(3)->set_tint(0, 1, 0);
    unsigned hidden = sprites.create_sprite("white.png", static_cast<Layer>(7));
    unsigned hero = sprites.create_sprite("white.png", LAYER_HERO);
    sprites.get_sprite(3)->set_position(100, 100, 0);
    sprites.get_sprite(reused)->set_position(100, 100, 0);
    sprites.get_sprite(hidden)->set_position(200, 200, 0);
    sprites.get_sprite(hero)->set_position(300, 300, 0);
    sprites.get_sprite(1)->set_position(50, 300, 0);

    sprites.draw(LAYER_ENEMY);
    EXPECT_EQ(field_pixel(100, 100), GREEN); // 3 lies over 2, made later
    EXPECT_EQ(field_pixel(50, 300), WHITE);
    EXPECT_EQ(field_pixel(300, 300), BLACK);
    for (int layer = LAYER_BACKGROUND; layer <= LAYER_EMBLEM; ++layer)
        sprites.draw(static_cast<Layer>(layer));
    EXPECT_EQ(field_pixel(300, 300), WHITE);
    EXPECT_EQ(field_pixel(200, 200), BLACK);
}

TEST_F(DrawTest, DrawIntPutsTheGlyphsLowerLeftCornerOnThePixel) {
    CSpriteSheet* font = sheets.load("fontg.png");
    font->draw_int(33, 10, 20); // 'A': a 6 x 7 block at the cell's lower left
    EXPECT_EQ(field_pixel(10, 20), WHITE);
    EXPECT_EQ(field_pixel(15, 26), WHITE);
    EXPECT_EQ(field_pixel(9, 20), BLACK);
    EXPECT_EQ(field_pixel(10, 19), BLACK);
    EXPECT_EQ(field_pixel(16, 20), BLACK);
    EXPECT_EQ(field_pixel(10, 27), BLACK);
}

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
        text.font_load("fontg.png");
        text.text_add(10, 40, c.text, 0, 0);
        text.draw();
        std::vector<int> starts;
        for (int x = 0; x < 60; ++x)
            if (field_pixel(x, 40) == WHITE && field_pixel(x - 1, 40) == BLACK)
                starts.push_back(x);
        EXPECT_EQ(starts, c.lit_columns) << testing::PrintToString(std::string(c.text));
    }
}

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
