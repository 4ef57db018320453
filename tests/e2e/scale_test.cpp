// --scale: a window N times 640 x 480 showing the picture enlarged with
// crisp pixels (every pixel of the 640 x 480 frame an N x N square), while
// screenshots stay 640 x 480.
#include "support/data_set.h"
#include "support/game_process.h"
#include "support/temp_dir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

using namespace testing_support;

namespace {

Uint32 pixel(SDL_Surface* surface, int x, int y) {
    Uint32 value = 0;
    const Uint8* at = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch +
                      x * surface->format->BytesPerPixel;
    std::memcpy(&value, at, surface->format->BytesPerPixel);
    Uint8 r, g, b;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    return Uint32(r) << 16 | Uint32(g) << 8 | b;
}

} // namespace

TEST(Scale, TheWindowShowsThePictureEnlargedWithCrispPixels) {
    CTempDir dir;
    CDataSet data;
    // A panel whose every pixel differs from its neighbours, drawn 1:1.
    assets::SImage panel(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            panel.set(x, y, uint8_t(x * 7 + y * 13), uint8_t(x * 3 ^ y * 5),
                      uint8_t((x + y) % 2 * 200));
    data.set_png("ui.png", panel);
    data.set_script("level1", "background_set_speed(0, 0)");
    data.write_directory(dir.path());

    CGameProcess game(dir.path(), {}, {"--scale", "2"});
    ASSERT_TRUE(game.find_window());
    std::string geometry = run_command("xdotool getwindowgeometry " + game.window());
    EXPECT_NE(geometry.find("Geometry: 1280x960"), std::string::npos) << geometry;

    game.key("Print");
    std::string shot;
    ASSERT_TRUE(wait_until([&] {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().extension() == ".bmp" && entry.file_size() > 0)
                shot = entry.path().string();
        return !shot.empty();
    }));
    std::string capture = dir.file("window.bmp");
    run_command("import -window " + game.window() + " " + capture);
    game.key("Escape");
    EXPECT_EQ(game.wait_exit(), 0);

    SDL_Surface* frame = nullptr;
    ASSERT_TRUE(wait_until([&] { return (frame = SDL_LoadBMP(shot.c_str())) != nullptr; }));
    SDL_Surface* window = SDL_LoadBMP(capture.c_str());
    ASSERT_NE(window, nullptr) << capture;
    EXPECT_EQ(frame->w, 640);
    EXPECT_EQ(frame->h, 480);
    ASSERT_EQ(window->w, 1280);
    ASSERT_EQ(window->h, 960);
    // The panel to the right of the playfield and the strip above it hold
    // still: each of their pixels is a 2 x 2 square in the window.
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            bool panel_area = x >= 420 || y < 14;
            if (!panel_area)
                continue;
            Uint32 expected = pixel(frame, x, y);
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    if (pixel(window, 2 * x + dx, 2 * y + dy) != expected)
                        ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    SDL_FreeSurface(frame);
    SDL_FreeSurface(window);
}
