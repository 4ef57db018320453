// Whole frames as the game draws them, pinned to reference images.
//
// The world is built from a small data set the way the game builds it
// (CWorld, CEngine::new_game), its level script sets up one busy scene, the
// main loop's own pass (CEngine::run_pass) steps it a fixed number of
// frames, and CEngine::render draws the frame that is compared. Nothing of
// the drawing is repeated here, so any change to it, in the engine's layer
// loop or in what sheets, sprites, particles, the ground and labels put on
// the screen, shows up as different pixels.
//
// The scene: the status panel and the turning ground; one sprite in each
// layer 0 to 5, overlapping, created from the top layer down so identifiers
// run against the layer order; a line of particles across all of them (over
// layer 0, under layers 1 to 5) and a random spray from a seeded generator;
// two sheets interleaved by identifier in one layer; rotated, scaled,
// tinted, fading, spinning and growing sprites; blurred sprites (fixed cell
// and animated); mirrored cells and a mirrored animation; animations
// captured on later steps; the engine's fps label and a label of our own
// lying over sprites. The particles are untextured points, so a texture
// left bound for them would tint them; layers 0 and 1 share a sheet, so a
// sprite drawn right after the particles that trusted an earlier bind would
// lose its texture.
//
// References live in tests/gl/reference/ as RGB PNG files, first made by
// the drawing as it was before it batched (quad by quad, placed by the
// driver's matrices), since then with turning pictures drawn from turned
// cells (compared with quads by a test of their own below). The software
// rasteriser is deterministic, so a difference is a change in the drawing,
// with one allowance: the batched drawing computes the corners on the CPU
// in float where the driver multiplied matrices, so an edge may round the
// other way. Up to 0.5 % of the pixels may differ, none by more than 4
// levels of a channel; a change in what is drawn moves far more, or by far
// more. After an intended change, look at the new pictures and regenerate
// them with
//
//   VEXAL_UPDATE_REFERENCE=1 ctest --test-dir build -R gl_tests
//
// which writes the frames into the source tree instead of comparing. On a
// mismatch the actual frame and a diff image (differing pixels in red over a
// dimmed reference, small differences yellow) are written to the directory
// named by VEXAL_FRAME_FAILURE_DIR, or to build/frame_failures, and the
// failure message names both files.
#include "gl_fixture.h"
#include "per_quad_drawing.h"

#include "engine/engine.h"
#include "engine/world.h"
#include "graphics/quad_batch.h"
#include "support/data_set.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::CDataSet;

const int WINDOW_W = 640;
const int WINDOW_H = 480;

// Turning pictures drawn as quads while it lives, however the test leaves.
struct SWithoutTurnedCells {
    SWithoutTurnedCells() { CQuadBatch::use_turned_point_sprites(false); }
    ~SWithoutTurnedCells() { CQuadBatch::use_turned_point_sprites(true); }
    SWithoutTurnedCells(const SWithoutTurnedCells&) = delete;
    SWithoutTurnedCells& operator=(const SWithoutTurnedCells&) = delete;
};
// Particles draw their directions and distances from the effects' stream of
// randomness, seeded with the run's seed.
const unsigned PARTICLE_SEED = 1234;

// A frame as RGB bytes, top row first (the order of PNG and BMP files).
struct SFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

SFrame read_back_buffer() {
    SFrame frame{WINDOW_W, WINDOW_H, std::vector<uint8_t>(size_t(WINDOW_W) * WINDOW_H * 3)};
    std::vector<uint8_t> rows(frame.rgb.size());
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, WINDOW_W, WINDOW_H, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    const size_t pitch = size_t(WINDOW_W) * 3;
    for (int row = 0; row < WINDOW_H; ++row)
        std::copy(rows.begin() + row * pitch, rows.begin() + (row + 1) * pitch,
                  frame.rgb.begin() + (WINDOW_H - 1 - row) * pitch);
    return frame;
}

// Any image SDL_image (or SDL itself, for BMP) can read, as RGB.
bool load_frame(const std::string& path, SFrame& frame) {
    SDL_Surface* surface = IMG_Load(path.c_str());
    if (!surface)
        return false;
    SDL_LockSurface(surface);
    frame.width = surface->w;
    frame.height = surface->h;
    frame.rgb.assign(size_t(surface->w) * surface->h * 3, 0);
    const int bytes = surface->format->BytesPerPixel;
    for (int y = 0; y < surface->h; ++y)
        for (int x = 0; x < surface->w; ++x) {
            const uint8_t* at =
                static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * bytes;
            Uint32 value = 0;
            for (int i = 0; i < bytes; ++i)
                value |= Uint32(at[i]) << (8 * i); // little-endian pixel words
            uint8_t* out = &frame.rgb[(size_t(y) * surface->w + x) * 3];
            SDL_GetRGB(value, surface->format, &out[0], &out[1], &out[2]);
        }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    return true;
}

bool save_frame(const std::string& path, const SFrame& frame) {
    assets::SImage image(frame.width, frame.height);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t* p = &frame.rgb[(size_t(y) * frame.width + x) * 3];
            image.set(x, y, p[0], p[1], p[2]);
        }
    return assets::write_png(path, image, assets::EPngKind::RGB);
}

// Differing pixels: bright red where a channel is off by more than 8 levels,
// yellow for smaller differences; equal pixels as a quarter-bright grey.
SFrame diff_image(const SFrame& expected, const SFrame& actual) {
    SFrame diff{expected.width, expected.height, std::vector<uint8_t>(expected.rgb.size())};
    for (size_t i = 0; i < expected.rgb.size(); i += 3) {
        int most = 0;
        for (int c = 0; c < 3; ++c)
            most = std::max(most, std::abs(int(expected.rgb[i + c]) - int(actual.rgb[i + c])));
        uint8_t grey =
            uint8_t((expected.rgb[i] + expected.rgb[i + 1] + expected.rgb[i + 2]) / 3 / 4);
        if (most == 0)
            diff.rgb[i] = diff.rgb[i + 1] = diff.rgb[i + 2] = grey;
        else {
            diff.rgb[i] = 255;
            diff.rgb[i + 1] = most > 8 ? 0 : 255;
            diff.rgb[i + 2] = 0;
        }
    }
    return diff;
}

std::string failure_directory() {
    const char* chosen = std::getenv("VEXAL_FRAME_FAILURE_DIR");
    return chosen && *chosen ? chosen : std::string(VEXAL_BUILD_DIR) + "/frame_failures";
}

bool updating_references() {
    const char* update = std::getenv("VEXAL_UPDATE_REFERENCE");
    return update && std::string(update) == "1";
}

std::string reference_path(const std::string& name) {
    return std::string(VEXAL_SOURCE_DIR) + "/tests/gl/reference/" + name + ".png";
}

// Frames may differ in this many pixels, each by at most this many levels
// (see the top of the file for why).
const double TOLERATED_SHARE = 0.005;
const int TOLERATED_LEVELS = 4;

// Compares two frames within the tolerance; on a mismatch writes the actual
// frame and a diff image and names them.
testing::AssertionResult same_picture(const std::string& name, const SFrame& expected,
                                      const SFrame& actual, const std::string& expected_name);

// Compares a frame with the reference of that name. Updating, it writes the
// reference instead.
testing::AssertionResult matches_reference(const std::string& name, const SFrame& actual) {
    const std::string reference = reference_path(name);
    if (updating_references()) {
        fs::create_directories(fs::path(reference).parent_path());
        if (!save_frame(reference, actual))
            return testing::AssertionFailure() << "could not write " << reference;
        std::printf("wrote reference %s\n", reference.c_str());
        return testing::AssertionSuccess();
    }
    SFrame expected;
    if (!load_frame(reference, expected))
        return testing::AssertionFailure() << "no reference " << reference << " (" << IMG_GetError()
                                           << "); make it with VEXAL_UPDATE_REFERENCE=1";
    return same_picture(name, expected, actual, reference);
}

testing::AssertionResult same_picture(const std::string& name, const SFrame& expected,
                                      const SFrame& actual, const std::string& reference) {
    if (expected.width != actual.width || expected.height != actual.height)
        return testing::AssertionFailure()
               << reference << " is " << expected.width << " x " << expected.height
               << ", the frame " << actual.width << " x " << actual.height;
    size_t differing = 0;
    int most = 0;
    int left = actual.width, right = -1, top = actual.height, bottom = -1;
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
            size_t i = (size_t(y) * actual.width + x) * 3;
            int off = 0;
            for (int c = 0; c < 3; ++c)
                off = std::max(off, std::abs(int(expected.rgb[i + c]) - int(actual.rgb[i + c])));
            if (off == 0)
                continue;
            ++differing;
            most = std::max(most, off);
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (most <= TOLERATED_LEVELS &&
        differing <= TOLERATED_SHARE * double(actual.width) * double(actual.height))
        return testing::AssertionSuccess();
    const std::string directory = failure_directory();
    fs::create_directories(directory);
    const std::string actual_path = directory + "/" + name + ".actual.png";
    const std::string diff_path = directory + "/" + name + ".diff.png";
    save_frame(actual_path, actual);
    save_frame(diff_path, diff_image(expected, actual));
    return testing::AssertionFailure()
           << name << ": " << differing << " pixels differ from " << reference << ", by up to "
           << most << " levels, within x " << left << ".." << right << ", y " << top << ".."
           << bottom << " (from the top); actual frame " << actual_path << ", diff " << diff_path;
}

// Sheet "a.png": 64 x 64 in four 32 x 32 cells of different colours. Each
// cell has a white block at its top left, a transparent corner at its
// bottom right, a half-transparent band, a darker left edge and a gradient,
// so that the cell, its orientation, its scale and blending all show.
assets::SImage make_sheet_a() {
    const uint8_t base[4][3] = {{220, 40, 40}, {40, 200, 60}, {50, 80, 230}, {240, 160, 20}};
    assets::SImage image(64, 64);
    for (int cell = 0; cell < 4; ++cell)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const uint8_t* c = base[cell];
                int shade = x * 2;
                auto lift = [&](int v) { return uint8_t(std::min(255, v + shade)); };
                uint8_t r = lift(c[0]), g = lift(c[1]), b = lift(c[2]), a = 255;
                if (x < 10 && y < 10)
                    r = g = b = 255;
                else if (x >= 24 && y >= 24)
                    r = g = b = a = 0;
                else if (y >= 12 && y < 16)
                    a = 128;
                else if (x < 4)
                    r = uint8_t(c[0] / 2), g = uint8_t(c[1] / 2), b = uint8_t(c[2] / 2);
                image.set((cell % 2) * 32 + x, (cell / 2) * 32 + y, r, g, b, a);
            }
    return image;
}

// Sheet "b.png": 32 x 16 in two 16 x 16 cells: a cyan disc with a soft
// edge and a dark spot off its centre, and a magenta square with a yellow
// top-right corner.
assets::SImage make_sheet_b() {
    assets::SImage image(32, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            double dx = x - 7.5, dy = y - 7.5, r = std::sqrt(dx * dx + dy * dy);
            uint8_t a = r < 6 ? 255 : r < 8 ? uint8_t(255 * (8 - r) / 2) : 0;
            bool spot = x >= 9 && x < 12 && y >= 4 && y < 7;
            image.set(x, y, spot ? 20 : 40, spot ? 20 : 220, spot ? 60 : 220, a);
            bool corner = x >= 11 && y < 5;
            image.set(16 + x, y, corner ? 250 : 200, corner ? 230 : 30, corner ? 40 : 200);
        }
    return image;
}

// Sheet "c.png": 32 x 16 in two 16 x 16 bullet cells, each picture inside
// a transparent margin as bullet sheets are drawn: an orange disc with a
// soft edge and a white core, and a green ring.
assets::SImage make_sheet_c() {
    assets::SImage image(32, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            double dx = x - 7.5, dy = y - 7.5, r = std::sqrt(dx * dx + dy * dy);
            uint8_t a = r < 5 ? 255 : r < 7 ? uint8_t(255 * (7 - r) / 2) : 0;
            bool core = r < 2.5;
            image.set(x, y, 250, core ? 250 : 140, core ? 250 : 30, a);
            bool ring = r >= 3.5 && r < 6.5;
            image.set(16 + x, y, 60, 230, 90, ring ? 255 : 0);
        }
    return image;
}

// A font whose glyphs differ: each is a 6 x 7 block at the cell's lower
// left with a left edge, a top row and a pattern that depends on the code.
assets::SImage make_patterned_font() {
    assets::SImage font(96 * 8, 8);
    for (int glyph = 1; glyph < 96; ++glyph)
        for (int row = 0; row < 7; ++row)
            for (int x = 0; x < 6; ++x)
                if (x == 0 || row == 0 || (glyph * 37 + x * 11 + row * 7) % 5 < 3)
                    font.set(glyph * 8 + x, 1 + row, 255, 255, 255, 255);
    return font;
}

// The status panel: a gradient with a white block at its top-left corner,
// so its orientation and stretch show.
assets::SImage make_panel() {
    assets::SImage panel(80, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            bool marker = x < 8 && y < 6;
            panel.set(x, y, marker ? 255 : uint8_t(x * 3), marker ? 255 : uint8_t(y * 4),
                      marker ? 255 : uint8_t(100 + (x / 10 + y / 10) % 2 * 60));
        }
    return panel;
}

// The ground: a checkerboard with a red line on the image's first row.
assets::SImage make_ground() {
    assets::SImage ground(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            bool light = (x / 8 + y / 8) % 2 == 0;
            if (y == 0)
                ground.set(x, y, 230, 30, 30);
            else
                ground.set(x, y, light ? 150 : 90, light ? 130 : 70, light ? 80 : 40);
        }
    return ground;
}

const char* const INIT_SCRIPT = R"(
spritesheet_load("fontg.png")
spritesheet_load("kel_2.png")
spritesheet_load("a.png")
spritesheet_load("b.png")
spritesheet_load("c.png")
)";

// Runs in frame 1. Positions are playfield pixels, y up.
const char* const SCENE_LEVEL = R"(
background_set_rotation_speed(0, 0, 0.25)

local function sprite(sheet, layer, x, y, angle)
    local s = sprite_create(sheet, layer)
    sprite_set_position(s, x, y, angle or 0)
    return s
end

-- One sprite per layer on a diagonal, the top layer made first; each
-- later layer must lie over the one before it.
local tints = {{1, 1, 1}, {1, 0.6, 0.6}, {0.6, 1, 0.6}, {0.6, 0.6, 1}, {1, 1, 0.5}, {0.5, 1, 1}}
for layer = 5, 0, -1 do
    local s = sprite("a.png", layer, 40 + 16 * layer, 410 - 16 * layer)
    sprite_set_frame(s, layer % 4)
    sprite_set_tint(s, tints[layer + 1][1], tints[layer + 1][2], tints[layer + 1][3])
end

-- Particles on the same diagonal, slow enough to stay there: visible over
-- layer 0, hidden under the opaque parts of layers 1 to 5.
particle_set_colour(1, 1, 0.3, 1)
for i = 0, 44 do
    particle_create_angle(26 + 2.5 * i, 424 - 2.5 * i, 600, i * 8)
end
particle_set_colour(0.3, 1, 1, 0.5)
for i = 1, 60 do
    particle_create_from(250, 380, 90)
end

-- Two sheets interleaved by identifier in one layer, each overlapping the
-- one before: drawing them grouped by sheet would change the overlaps.
for i = 0, 7 do
    local sheet = (i % 2 == 0) and "a.png" or "b.png"
    local s = sprite(sheet, LAYER_ENEMY, 150 + 20 * i, 300)
    if sheet == "b.png" then
        sprite_set_scale(s, 2)
        sprite_set_frame(s, math.floor(i / 2) % 2)
    else
        sprite_set_frame(s, math.floor(i / 2) % 4)
    end
end

-- Transforms and colour.
sprite("a.png", LAYER_ENEMY, 50, 230, 30)                    -- rotated
local s = sprite("a.png", LAYER_ENEMY, 120, 230)             -- scaled
sprite_set_frame(s, 1)
sprite_set_scale(s, 1.6)
s = sprite("a.png", LAYER_ENEMY, 200, 230)                   -- tinted
sprite_set_frame(s, 2)
sprite_set_tint(s, 0.3, 1, 0.6)
s = sprite("a.png", LAYER_HERO_BULLET, 270, 230)             -- fading
sprite_set_alpha_speed(s, -0.008)
s = sprite("b.png", LAYER_EMBLEM, 335, 230)                  -- spinning, growing
sprite_set_frame(s, 1)
sprite_set_speed(s, 0, 0, 3)
sprite_set_scale_speed(s, 0.02)

-- Halo copies, mirrored cells and animations.
s = sprite("a.png", LAYER_ENEMY, 50, 150)                    -- blur, fixed cell
sprite_set_frame(s, 1)
sprite_set_blur(s, 1)
s = sprite("b.png", LAYER_ENEMY, 120, 150)                   -- blur, animated
sprite_set_scale(s, 2)
sprite_start_animation(s, 1, 0)
sprite_set_blur(s, 1)
s = sprite("a.png", LAYER_ENEMY, 190, 150)                   -- cell 1 mirrored
sprite_set_frame(s, -2)
s = sprite("a.png", LAYER_ENEMY, 250, 150)                   -- cell 0 mirrored
sprite_set_frame(s, -1)
s = sprite("a.png", LAYER_ENEMY, 320, 150)                   -- animation 1
sprite_start_animation(s, 1, 0)
s = sprite("a.png", LAYER_ENEMY, 320, 70)                    -- mirrored animation
sprite_start_animation(s, 2, 0)
s = sprite("a.png", LAYER_ENEMY, 60, 70, -20)                -- moving
sprite_set_speed(s, 1, 0.5, 0)

-- A stream of short-lived particles with every age on screen.
thread_start(function()
    while true do
        particle_set_colour(1, 0.5, 1, 1)
        particle_create_from(190, 60, 30)
        wait_time(1)
    end
end, "")

io.open("scene_ready", "w"):close()
)";

CDataSet scene_data(const char* level = SCENE_LEVEL) {
    CDataSet data;
    data.set_sheet("fontg.png", make_patterned_font(), "8x8;\n");
    data.set_png("ui.png", make_panel());
    data.set_png("grnd03.jpg", make_ground());
    data.set_sheet("a.png", make_sheet_a(), "32x32;\n0 4 1 4 2 4 3 4;\n-2 5 -4 5;\n");
    data.set_sheet("b.png", make_sheet_b(), "16x16;\n0 6 1 6;\n");
    data.set_sheet("c.png", make_sheet_c(), "16x16;\n0 6 1 6;\n");
    data.set_script("init", INIT_SCRIPT);
    data.set_script("level1", level);
    return data;
}

// The game's world, built in a fresh working directory, and torn down. The
// world's shut-down ends SDL; the GL tests' own window is opened again by
// the tests that need it.
class FrameTest : public testing::Test {
  protected:
    void SetUp() override {
        scene_data(level()).write_directory(temp.path());
        directory = std::make_unique<testing_support::CWorkingDirectory>(temp.path());
        SOptions options;
        options.seeded = true;
        options.seed = PARTICLE_SEED;
        world = std::make_unique<CWorld>(options);
        engine().new_game();
        // The fps label shows the measured frame rate. The engine's pacer is
        // replaced before the first pass by one on a clock that only this
        // test moves and with no label, so passes do not sleep and the
        // label keeps the "0" the engine gave it.
        engine().set_frame_manager(std::make_unique<CFrameManager>(
            nullptr, SFrameClock{[this] { return ticks; }, [this](Uint32 ms) { ticks += ms; }}));
        // A label of our own, lying over the interleaved sprites.
        ASSERT_NE(engine().labels().text_add(120, 296, "Pixels 0123 {xyz}!", 0, 0), nullptr);
    }
    void TearDown() override {
        world.reset();
        directory.reset();
    }
    CEngine& engine() { return world->engine; }
    virtual const char* level() const { return SCENE_LEVEL; }

    // Main-loop passes up to the given frame of play.
    void play_until(int frame) {
        while (world->play.frame < frame)
            engine().run_pass();
        ASSERT_EQ(world->play.frame, frame);
        ASSERT_TRUE(fs::exists("scene_ready")) << "the level script did not run through";
    }

    // The frame as CEngine::render draws it, read from the back buffer
    // before any swap (after a swap it is undefined, and the front buffer
    // reads black under Xvfb).
    SFrame drawn_frame() {
        engine().render();
        return read_back_buffer();
    }
    // The same frame with every picture a quad.
    SFrame drawn_in_quads() {
        CQuadBatch::use_point_sprites(false);
        SFrame quads = drawn_frame();
        CQuadBatch::use_point_sprites(true);
        return quads;
    }

    testing_support::CTempDir temp;
    std::unique_ptr<testing_support::CWorkingDirectory> directory;
    std::unique_ptr<CWorld> world;
    Uint32 ticks = 0;
};

TEST_F(FrameTest, SceneDrawsItsReferencePicturesAtTwoMoments) {
    ASSERT_NO_FATAL_FAILURE(play_until(40));
    EXPECT_TRUE(matches_reference("frame_040", drawn_frame()));
    ASSERT_NO_FATAL_FAILURE(play_until(95));
    EXPECT_TRUE(matches_reference("frame_095", drawn_frame()));
}

// The screenshot hot key saves exactly the picture the pass presents.
TEST_F(FrameTest, ScreenshotOfAPresentedFrameIsTheSamePicture) {
    if (updating_references())
        GTEST_SKIP() << "compares with the reference written by the other test";
    ASSERT_NO_FATAL_FAILURE(play_until(40));
    SDL_Event print{};
    print.type = SDL_KEYDOWN;
    print.key.keysym.sym = SDLK_PRINT;
    engine().push_event(print);
    engine().handle_events();
    engine().render();
    engine().present();
    std::string shot;
    for (const auto& entry : fs::directory_iterator("."))
        if (entry.path().extension() == ".bmp")
            shot = entry.path().string();
    SFrame saved;
    ASSERT_TRUE(load_frame(shot, saved)) << "no screenshot in " << temp.path();
    EXPECT_TRUE(matches_reference("frame_040", saved));
}

// The batched drawing and the per-quad drawing it replaced draw the same
// picture of the same world, frame after frame.
TEST_F(FrameTest, BatchedDrawingDrawsWhatThePerQuadDrawingDrew) {
    for (int frame : {1, 12, 40, 77}) {
        ASSERT_NO_FATAL_FAILURE(play_until(frame));
        // Turned cells are compared with quads on their own (below).
        SFrame batched;
        {
            SWithoutTurnedCells upright_points_only;
            batched = drawn_frame();
        }
        glClear(GL_COLOR_BUFFER_BIT);
        draw_game_per_quad(*world);
        SFrame per_quad = read_back_buffer();
        EXPECT_TRUE(same_picture("batched_" + std::to_string(frame), per_quad, batched,
                                 "the per-quad drawing"))
            << "frame " << frame;
    }
}

// The bullet vocabulary in one scene: glowing bullets over a sprite and
// over each other, bullets that turn and accelerate with their pictures
// facing their travel, upright bullets drawn as points (at the field's
// edges too, and animated), a spinning one, bullets appearing from a
// delay, a clear that leaves sparks and fading bullets, and every kind of
// laser: a straight one still warning, one active and turning about a
// sprite it follows, a moving one, a curving one and a glowing curving one.
const char* const VOCABULARY_LEVEL = R"(
background_set_rotation_speed(0, 0, 0.25)

-- Under the glow: a sprite on the ground layer.
local s = sprite_create("a.png", 0)
sprite_set_position(s, 60, 380, 0)
sprite_set_frame(s, 2)

local disc = enbullet_create_proto("c.png", 0, 0, 1)
enbullet_proto_set_facing(disc, 0, 0)
local glow = enbullet_create_proto("c.png", 1, 0, 1.5)
enbullet_proto_set_facing(glow, 0, 0)
enbullet_proto_set_blend(glow, 1)
local arrow = enbullet_create_proto("a.png", 1, 0, 0.5)
local spinner = enbullet_create_proto("b.png", 1, 0, 1)
enbullet_proto_set_facing(spinner, 0, 4)
local pulse = enbullet_create_proto("c.png", 1, 1, 1) -- animation 1
enbullet_proto_set_facing(pulse, 0, 0)
local beam = enbullet_create_proto("a.png", 3, 0, 1)
local glowing_beam = enbullet_create_proto("b.png", 0, 0, 1)
enbullet_proto_set_blend(glowing_beam, 1)

-- Glowing rings overlapping each other and the sprite.
for i = 0, 5 do
    enbullet_create(glow, 30 + 12 * i, 380 + 4 * (i % 2), 0, 0)
end
-- Upright discs standing on the edges and corners, one animated.
for _, p in ipairs({{0, 300}, {384, 300}, {200, 0}, {384, 448}, {2, 200}, {380, 120}}) do
    enbullet_create(disc, p[1], p[2], 0, 0)
end
enbullet_create(pulse, 300, 420, 0, 0)
-- A spinning picture, not a point.
enbullet_create(spinner, 330, 420, 0, 0)
-- A ring that turns and speeds up, pictures facing their travel.
for k = 0, 11 do
    local b = enbullet_create(arrow, 192, 240, 0.5, k * 30)
    enbullet_set_turn(b, 1.5)
    enbullet_set_accel(b, 0.05, 2.5)
end
-- Discs appearing over 40 frames.
for k = 0, 4 do
    local b = enbullet_create(disc, 120 + 30 * k, 60, 0.2, 90)
    enbullet_set_delay(b, 40)
end
-- A cluster cleared in frame 30.
for k = 0, 7 do
    enbullet_create(disc, 300 + 8 * (k % 4), 300 + 10 * math.floor(k / 4), 0, 0)
end

-- Lasers: a warning that lasts past both pictures, an active laser
-- turning about the sprite it follows, a moving laser, a curving laser
-- and a glowing one turning the other way.
enlaser_create(beam, 20, 20, 60, 500, 14, 200, 0)
local pivot = sprite_create("b.png", 2)
sprite_set_position(pivot, 250, 180, 0)
sprite_set_speed(pivot, -0.5, 0.3, 0)
local l = enlaser_create(beam, 0, 0, 150, 160, 12, 0, 0)
enlaser_set_follow(l, pivot)
enlaser_set_turn(l, 0.8)
enlaser_create_moving(beam, 40, 120, 3, 10, 90, 10)
local c = enlaser_create_curving(beam, 360, 250, 2.5, 180, 40, 10)
enlaser_set_turn(c, -2)
c = enlaser_create_curving(glowing_beam, 100, 250, 2, 0, 48, 12)
enlaser_set_turn(c, 3)
enlaser_set_accel(c, 0.02, 3)

thread_start(function()
    wait_time(29)
    enbullet_clear(312, 305, 20)
end, "")

io.open("scene_ready", "w"):close()
)";

class VocabularyFrameTest : public FrameTest {
  protected:
    const char* level() const override { return VOCABULARY_LEVEL; }
};

// Frame 20: bullets still appearing, the clear not yet made; frame 45:
// all appeared, the cleared cluster fading and sparking, the lasers grown.
TEST_F(VocabularyFrameTest, SceneDrawsItsReferencePictures) {
    ASSERT_NO_FATAL_FAILURE(play_until(20));
    EXPECT_TRUE(matches_reference("vocabulary_020", drawn_frame()));
    ASSERT_NO_FATAL_FAILURE(play_until(45));
    EXPECT_TRUE(matches_reference("vocabulary_045", drawn_frame()));
}

// The same frames with every bullet drawn as a quad: upright points within
// the tolerance of whole frames.
TEST_F(VocabularyFrameTest, PointSpritesDrawTheSceneAsQuadsDo) {
    ASSERT_TRUE(CQuadBatch::point_sprites_available());
    SWithoutTurnedCells upright_points_only;
    for (int frame : {20, 45}) {
        ASSERT_NO_FATAL_FAILURE(play_until(frame));
        SFrame points = drawn_frame();
        SFrame quads = drawn_in_quads();
        EXPECT_TRUE(same_picture("points_" + std::to_string(frame), quads, points,
                                 "the scene drawn in quads"))
            << "frame " << frame;
    }
}

// With turned cells too: the turned pictures' edges move by up to half a
// step of angle and are sampled twice off pixel corners, so pixels along
// them differ, a few of them by much; what is drawn does not.
TEST_F(VocabularyFrameTest, TurnedCellsDrawTheSceneAsQuadsDo) {
    ASSERT_TRUE(CQuadBatch::turned_point_sprites_available());
    for (int frame : {20, 45}) {
        ASSERT_NO_FATAL_FAILURE(play_until(frame));
        SFrame points = drawn_frame();
        SFrame quads = drawn_in_quads();
        const gl_testing::SPictureDifference difference =
            gl_testing::compare_pictures(quads.rgb, points.rgb);
        const size_t differing = difference.over(4), far = difference.over(96);
        const double light_points = double(difference.light_second),
                     light_quads = double(difference.light_first);
        // As many pixels may differ as in whole frames, a tenth of them by
        // much (a whole picture turned wrong moves thousands), and the
        // light of the frame is the same within a thousandth.
        const double pixels = double(quads.width) * quads.height;
        EXPECT_GT(differing, 0u) << "frame " << frame << ": no picture drawn from a turned cell";
        EXPECT_LE(differing, TOLERATED_SHARE * pixels) << "frame " << frame;
        EXPECT_LE(far, TOLERATED_SHARE * pixels / 10) << "frame " << frame;
        EXPECT_NEAR(light_points, light_quads, light_quads / 1000) << "frame " << frame;
    }
}

// The enemy-bullet layer's order: the layer's own sprites, then the bullets'
// bursts, then the bullets by identifier (glowing ones last), so a sprite
// made after a bullet lies under it, and a bullet made after another and
// bursting lies under the other too.
const char* const LAYER_ORDER_LEVEL = R"(
local square = enbullet_create_proto("b.png", 1, 0, 1)
enbullet_proto_set_facing(square, 0, 0)
local disc = enbullet_create_proto("b.png", 0, 0, 2)
enbullet_proto_set_facing(disc, 0, 0)
enbullet_create(square, 100, 300, 0, 0)
local s = sprite_create("a.png", LAYER_ENEMY_BULLET)
sprite_set_position(s, 100, 300, 0)
enbullet_create(square, 200, 300, 0, 0)
enbullet_destroy(enbullet_create(disc, 200, 300, 0, 0))
io.open("scene_ready", "w"):close()
)";

class LayerOrderFrameTest : public FrameTest {
  protected:
    const char* level() const override { return LAYER_ORDER_LEVEL; }
    // The pixel at the playfield's (x, y), y up.
    static gl_testing::SPixel at(const SFrame& frame, int x, int y) {
        const uint8_t* p = &frame.rgb[(size_t(WINDOW_H - 1 - (16 + y)) * frame.width + 32 + x) * 3];
        return gl_testing::SPixel{p[0], p[1], p[2]};
    }
};

TEST_F(LayerOrderFrameTest, BulletsLieOverTheirLayersSpritesAndBursts) {
    ASSERT_NO_FATAL_FAILURE(play_until(3));
    const SFrame frame = drawn_frame();
    const gl_testing::SPixel square{200, 30, 200}; // b.png's second cell
    EXPECT_EQ(at(frame, 100, 300), square) << "the sprite lies over the bullet";
    EXPECT_EQ(at(frame, 200, 300), square) << "the burst lies over the bullet";
    // Both are drawn: the sprite's red cell and the burst's cyan disc,
    // where the square does not reach.
    EXPECT_TRUE(at(frame, 112, 306).near({255, 96, 96}, 8)) << at(frame, 112, 306);
    EXPECT_GT(at(frame, 211, 300).g, 150) << at(frame, 211, 300);
}

} // namespace
