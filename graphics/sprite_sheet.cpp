// CSpriteSheet: an image cut into cells, with its animations (sprite_sheet.h).
#include "graphics/sprite_sheet.h"

#include "base/geometry.h"
#include "base/log.h"
#include "graphics/texture.h"
#include "resources/data_stream.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <cmath>

CSpriteSheet::CSpriteSheet(const char* name) {
    std::string path = data_path(name);
    if (!load_texture(path.c_str(), texture, image)) {
        game::log_line(std::string("could not load spritesheet ") + name);
        game::fatal_exit();
    }
    image_width = image->w;
    image_height = image->h;
    // Only the size is needed once the pixels are in the texture; until
    // then (uploads deferred) the image waits for upload().
    if (texture != 0) {
        SDL_FreeSurface(image);
        image = nullptr;
    }
    path += ".spr";
    bool ok = false;
    animations = read_description(path.c_str(), ok);
    if (!ok) {
        // Without its description a sheet has no grid to draw from.
        game::log_line(std::string("could not load spritesheet ") + name);
        game::fatal_exit();
    }
}

CSpriteSheet::CSpriteSheet(unsigned short frame_width, unsigned short frame_height, int image_width,
                           int image_height, SAnimationTable animations)
    : image_width(image_width), image_height(image_height), frame_width(frame_width),
      frame_height(frame_height), animations(std::move(animations)) {
    columns = frame_width ? static_cast<short>(image_width / frame_width) : 0;
    rows = frame_height ? static_cast<short>(image_height / frame_height) : 0;
}

CSpriteSheet::~CSpriteSheet() {
    if (image)
        SDL_FreeSurface(image);
    delete_texture(texture);
    for (unsigned cell : cell_textures)
        delete_texture(cell);
}

void CSpriteSheet::upload() {
    if (texture != 0 || !image)
        return;
    texture = upload_texture(image);
    SDL_FreeSurface(image);
    image = nullptr;
}

SAnimationTable CSpriteSheet::read_description(const char* path, bool& ok) {
    std::string bytes;
    EDataRead read = read_data_file(path, DESCRIPTION_LIMIT, bytes);
    ok = read == DATA_READ;
    if (read == DATA_TOO_LARGE)
        game::log_line(std::string(path) + " is larger than " + std::to_string(DESCRIPTION_LIMIT) +
                       " bytes; it is not read");
    if (!ok)
        return {};
    SSheetDescription description = parse_sheet_description(bytes);
    frame_width = description.frame_width;
    frame_height = description.frame_height;
    // A missing or zero frame size leaves an empty grid instead of dividing
    // by zero.
    columns = frame_width ? static_cast<short>(image_width / frame_width) : 0;
    rows = frame_height ? static_cast<short>(image_height / frame_height) : 0;
    return std::move(description.animations);
}

void CSpriteSheet::cell_origin(int cell, float& left, float& top) const {
    // A cell far beyond the grid (a script may name any frame) must not
    // overflow: the row times the frame height can exceed an int.
    long long column = cell % columns;
    long long row = cell / columns;
    left = static_cast<float>(column * frame_width);
    top = static_cast<float>(row * frame_height);
}

void CSpriteSheet::add_step(CQuadBatch& batch, unsigned animation, unsigned step, float x, float y,
                            float angle, float scale, RGBAcolour colour, EBlend blend) const {
    add_cell(batch, animations[animation - 1][2 * step], x, y, angle, scale, colour, blend);
}

void CSpriteSheet::add_cell(CQuadBatch& batch, int frame, float x, float y, float angle,
                            float scale, RGBAcolour colour, EBlend blend) const {
    if (columns <= 0 || rows <= 0)
        return;
    float mirror = 1;
    int cell = frame;
    if (frame < 0) {
        mirror = -1;
        cell = ~frame;
    }
    float left, top;
    cell_origin(cell, left, top);
    const float W = static_cast<float>(image_width);
    const float H = static_cast<float>(image_height);
    const float fw = frame_width;
    const float fh = frame_height;

    // The matrix that translating by (x, y), rotating by angle and scaling
    // by scale makes, as OpenGL builds it: sine and cosine from the angle in
    // double precision, rounded to float, then each column scaled.
    const double radians = static_cast<double>(angle) * PI / 180.0;
    const float s = static_cast<float>(std::sin(radians));
    const float c = static_cast<float>(std::cos(radians));
    const float m0 = c * scale, m1 = s * scale, m4 = -s * scale, m5 = c * scale;
    const float local[8] = {-mirror * fw / 2, -fh / 2, mirror * fw / 2,  -fh / 2,
                            mirror * fw / 2,  fh / 2,  -mirror * fw / 2, fh / 2};
    float corners[8];
    for (int k = 0; k < 8; k += 2) {
        corners[k] = m0 * local[k] + m4 * local[k + 1] + x;
        corners[k + 1] = m1 * local[k] + m5 * local[k + 1] + y;
    }
    const float coordinates[8] = {left / W,        (top + fh) / H, (left + fw) / W, (top + fh) / H,
                                  (left + fw) / W, top / H,        left / W,        top / H};
    batch.add_quad(texture, corners, coordinates, colour, blend);
}

bool CSpriteSheet::cell_coordinates(int frame, float coordinates[8]) const {
    if (columns <= 0 || rows <= 0)
        return false;
    const bool mirrored = frame < 0;
    float left, top;
    cell_origin(mirrored ? ~frame : frame, left, top);
    const float W = static_cast<float>(image_width);
    const float H = static_cast<float>(image_height);
    float s0 = left / W, s1 = (left + frame_width) / W;
    if (mirrored)
        std::swap(s0, s1);
    const float t_top = top / H, t_bottom = (top + frame_height) / H;
    const float corners[8] = {s0, t_bottom, s1, t_bottom, s1, t_top, s0, t_top};
    std::copy(corners, corners + 8, coordinates);
    return true;
}

unsigned CSpriteSheet::cell_texture(int frame) const {
    const bool mirrored = frame < 0;
    const long long cell = mirrored ? ~static_cast<long long>(frame) : frame;
    const long long cells = static_cast<long long>(columns) * rows;
    if (texture == 0 || cell >= cells || !gl_available())
        return 0;
    if (cell_textures.empty())
        cell_textures.assign(static_cast<size_t>(cells) * 2, 0);
    unsigned& made = cell_textures[static_cast<size_t>(cell) * 2 + (mirrored ? 1 : 0)];
    if (made != 0)
        return made;
    if (read_back.empty()) {
        read_back.resize(static_cast<size_t>(image_width) * image_height * 4);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read_back.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
    }
    float left, top;
    cell_origin(static_cast<int>(cell), left, top);
    const int x0 = static_cast<int>(left), y0 = static_cast<int>(top);
    std::vector<unsigned char> pixels(static_cast<size_t>(frame_width) * frame_height * 4);
    for (int row = 0; row < frame_height; ++row)
        for (int column = 0; column < frame_width; ++column) {
            const int from_column = mirrored ? frame_width - 1 - column : column;
            const unsigned char* from =
                &read_back[(static_cast<size_t>(y0 + row) * image_width + x0 + from_column) * 4];
            std::copy(from, from + 4,
                      &pixels[(static_cast<size_t>(row) * frame_width + column) * 4]);
        }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, frame_width, frame_height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    made = id;
    return made;
}

void CSpriteSheet::add_cell_int(CQuadBatch& batch, unsigned frame, int x, int y,
                                RGBAcolour colour) const {
    if (columns <= 0 || rows <= 0 ||
        frame >= static_cast<unsigned>(columns) * static_cast<unsigned>(rows)) {
        game::log_line("incorrect frame!");
        game::fatal_exit();
    }
    float left, top;
    cell_origin(static_cast<int>(frame), left, top);
    const float W = static_cast<float>(image_width);
    const float H = static_cast<float>(image_height);
    const float fw = frame_width;
    const float fh = frame_height;
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    const float corners[8] = {fx, fy, fx + fw, fy, fx + fw, fy + fh, fx, fy + fh};
    const float coordinates[8] = {left / W,        (top + fh) / H, (left + fw) / W, (top + fh) / H,
                                  (left + fw) / W, top / H,        left / W,        top / H};
    batch.add_quad(texture, corners, coordinates, colour);
}
