// The graphics code's fatal paths: each writes its lines, shuts SDL down and
// ends the process with status 1. A failed image load shuts SDL down on its
// own, so it too is watched from a separate process.
#include "draw_fixture.h"
#include "gl_fixture.h"

#include "graphics/sprite_sheet_manager.h"
#include "graphics/text.h"
#include "graphics/texture.h"
#include "support/data_set.h"

namespace {

using namespace gl_testing;

// Every death test re-runs its test in a fresh process that opens its own
// window: a forked child would share this one's X connection.
class FatalTest : public GlTest {
  protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        GlTest::SetUp();
    }
};

TEST_F(FatalTest, UnknownSheetNameEndsTheProcess) {
    CSpriteSheetManager sheets;
    EXPECT_EXIT(sheets.sheet("nope.png"), testing::ExitedWithCode(1),
                "^could not find nope.png! Did you load it properly\\?\n$");
}

TEST_F(FatalTest, UnloadableSheetImageEndsTheProcess) {
    ASSERT_TRUE(assets::write_file(data_path("broken.png"), std::string("not an image")));
    ASSERT_TRUE(assets::write_file(data_path("broken.png.spr"), std::string("8x8;\n")));
    CSpriteSheetManager sheets;
    for (const char* name : {"missing.png", "broken.png"})
        EXPECT_EXIT(sheets.load(name), testing::ExitedWithCode(1),
                    std::string("^SDL could not load vexal/") + name +
                        ": [^\n]*\ncould not load spritesheet " + name + "\n$");
}

// The sheet must not read from a description that failed to open.
TEST_F(FatalTest, SheetWithoutDescriptionEndsTheProcess) {
    ASSERT_TRUE(assets::write_png(data_path("lone.png"),
                                  testing_support::make_solid_image(16, 16, 255, 0, 0)));
    CSpriteSheetManager sheets;
    EXPECT_EXIT(sheets.load("lone.png"), testing::ExitedWithCode(1),
                "^could not load spritesheet lone.png\n$");
}

TEST_F(FatalTest, DrawIntOutsideTheGridEndsTheProcess) {
    write_sheet("grid.png", testing_support::make_solid_image(40, 20, 255, 255, 255), "16x8;\n");
    write_sheet("empty.png", testing_support::make_solid_image(16, 16, 255, 255, 255), "0x8;\n");
    CSpriteSheetManager sheets;
    CSpriteSheet* grid = sheets.load("grid.png"); // 2 x 2 whole cells
    CSpriteSheet* empty = sheets.load("empty.png");
    begin_2d();
    draw_cell_at(*grid, 3, 0, 0); // the bottom-right whole cell draws
    EXPECT_EQ(field_pixel(8, 4), WHITE);
    EXPECT_EQ(field_pixel(16, 4), BLACK);
    EXPECT_EXIT(draw_cell_at(*grid, 4, 0, 0), testing::ExitedWithCode(1), "^incorrect frame!\n$");
    EXPECT_EXIT(draw_cell_at(*empty, 0, 0, 0), testing::ExitedWithCode(1), "^incorrect frame!\n$");
    // A glyph beyond the font's grid ends the process the same way.
    CText text;
    text.font_load(sheets, "grid.png");
    text.text_add(0, 0, "#", 0, 0); // code 35: cell 3, present
    text.text_add(0, 0, "$", 0, 0); // cell 4: beyond the grid
    EXPECT_EXIT(text.draw(), testing::ExitedWithCode(1), "^incorrect frame!\n$");
    // An empty grid draws nothing through the centred call either.
    glClear(GL_COLOR_BUFFER_BIT);
    draw_cell(*empty, 0, 100, 100, 0, 1);
    EXPECT_EQ(field_pixel(100, 100), BLACK);
    end_2d();
}

TEST_F(FatalTest, FailedImageLoadReportsAndLeavesTheTextureAlone) {
    EXPECT_EXIT(
        {
            unsigned texture = 77;
            SDL_Surface* surface = reinterpret_cast<SDL_Surface*>(&texture);
            int result = load_texture("vexal/missing.png", texture, surface);
            SDL_Surface* again = reinterpret_cast<SDL_Surface*>(&texture);
            int second = load_texture("vexal/missing.png", texture, again);
            std::exit(result == 0 && surface == nullptr && second == 0 && again == nullptr &&
                              texture == 77
                          ? 3
                          : 4);
        },
        testing::ExitedWithCode(3),
        "^SDL could not load vexal/missing.png: [^\n]*\nSDL could not load vexal/missing.png: ");
}

} // namespace
