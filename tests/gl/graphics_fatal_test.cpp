// The graphics code's fatal errors: each writes its lines on standard error
// and raises the last as a fatal error (base/log.h), which the main loop
// takes to end the run; a failed image load alone is no fatal error.
#include "draw_fixture.h"
#include "gl_fixture.h"

#include "base/log.h"
#include "graphics/sprite_sheet_manager.h"
#include "graphics/text.h"
#include "graphics/texture.h"
#include "support/data_set.h"

#include <functional>

namespace {

using namespace gl_testing;

// What a call that must fail fatally wrote on standard error, and the
// message of its fatal error ("(none)" when it raised none).
struct SFatal {
    std::string written;
    std::string message = "(none)";
};

SFatal fatal_of(const std::function<void()>& call) {
    SFatal fatal;
    testing::internal::CaptureStderr();
    try {
        call();
    } catch (const game::CFatalError& error) {
        fatal.message = error.what();
    }
    fatal.written = testing::internal::GetCapturedStderr();
    return fatal;
}

class FatalTest : public GlTest {};

TEST_F(FatalTest, UnknownSheetNameIsFatal) {
    CSpriteSheetManager sheets;
    const SFatal fatal = fatal_of([&] { sheets.sheet("nope.png"); });
    EXPECT_EQ(fatal.message, "could not find nope.png! Did you load it properly?");
    EXPECT_EQ(fatal.written, fatal.message + "\n");
}

TEST_F(FatalTest, UnloadableSheetImageIsFatal) {
    ASSERT_TRUE(assets::write_file(data_path("broken.png"), std::string("not an image")));
    ASSERT_TRUE(assets::write_file(data_path("broken.png.spr"), std::string("8x8;\n")));
    CSpriteSheetManager sheets;
    for (const char* name : {"missing.png", "broken.png"}) {
        SCOPED_TRACE(name);
        const SFatal fatal = fatal_of([&] { sheets.load(name); });
        EXPECT_EQ(fatal.message, std::string("could not load spritesheet ") + name);
        EXPECT_TRUE(testing::internal::RE::FullMatch(
            fatal.written, std::string("SDL could not load vexal/") + name +
                               ": [^\n]*\ncould not load spritesheet " + name + "\n"))
            << fatal.written;
        EXPECT_EQ(sheets.find_sheet(name), nullptr);
    }
}

// The sheet must not read from a description that failed to open.
TEST_F(FatalTest, SheetWithoutDescriptionIsFatal) {
    ASSERT_TRUE(assets::write_png(data_path("lone.png"),
                                  testing_support::make_solid_image(16, 16, 255, 0, 0)));
    CSpriteSheetManager sheets;
    const SFatal fatal = fatal_of([&] { sheets.load("lone.png"); });
    EXPECT_EQ(fatal.message, "could not load spritesheet lone.png");
    EXPECT_EQ(fatal.written, fatal.message + "\n");
}

TEST_F(FatalTest, DrawIntOutsideTheGridIsFatal) {
    write_sheet("grid.png", testing_support::make_solid_image(40, 20, 255, 255, 255), "16x8;\n");
    write_sheet("empty.png", testing_support::make_solid_image(16, 16, 255, 255, 255), "0x8;\n");
    CSpriteSheetManager sheets;
    CSpriteSheet* grid = sheets.load("grid.png"); // 2 x 2 whole cells
    CSpriteSheet* empty = sheets.load("empty.png");
    begin_2d();
    draw_cell_at(*grid, 3, 0, 0); // the bottom-right whole cell draws
    EXPECT_EQ(field_pixel(8, 4), WHITE);
    EXPECT_EQ(field_pixel(16, 4), BLACK);
    // A glyph beyond the font's grid is fatal the same way.
    CText text;
    text.font_load(sheets, "grid.png");
    text.text_add(0, 0, "#", 0, 0); // code 35: cell 3, present
    text.text_add(0, 0, "$", 0, 0); // cell 4: beyond the grid
    const std::function<void()> outside[] = {[&] { draw_cell_at(*grid, 4, 0, 0); },
                                             [&] { draw_cell_at(*empty, 0, 0, 0); },
                                             [&] { text.draw(); }};
    for (const auto& call : outside) {
        const SFatal fatal = fatal_of(call);
        EXPECT_EQ(fatal.message, "incorrect frame!");
        EXPECT_EQ(fatal.written, "incorrect frame!\n");
    }
    // An empty grid draws nothing through the centred call either.
    glClear(GL_COLOR_BUFFER_BIT);
    draw_cell(*empty, 0, 100, 100, 0, 1);
    EXPECT_EQ(field_pixel(100, 100), BLACK);
    end_2d();
}

// A failed load says so, leaves the texture as it was and SDL running: the
// next load fails the same way, and whoever called decides what follows.
TEST_F(FatalTest, FailedImageLoadReportsAndLeavesTheTextureAlone) {
    testing::internal::CaptureStderr();
    unsigned texture = 77;
    SDL_Surface* surface = reinterpret_cast<SDL_Surface*>(&texture);
    const int result = load_texture("vexal/missing.png", texture, surface);
    SDL_Surface* again = reinterpret_cast<SDL_Surface*>(&texture);
    const int second = load_texture("vexal/missing.png", texture, again);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(texture, 77u);
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_TRUE(testing::internal::RE::FullMatch(written,
                                                 "SDL could not load vexal/missing.png: [^\n]*\n"
                                                 "SDL could not load vexal/missing.png: [^\n]*\n"))
        << written;
}

} // namespace
