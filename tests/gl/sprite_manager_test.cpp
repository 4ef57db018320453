// What sprites put on the screen: tint and alpha, the halo of blur (quads
// always), and a layer drawn by identifier with only its own sprites. How
// pictures become point sprites is tested in picture_test.cpp.
#include "draw_fixture.h"

#include <string>
#include <vector>

namespace {

using namespace gl_testing;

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
    // Drawn through a batch of its own, the sprite restores the colour too.
    sprite->set_position(200, 100, 0);
    CQuadBatch batch;
    sprite->draw(batch);
    batch.flush();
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
            ASSERT_TRUE(sprite->start_animation(1, 0));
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

// A sprite with a halo is quads whatever it is, never a point sprite.
TEST_F(DrawTest, ASpriteWithAHaloIsQuads) {
    ASSERT_TRUE(CQuadBatch::point_sprites_available());
    CSprite* sprite = sprites.get_sprite(sprites.create_sprite("quad.png", LAYER_ENEMY));
    sprite->set_position(100, 100, 0);
    CQuadBatch plain;
    sprite->draw(plain);
    EXPECT_EQ(plain.point_sprite_count(), 1u);
    sprite->set_blur(1);
    CQuadBatch halo;
    sprite->draw(halo);
    EXPECT_EQ(halo.point_sprite_count(), 0u);
    EXPECT_EQ(halo.vertex_count(), 16u); // the picture and its three copies
}

} // namespace
