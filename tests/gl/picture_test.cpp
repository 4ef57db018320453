// What pictures (a sprite's or a bullet's, graphics/picture.h) put on the
// screen: upright and turned pictures drawn as point sprites the way quads
// draw them, the turned copies made once and bounded, a point showing its
// cell alone, and bullets' glow added over their layer's normal pictures.
#include "draw_fixture.h"

#include "gameplay/bullet_store.h"
#include "graphics/picture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace gl_testing;

// An upright picture of the cell in white, opaque.
SPicture picture(const CSpriteSheet& sheet, int cell, float x, float y, float scale = 1,
                 float angle = 0) {
    SPicture shown;
    shown.sheet = &sheet;
    shown.cell = cell;
    shown.x = x;
    shown.y = y;
    shown.scale = scale;
    shown.angle = angle;
    shown.upright = true;
    return shown;
}

// Glowing bullets add their light to what lies under them, all of them
// after the normal ones whatever their identifiers, and a later layer still
// covers them.
TEST_F(DrawTest, GlowingBulletsAddOverTheNormalOnesAndUnderTheNextLayer) {
    auto solid = [&](const char* name, uint8_t r, uint8_t g, uint8_t b) {
        write_sheet(name, testing_support::make_solid_image(32, 32, r, g, b), "32x32;\n");
        sheets.load(name);
    };
    solid("red.png", 128, 0, 0);
    solid("bright_red.png", 191, 0, 0);
    solid("green.png", 0, 128, 0);
    CBulletStore store;
    auto make = [&](const char* sheet, float x, EBlend blend) {
        SBulletKind kind;
        kind.sheet = sheets.sheet(sheet);
        kind.blend = blend;
        kind.facing = false;
        store.create(kind, x, 100, 0, 0);
    };
    // Made first, yet drawn over the normal red square.
    make("green.png", 100, BLEND_ADDITIVE);
    make("red.png", 100, BLEND_NORMAL);
    // A second glow saturates red.
    make("bright_red.png", 100, BLEND_ADDITIVE);
    make("green.png", 200, BLEND_ADDITIVE);
    // The next layer's normal square covers the right half of the glow.
    CSprite* cover = sprites.get_sprite(sprites.create_sprite("white.png", LAYER_HERO_BULLET));
    cover->set_position(132, 100, 0);
    cover->set_tint(0, 0, 1);
    CQuadBatch normal, glow;
    store.draw(normal, glow);
    normal.flush();
    glow.flush();
    sprites.draw(LAYER_HERO_BULLET);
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

// Upright pictures are single vertices drawn as point sprites; they must
// look as the quads they replace: any cell, mirrored and animated cells,
// scaled, tinted, glowing, at sub-pixel positions and touching the field's
// edges from inside. Pictures points cannot draw (over an edge, turned or
// not, an oblong upright picture) stay quads, and nothing is drawn beyond
// the field.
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
        bool point; // drawn as a point sprite
        const char* what;
    };
    const SCase cases[] = {
        {"dots.png", 0, 0, 40, 60, 1, 0, true, "a cell on pixel corners"},
        {"dots.png", 0, 0, 80.5f, 60.25f, 1, 0, true, "a cell off pixel corners"},
        {"dots.png", -1, 0, 120, 60, 1, 0, true, "a mirrored cell"},
        {"dots.png", 2, 0, 160.7f, 60.1f, 1, 0, true, "another cell"},
        {"dots.png", 0, 0, 200.3f, 60.6f, 1.5f, 0, true, "a scaled cell"},
        {"dots.png", 0, 0, 250, 60, 3.25f, 0, true, "a cell scaled far"},
        {"dots.png", 0, 2, 300, 60, 1, 0, true, "an animation's mirrored step"},
        {"dots.png", 0, 0, 8, 200, 1, 0, true, "touching the left edge"},
        {"dots.png", 0, 0, 376, 440, 1, 0, true, "touching the top-right corner"},
        {"dots.png", 0, 0, 200, 8.5f, 1, 0, true, "near the bottom edge"},
        {"dots.png", 0, 0, 3, 250, 1, 0, false, "over the left edge"},
        {"dots.png", 0, 0, 384, 200, 1, 0, false, "centred on the right edge"},
        {"dots.png", 0, 0, 150, 0, 1, 0, false, "centred on the bottom edge"},
        {"dots.png", 0, 0, 0, 448, 1, 0, false, "centred on the top-left corner"},
        {"dots.png", 0, 0, -4, 300, 1, 0, false, "centred off the field"},
        {"dots.png", 0, 0, 250, 440, 1, 30, false, "turned, its square over an edge"},
        {"oblong.png", 0, 0, 100, 300, 1, 0, false, "an oblong cell"},
    };
    std::vector<SPicture> made;
    for (const SCase& c : cases) {
        const CSpriteSheet* sheet = sheets.find_sheet(c.sheet);
        SPicture shown =
            picture(*sheet, c.animation > 0 ? sheet->step_frame(c.animation, 0) : c.frame, c.x, c.y,
                    c.scale, c.angle);
        shown.upright = c.angle == 0;
        made.push_back(shown);
    }
    // A tinted, half transparent glow over a normal picture.
    const CSpriteSheet& dots = *sheets.find_sheet("dots.png");
    const SPicture under = picture(dots, 0, 330.5f, 150);
    SPicture glow = picture(dots, 2, 334, 152);
    glow.colour = RGBAcolour{1, 0.5f, 0.25f, 0.5f};
    glow.blend = BLEND_ADDITIVE;

    // Each case alone first: whether it became a point.
    for (size_t i = 0; i < made.size(); ++i) {
        CQuadBatch batch;
        add_picture(batch, made[i]);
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
        for (const SPicture& shown : made)
            add_picture(batch, shown);
        add_picture(batch, under);
        add_picture(batch, glow);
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
        std::vector<SPicture> made;
        for (const SCase& c : cases) {
            if (c.on_step != on_step)
                continue;
            // A facing picture is drawn turned from facing up to its travel.
            SPicture shown =
                picture(*dots, c.animation > 0 ? dots->step_frame(c.animation, 0) : c.frame, c.x,
                        c.y, c.scale, c.facing ? c.angle - 90 : c.angle);
            shown.upright = false;
            shown.blend = c.blend;
            if (c.blend == BLEND_ADDITIVE)
                shown.colour = RGBAcolour{1, 0.5f, 0.25f, 1};
            made.push_back(shown);
        }
        auto draw = [&](bool points) {
            CQuadBatch::use_point_sprites(points);
            glClear(GL_COLOR_BUFFER_BIT);
            CQuadBatch batch;
            for (const SPicture& shown : made)
                add_picture(batch, shown);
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
    }
}

// "round.png": 16 x 16 cells of bullet-like pictures inside a clear margin,
// antialiased, each about the cell's centre unless said: 0 an orange disc
// with a white core; 1 a green ring; 2 the disc with a dark spot off its
// centre; 3 the disc a texel right of the centre; 4 an oblong grain of
// rice; 5 the disc with a highlight 48 levels lighter off its centre; 6 the
// same highlight 8 levels lighter; 7 a square.
assets::SImage make_round_image() {
    assets::SImage image(8 * 16, 16);
    auto cover = [](double distance, double radius) {
        return std::clamp(radius - distance + 0.5, 0.0, 1.0);
    };
    for (int cell = 0; cell < 8; ++cell)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const double dx = x + 0.5 - (cell == 3 ? 9 : 8), dy = y + 0.5 - 8;
                const double r = std::sqrt(dx * dx + dy * dy);
                const bool spot = x >= 10 && x < 13 && y >= 4 && y < 7;
                const bool highlight = x >= 5 && x < 7 && y >= 4 && y < 6;
                int red = 250, green = r < 2.5 ? 250 : 140, blue = r < 2.5 ? 250 : 30;
                double alpha = cover(r, 5.5);
                if (cell == 1) {
                    red = 60, green = 230, blue = 90;
                    alpha = cover(r, 6) * cover(-r, -3.5);
                } else if (cell == 2 && spot) {
                    red = green = blue = 30;
                } else if (cell == 4) {
                    alpha = cover(std::sqrt(dx * dx * 4 + dy * dy), 6.5);
                } else if ((cell == 5 || cell == 6) && highlight) {
                    const int lighter = cell == 5 ? 48 : 8;
                    green += lighter, blue += lighter;
                } else if (cell == 7) {
                    alpha = cover(std::max(std::fabs(dx), std::fabs(dy)), 5);
                }
                image.set(cell * 16 + x, y, static_cast<uint8_t>(std::min(red, 255)),
                          static_cast<uint8_t>(std::min(green, 255)),
                          static_cast<uint8_t>(std::min(blue, 255)),
                          static_cast<uint8_t>(alpha * 255 + 0.5));
            }
    return image;
}

// How far, at most, a channel of a pixel of the field's first picture
// lies outside what the second shows in the 3 x 3 pixels around it.
int outside_neighbours(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second) {
    int most = 0;
    for (int y = 0; y < FIELD_HEIGHT; ++y)
        for (int x = 0; x < FIELD_WIDTH; ++x)
            for (int channel = 0; channel < 3; ++channel) {
                int least = 255, largest = 0;
                for (int v = std::max(0, y - 1); v <= std::min(FIELD_HEIGHT - 1, y + 1); ++v)
                    for (int u = std::max(0, x - 1); u <= std::min(FIELD_WIDTH - 1, x + 1); ++u) {
                        const int near = second[(size_t(v) * FIELD_WIDTH + u) * 3 + channel];
                        least = std::min(least, near);
                        largest = std::max(largest, near);
                    }
                const int value = first[(size_t(y) * FIELD_WIDTH + x) * 3 + channel];
                most = std::max({most, least - value, value - largest});
            }
    return most;
}

// A cell looks the same at every angle when turning it only blurs its
// edges: a disc, a ring and a highlight fainter than the tolerance do; a
// spot, a highlight or the whole picture off the centre, an oblong picture
// and a square do not. A mirrored cell is as its cell.
TEST_F(DrawTest, CellsThatLookTheSameAtEveryAngleAreToldApart) {
    ASSERT_TRUE(CQuadBatch::point_sprites_available());
    write_sheet("round.png", make_round_image(), "16x16;\n");
    const CSpriteSheet* round = sheets.load("round.png");
    const struct {
        int frame;
        bool alike;
        const char* what;
    } cases[] = {
        {0, true, "a disc"},
        {~0, true, "a disc mirrored"},
        {1, true, "a ring"},
        {2, false, "a disc with a spot"},
        {~2, false, "a disc with a spot, mirrored"},
        {3, false, "a disc off the centre"},
        {4, false, "a grain of rice"},
        {5, false, "a disc with a highlight"},
        {6, true, "a disc with a highlight fainter than the tolerance"},
        {7, false, "a square"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(round->turns_alike(c.frame), c.alike) << c.what;
    // Measured once: the same answers again.
    for (const auto& c : cases)
        EXPECT_EQ(round->turns_alike(c.frame), c.alike) << c.what << ", asked again";
}

// A turning picture (turned, facing its travel, spinning) of a cell that
// looks the same at every angle is drawn as the cell upright: the very
// pixels of the upright picture, from the cell's upright copy alone (no
// turned copy is made), and close to the quad turned (the quad's edges
// blurred by its turn, as a turned copy's are). Other cells stay turned.
TEST_F(DrawTest, TurningPicturesOfCellsAlikeAtEveryAngleAreDrawnUpright) {
    ASSERT_TRUE(CQuadBatch::turned_point_sprites_available());
    write_sheet("round.png", make_round_image(), "16x16;\n");
    const CSpriteSheet& round = *sheets.load("round.png");
    struct SCase {
        int frame;
        float x, y, scale, angle;
    };
    const SCase cases[] = {
        {0, 40, 60, 1, 30},        {~0, 80.5f, 60.25f, 1, 100.5f},
        {1, 120, 60, 1, -45},      {0, 160.7f, 60.1f, 1.5f, 200},
        {1, 220, 60, 2.75f, 333},  {~0, 280, 60, 1, 7},
        {1, 330.3f, 60.6f, 1, 90},
    };
    const size_t textures_before = CSpriteSheet::copies_textures();
    auto draw = [&](bool upright, bool points) {
        CQuadBatch::use_point_sprites(points);
        glClear(GL_COLOR_BUFFER_BIT);
        CQuadBatch batch;
        CPictureCache cache;
        for (const SCase& c : cases) {
            SPicture shown = picture(round, c.frame, c.x, c.y, c.scale, upright ? 0 : c.angle);
            shown.upright = upright;
            add_picture(batch, shown, cache);
        }
        EXPECT_EQ(batch.point_sprite_count(), points ? std::size(cases) : 0u);
        batch.flush();
        return field_pixels();
    };
    const std::vector<uint8_t> turned = draw(false, true);
    const std::vector<uint8_t> upright = draw(true, true);
    const std::vector<uint8_t> quads = draw(false, false);
    CQuadBatch::use_point_sprites(true);
    EXPECT_TRUE(turned == upright) << "turning pictures of round cells drawn as upright ones";
    // The upright copies of cells 0 (plain and mirrored) and 1, nothing more.
    EXPECT_EQ(CSpriteSheet::copies_textures(), textures_before + 3);
    // The quads' turns blur the edges (the disc's hard-edged core by up to
    // 121 of 255: one lit pixel in thirteen differs by more than 32, one in
    // 250 by more than 96, where turned copies differ from the quads by 58
    // at most), yet nothing moves: each pixel of either lies within what
    // the other shows in the 3 x 3 pixels around it, give or take a few
    // levels; and the light is the same.
    const SPictureDifference difference = compare_pictures(quads, turned);
    EXPECT_LE(outside_neighbours(turned, quads), 8);
    EXPECT_LE(outside_neighbours(quads, turned), 8);
    EXPECT_LE(difference.over(32), difference.lit / 10) << "of " << difference.lit << " lit";
    EXPECT_NEAR(double(difference.light_second), double(difference.light_first),
                0.02 * double(difference.light_first));

    // A disc with a spot is turned: its picture is not the upright one,
    // and its turned copy is made.
    auto spotted = [&](float angle) {
        glClear(GL_COLOR_BUFFER_BIT);
        SPicture shown = picture(round, 2, 100, 100, 1, angle);
        shown.upright = angle == 0;
        CQuadBatch batch;
        add_picture(batch, shown);
        EXPECT_EQ(batch.point_sprite_count(), 1u);
        batch.flush();
        return field_pixels();
    };
    const size_t textures_upright = CSpriteSheet::copies_textures();
    EXPECT_FALSE(spotted(90) == spotted(0));
    EXPECT_EQ(CSpriteSheet::copies_textures(), textures_upright + 2);
}

// A long run of one texture goes to the driver in pieces as it is drawn:
// quads and point sprites by the thousand (many pieces), translucent and
// piled up, so that one drawn twice, left out or out of its place shows,
// draw exactly what they draw a hundred at a time.
TEST_F(DrawTest, LongRunsDrawWhatShortOnesDraw) {
    ASSERT_TRUE(CQuadBatch::point_sprites_available());
    struct SShown {
        float x, y;
        RGBAcolour colour;
    };
    std::vector<SShown> shown;
    uint32_t seed = 7;
    auto next = [&seed](float range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f * range;
    };
    for (int k = 0; k < 10000; ++k)
        shown.push_back(
            {60 + next(80), 60 + next(80), RGBAcolour{next(1), next(1), next(1), 0.5f}});
    auto draw = [&](bool points, size_t at_once) {
        glClear(GL_COLOR_BUFFER_BIT);
        CQuadBatch batch;
        CPictureCache cache;
        for (size_t k = 0; k < shown.size(); ++k) {
            SPicture one = picture(*quad, 1, shown[k].x, shown[k].y);
            one.colour = shown[k].colour;
            if (points)
                add_picture(batch, one, cache);
            else
                add_picture_quad(batch, one);
            if ((k + 1) % at_once == 0 && k + 1 < shown.size())
                batch.flush();
        }
        // The last of them, as points where they may be.
        EXPECT_EQ(batch.point_sprite_count(), points ? at_once : size_t{0});
        batch.flush();
        return field_pixels();
    };
    for (bool points : {false, true}) {
        const std::vector<uint8_t> whole = draw(points, shown.size());
        const std::vector<uint8_t> few = draw(points, 100);
        EXPECT_GT(std::count_if(whole.begin(), whole.end(), [](uint8_t c) { return c != 0; }),
                  80 * 80)
            << "nothing drawn";
        EXPECT_TRUE(whole == few) << (points ? "point sprites" : "quads");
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
        SPicture turned = picture(*sheets.find_sheet("dots.png"), 0, 100, 100, scale, angle);
        turned.upright = false;
        CQuadBatch batch;
        add_picture(batch, turned);
        const size_t points = batch.point_sprite_count();
        batch.flush();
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
    SPicture fresh = picture(*sheets.find_sheet("specks.png"), 64 * 64 - 1, 100, 100, 1, 30);
    fresh.upright = false;
    CQuadBatch one;
    add_picture(one, fresh);
    EXPECT_EQ(one.point_sprite_count(), 0u);
    one.flush();

    sheets.load("specks.png");
    EXPECT_EQ(CSpriteSheet::copies_bytes(), before);
    EXPECT_EQ(CSpriteSheet::copies_textures(), textures_before);
    CSpriteSheet::limit_copies(CSpriteSheet::COPIES_LIMIT);
}

// Turned points are drawn one texture (one angle of a cell) at a time: the
// pictures of one copy keep the order they came in, whatever other angles
// and copies lie between them, and a run does not reach across another
// primitive.
TEST_F(DrawTest, TurnedPicturesOfOneCopyKeepTheirOrder) {
    ASSERT_TRUE(CQuadBatch::turned_point_sprites_available());
    const CSpriteSheet& white = *sheets.find_sheet("white.png");
    auto turned = [&](float x, float angle, RGBAcolour colour) {
        SPicture shown = picture(white, 0, x, 100, 0.5f, angle);
        shown.upright = false;
        shown.colour = colour;
        return shown;
    };
    const RGBAcolour red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
    CQuadBatch batch;
    CPictureCache cache;
    // At 100: red, a copy at another angle elsewhere, green, another copy
    // again, blue over both; the same three at 200 with the angles' copies
    // between them swapped.
    for (float x : {100.0f, 200.0f}) {
        const float other = x == 100 ? 45 : 20;
        add_picture(batch, turned(x, 90, red), cache);
        add_picture(batch, turned(x + 60, other, red), cache);
        add_picture(batch, turned(x, 90, green), cache);
        add_picture(batch, turned(x + 60, 90 - other, green), cache);
        add_picture(batch, turned(x, 90, blue), cache);
    }
    // A quad, then the copy again over it: a run of its own.
    add_picture_quad(batch, picture(white, 0, 300, 100, 0.5f));
    add_picture(batch, turned(300, 90, green), cache);
    EXPECT_EQ(batch.point_sprite_count(), 11u);
    batch.flush();
    EXPECT_EQ(field_pixel(100, 100), BLUE);
    EXPECT_EQ(field_pixel(200, 100), BLUE);
    EXPECT_EQ(field_pixel(300, 100), GREEN);
}

// A cell painted to its border: a quad cut from the sheet between pixel
// centres mixes in the neighbouring cell's edge (or the far side of the
// sheet), where a point sprite shows the cell alone.
TEST_F(DrawTest, APointSpriteShowsItsCellWithoutItsNeighbours) {
    ASSERT_TRUE(CQuadBatch::point_sprites_available());
    CQuadBatch batch;
    add_picture(batch, picture(*quad, 0, 80.5f, 60.25f));
    batch.flush();
    // The left column (x 72) of cell 0: blue below, red above.
    EXPECT_EQ(field_pixel(72, 55), BLUE);
    EXPECT_EQ(field_pixel(72, 64), RED);
}

} // namespace
