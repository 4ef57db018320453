// What sprites put on the screen: tint and alpha, the halo of blur, a
// layer drawn by identifier with only its own sprites, glowing sprites
// added over their layer, and upright pictures drawn as point sprites the
// way quads draw them.
#include "draw_fixture.h"

#include <fstream>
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

// Glowing sprites add their light to what lies under them, all of a
// layer's glow after its normal sprites whatever their identifiers, and a
// later layer still covers them.
TEST_F(DrawTest, GlowAddsOverItsLayerAndUnderTheNext) {
    auto make = [&](Layer layer, float x, float r, float g, float b, float alpha, EBlend blend) {
        CSprite* sprite = sprites.get_sprite(sprites.create_sprite("white.png", layer));
        sprite->set_position(x, 100, 0);
        sprite->set_tint(r, g, b);
        sprite->set_alpha(alpha);
        sprite->set_blend(blend);
    };
    // Made first, yet drawn over the normal red square.
    make(LAYER_ENEMY, 100, 0, 0.5f, 0, 1, BLEND_ADDITIVE);
    make(LAYER_ENEMY, 100, 0.5f, 0, 0, 1, BLEND_NORMAL);
    // A second glow saturates red.
    make(LAYER_ENEMY, 100, 0.75f, 0, 0, 1, BLEND_ADDITIVE);
    // Half transparent, it adds half its light.
    make(LAYER_ENEMY, 200, 0, 1, 0, 0.5f, BLEND_ADDITIVE);
    // The next layer's normal square covers the right half of the glow.
    make(LAYER_HERO_BULLET, 132, 0, 0, 1, 1, BLEND_NORMAL);
    for (int layer = LAYER_BACKGROUND; layer <= LAYER_EMBLEM; ++layer)
        sprites.draw(static_cast<Layer>(layer));
    EXPECT_TRUE(field_pixel(100, 100).near({255, 128, 0})) << field_pixel(100, 100);
    EXPECT_TRUE(field_pixel(200, 100).near({0, 128, 0})) << field_pixel(200, 100);
    EXPECT_EQ(field_pixel(120, 100), BLUE);
}

// The playfield as RGB bytes, bottom row first.
std::vector<uint8_t> field_pixels() {
    std::vector<uint8_t> rgb(size_t(FIELD_WIDTH) * FIELD_HEIGHT * 3);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(FIELD_X, FIELD_Y, FIELD_WIDTH, FIELD_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// quad.png's cells drawn smaller inside a transparent margin of two
// pixels, as bullet sheets are drawn: (2..13, 2..13) of each 16 x 16 cell.
assets::SImage make_dots_image() {
    const assets::SImage quad = make_quad_image();
    assets::SImage image(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int cx = x % 16, cy = y % 16;
            if (cx < 2 || cx > 13 || cy < 2 || cy > 13)
                continue; // transparent black
            // Map the inner 12 x 12 onto the cell's 16 x 16 picture.
            const uint8_t* p = quad.pixel(x - cx + (cx - 2) * 16 / 12, y - cy + (cy - 2) * 16 / 12);
            image.set(x, y, p[0], p[1], p[2], p[3]);
        }
    return image;
}

// Upright pictures that keep their own rotation are single vertices drawn
// as point sprites; they must look as the quads they replace: any cell,
// mirrored and animated cells, scaled, tinted, glowing, at sub-pixel
// positions and touching the field's edges from inside. Pictures points
// cannot draw (over an edge, turned or not, a halo, an oblong upright
// picture) stay quads, and nothing is drawn beyond the field.
TEST_F(DrawTest, PointSpritesDrawWhatQuadsDraw) {
    ASSERT_TRUE(CQuadBatch::point_sprites_available())
        << "the test's driver draws point sprites, so this test compares something";
    write_sheet("dots.png", make_dots_image(), "16x16;\n0 5;\n-1 2 2 2;\n");
    write_sheet("oblong.png", make_dots_image(), "16x32;\n");
    sheets.load("dots.png");
    sheets.load("oblong.png");
    struct SCase {
        const char* sheet;
        int frame;
        unsigned animation; // started when not 0
        float x, y, scale, angle;
        bool blur;
        bool point; // drawn as a point sprite
        const char* what;
    };
    const SCase cases[] = {
        {"dots.png", 0, 0, 40, 60, 1, 0, false, true, "a cell on pixel corners"},
        {"dots.png", 0, 0, 80.5f, 60.25f, 1, 0, false, true, "a cell off pixel corners"},
        {"dots.png", -1, 0, 120, 60, 1, 0, false, true, "a mirrored cell"},
        {"dots.png", 2, 0, 160.7f, 60.1f, 1, 0, false, true, "another cell"},
        {"dots.png", 0, 0, 200.3f, 60.6f, 1.5f, 0, false, true, "a scaled cell"},
        {"dots.png", 0, 0, 250, 60, 3.25f, 0, false, true, "a cell scaled far"},
        {"dots.png", 0, 2, 300, 60, 1, 0, false, true, "an animation's mirrored step"},
        {"dots.png", 0, 0, 8, 200, 1, 0, false, true, "touching the left edge"},
        {"dots.png", 0, 0, 376, 440, 1, 0, false, true, "touching the top-right corner"},
        {"dots.png", 0, 0, 200, 8.5f, 1, 0, false, true, "near the bottom edge"},
        {"dots.png", 0, 0, 3, 250, 1, 0, false, false, "over the left edge"},
        {"dots.png", 0, 0, 384, 200, 1, 0, false, false, "centred on the right edge"},
        {"dots.png", 0, 0, 150, 0, 1, 0, false, false, "centred on the bottom edge"},
        {"dots.png", 0, 0, 0, 448, 1, 0, false, false, "centred on the top-left corner"},
        {"dots.png", 0, 0, -4, 300, 1, 0, false, false, "centred off the field"},
        {"dots.png", 0, 0, 200, 300, 1, 0, true, false, "with a halo"},
        {"dots.png", 0, 0, 250, 440, 1, 30, false, false, "turned, its square over an edge"},
        {"oblong.png", 0, 0, 100, 300, 1, 0, false, false, "an oblong cell"},
    };
    std::vector<unsigned> made;
    for (const SCase& c : cases) {
        unsigned id = sprites.create_sprite(c.sheet, LAYER_ENEMY_BULLET);
        CSprite* sprite = sprites.get_sprite(id);
        sprite->set_facing(false);
        sprite->set_position(c.x, c.y, c.angle);
        sprite->set_scale(c.scale, 0);
        sprite->set_blur(c.blur);
        if (c.animation > 0) {
            ASSERT_TRUE(sprite->start_animation(c.animation, 0));
        } else
            sprite->set_frame(c.frame);
        made.push_back(id);
    }
    // A tinted, half transparent glow over a normal picture.
    CSprite* under = sprites.get_sprite(sprites.create_sprite("dots.png", LAYER_ENEMY_BULLET));
    CSprite* glow = sprites.get_sprite(sprites.create_sprite("dots.png", LAYER_ENEMY_BULLET));
    under->set_position(330.5f, 150, 0);
    glow->set_position(334, 152, 0);
    glow->set_frame(2);
    glow->set_tint(1, 0.5f, 0.25f);
    glow->set_alpha(0.5f);
    glow->set_blend(BLEND_ADDITIVE);
    for (CSprite* sprite : {under, glow})
        sprite->set_facing(false);

    // Each case alone first: whether it became a point.
    for (size_t i = 0; i < made.size(); ++i) {
        CQuadBatch batch;
        sprites.get_sprite(made[i])->draw(batch);
        EXPECT_EQ(batch.point_sprite_count(), cases[i].point ? 1u : 0u) << cases[i].what;
    }
    struct SDrawn {
        std::vector<uint8_t> pixels;
        size_t points;
    };
    auto draw = [&](bool points) {
        CQuadBatch::use_point_sprites(points);
        glDisable(GL_SCISSOR_TEST);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        CQuadBatch batch;
        for (unsigned id : made)
            sprites.get_sprite(id)->draw(batch);
        under->draw(batch);
        glow->draw(batch);
        SDrawn drawn{{}, batch.point_sprite_count()};
        batch.flush();
        drawn.pixels = field_pixels();
        // Below, left of and above the pictures on the edges.
        for (auto [x, y] : {std::pair{150, -1}, {-1, 250}, {-1, 448}, {0, 448}})
            EXPECT_EQ(field_pixel(x, y), BLACK)
                << x << ", " << y << (points ? " points" : " quads");
        return drawn;
    };
    const SDrawn points = draw(true);
    const SDrawn quads = draw(false);
    CQuadBatch::use_point_sprites(true);
    EXPECT_EQ(points.points, 12u);
    EXPECT_EQ(quads.points, 0u);
    // The same tolerance as whole frames: a few levels on a few pixels,
    // where an edge rounds the other way.
    const SPictureDifference difference = compare_pictures(quads.pixels, points.pixels);
    const size_t differing = difference.over(0), lit = difference.lit;
    EXPECT_LE(difference.most(), 4) << differing << " pixels differ";
    EXPECT_LE(differing, lit / 200) << "of " << lit << " lit pixels";
    // The pictures are there: the quadrants of the first case, and cyan
    // tinted to (0, 0.5, 0.25) at half strength added over green.
    EXPECT_EQ(field_pixel(36, 64), RED);
    EXPECT_EQ(field_pixel(44, 56), WHITE);
    EXPECT_TRUE(field_pixel(334, 155).near({0, 255, 32}, 3)) << field_pixel(334, 155);
}

// Turning pictures (turned, facing their travel, spinning) are point
// sprites of their cell turned to the nearest of the sheet's angles; they
// look as the quads they replace: the same cell the same way round, mirrored
// and animated cells, scaled, tinted and glowing, none beyond the field. On
// an angle of the sheet's and on pixel corners a picture is sampled once, as
// the quad is, and the tolerance is that of upright points; elsewhere its
// edges move by up to half a step of angle and it is sampled twice, so
// pixels along its edges differ a little (a tenth of the lit ones by more
// than 32 of 255 at most) and almost none by much.
TEST_F(DrawTest, TurnedPicturesAreTurnedCellsThatLookAsTheQuadsDo) {
    ASSERT_TRUE(CQuadBatch::point_sprites_available());
    write_sheet("dots.png", make_dots_image(), "16x16;\n0 5;\n-1 2 2 2;\n");
    CSpriteSheet* dots = sheets.load("dots.png");
    // The dots fill 12 x 12 texels of the 16 x 16 cells: their square is
    // their diagonal with the fringe they fade over (17.7 texels), made
    // even as the cell is.
    ASSERT_EQ(dots->turned_side(0), 18u);
    ASSERT_EQ(CSpriteSheet::turned_angles(18), 64u);
    const float step = 360.0f / 64;
    struct SCase {
        int frame;
        unsigned animation;
        float x, y, scale, angle;
        bool facing; // angle is then the direction of travel
        EBlend blend;
        bool on_step; // on an angle of the sheet's and on pixel corners
    };
    const SCase cases[] = {
        {0, 0, 40, 60, 1, 11 * step, false, BLEND_NORMAL, true},
        {-1, 0, 90, 60, 1, 40 * step, false, BLEND_NORMAL, true},
        {0, 2, 140, 60, 1, 77 * step, false, BLEND_NORMAL, true},
        {2, 0, 200, 60, 2, 101 * step, false, BLEND_NORMAL, true},
        {0, 0, 260, 60, 1, 90, true, BLEND_NORMAL, true},
        {0, 0, 40, 200, 1, 30, false, BLEND_NORMAL, false},
        {-1, 0, 90.5f, 200.25f, 1, 100.5f, false, BLEND_NORMAL, false},
        {0, 2, 140.3f, 200.6f, 1.5f, 200, false, BLEND_NORMAL, false},
        {2, 0, 200.7f, 200.1f, 2.75f, 333, false, BLEND_NORMAL, false},
        {0, 0, 280, 200, 1, 57, true, BLEND_NORMAL, false},
        {2, 0, 330.5f, 200, 1, -45, false, BLEND_ADDITIVE, false},
    };
    for (bool on_step : {true, false}) {
        SCOPED_TRACE(on_step ? "on steps" : "anywhere");
        std::vector<unsigned> made;
        for (const SCase& c : cases) {
            if (c.on_step != on_step)
                continue;
            unsigned id = sprites.create_sprite("dots.png", LAYER_ENEMY_BULLET);
            CSprite* sprite = sprites.get_sprite(id);
            sprite->set_facing(c.facing);
            sprite->set_position(c.x, c.y, c.facing ? 0 : c.angle);
            if (c.facing)
                sprite->set_angle(0, c.angle);
            sprite->set_scale(c.scale, 0);
            sprite->set_blend(c.blend);
            if (c.blend == BLEND_ADDITIVE)
                sprite->set_tint(1, 0.5f, 0.25f);
            if (c.animation > 0)
                ASSERT_TRUE(sprite->start_animation(c.animation, 0));
            else
                sprite->set_frame(c.frame);
            made.push_back(id);
        }
        auto draw = [&](bool points) {
            CQuadBatch::use_point_sprites(points);
            glClear(GL_COLOR_BUFFER_BIT);
            CQuadBatch batch;
            for (unsigned id : made)
                sprites.get_sprite(id)->draw(batch);
            const size_t drawn_as_points = batch.point_sprite_count();
            batch.flush();
            std::vector<uint8_t> pixels = field_pixels();
            EXPECT_EQ(drawn_as_points, points ? made.size() : 0u);
            return pixels;
        };
        const std::vector<uint8_t> points = draw(true);
        const std::vector<uint8_t> quads = draw(false);
        CQuadBatch::use_point_sprites(true);
        const SPictureDifference difference = compare_pictures(quads, points);
        const size_t differing = difference.over(4), blurred = difference.over(32),
                     far = difference.over(96), lit = difference.lit;
        const int most = difference.most();
        // The same light in all: a picture the wrong way round, mirrored
        // or on another cell moves most of its pixels by far more.
        const double light_points = double(difference.light_second),
                     light_quads = double(difference.light_first);
        EXPECT_NEAR(light_points, light_quads, 0.02 * light_quads);
        if (on_step) {
            EXPECT_LE(most, 4) << differing << " pixels differ";
            EXPECT_LE(differing, lit / 200) << "of " << lit << " lit pixels";
        } else {
            EXPECT_LE(blurred, lit / 10) << "of " << lit << " lit pixels differ by more than 32";
            EXPECT_LE(far, lit / 200) << "of " << lit << " lit pixels differ by more than 96";
        }
        for (unsigned id : made)
            sprites.destroy_sprite(id);
    }
}

// A turned copy is made once, the first time its angle (and fineness) is
// drawn, and counted as a texture: its texels and the driver's cost beside
// them; with no room left under the limit a turning picture is a quad
// again; a sheet freed gives back all it counted, its pixels read back and
// its tables too.
TEST_F(DrawTest, TurnedCellsAreMadeOnceCountedAndBounded) {
    ASSERT_TRUE(CQuadBatch::point_sprites_available());
    write_sheet("dots.png", make_dots_image(), "16x16;\n0 5;\n");
    const size_t at_start = CSpriteSheet::copies_bytes();
    const size_t textures_at_start = CSpriteSheet::copies_textures();
    ASSERT_EQ(sheets.load("dots.png")->turned_side(0), 18u);
    // Measuring the cell read the sheet back: counted.
    EXPECT_GE(CSpriteSheet::copies_bytes(), at_start + 32 * 32 * 4);
    const size_t before = CSpriteSheet::copies_bytes();
    const size_t copy = CSpriteSheet::texture_bytes(18, 18),
                 fine_copy = CSpriteSheet::texture_bytes(36, 36);
    EXPECT_GE(copy, CSpriteSheet::TEXTURE_COST + 18 * 18 * 4);
    const float step = 360.0f / 64;
    auto points_drawn_at = [&](float angle, float scale = 1) {
        unsigned id = sprites.create_sprite("dots.png", LAYER_ENEMY_BULLET);
        sprites.get_sprite(id)->set_position(100, 100, angle);
        sprites.get_sprite(id)->set_scale(scale, 0);
        CQuadBatch batch;
        sprites.get_sprite(id)->draw(batch);
        const size_t points = batch.point_sprite_count();
        batch.flush();
        sprites.destroy_sprite(id);
        return points;
    };
    EXPECT_EQ(points_drawn_at(3 * step), 1u);
    // The copy and the cell's table of angles.
    const size_t one = CSpriteSheet::copies_bytes();
    EXPECT_GT(one, before + copy);
    EXPECT_EQ(CSpriteSheet::copies_textures(), textures_at_start + 1);
    // The same nearest angle, a turn later too.
    EXPECT_EQ(points_drawn_at(3.4f * step), 1u);
    EXPECT_EQ(points_drawn_at(3 * step + 360), 1u);
    EXPECT_EQ(points_drawn_at(3 * step - 720), 1u);
    EXPECT_EQ(CSpriteSheet::copies_bytes(), one);
    EXPECT_EQ(CSpriteSheet::copies_textures(), textures_at_start + 1);

    CSpriteSheet::limit_copies(one + copy - 1);
    EXPECT_EQ(points_drawn_at(4 * step), 0u);
    EXPECT_EQ(points_drawn_at(3 * step), 1u);
    EXPECT_EQ(CSpriteSheet::copies_bytes(), one);
    CSpriteSheet::limit_copies(one + copy);
    EXPECT_EQ(points_drawn_at(4 * step), 1u);
    EXPECT_EQ(CSpriteSheet::copies_bytes(), one + copy);
    CSpriteSheet::limit_copies(CSpriteSheet::COPIES_LIMIT);
    // Drawn at twice its size: a copy at twice the cell's texels, with a
    // table of its own.
    EXPECT_EQ(points_drawn_at(4 * step, 2), 1u);
    EXPECT_GT(CSpriteSheet::copies_bytes(), one + copy + fine_copy);
    EXPECT_EQ(CSpriteSheet::copies_textures(), textures_at_start + 3);

    sheets.load("dots.png"); // the name's new sheet: the old one is nobody's
    EXPECT_EQ(CSpriteSheet::copies_bytes(), at_start);
    EXPECT_EQ(CSpriteSheet::copies_textures(), textures_at_start);
}

// The process's resident size in KiB (/proc/self/status).
long resident_kib() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Thousands of different one-texel cells, upright and turned at every angle,
// plain and mirrored, at every fineness: the copies stop at the limit, each
// counted at no less than the driver's cost of a texture beside its texels
// (the process grows by no more than what is counted, give or take what the
// driver sets up once), the tables and the pixels read back counted beside
// them, and once the limit is reached a fresh cell's picture is a quad.
TEST_F(DrawTest, CopiesOfManyTinyCellsStopAtTheLimitAndCountWhatTheyCost) {
    ASSERT_TRUE(CQuadBatch::point_sprites_available());
    assets::SImage specks(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            specks.set(x, y, static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), 200, 255);
    write_sheet("specks.png", specks, "1x1;\n");
    const CSpriteSheet* sheet = sheets.load("specks.png");
    const size_t before = CSpriteSheet::copies_bytes();
    const size_t textures_before = CSpriteSheet::copies_textures();
    const size_t limit = before + CSpriteSheet::COPIES_LIMIT;
    CSpriteSheet::limit_copies(limit);
    const long resident_before = resident_kib();
    size_t made = 0, texel_bytes = 0;
    CQuadBatch batch;
    for (int cell = 0; cell < 64 * 64; ++cell)
        for (int frame : {cell, ~cell}) {
            if (sheet->cell_texture(frame) != 0)
                ++made, texel_bytes += CSpriteSheet::texture_bytes(1, 1);
            const unsigned side = sheet->turned_side(frame);
            for (float scale : {1.0f, 2.0f, 3.0f})
                for (unsigned k = 0; side != 0 && k < CSpriteSheet::turned_angles(side); ++k) {
                    const void* group = nullptr;
                    const float angle = 360.0f * static_cast<float>(k) /
                                        static_cast<float>(CSpriteSheet::turned_angles(side));
                    const unsigned texture = sheet->turned_texture(frame, angle, scale, group);
                    if (texture == 0)
                        continue;
                    ++made;
                    const unsigned texels = side * static_cast<unsigned>(scale);
                    texel_bytes += CSpriteSheet::texture_bytes(texels, texels);
                    // Drawn, as the game draws them (the driver sets up
                    // what it samples from then).
                    batch.add_turned_point_sprite(group, texture, 100, 100, side * scale,
                                                  RGBAcolour{1, 1, 1, 1}, BLEND_NORMAL);
                    if (made % 500 == 0) {
                        batch.flush();
                        glFinish();
                    }
                }
            ASSERT_LE(CSpriteSheet::copies_bytes(), limit);
        }
    batch.flush();
    glFinish();
    const long grown_kib = resident_kib() - resident_before;
    const size_t counted = CSpriteSheet::copies_bytes() - before;
    EXPECT_EQ(CSpriteSheet::copies_textures() - textures_before, made);
    // The limit was reached: no room is left for another copy.
    EXPECT_GT(CSpriteSheet::copies_bytes() + CSpriteSheet::texture_bytes(9, 9), limit);
    EXPECT_GT(made, 1000u);
    // The tables by cell and by angle and the sheet read back are counted
    // beside the textures.
    EXPECT_GE(counted, texel_bytes + 64 * 64 * 4 + 64 * 64 * sizeof(unsigned));
    EXPECT_LE(grown_kib * 1024, static_cast<long>(counted) + (16l << 20))
        << made << " copies counted at " << counted / 1024 << " KiB";
    unsigned id = sprites.create_sprite("specks.png", LAYER_ENEMY_BULLET);
    sprites.get_sprite(id)->set_frame(64 * 64 - 1);
    sprites.get_sprite(id)->set_position(100, 100, 30);
    CQuadBatch one;
    sprites.get_sprite(id)->draw(one);
    EXPECT_EQ(one.point_sprite_count(), 0u);
    one.flush();
    sprites.destroy_sprite(id);

    sheets.load("specks.png");
    EXPECT_EQ(CSpriteSheet::copies_bytes(), before);
    EXPECT_EQ(CSpriteSheet::copies_textures(), textures_before);
    CSpriteSheet::limit_copies(CSpriteSheet::COPIES_LIMIT);
}

// A cell painted to its border: a quad cut from the sheet between pixel
// centres mixes in the neighbouring cell's edge (or the far side of the
// sheet), where a point sprite shows the cell alone.
TEST_F(DrawTest, APointSpriteShowsItsCellWithoutItsNeighbours) {
    ASSERT_TRUE(CQuadBatch::point_sprites_available());
    CSprite* sprite = sprites.get_sprite(sprites.create_sprite("quad.png", LAYER_ENEMY_BULLET));
    sprite->set_facing(false);
    sprite->set_position(80.5f, 60.25f, 0);
    sprites.draw(LAYER_ENEMY_BULLET);
    // The left column (x 72) of cell 0: blue below, red above.
    EXPECT_EQ(field_pixel(72, 55), BLUE);
    EXPECT_EQ(field_pixel(72, 64), RED);
}

} // namespace
