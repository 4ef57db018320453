// Textures from images, and the 2D projection bracket (texture.h).
#include "graphics/texture.h"

#include "base/geometry.h"
#include "base/log.h"
#include "base/shown_text.h"
#include "resources/data_stream.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL_image.h>
#include <cmath>
#include <string>

// Decodes images into SDL surfaces, turns them into OpenGL textures and brackets drawing in pixel
// units. load_texture decodes first and then uploads, unless the shared deferred flag is set, when
// the caller must upload the returned surface later. Uploading and deleting first ask SDL for an
// OpenGL window, so both can be called without one. Each begin_2d needs its end_2d, since they
// push and pop OpenGL's stacks.
bool gl_available() {
    SDL_Surface* window = SDL_GetVideoSurface();
    return window && (window->flags & SDL_OPENGL);
}

void delete_texture(unsigned texture) {
    if (texture != 0 && gl_available()) {
        GLuint id = texture;
        glDeleteTextures(1, &id);
    }
}

namespace {

bool deferred = false;

} // namespace

void defer_texture_uploads(bool defer) {
    deferred = defer;
}

bool texture_uploads_deferred() {
    return deferred || !gl_available();
}

SDL_Surface* decode_image(const char* path) {
    // SDL_image closes the stream whether or not decoding succeeds.
    SDL_Surface* image = IMG_Load_RW(open_data_stream(path, "r"), 1);
    if (!image) {
        game::log_line("SDL could not load " + shown_name(path) + ": " +
                       shown_name(SDL_GetError()));
        return nullptr;
    }
    int bytes = image->format->BytesPerPixel;
    if (bytes != 3 && bytes != 4)
        game::log_line("warning: the image is not truecolor..  this will probably break");
    return image;
}

bool image_is_opaque(SDL_Surface* image) {
    const SDL_PixelFormat* format = image->format;
    if (format->BytesPerPixel == 3 || format->Amask == 0)
        return true;
    if (format->BytesPerPixel != 4)
        return false;
    for (int y = 0; y < image->h; ++y) {
        // Rows lie pitch bytes apart, which can be more than 4 * w, so the step is taken in bytes
        // before the cast.
        const Uint32* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(image->pixels) + y * image->pitch);
        for (int x = 0; x < image->w; ++x)
            if ((row[x] & format->Amask) != format->Amask)
                return false;
    }
    return true;
}

unsigned upload_texture(SDL_Surface* image) {
    if (!gl_available()) {
        // Ids that no texture has, distinct like real ones.
        static unsigned stand_in = 0x40000000;
        return ++stand_in;
    }
    // Stays 0 for pixels of other sizes, and then no image is specified for the texture.
    GLenum format = 0;
    int bytes = image->format->BytesPerPixel;
    // On a little-endian machine this mask means red is the first byte in memory; otherwise the
    // blue-first formats are chosen.
    bool red_first = image->format->Rmask == 0x000000FF;
    if (bytes == 4)
        format = red_first ? GL_RGBA : GL_BGRA;
    else if (bytes == 3)
        format = red_first ? GL_RGB : GL_BGR;
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // OpenGL's default minifying filter needs mipmaps. Only level 0 is uploaded, so without this
    // line the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (format != 0) {
        // Rows are padded to 4 bytes, which is OpenGL's default unpack
        // alignment.
        glTexImage2D(GL_TEXTURE_2D, 0, bytes, image->w, image->h, 0, format, GL_UNSIGNED_BYTE,
                     image->pixels);
    }
    return id;
}

int load_texture(const char* path, unsigned& texture, SDL_Surface*& image) {
    image = decode_image(path);
    if (!image)
        return 0;
    texture = deferred ? 0 : upload_texture(image);
    return 1;
}

void begin_2d() {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is one pixel: a 640 x 480 viewport spans 0 to 640 and 0 to 480, wherever its corner
    // lies.
    glOrtho(0, viewport[2], 0, viewport[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // These groups include the two switches turned off below. Blending is not among them, so a
    // caller that changes it must restore it.
    glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
}

void end_2d() {
    glPopAttrib();
    // Each matrix mode has its own stack, so the mode is selected before each pop.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
