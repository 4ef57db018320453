// Draws every image of the shipped data set from code: the bitmap font
// (glyphs rendered with FreeType from DejaVu Sans Mono Bold), the hero ship,
// the enemies and bosses (the third stage's on sheets of their own),
// bullets, effects, captions, the boss life bar, the status panel and each
// stage's tiling ground (JPEGs). Each sheet's grid matches its
// ".spr" description in data/sprites/; keep the two in step. The desktop
// icon, the hero ship on a transparent square, is drawn on request; it is
// installed beside the game, not packed into the data set.
//
// Usage: vexal_make_images <output directory> <font directory>
//        vexal_make_images --icon <size> <output file>
#include "tools/art/canvas.h"
#include "tools/art/jpeg_writer.h"
#include "tools/art/typeface.h"
#include "tools/assets/png_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace art;

namespace {

const float PI = 3.14159265f;

std::string out_dir;
std::string font_dir;

bool save(const std::string& name, const CCanvas& canvas) {
    if (assets::write_png(out_dir + "/" + name, canvas.image()))
        return true;
    std::fprintf(stderr, "cannot write %s\n", name.c_str());
    return false;
}

// Points of a regular star or polygon around (cx, cy).
std::vector<SPoint> star(float cx, float cy, int tips, float outer, float inner, float turn) {
    std::vector<SPoint> points;
    for (int i = 0; i < tips * 2; ++i) {
        float r = (i % 2) ? inner : outer;
        float a = turn + i * PI / tips - PI / 2;
        points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return points;
}

std::vector<SPoint> mirrored(const std::vector<SPoint>& half, float axis) {
    std::vector<SPoint> points = half;
    for (auto it = half.rbegin(); it != half.rend(); ++it)
        points.push_back({2 * axis - it->x, it->y});
    return points;
}

// 96 glyphs from code 32, 16 per row, 10 x 16 cells: white glyphs with a
// dark outline, readable on any ground.
bool make_font() {
    CTypeface face(font_dir + "/DejaVuSansMono-Bold.ttf", 13);
    if (!face.ok())
        return false;
    CCanvas canvas(160, 96);
    for (int code = 32; code < 128; ++code) {
        int cell = code - 32;
        int x = (cell % 16) * 10, y = (cell / 16) * 16;
        CCanvas glyph(10, 16);
        std::string text(1, char(code == 127 ? '#' : code));
        int width = face.measure(text);
        face.draw(glyph, (10 - width) / 2.0f, 12, text, rgb(1, 1, 1), 1, rgb(0.05f, 0.05f, 0.1f));
        canvas.paste(glyph, x, y);
    }
    return save("fontg.png", canvas);
}

// The hero: a delta-wing fighter, nose up, 512 x 512 (shown at 1/16, so
// every feature is broad enough to survive the minification).
CCanvas draw_hero() {
    CCanvas c(512, 512);
    c.glow(256, 440, 120, rgb(0.3f, 0.7f, 1.0f, 0.9f), 1.5f);
    std::vector<SPoint> wing = {{214, 190}, {40, 390}, {52, 452}, {214, 400}};
    c.polygon_gradient(wing, rgb(0.25f, 0.45f, 0.85f), rgb(0.10f, 0.18f, 0.45f));
    std::vector<SPoint> right;
    for (const SPoint& p : wing)
        right.push_back({512 - p.x, p.y});
    c.polygon_gradient(right, rgb(0.25f, 0.45f, 0.85f), rgb(0.10f, 0.18f, 0.45f));
    c.polygon({{40, 390}, {52, 452}, {110, 434}, {96, 372}}, rgb(1.0f, 0.35f, 0.3f));
    c.polygon({{472, 390}, {460, 452}, {402, 434}, {416, 372}}, rgb(1.0f, 0.35f, 0.3f));
    std::vector<SPoint> body =
        mirrored({{256, 30}, {212, 160}, {196, 300}, {204, 420}, {226, 470}}, 256);
    c.polygon_gradient(body, rgb(0.95f, 0.97f, 1.0f), rgb(0.45f, 0.55f, 0.75f));
    c.polygon(mirrored({{256, 120}, {234, 180}, {230, 250}, {240, 270}}, 256),
              rgb(0.1f, 0.85f, 1.0f));
    c.disc(256, 200, 14, rgb(0.8f, 1, 1, 0.9f));
    c.disc(226, 468, 20, rgb(1, 0.9f, 0.6f));
    c.disc(286, 468, 20, rgb(1, 0.9f, 0.6f));
    c.glow(256, 480, 70, rgb(1, 1, 1, 1), 2);
    return c;
}

bool make_hero() {
    return save("kel_2.png", draw_hero());
}

// The canvas reduced to size x size by averaging whole blocks of pixels,
// weighted by alpha so that transparent pixels lend no colour to the edges.
CCanvas shrunk(const CCanvas& source, int size) {
    CCanvas result(size, size);
    const int block = source.width() / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            SColour sum = rgb(0, 0, 0, 0);
            for (int sy = 0; sy < block; ++sy)
                for (int sx = 0; sx < block; ++sx) {
                    SColour p = source.get(x * block + sx, y * block + sy);
                    sum.r += p.r * p.a, sum.g += p.g * p.a, sum.b += p.b * p.a, sum.a += p.a;
                }
            if (sum.a > 0)
                result.put(
                    x, y,
                    rgb(sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / float(block * block)));
        }
    return result;
}

// The desktop icon: the hero ship on a transparent square of size pixels
// (a divisor of 512).
bool make_icon(int size, const std::string& path) {
    if (size <= 0 || 512 % size != 0) {
        std::fprintf(stderr, "icon size must divide 512: %d\n", size);
        return false;
    }
    if (assets::write_png(path, shrunk(draw_hero(), size).image()))
        return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

SColour palette(int i) {
    static const SColour colours[8] = {{1.0f, 0.25f, 0.25f, 1}, {1.0f, 0.6f, 0.15f, 1},
                                       {1.0f, 0.95f, 0.2f, 1},  {0.3f, 1.0f, 0.35f, 1},
                                       {0.2f, 0.95f, 1.0f, 1},  {0.3f, 0.45f, 1.0f, 1},
                                       {0.8f, 0.35f, 1.0f, 1},  {0.95f, 0.95f, 0.95f, 1}};
    return colours[i & 7];
}

// Enemy bullets, 32 x 32 cells, 8 per row: orbs, rice, two pulsing orbs
// (animated), two spinning stars (animated), then shards and hollow rings.
// Each has a dark rim between its glow and its colour, so that it stays
// readable on a ground of its own colour (the second stage's glowing seams,
// the third's jade traces).
const SColour RIM = {0.05f, 0.03f, 0.08f, 1};

// Row 4: shards (cells 32-35: jade, violet, gold, white), long diamonds
// that point up and so along their flight, and hollow rings (36-39: jade,
// violet, gold, rose) drawn upright.
void draw_shards_and_rings(CCanvas& c) {
    const SColour shard_colours[4] = {rgb(0.3f, 1, 0.6f), rgb(0.8f, 0.35f, 1), rgb(1, 0.8f, 0.25f),
                                      rgb(0.95f, 0.95f, 1)};
    const SColour ring_colours[4] = {rgb(0.3f, 1, 0.6f), rgb(0.8f, 0.35f, 1), rgb(1, 0.8f, 0.25f),
                                     rgb(1, 0.45f, 0.65f)};
    auto diamond = [](float x, float y, float half_width, float top, float bottom) {
        return std::vector<SPoint>{
            {x, y - top}, {x + half_width, y}, {x, y + bottom}, {x - half_width, y}};
    };
    for (int i = 0; i < 4; ++i) {
        const float x = i * 32 + 16, y = 144;
        const SColour col = shard_colours[i];
        c.glow(x, y, 15, rgb(col.r, col.g, col.b, 0.6f), 2);
        c.polygon(diamond(x, y + 1, 7.5f, 15, 14), RIM);
        c.polygon(diamond(x, y + 1, 5.5f, 12.5f, 11.5f), col);
        c.polygon(diamond(x, y + 1, 2, 7, 6), rgb(1, 1, 1));
    }
    for (int i = 0; i < 4; ++i) {
        const float x = (i + 4) * 32 + 16, y = 144;
        const SColour col = ring_colours[i];
        c.glow(x, y, 15, rgb(col.r, col.g, col.b, 0.7f), 1.5f);
        c.ring(x, y, 5, 12.5f, RIM);
        c.ring(x, y, 7, 10.5f, col);
        c.ring(x, y, 7, 8.2f, mix(col, rgb(1, 1, 1), 0.8f));
        c.disc(x, y, 5.5f, rgb(RIM.r, RIM.g, RIM.b, 0.55f));
    }
}

bool make_bullets() {
    CCanvas c(256, 160);
    for (int i = 0; i < 8; ++i) {
        SColour col = palette(i);
        float x = i * 32 + 16;
        c.glow(x, 16, 15, rgb(col.r, col.g, col.b, 0.8f), 1.5f);
        c.disc(x, 16, 11, RIM);
        c.disc(x, 16, 9, col);
        c.disc(x, 16, 6, mix(col, rgb(1, 1, 1), 0.8f));
        // Rice: points up, which the engine turns towards the direction of
        // travel.
        std::vector<SPoint> rice = mirrored({{16, 3}, {11, 12}, {10, 20}, {13, 28}}, 16);
        for (SPoint& p : rice)
            p.x += i * 32, p.y += 32;
        c.glow(x, 48, 14, rgb(col.r, col.g, col.b, 0.6f), 2);
        std::vector<SPoint> rim = mirrored({{16, 1}, {9, 12}, {8, 20}, {12, 30}}, 16);
        for (SPoint& p : rim)
            p.x += i * 32, p.y += 32;
        c.polygon(rim, RIM);
        c.polygon(rice, col);
        std::vector<SPoint> core = mirrored({{16, 8}, {14, 14}, {14, 21}, {15, 25}}, 16);
        for (SPoint& p : core)
            p.x += i * 32, p.y += 32;
        c.polygon(core, rgb(1, 1, 1));
    }
    for (int f = 0; f < 4; ++f) {
        float pulse = 6 + 2.5f * std::sin(f * PI / 2);
        for (int k = 0; k < 2; ++k) {
            SColour col = k ? rgb(0.2f, 1, 0.9f) : rgb(1, 0.3f, 0.8f);
            float x = (k * 4 + f) * 32 + 16;
            c.glow(x, 80, 15, rgb(col.r, col.g, col.b, 0.9f), 1.2f);
            c.disc(x, 80, pulse + 5.5f, RIM);
            c.ring(x, 80, pulse, pulse + 3.5f, col);
            c.disc(x, 80, pulse, rgb(1, 1, 1));
            SColour star_col = k ? rgb(0.4f, 1, 0.4f) : rgb(1, 0.9f, 0.2f);
            float sx = (k * 4 + f) * 32 + 16;
            c.glow(sx, 112, 15, rgb(star_col.r, star_col.g, star_col.b, 0.7f), 2);
            c.polygon(star(sx, 112, 5, 15, 7.5f, f * (2 * PI / 5) / 4), RIM);
            c.polygon(star(sx, 112, 5, 13, 5.5f, f * (2 * PI / 5) / 4), star_col);
            c.disc(sx, 112, 4, rgb(1, 1, 1));
        }
    }
    draw_shards_and_rings(c);
    return save("bullets.png", c);
}

// The hero's effects, 32 x 32 cells: shot, focused shot, hitbox, option,
// focus ring, spark, life icon, graze icon.
//
// The ship's shots and options are azure, a colour no enemy bullet has
// (in CIELAB it lies far from all of them: the cyan orbs, the blue ones and
// the white), with no white core and no dark rim, and the shots are thin
// and translucent: an enemy bullet is a round or pointed opaque shape with
// a dark rim and a white heart, so neither is ever taken for the other.
const SColour SHOT_AZURE = {0.3f, 0.7f, 1.0f, 1};

bool make_hero_fx() {
    CCanvas c(256, 32);
    auto azure = [](float alpha) { return rgb(SHOT_AZURE.r, SHOT_AZURE.g, SHOT_AZURE.b, alpha); };
    // Shot: a needle 4 pixels wide at most, pointing up, in a faint sheen.
    c.line(16, 6, 16, 27, 6, azure(0.2f));
    c.polygon(mirrored({{16, 2}, {14.2f, 9}, {14.6f, 29}}, 16), azure(0.78f));
    // Focused shot: longer and slimmer, a little more solid.
    c.line(48, 4, 48, 29, 4.5f, azure(0.22f));
    c.polygon(mirrored({{48, 0}, {46.8f, 7}, {47, 32}}, 48), azure(0.84f));
    c.disc(80, 16, 7, rgb(1, 0.1f, 0.15f));
    c.disc(80, 16, 4.5f, rgb(1, 1, 1));
    // Option: an azure pod, a square turned on its corner that spins,
    // hollow so that it reads as a frame and never as a bullet.
    auto diamond = [](float radius) {
        return std::vector<SPoint>{
            {112, 16 - radius}, {112 + radius, 16}, {112, 16 + radius}, {112 - radius, 16}};
    };
    c.polygon(diamond(9), rgb(0.05f, 0.12f, 0.22f));
    c.polygon(diamond(7.5f), azure(1));
    c.polygon(diamond(3.5f), rgb(0.05f, 0.12f, 0.22f));
    c.ring(144, 16, 12, 15, rgb(0.6f, 0.9f, 1, 0.8f));
    for (int i = 0; i < 4; ++i) {
        float a = i * PI / 2;
        c.disc(144 + 13.5f * std::cos(a), 16 + 13.5f * std::sin(a), 2.5f, rgb(1, 1, 1));
    }
    c.glow(176, 16, 16, rgb(1, 1, 0.8f, 1), 3);
    c.polygon(star(176, 16, 4, 14, 3, 0), rgb(1, 1, 1));
    std::vector<SPoint> ship = {{208, 3}, {221, 27}, {208, 22}, {195, 27}};
    c.polygon(ship, rgb(0.5f, 0.8f, 1));
    c.disc(208, 16, 3, rgb(1, 0.4f, 0.4f));
    c.ring(240, 16, 7, 11, rgb(1, 0.3f, 0.3f));
    c.polygon(star(240, 16, 4, 15, 3, PI / 4), rgb(1, 0.85f, 0.85f));
    return save("herofx.png", c);
}

// Enemies, 64 x 64 cells, one type per row with 4 frames each: a saucer
// drone, a winged crystal, a turret pod and a spinner.
bool make_enemies() {
    CCanvas c(256, 256);
    for (int f = 0; f < 4; ++f) {
        float ox = f * 64 + 32;
        // Drone.
        c.glow(ox, 32, 30, rgb(1, 0.4f, 0.2f, 0.5f), 2);
        std::vector<SPoint> hull;
        for (int i = 0; i < 24; ++i) {
            float a = i * 2 * PI / 24;
            hull.push_back({ox + 26 * std::cos(a), 34 + 11 * std::sin(a)});
        }
        c.polygon_gradient(hull, rgb(0.85f, 0.85f, 0.9f), rgb(0.35f, 0.3f, 0.4f));
        c.disc(ox, 28, 11, rgb(1, 0.35f, 0.25f));
        c.disc(ox - 3, 25, 4, rgb(1, 0.85f, 0.8f));
        for (int i = 0; i < 4; ++i) {
            float a = (i + f * 0.25f) * 2 * PI / 4;
            float lx = ox + 20 * std::cos(a);
            c.disc(lx, 36 + 5 * std::sin(a), 3,
                   std::sin(a) > 0 ? rgb(1, 1, 0.4f) : rgb(0.6f, 0.5f, 0.2f));
        }
        // Winged crystal: wings flap over the four frames.
        float flap = 10 + 8 * std::sin(f * PI / 2);
        float cy = 96;
        c.glow(ox, cy, 30, rgb(0.3f, 0.6f, 1, 0.5f), 2);
        c.polygon({{ox - 6, cy - 4}, {ox - 30, cy - flap}, {ox - 26, cy + 8}, {ox - 6, cy + 8}},
                  rgb(0.6f, 0.85f, 1, 0.8f));
        c.polygon({{ox + 6, cy - 4}, {ox + 30, cy - flap}, {ox + 26, cy + 8}, {ox + 6, cy + 8}},
                  rgb(0.6f, 0.85f, 1, 0.8f));
        c.polygon_gradient({{ox, cy - 24}, {ox + 11, cy}, {ox, cy + 24}, {ox - 11, cy}},
                           rgb(0.8f, 0.95f, 1), rgb(0.2f, 0.4f, 0.9f));
        c.disc(ox, cy, 4, rgb(1, 1, 1));
        // Turret pod: the barrel light blinks.
        float py = 160;
        c.glow(ox, py, 30, rgb(0.3f, 1, 0.4f, 0.4f), 2);
        std::vector<SPoint> octagon;
        for (int i = 0; i < 8; ++i) {
            float a = PI / 8 + i * PI / 4;
            octagon.push_back({ox + 24 * std::cos(a), py + 24 * std::sin(a)});
        }
        c.polygon_gradient(octagon, rgb(0.45f, 0.6f, 0.45f), rgb(0.15f, 0.25f, 0.15f));
        c.ring(ox, py, 13, 17, rgb(0.7f, 0.9f, 0.6f));
        c.rect(int(ox) - 4, int(py) + 8, 8, 18, rgb(0.3f, 0.35f, 0.3f));
        c.disc(ox, py, 8, f % 2 ? rgb(0.6f, 1, 0.5f) : rgb(0.2f, 0.6f, 0.2f));
        // Spinner.
        float sy = 224;
        c.glow(ox, sy, 30, rgb(0.9f, 0.3f, 1, 0.5f), 2);
        c.polygon(star(ox, sy, 3, 28, 9, f * (2 * PI / 3) / 4), rgb(0.75f, 0.35f, 0.95f));
        c.polygon(star(ox, sy, 3, 18, 6, f * (2 * PI / 3) / 4 + PI / 3), rgb(1, 0.7f, 1));
        c.disc(ox, sy, 6, rgb(1, 1, 1));
    }
    return save("enemies.png", c);
}

// The third stage's enemies, 64 x 64 cells, one type per row with 4 frames
// each: a moth, a prism, a weaver and a lancet, in the stage's jade, violet,
// gold and rose. Each faces up (the lancet and the moth are turned to face
// their flight).
std::vector<SPoint> shifted(std::vector<SPoint> points, float dx, float dy) {
    for (SPoint& p : points)
        p.x += dx, p.y += dy;
    return points;
}

std::vector<SPoint> flipped(const std::vector<SPoint>& points, float axis) {
    std::vector<SPoint> result;
    for (const SPoint& p : points)
        result.push_back({2 * axis - p.x, p.y});
    return result;
}

void draw_moth(CCanvas& c, float ox, float cy, int frame) {
    const float flap[4] = {1, 0.75f, 0.45f, 0.75f};
    const float k = flap[frame];
    c.glow(ox, cy, 30, rgb(0.3f, 1, 0.6f, 0.4f), 2);
    const std::vector<SPoint> upper = {
        {3, -4}, {3 + 27 * k, -20}, {3 + 29 * k, -6}, {3 + 20 * k, 4}, {3, 3}};
    const std::vector<SPoint> lower = {{3, 4}, {3 + 18 * k, 8}, {3 + 14 * k, 20}, {3, 10}};
    for (int side = 0; side < 2; ++side) {
        auto place = [&](const std::vector<SPoint>& wing) {
            std::vector<SPoint> points = shifted(wing, ox, cy);
            return side ? flipped(points, ox) : points;
        };
        c.polygon_gradient(place(lower), rgb(0.75f, 0.45f, 1, 0.9f),
                           rgb(0.35f, 0.15f, 0.55f, 0.9f));
        c.polygon_gradient(place(upper), rgb(0.5f, 1, 0.75f, 0.9f), rgb(0.1f, 0.5f, 0.35f, 0.9f));
        const float spot_x = side ? ox - 3 - 18 * k : ox + 3 + 18 * k;
        c.disc(spot_x, cy - 8, 4, rgb(1, 0.85f, 0.3f));
        c.disc(spot_x, cy - 8, 2, rgb(0.15f, 0.05f, 0.2f));
    }
    std::vector<SPoint> body;
    for (int i = 0; i < 16; ++i) {
        float a = i * 2 * PI / 16;
        body.push_back({ox + 4.5f * std::cos(a), cy + 2 + 15 * std::sin(a)});
    }
    c.polygon_gradient(body, rgb(0.9f, 0.7f, 1), rgb(0.3f, 0.15f, 0.45f));
    c.line(ox - 2, cy - 18, ox - 7, cy - 27, 1.5f, rgb(1, 0.85f, 0.4f));
    c.line(ox + 2, cy - 18, ox + 7, cy - 27, 1.5f, rgb(1, 0.85f, 0.4f));
    c.disc(ox, cy - 15, 4, rgb(0.95f, 0.88f, 1));
}

void draw_prism(CCanvas& c, float ox, float cy, int frame) {
    // The middle edge slides across over the frames, so the prism turns.
    const float turn[4] = {-7, -2.5f, 2.5f, 7};
    const SPoint top = {ox, cy - 28}, bottom = {ox, cy + 28}, left = {ox - 20, cy},
                 right = {ox + 20, cy}, middle = {ox + turn[frame], cy};
    c.glow(ox, cy, 31, rgb(0.75f, 0.35f, 1, 0.5f), 2);
    c.polygon({top, middle, left}, rgb(0.62f, 0.42f, 0.92f));
    c.polygon({top, right, middle}, rgb(0.88f, 0.75f, 1));
    c.polygon({left, middle, bottom}, rgb(0.3f, 0.15f, 0.5f));
    c.polygon({middle, right, bottom}, rgb(0.48f, 0.28f, 0.75f));
    c.line(top.x, top.y, middle.x, middle.y, 1.5f, rgb(1, 1, 1, 0.9f));
    c.line(middle.x, middle.y, bottom.x, bottom.y, 1, rgb(0.9f, 0.8f, 1, 0.6f));
    c.line(left.x, left.y, right.x, right.y, 1, rgb(0.9f, 0.8f, 1, 0.5f));
    c.disc(middle.x, cy, 5, rgb(1, 0.85f, 0.35f));
    c.disc(middle.x, cy, 2.5f, rgb(1, 1, 0.9f));
}

void draw_weaver(CCanvas& c, float ox, float cy, int frame) {
    c.glow(ox, cy, 30, rgb(1, 0.8f, 0.3f, 0.4f), 2);
    const float spin = frame * PI / 12;
    for (int i = 0; i < 3; ++i) {
        float a = -spin + i * 2 * PI / 3;
        c.line(ox, cy, ox + 17 * std::cos(a), cy + 17 * std::sin(a), 3, rgb(0.55f, 0.4f, 0.15f));
    }
    c.ring(ox, cy, 16, 22, rgb(0.95f, 0.75f, 0.25f));
    c.ring(ox, cy, 16, 17.5f, rgb(0.45f, 0.3f, 0.1f));
    c.ring(ox, cy, 20.5f, 22, rgb(1, 0.95f, 0.7f));
    for (int i = 0; i < 6; ++i) {
        float a = spin + i * PI / 3;
        c.disc(ox + 19 * std::cos(a), cy + 19 * std::sin(a), 3.5f, rgb(0.3f, 1, 0.6f));
    }
    c.disc(ox, cy, 8, rgb(0.2f, 0.8f, 0.5f));
    c.disc(ox, cy, 3.5f, rgb(0.9f, 1, 0.95f));
}

void draw_lancet(CCanvas& c, float ox, float cy, int frame) {
    const float flicker[4] = {9, 11, 8, 12};
    c.glow(ox, cy + 22, flicker[frame], rgb(0.3f, 1, 0.6f, 0.9f), 1.5f);
    c.glow(ox, cy, 28, rgb(1, 0.4f, 0.6f, 0.35f), 2);
    const std::vector<SPoint> hull = mirrored(
        {{ox, cy - 28}, {ox - 8, cy - 6}, {ox - 24, cy + 14}, {ox - 8, cy + 10}, {ox - 5, cy + 20}},
        ox);
    c.polygon_gradient(hull, rgb(1, 0.6f, 0.75f), rgb(0.45f, 0.1f, 0.25f));
    c.polygon(mirrored({{ox, cy - 24}, {ox - 2, cy - 4}, {ox - 2, cy + 16}}, ox),
              rgb(1, 0.95f, 0.95f));
    c.disc(ox, cy - 6, 3.5f, rgb(0.3f, 1, 0.65f));
}

bool make_enemies3() {
    CCanvas c(256, 256);
    for (int f = 0; f < 4; ++f) {
        const float ox = f * 64 + 32;
        draw_moth(c, ox, 32, f);
        draw_prism(c, ox, 96, f);
        draw_weaver(c, ox, 160, f);
        draw_lancet(c, ox, 224, f);
    }
    return save("enemies3.png", c);
}

// The third stage's great machines, 256 x 256 cells (shown at scale 0.5 or
// less): cells 0 and 1 the Jade Seraph, six blade wings round an eye under a
// halo, its wings beating between the two; cells 2 and 3 the Sentinel, an
// armoured gate with a cannon on each side, its lights blinking.
void draw_seraph(CCanvas& c, float ox, float oy, int frame) {
    const float beat = frame ? 7 * PI / 180 : 0;
    c.glow(ox, oy, 126, rgb(0.3f, 1, 0.6f, 0.45f), 2);
    // Wings: the right three drawn, the left mirrored; angles from the
    // right, downwards positive (rows grow down). Each blade is a feather,
    // broad on its upper edge, with a lit quill and a gold tip.
    const float wings[3] = {-38 * PI / 180, -8 * PI / 180, 26 * PI / 180};
    for (int i = 0; i < 3; ++i) {
        const float a = wings[i] - beat * (i == 0 ? 1.0f : 0.5f);
        const float dx = std::cos(a), dy = std::sin(a);
        const float nx = dy, ny = -dx; // across the blade, towards its upper edge
        const float base = 26, tip = 122 - i * 10, width = 19 - i * 2;
        const float mid = base + (tip - base) * 0.5f;
        auto at = [&](float along, float across) {
            return SPoint{ox + dx * along + nx * across, oy + dy * along + ny * across};
        };
        const std::vector<SPoint> blade = {at(base, width * 0.45f),    at(mid, width),
                                           at(tip - 10, width * 0.5f), at(tip, 0),
                                           at(mid, -width * 0.45f),    at(base, -width * 0.35f)};
        const SPoint quill0 = at(base, 0), quill1 = at(tip, 0);
        for (int side = 0; side < 2; ++side) {
            auto place = [&](const SPoint& p) { return side ? SPoint{2 * ox - p.x, p.y} : p; };
            std::vector<SPoint> feather;
            for (const SPoint& p : blade)
                feather.push_back(place(p));
            c.polygon_gradient(feather, rgb(0.65f, 1, 0.82f), rgb(0.08f, 0.38f, 0.28f));
            const SPoint q0 = place(quill0), q1 = place(quill1);
            c.line(q0.x, q0.y, q1.x, q1.y, 2.5f, rgb(1, 1, 0.9f, 0.85f));
            c.disc(q1.x, q1.y, 4, rgb(1, 0.85f, 0.35f));
        }
    }
    // The halo above, the body and the eye.
    c.ring(ox, oy - 58, 22, 28, rgb(1, 0.85f, 0.35f));
    c.glow(ox, oy - 58, 40, rgb(1, 0.9f, 0.5f, 0.6f), 2);
    std::vector<SPoint> body = mirrored(
        {{ox, oy - 50}, {ox - 22, oy - 18}, {ox - 26, oy + 14}, {ox - 10, oy + 48}, {ox, oy + 60}},
        ox);
    c.polygon_gradient(body, rgb(0.98f, 0.95f, 0.85f), rgb(0.45f, 0.4f, 0.3f));
    c.ring(ox, oy, 20, 25, rgb(0.12f, 0.08f, 0.15f));
    const float eye = frame ? 20 : 17;
    c.disc(ox, oy, eye, rgb(0.2f, 0.95f, 0.55f));
    c.glow(ox, oy, eye + 18, rgb(0.7f, 1, 0.8f, 1), 1.5f);
    c.disc(ox, oy, eye * 0.45f, rgb(1, 1, 0.95f));
    for (int i = 0; i < 4; ++i)
        c.disc(ox, oy + 30 + i * 7, 2.5f, rgb(0.8f, 0.4f, 1));
}

void draw_sentinel(CCanvas& c, float ox, float oy, int frame) {
    c.glow(ox, oy, 126, rgb(0.7f, 0.3f, 1, 0.4f), 2);
    // The cannons, barrels down (towards the ship).
    for (int side = -1; side <= 1; side += 2) {
        const float cx = ox + side * 88;
        c.rect(int(cx) - 7, int(oy) + 10, 14, 70, rgb(0.25f, 0.2f, 0.32f));
        c.rect(int(cx) - 4, int(oy) + 70, 8, 14, rgb(1, 0.8f, 0.3f));
        c.disc(cx, oy + 4, 26, rgb(0.35f, 0.28f, 0.45f));
        c.ring(cx, oy + 4, 18, 24, rgb(0.6f, 0.5f, 0.75f));
        c.disc(cx, oy + 4, 9, frame ? rgb(1, 0.85f, 0.35f) : rgb(0.55f, 0.4f, 0.15f));
    }
    std::vector<SPoint> armour;
    for (int i = 0; i < 8; ++i) {
        float a = PI / 8 + i * PI / 4;
        armour.push_back({ox + 70 * std::cos(a), oy + 70 * std::sin(a)});
    }
    c.polygon_gradient(armour, rgb(0.62f, 0.55f, 0.75f), rgb(0.18f, 0.13f, 0.26f));
    c.ring(ox, oy, 48, 56, rgb(0.12f, 0.08f, 0.18f));
    for (int i = 0; i < 8; ++i) {
        float a = i * PI / 4 + (frame ? PI / 8 : 0);
        c.disc(ox + 62 * std::cos(a), oy + 62 * std::sin(a), 4, rgb(0.3f, 1, 0.6f));
    }
    c.disc(ox, oy, 40, rgb(0.3f, 0.1f, 0.45f));
    c.disc(ox, oy, 28, rgb(0.85f, 0.35f, 1));
    c.glow(ox, oy, 44, rgb(1, 0.7f, 1, 0.9f), 1.5f);
    c.disc(ox, oy, 12, rgb(1, 0.95f, 1));
}

bool make_boss3() {
    CCanvas c(512, 512);
    for (int f = 0; f < 2; ++f) {
        draw_seraph(c, f * 256 + 128, 128, f);
        draw_sentinel(c, f * 256 + 128, 384, f);
    }
    return save("boss3.png", c);
}

// The boss, 256 x 256 cells: two frames of a pulsing core inside a ring of
// petals (shown at scale 0.5).
bool make_boss() {
    CCanvas c(512, 256);
    for (int f = 0; f < 2; ++f) {
        float ox = f * 256 + 128, oy = 128;
        c.glow(ox, oy, 126, rgb(1, 0.3f, 0.5f, 0.6f), 2);
        for (int i = 0; i < 8; ++i) {
            float a = i * PI / 4 + PI / 8;
            float tx = ox + 118 * std::cos(a), ty = oy + 118 * std::sin(a);
            float lx = ox + 50 * std::cos(a - 0.45f), ly = oy + 50 * std::sin(a - 0.45f);
            float rx = ox + 50 * std::cos(a + 0.45f), ry = oy + 50 * std::sin(a + 0.45f);
            c.polygon_gradient({{ox, oy}, {lx, ly}, {tx, ty}, {rx, ry}}, rgb(0.55f, 0.2f, 0.6f),
                               rgb(0.25f, 0.05f, 0.35f));
            c.line(ox, oy, tx, ty, 5, rgb(1, 0.6f, 0.9f, 0.8f));
        }
        std::vector<SPoint> shell;
        for (int i = 0; i < 12; ++i) {
            float a = i * PI / 6;
            shell.push_back({ox + 66 * std::cos(a), oy + 66 * std::sin(a)});
        }
        c.polygon_gradient(shell, rgb(0.85f, 0.8f, 0.95f), rgb(0.3f, 0.25f, 0.45f));
        c.ring(ox, oy, 52, 60, rgb(0.2f, 0.1f, 0.3f));
        float core = f ? 40 : 32;
        c.disc(ox, oy, core + 6, rgb(1, 0.2f, 0.35f));
        c.glow(ox, oy, core + 20, rgb(1, 0.6f, 0.6f, 1), 1.5f);
        c.disc(ox, oy, core * 0.6f, rgb(1, 0.95f, 0.9f));
        for (int i = 0; i < 6; ++i) {
            float a = i * PI / 3 + (f ? PI / 6 : 0);
            c.disc(ox + 58 * std::cos(a), oy + 58 * std::sin(a), 6, rgb(1, 0.9f, 0.3f));
        }
    }
    return save("boss.png", c);
}

// Effects, 64 x 64 cells: glow, ring, and six frames of an explosion.
bool make_fx() {
    CCanvas c(512, 64);
    c.glow(32, 32, 31, rgb(1, 1, 1, 1), 1.5f);
    c.ring(96, 32, 24, 29, rgb(1, 1, 1, 0.9f));
    c.glow(96, 32, 31, rgb(1, 1, 1, 0.3f), 3);
    for (int f = 0; f < 6; ++f) {
        float ox = 128 + f * 64 + 32, t = (f + 1) / 6.0f;
        c.glow(ox, 32, 10 + 21 * t, rgb(1, 0.8f - 0.5f * t, 0.3f - 0.2f * t, 1 - 0.6f * t), 1.2f);
        c.ring(ox, 32, 6 + 22 * t, 9 + 22 * t, rgb(1, 1, 0.7f, 1 - t * 0.8f));
        for (int i = 0; i < 8; ++i) {
            float a = i * PI / 4 + f * 0.2f;
            float r = 8 + 20 * t;
            c.disc(ox + r * std::cos(a), 32 + r * std::sin(a), 3.5f * (1 - t) + 1,
                   rgb(1, 0.9f, 0.5f, 1 - t * 0.7f));
        }
    }
    return save("fx.png", c);
}

// Captions, 320 x 48 cells: the first stage's title, warning, game over,
// stage clear, the first boss's name, all clear, the second and third
// stages' titles and the third boss's name. Light letters in a solid dark
// outline, so that a caption reads on any ground: the titles' colours are
// pale and unlike their stage's ground (no orange on the magma).
bool make_banners() {
    const char* texts[] = {"STAGE 1",    "WARNING", "GAME OVER", "STAGE CLEAR", "VEXAL CORE",
                           "ALL CLEAR!", "STAGE 2", "STAGE 3",   "JADE SERAPH"};
    const SColour colours[] = {rgb(0.6f, 0.9f, 1),   rgb(1, 0.3f, 0.25f), rgb(1, 0.25f, 0.3f),
                               rgb(1, 0.9f, 0.3f),   rgb(1, 0.6f, 0.95f), rgb(0.5f, 1, 0.6f),
                               rgb(1, 0.95f, 0.85f), rgb(0.85f, 1, 0.9f), rgb(0.5f, 1, 0.72f)};
    const int count = int(sizeof texts / sizeof texts[0]);
    CTypeface face(font_dir + "/DejaVuSans-Bold.ttf", 34);
    if (!face.ok())
        return false;
    CCanvas c(320, 48 * count);
    for (int i = 0; i < count; ++i) {
        int width = face.measure(texts[i]);
        face.draw(c, (320 - width) / 2.0f, i * 48 + 37, texts[i], colours[i], 3,
                  rgb(0.05f, 0.02f, 0.1f));
    }
    return save("banner.png", c);
}

// The boss's life bar, 300 x 8 cells: 41 fill levels, from empty (0) to
// full (40).
bool make_bar() {
    CCanvas c(300, 8 * 41);
    for (int level = 0; level <= 40; ++level) {
        int y = level * 8;
        c.rect(0, y, 300, 8, rgb(0.05f, 0.05f, 0.1f, 0.7f));
        int fill = int(std::lround(296 * level / 40.0));
        for (int x = 0; x < fill; ++x) {
            SColour col = mix(rgb(1, 0.2f, 0.3f), rgb(1, 0.85f, 0.3f), x / 296.0f);
            for (int j = 2; j < 6; ++j)
                c.blend(2 + x, y + j, j == 2 ? mix(col, rgb(1, 1, 1), 0.5f) : col);
        }
    }
    return save("bar.png", c);
}

// The status panel: drawn over the whole window behind the playfield
// (which lies at x 32..416, rows 16..464 from the top).
bool make_ui() {
    CCanvas c(640, 480, rgb(0.06f, 0.05f, 0.12f));
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            float n = periodic_fbm(x / 40.0f, y / 40.0f, 16, 4, 7);
            float stripe = ((x + y) / 6) % 2 ? 0.015f : 0;
            SColour base = mix(rgb(0.05f, 0.04f, 0.12f), rgb(0.16f, 0.08f, 0.25f), n);
            base.r += stripe, base.g += stripe, base.b += stripe;
            c.put(x, y, base);
        }
    // Bevelled frame around the playfield.
    c.rect(24, 8, 400, 464, rgb(0.55f, 0.5f, 0.75f));
    c.rect(27, 11, 394, 458, rgb(0.15f, 0.12f, 0.25f));
    c.rect(30, 14, 388, 452, rgb(0.8f, 0.75f, 1));
    c.rect(32, 16, 384, 448, rgb(0, 0, 0));
    CTypeface title(font_dir + "/DejaVuSans-Bold.ttf", 52);
    CTypeface small(font_dir + "/DejaVuSans-Bold.ttf", 15);
    CTypeface mono(font_dir + "/DejaVuSansMono-Bold.ttf", 14);
    if (!title.ok() || !small.ok() || !mono.ok())
        return false;
    float centre = 530;
    c.glow(centre, 70, 100, rgb(0.7f, 0.3f, 1, 0.35f), 2);
    title.draw(c, centre - title.measure("VEXAL") / 2.0f, 90, "VEXAL", rgb(0.95f, 0.85f, 1), 3,
               rgb(0.3f, 0.1f, 0.5f));
    const char* subtitle = "bullet-pattern shooter";
    small.draw(c, centre - small.measure(subtitle) / 2.0f, 116, subtitle, rgb(0.7f, 0.65f, 0.9f));
    // The controls, the bombs and a replay's mark are the game's to write
    // here, from the keys as bound.
    c.rect(440, 140, 180, 2, rgb(0.55f, 0.5f, 0.75f));
    c.rect(440, 400, 180, 2, rgb(0.55f, 0.5f, 0.75f));
    const char* notes[] = {"lives, graze and score:", "on the field"};
    float y = 430;
    for (const char* note : notes) {
        mono.draw(c, 446, y, note, rgb(0.7f, 0.7f, 0.85f));
        y += 18;
    }
    return save("ui.png", c);
}

// The ground: a rocky, cratered plain with faint plating, 256 x 256, seamless
// in both directions (every feature wraps around the edges).
bool make_ground() {
    const int size = 256;
    CCanvas c(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float n = periodic_fbm(x / 32.0f, y / 32.0f, 8, 5, 11);
            float m = periodic_fbm(x / 16.0f, y / 16.0f, 16, 3, 23);
            SColour rock = mix(rgb(0.18f, 0.2f, 0.17f), rgb(0.55f, 0.52f, 0.4f), n);
            rock = mix(rock, rgb(0.3f, 0.38f, 0.42f), m * 0.35f);
            // Plate seams every 64 pixels, wrapped like the texture.
            bool seam = (x % 64) < 2 || (y % 64) < 2;
            if (seam)
                rock = mix(rock, rgb(0.08f, 0.1f, 0.1f), 0.6f);
            c.put(x, y, rock);
        }
    // Craters, drawn at every wrapped copy of their centre.
    const float craters[][3] = {{40, 60, 18},  {170, 30, 12},  {200, 180, 24},
                                {90, 200, 10}, {250, 110, 14}, {120, 120, 8}};
    for (const auto& k : craters)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                float cx = k[0] + dx * size, cy = k[1] + dy * size;
                c.ring(cx, cy, k[2] * 0.8f, k[2], rgb(0.7f, 0.68f, 0.55f, 0.6f));
                c.disc(cx + 1.5f, cy + 1.5f, k[2] * 0.8f, rgb(0.08f, 0.08f, 0.06f, 0.55f));
            }
    return write_jpeg(out_dir + "/grnd03.jpg", c.image(), 88);
}

// The second stage's ground: dark basalt plates over a glowing magma seam
// network, 256 x 256 and seamless like the first.
bool make_ground2() {
    const int size = 256;
    CCanvas c(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float n = periodic_fbm(x / 32.0f, y / 32.0f, 8, 5, 37);
            float m = periodic_fbm(x / 64.0f, y / 64.0f, 4, 4, 41);
            SColour rock = mix(rgb(0.09f, 0.06f, 0.1f), rgb(0.32f, 0.24f, 0.3f), n);
            // Veins where the broad noise crosses its middle: hot at the
            // core, cooling to red at the rim.
            float vein = std::fabs(m - 0.5f);
            if (vein < 0.035f)
                rock = mix(rgb(1.0f, 0.75f, 0.3f), rgb(0.8f, 0.2f, 0.1f), vein / 0.035f);
            else if (vein < 0.06f)
                rock = mix(rock, rgb(0.5f, 0.1f, 0.08f), 1 - (vein - 0.035f) / 0.025f);
            // Plates every 64 pixels, offset in alternate rows.
            int shifted = x + ((y / 64) % 2) * 32;
            if ((shifted % 64) < 2 || (y % 64) < 2)
                rock = mix(rock, rgb(0.03f, 0.02f, 0.04f), 0.7f);
            c.put(x, y, rock);
        }
    return write_jpeg(out_dir + "/ground2.jpg", c.image(), 88);
}

// The third stage's ground: dark slate plates of a citadel, bevelled, with
// jade circuit traces running across them from node to node and rings
// engraved in a few plates; 256 x 256 and seamless like the others (every
// trace and ring is drawn at each wrapped copy of itself).
bool make_ground3() {
    const int size = 256, plate = 64;
    CCanvas c(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float n = periodic_fbm(x / 32.0f, y / 32.0f, 8, 5, 53);
            float m = periodic_fbm(x / 64.0f, y / 64.0f, 4, 3, 59);
            SColour slate = mix(rgb(0.05f, 0.07f, 0.08f), rgb(0.2f, 0.23f, 0.24f), n);
            slate = mix(slate, rgb(0.14f, 0.1f, 0.2f), m * 0.45f);
            // Plates a shade apart, with a dark seam and a lit edge.
            const int px = x / plate, py = y / plate;
            slate = mix(slate, rgb(0, 0, 0), ((px * 3 + py * 5) % 4) * 0.06f);
            if (x % plate == 0 || y % plate == 0)
                slate = mix(slate, rgb(0.01f, 0.01f, 0.02f), 0.8f);
            else if (x % plate == 1 || y % plate == 1)
                slate = mix(slate, rgb(0.4f, 0.42f, 0.44f), 0.35f);
            c.put(x, y, slate);
        }
    auto wrapped = [&](const std::function<void(float, float)>& draw) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                draw(float(dx * size), float(dy * size));
    };
    // Rings engraved in two plates.
    const float rings[][3] = {{96, 160, 22}, {224, 32, 16}};
    for (const auto& r : rings)
        wrapped([&](float dx, float dy) {
            c.ring(r[0] + dx, r[1] + dy, r[2] - 3, r[2], rgb(0.02f, 0.02f, 0.03f, 0.8f));
            c.ring(r[0] + dx, r[1] + dy, r[2] - 7, r[2] - 5.5f, rgb(0.25f, 0.8f, 0.55f, 0.7f));
        });
    // One trace from each plate's edge, across in every other plate and
    // down in the rest: along, a 45-degree bend, along again into the next
    // plate, with a node where it ends.
    uint32_t state = 0x5eed3u;
    auto next = [&](int range) {
        state = state * 1664525u + 1013904223u;
        return float((state >> 16) % uint32_t(range));
    };
    const SColour trace = rgb(0.2f, 0.85f, 0.55f), halo = rgb(0.2f, 0.9f, 0.55f, 0.22f);
    for (int py = 0; py < size / plate; ++py)
        for (int px = 0; px < size / plate; ++px) {
            // Along and across the trace's run, from the plate's corner.
            const float start = 6, side = 12 + next(40);
            const float bend = start + 14 + next(24);
            const float rise = (8 + next(10)) * (next(2) ? 1 : -1);
            const float end = bend + std::fabs(rise) + 18 + next(30);
            const bool across = (px + py) % 2 == 0;
            auto at = [&](float along, float aside) {
                return across ? SPoint{px * plate + along, py * plate + aside}
                              : SPoint{px * plate + aside, py * plate + along};
            };
            const SPoint path[4] = {at(start, side), at(bend, side),
                                    at(bend + std::fabs(rise), side + rise), at(end, side + rise)};
            wrapped([&](float dx, float dy) {
                for (const auto& [width, colour] : {std::make_pair(6.0f, halo), {2.0f, trace}})
                    for (int k = 0; k < 3; ++k)
                        c.line(path[k].x + dx, path[k].y + dy, path[k + 1].x + dx,
                               path[k + 1].y + dy, width, colour);
                c.disc(path[0].x + dx, path[0].y + dy, 2.5f, rgb(0.15f, 0.5f, 0.35f));
                c.disc(path[3].x + dx, path[3].y + dy, 3.5f, rgb(0.6f, 1, 0.8f));
                c.disc(path[3].x + dx, path[3].y + dy, 1.5f, rgb(0.05f, 0.2f, 0.12f));
            });
        }
    return write_jpeg(out_dir + "/ground3.jpg", c.image(), 88);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--icon")
        return make_icon(std::atoi(argv[2]), argv[3]) ? 0 : 1;
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: %s <output directory> <font directory>\n"
                     "       %s --icon <size> <output file>\n",
                     argv[0], argv[0]);
        return 2;
    }
    out_dir = argv[1];
    font_dir = argv[2];
    bool ok = make_font() && make_hero() && make_bullets() && make_hero_fx() && make_enemies() &&
              make_boss() && make_fx() && make_banners() && make_bar() && make_ui() &&
              make_ground() && make_ground2() && make_enemies3() && make_boss3() && make_ground3();
    if (!ok)
        std::fprintf(stderr, "image generation failed\n");
    return ok ? 0 : 1;
}
