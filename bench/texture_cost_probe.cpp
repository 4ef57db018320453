// What one small texture costs this machine's OpenGL in resident memory,
// beside its texels: N textures of SIDE x SIDE RGBA texels, made as the
// game makes the copies of cells that point sprites show (linear filtering,
// clamped to the edge), each drawn once as a point sprite in a draw of its
// own, FRAME of them a frame. It prints the process's resident size before
// and after and the growth per texture, then the size once all of them are
// deleted and once as many are made again (whether the driver uses what it
// freed again).
//
//   build/vexal_texture_cost_probe N [SIDE] [FRAME]   (defaults: SIDE 3, FRAME 10000)
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long status_kib(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    return -1;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s N [SIDE] [FRAME]\n", argv[0]);
        return 2;
    }
    const long count = std::strtol(argv[1], nullptr, 10);
    const int side = argc > 2 ? std::atoi(argv[2]) : 3;
    const long frame = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 10000;
    if (count < 1 || side < 1 || side > 256 || frame < 1) {
        std::fprintf(stderr, "N and FRAME must be positive, SIDE 1 to 256\n");
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || (SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1),
                                          !SDL_SetVideoMode(640, 480, 32, SDL_OPENGL))) {
        std::fprintf(stderr, "no OpenGL window: %s\n", SDL_GetError());
        return 1;
    }
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 640, 0, 480, -1, 1);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_POINT_SPRITE_ARB);
    glTexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_TRUE);
    glPointSize(static_cast<float>(side));
    const float point[2] = {320, 240};
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, point);
    // One frame first, so what the first draw sets up is not counted.
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapBuffers();

    std::vector<unsigned char> texels(static_cast<size_t>(side) * side * 4, 200);
    std::vector<GLuint> textures(static_cast<size_t>(count));
    auto make_and_draw = [&] {
        for (long k = 0; k < count; ++k) {
            GLuint& id = textures[static_cast<size_t>(k)];
            glGenTextures(1, &id);
            glBindTexture(GL_TEXTURE_2D, id);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         texels.data());
            glDrawArrays(GL_POINTS, 0, 1);
            if ((k + 1) % frame == 0 || k + 1 == count) {
                SDL_GL_SwapBuffers();
                glClear(GL_COLOR_BUFFER_BIT);
            }
        }
        glFinish();
    };
    const long before = status_kib("VmRSS");
    make_and_draw();
    const long after = status_kib("VmRSS");
    glDeleteTextures(static_cast<GLsizei>(count), textures.data());
    glFinish();
    const long freed = status_kib("VmRSS");
    // Made again: whether what the driver freed is used again.
    make_and_draw();
    const long again = status_kib("VmRSS");
    const double texel_bytes = static_cast<double>(side) * side * 4;
    const double each = (after - before) * 1024.0 / static_cast<double>(count);
    std::printf("%ld textures of %d x %d texels (%.0f bytes of texels each) on %s: resident "
                "%ld -> %ld KiB, %.0f bytes a texture (%.0f beside its texels); after deleting "
                "them %ld KiB, after making them again %ld KiB\n",
                count, side, side, texel_bytes,
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), before, after, each,
                each - texel_bytes, freed, again);
    SDL_Quit();
    return 0;
}
