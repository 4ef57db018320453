// How fast this machine's OpenGL can draw sprite-like quads at all, beside
// the game: N textured, blended quads of SIZE x SIZE pixels, each turned a
// little further every frame, drawn with ONE glDrawArrays per frame from
// client-side vertex, texture-coordinate and colour arrays. The window and
// state are the game's: 640 x 480, double-buffered, blending on with source
// alpha, 2D texturing on (linear filtering), depth test and lighting off as
// inside the engine's 2D bracket, and the 384 x 448 playfield viewport and
// scissor rectangle at (32, 16). Frames are not paced; the window is cleared
// and swapped every frame, as the game does. After SECONDS it prints the
// frame rate and the CPU time the process spent (the rasteriser's threads
// included), which shows how much of a busy machine the probe had.
//
// With --points the same sprites are upright point sprites (GL_POINTS with
// GL_POINT_SPRITE and GL_COORD_REPLACE, one vertex each), as the game draws
// round bullets where the driver offers them.
//
//   build/vexal_quad_probe [--points] N [SIZE] [SECONDS]
//                                                  (defaults: SIZE 10, 10 s)
#include "base/geometry.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const int TEXTURE_SIZE = 16;

struct SQuad {
    float x, y, angle, spin;
};

// A soft white disc with a coloured rim, like a bullet; alpha blends.
GLuint make_texture() {
    std::vector<uint8_t> pixels(TEXTURE_SIZE * TEXTURE_SIZE * 4);
    for (int y = 0; y < TEXTURE_SIZE; ++y)
        for (int x = 0; x < TEXTURE_SIZE; ++x) {
            float dx = x - 7.5f, dy = y - 7.5f, r = std::sqrt(dx * dx + dy * dy);
            uint8_t* p = &pixels[(y * TEXTURE_SIZE + x) * 4];
            p[0] = 255;
            p[1] = r < 5 ? 255 : 120;
            p[2] = r < 5 ? 255 : 60;
            p[3] = r < 7 ? 255 : r < 8 ? uint8_t(255 * (8 - r)) : 0;
        }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, TEXTURE_SIZE, TEXTURE_SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    return texture;
}

void set_game_state() {
    glViewport(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glViewport(FIELD_X, FIELD_Y, FIELD_WIDTH, FIELD_HEIGHT);
    glScissor(FIELD_X, FIELD_Y, FIELD_WIDTH, FIELD_HEIGHT);
    glEnable(GL_SCISSOR_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, FIELD_WIDTH, 0, FIELD_HEIGHT, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// CPU seconds of the whole process so far, the rasteriser's threads included.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool quit_requested() {
    SDL_Event event;
    bool quit = false;
    while (SDL_PollEvent(&event))
        quit = quit || event.type == SDL_QUIT ||
               (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE);
    return quit;
}

} // namespace

int main(int argc, char* argv[]) {
    const bool points = argc > 1 && std::strcmp(argv[1], "--points") == 0;
    if (points) {
        --argc;
        ++argv;
    }
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s [--points] N [SIZE] [SECONDS]\n", argv[0]);
        return 2;
    }
    const long count = std::strtol(argv[1], nullptr, 10);
    const float size = argc > 2 ? std::strtof(argv[2], nullptr) : 10.0f;
    const double seconds = argc > 3 ? std::strtod(argv[3], nullptr) : 10.0;
    if (count < 1 || size <= 0 || seconds <= 0) {
        std::fprintf(stderr, "N, SIZE and SECONDS must be positive\n");
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (!SDL_SetVideoMode(WINDOW_WIDTH, WINDOW_HEIGHT, 32, SDL_OPENGL)) {
        std::fprintf(stderr, "SDL_SetVideoMode: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    set_game_state();
    make_texture();

    // Quads spread over the playfield by a fixed generator, so every run
    // draws the same picture; each turns at its own speed.
    std::vector<SQuad> quads(count);
    uint32_t seed = 12345;
    auto next = [&seed](float range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f * range;
    };
    for (SQuad& q : quads)
        q = SQuad{next(FIELD_WIDTH), next(FIELD_HEIGHT), next(360), 1 + next(4)};

    // Points: one vertex each, the texture coordinates made by the
    // rasteriser.
    const size_t per_sprite = points ? 1 : 4;
    const size_t corners = size_t(count) * per_sprite;
    std::vector<float> vertices(corners * 2);
    std::vector<float> texcoords(corners * 2);
    std::vector<uint8_t> colours(corners * 4);
    const float unit[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (size_t i = 0; i < corners; ++i) {
        texcoords[i * 2] = unit[i % 4][0];
        texcoords[i * 2 + 1] = unit[i % 4][1];
        uint8_t* c = &colours[i * 4];
        const size_t sprite = i / per_sprite;
        c[0] = uint8_t(155 + sprite % 100), c[1] = 200, c[2] = uint8_t(255 - sprite % 100);
        c[3] = 230;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, texcoords.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
    if (points) {
        glEnable(GL_POINT_SPRITE_ARB);
        glTexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_TRUE);
        glPointSize(size);
    }

    const float half = size / 2;
    const float corner_offsets[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    const double cpu_at_start = cpu_seconds();
    long frames = 0;
    double elapsed = 0;
    while (elapsed < seconds && !quit_requested()) {
        // The game clears the whole window with the scissor test off.
        glDisable(GL_SCISSOR_TEST);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        float* v = vertices.data();
        for (SQuad& q : quads) {
            if (points) {
                // Upright: the position is written again, as the game does.
                *v++ = q.x;
                *v++ = q.y;
                continue;
            }
            q.angle += q.spin;
            const float c = static_cast<float>(std::cos(q.angle * PI / 180));
            const float s = static_cast<float>(std::sin(q.angle * PI / 180));
            for (const auto& o : corner_offsets) {
                *v++ = q.x + o[0] * c - o[1] * s;
                *v++ = q.y + o[0] * s + o[1] * c;
            }
        }
        glDrawArrays(points ? GL_POINTS : GL_QUADS, 0, static_cast<GLsizei>(corners));
        SDL_GL_SwapBuffers();
        ++frames;
        elapsed = std::chrono::duration<double>(clock::now() - start).count();
    }
    const double cpu = cpu_seconds() - cpu_at_start;
    std::printf("%ld %s of %g x %g px, one glDrawArrays per frame (%s): %ld frames in %.2f s, "
                "%.1f frames per second, %.2f ms per frame; CPU %.2f s per wall s, %.2f ms per "
                "frame\n",
                count, points ? "point sprites" : "quads", size, size,
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), frames, elapsed,
                frames / elapsed, elapsed * 1000 / frames, cpu / elapsed, cpu * 1000 / frames);
    SDL_Quit();
    return 0;
}
