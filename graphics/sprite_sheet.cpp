// CSpriteSheet: an image cut into cells, with its animations (sprite_sheet.h).
#include "graphics/sprite_sheet.h"

#include "base/geometry.h"
#include "base/log.h"
#include "base/shown_text.h"
#include "graphics/texture.h"
#include "resources/data_stream.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <cmath>

namespace {

// The copies of cells of every sheet: the bytes counted, the textures made
// and the limit.
std::size_t copies_total = 0;
std::size_t copies_texture_count = 0;
std::size_t copies_limit_bytes = CSpriteSheet::COPIES_LIMIT;

// What a block from the heap costs beside its bytes, at least.
const std::size_t BLOCK_COST = 16;

} // namespace

CSpriteSheet::CSpriteSheet(const char* name) {
    std::string path = data_path(name);
    if (!load_texture(path.c_str(), texture, image)) {
        game::fatal("could not load spritesheet " + shown_name(name));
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
        // Without its description a sheet has no grid to draw from. A
        // sheet that is not made runs no destructor: it lets go of its
        // image here.
        if (image)
            SDL_FreeSurface(image);
        image = nullptr;
        delete_texture(texture);
        texture = 0;
        game::fatal("could not load spritesheet " + shown_name(name));
    }
}

CSpriteSheet::CSpriteSheet(unsigned short frame_width, unsigned short frame_height, int image_width,
                           int image_height, SAnimationTable animations)
    : image_width(image_width), image_height(image_height), frame_width(frame_width),
      frame_height(frame_height), animations(std::move(animations)) {
    // Only whole cells count: an image 100 wide with frames of 32 has 3 columns, and the last 4
    // pixels belong to no cell.
    columns = frame_width ? static_cast<short>(image_width / frame_width) : 0;
    rows = frame_height ? static_cast<short>(image_height / frame_height) : 0;
}

CSpriteSheet::~CSpriteSheet() {
    if (image)
        SDL_FreeSurface(image);
    delete_texture(texture);
    for (const SCellCopies& cell : copies) {
        for (unsigned upright : cell.upright)
            delete_texture(upright);
        for (const std::vector<unsigned>& turns : cell.turns)
            for (unsigned turned : turns)
                delete_texture(turned);
    }
    copies_total -= counted;
    copies_texture_count -= textures_made;
}

// Finishes a deferred load. A second call does nothing, and clearing the pointer keeps the
// destructor from freeing the surface again.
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
        game::log_line(shown_name(path) + " is larger than " + std::to_string(DESCRIPTION_LIMIT) +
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

// Callers check that columns is above 0 first, since it is the divisor. With 4 columns of 32 by 32
// frames, cell 5 is column 1, row 1, so its origin is (32, 32), counted from the image's top left.
void CSpriteSheet::cell_origin(int cell, float& left, float& top) const {
    // A cell far beyond the grid (a script may name any frame) must not
    // overflow: the row times the frame height can exceed an int.
    long long column = cell % columns;
    long long row = cell / columns;
    left = static_cast<float>(column * frame_width);
    top = static_cast<float>(row * frame_height);
}

// Animations are numbered from 1 and a step's frame sits at an even index, so step 3 of animation
// 2 reads animations[1][6]. Neither number is checked here; both must be within the table.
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
        // The complement maps -1 to cell 0 and -2 to cell 1, so cell 0 has a mirrored form too,
        // and unlike negation it cannot overflow at the lowest int.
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
    // Corners run bottom left, bottom right, top right, top left around the centre. Mirroring
    // negates x here while the texture coordinates stay put.
    const float local[8] = {-mirror * fw / 2, -fh / 2, mirror * fw / 2,  -fh / 2,
                            mirror * fw / 2,  fh / 2,  -mirror * fw / 2, fh / 2};
    float corners[8];
    // With a 32 by 32 frame, angle 90 and scale 1, the corner (-16, -16) lands at (x + 16, y -
    // 16).
    for (int k = 0; k < 8; k += 2) {
        corners[k] = m0 * local[k] + m4 * local[k + 1] + x;
        corners[k + 1] = m1 * local[k] + m5 * local[k + 1] + y;
    }
    // Image rows count downwards while y goes up, so the lower corners take the larger vertical
    // coordinate.
    const float coordinates[8] = {left / W,        (top + fh) / H, (left + fw) / W, (top + fh) / H,
                                  (left + fw) / W, top / H,        left / W,        top / H};
    batch.add_quad(texture, corners, coordinates, colour, blend);
}

// Gives the corner order of add_cell, but mirrors by swapping the horizontal coordinates instead
// of the geometry. On false the array is untouched.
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

bool CSpriteSheet::cell_pixels(long long cell, bool mirrored,
                               std::vector<unsigned char>& pixels) const {
    if (read_back.empty()) {
        const std::size_t bytes = static_cast<size_t>(image_width) * image_height * 4;
        if (!count_copies(bytes + BLOCK_COST))
            return false;
        read_back.resize(bytes);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read_back.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
    }
    float left, top;
    cell_origin(static_cast<int>(cell), left, top);
    const int x0 = static_cast<int>(left), y0 = static_cast<int>(top);
    pixels.resize(static_cast<size_t>(frame_width) * frame_height * 4);
    for (int row = 0; row < frame_height; ++row)
        for (int column = 0; column < frame_width; ++column) {
            const int from_column = mirrored ? frame_width - 1 - column : column;
            const unsigned char* from =
                &read_back[(static_cast<size_t>(y0 + row) * image_width + x0 + from_column) * 4];
            std::copy(from, from + 4,
                      &pixels[(static_cast<size_t>(row) * frame_width + column) * 4]);
        }
    return true;
}

namespace {

GLuint make_cell_texture(int width, int height, const unsigned char* pixels) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return id;
}

} // namespace

std::size_t CSpriteSheet::texture_bytes(unsigned width, unsigned height) {
    const std::size_t row = (std::size_t{width} * 4 + TEXTURE_ROW_ALIGNMENT - 1) /
                            TEXTURE_ROW_ALIGNMENT * TEXTURE_ROW_ALIGNMENT;
    return TEXTURE_COST + row * height;
}

namespace {

// Whether bytes more fit under the limit (which a test may have set below
// what is held).
bool room_for(std::size_t bytes) {
    return copies_total <= copies_limit_bytes && bytes <= copies_limit_bytes - copies_total;
}

} // namespace

bool CSpriteSheet::count_copies(std::size_t bytes) const {
    if (!room_for(bytes))
        return false;
    copies_total += bytes;
    counted += bytes;
    return true;
}

unsigned CSpriteSheet::make_copy(unsigned width, unsigned height,
                                 const unsigned char* pixels) const {
    if (!count_copies(texture_bytes(width, height)))
        return 0;
    ++textures_made;
    ++copies_texture_count;
    return make_cell_texture(static_cast<int>(width), static_cast<int>(height), pixels);
}

CSpriteSheet::SCellCopies* CSpriteSheet::copies_of(long long cell) const {
    const long long cells = static_cast<long long>(columns) * rows;
    // The index by cell costs four bytes a cell of the sheet, at most the
    // pixels read back (counted too): a sheet of many tiny cells may find
    // no room, and its pictures stay quads.
    if (copies_index.empty()) {
        if (!count_copies(static_cast<std::size_t>(cells) * sizeof(unsigned) + BLOCK_COST))
            return nullptr;
        copies_index.assign(static_cast<size_t>(cells), 0);
    }
    unsigned& place = copies_index[static_cast<size_t>(cell)];
    if (place != 0)
        return &copies[place - 1];
    if (copies.size() == copies.capacity()) {
        const std::size_t more = std::max<std::size_t>(8, copies.capacity());
        if (!count_copies(more * sizeof(SCellCopies) + BLOCK_COST))
            return nullptr;
        copies.reserve(copies.capacity() + more);
    }
    copies.emplace_back();
    place = static_cast<unsigned>(copies.size());
    return &copies.back();
}

unsigned CSpriteSheet::cell_texture(int frame) const {
    const bool mirrored = frame < 0;
    const long long cell = mirrored ? ~static_cast<long long>(frame) : frame;
    const long long cells = static_cast<long long>(columns) * rows;
    if (texture == 0 || cell >= cells || !gl_available())
        return 0;
    SCellCopies* copy = copies_of(cell);
    if (!copy)
        return 0;
    unsigned& made = copy->upright[mirrored ? 1 : 0];
    if (made != 0)
        return made;
    std::vector<unsigned char> pixels;
    if (!cell_pixels(cell, mirrored, pixels))
        return 0;
    made = make_copy(frame_width, frame_height, pixels.data());
    return made;
}

namespace {

// The cell's bilinear picture at (column, row), in texels from its top-left
// texel's centre, the edge texels stretched to the cell's edge: the given
// channels from first, into to.
void sample(const std::vector<unsigned char>& pixels, int width, int height, double column,
            double row, int first, int channels, double* to) {
    const int c0 = static_cast<int>(std::floor(column)), r0 = static_cast<int>(std::floor(row));
    const double a = column - c0, b = row - r0;
    auto texel = [&](int c, int r) {
        c = std::clamp(c, 0, width - 1);
        r = std::clamp(r, 0, height - 1);
        return &pixels[(static_cast<size_t>(r) * width + c) * 4 + first];
    };
    const unsigned char *p00 = texel(c0, r0), *p10 = texel(c0 + 1, r0), *p01 = texel(c0, r0 + 1),
                        *p11 = texel(c0 + 1, r0 + 1);
    const double w00 = (1 - a) * (1 - b), w10 = a * (1 - b), w01 = (1 - a) * b, w11 = a * b;
    for (int k = 0; k < channels; ++k)
        to[k] = w00 * p00[k] + w10 * p10[k] + w01 * p01[k] + w11 * p11[k];
}

// The cell's pixels (width x height, RGBA rows from its top) turned radians
// counter-clockwise into a square of side texels at fine texels to the
// cell's: each texel of the square, turned back by the angle, lands in the
// cell (y up on the screen) or outside it, where the square is clear, as
// the quad's edge cuts the picture; bilinear within the cell, its edge
// texels stretched to its edge.
void turn_cell(const std::vector<unsigned char>& pixels, int width, int height, unsigned side,
               unsigned fine, double radians, std::vector<unsigned char>& turned) {
    const unsigned texels = side * fine;
    const double c = std::cos(radians), s = std::sin(radians);
    const double fw = width, fh = height, half = side / 2.0;
    turned.assign(static_cast<std::size_t>(texels) * texels * 4, 0);
    for (unsigned v = 0; v < texels; ++v)
        for (unsigned u = 0; u < texels; ++u) {
            const double dx = (u + 0.5) / fine - half, dy = half - (v + 0.5) / fine;
            const double lx = c * dx + s * dy, ly = -s * dx + c * dy;
            if (lx < -fw / 2 || lx > fw / 2 || ly < -fh / 2 || ly > fh / 2)
                continue;
            const double column = lx + fw / 2 - 0.5, row = fh / 2 - ly - 0.5;
            unsigned char* to = &turned[(static_cast<size_t>(v) * texels + u) * 4];
            double seen[4];
            sample(pixels, width, height, column, row, 0, 4, seen);
            for (int channel = 0; channel < 4; ++channel)
                to[channel] =
                    static_cast<unsigned char>(std::clamp(seen[channel], 0.0, 255.0) + 0.5);
        }
}

// Whether the cell's pixels look the same turned to every angle of a
// square of side texels (see turns_alike).
bool looks_alike_turned(const std::vector<unsigned char>& pixels, int width, int height,
                        unsigned side) {
    std::vector<unsigned char> upright, turned;
    turn_cell(pixels, width, height, side, 1, 0, upright);
    // The least and the most of each channel upright around each texel,
    // the square's clear margin and beyond it clear.
    const int n = static_cast<int>(side);
    std::vector<unsigned char> least(upright.size()), most(upright.size());
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            for (int channel = 0; channel < 4; ++channel) {
                int low = 255, high = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int u = x + dx, v = y + dy;
                        const int value =
                            u < 0 || v < 0 || u >= n || v >= n
                                ? 0
                                : upright[(static_cast<size_t>(v) * n + u) * 4 + channel];
                        low = std::min(low, value);
                        high = std::max(high, value);
                    }
                const size_t at = (static_cast<size_t>(y) * n + x) * 4 + channel;
                least[at] = static_cast<unsigned char>(low);
                most[at] = static_cast<unsigned char>(high);
            }
    // A quarter turn of the square moves each texel onto another exactly,
    // so the copies of the other quarters are those of the first turned:
    // with the first quarter's (a quarter turn too) alike, so are they,
    // give or take the tolerance once more.
    const unsigned angles = CSpriteSheet::turned_angles(side);
    for (unsigned k = 1; k <= angles / 4; ++k) {
        turn_cell(pixels, width, height, side, 1, k * 2 * PI / angles, turned);
        for (size_t at = 0; at < turned.size(); at += 4) {
            const int alpha = turned[at + 3];
            for (int channel = 0; channel < 4; ++channel) {
                const int value = turned[at + channel];
                int off = std::max({0, least[at + channel] - value, value - most[at + channel]});
                // A colour shows as much as the texel is opaque.
                if (channel < 3)
                    off = off * alpha / 255;
                if (off > CSpriteSheet::ALIKE_TOLERANCE)
                    return false;
            }
        }
    }
    return true;
}

} // namespace

unsigned CSpriteSheet::turned_side(int frame) const {
    const long long cell = frame < 0 ? ~static_cast<long long>(frame) : frame;
    const long long cells = static_cast<long long>(columns) * rows;
    if (texture == 0 || cell >= cells || !gl_available() ||
        (frame_width > TURNED_SIDE_LIMIT && frame_height > TURNED_SIDE_LIMIT))
        return 0;
    SCellCopies* copy = copies_of(cell);
    if (!copy)
        return 0;
    unsigned short& side = copy->side;
    if (side != 0)
        return side;
    // The square needs to hold only what shows: the farthest point of the
    // cell from its centre where the picture is more than faintly there
    // (bullet cells are round or slim, inside a clear margin), found on a
    // grid of quarter texels. A turned square the size of the cell's
    // diagonal would cost a rasteriser twice the cell's pixels.
    std::vector<unsigned char> pixels;
    if (!cell_pixels(cell, false, pixels))
        return 0;
    const int width = frame_width, height = frame_height;
    const double fw = width, fh = height;
    auto alpha = [&](int c, int r) {
        c = std::clamp(c, 0, width - 1);
        r = std::clamp(r, 0, height - 1);
        return pixels[(static_cast<size_t>(r) * width + c) * 4 + 3];
    };
    double reach2 = 0; // the square of the reach found so far
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            // A point no farther than the reach found cannot move it; the
            // samples within a texel mix it with its eight neighbours at
            // most: where all nine are faint, so are they.
            const double far_x = std::max(std::fabs(c - fw / 2), std::fabs(c + 1 - fw / 2));
            const double far_y = std::max(std::fabs(fh / 2 - r), std::fabs(fh / 2 - r - 1));
            if (far_x * far_x + far_y * far_y <= reach2)
                continue;
            unsigned char most = 0;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc)
                    most = std::max(most, alpha(c + dc, r + dr));
            if (most < FAINT_ALPHA)
                continue;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    const double x = c - fw / 2 + 0.125 + i * 0.25;
                    const double y = fh / 2 - r - 0.125 - j * 0.25;
                    const double ax = std::fabs(x) + 0.125, ay = std::fabs(y) + 0.125;
                    const double d2 = ax * ax + ay * ay;
                    if (d2 <= reach2)
                        continue;
                    double seen;
                    sample(pixels, width, height, x + fw / 2 - 0.5, fh / 2 - y - 0.5, 3, 1, &seen);
                    if (seen >= FAINT_ALPHA)
                        reach2 = d2;
                }
        }
    const double reach = std::sqrt(reach2);
    // Even when the cell's width is even, odd when it is odd: a sprite
    // whose quad's corners fall on pixel edges has the square's texels on
    // pixel centres too, so its picture is sampled once, as the quad's is
    // (across its width; along its height too unless the cell's height
    // and width differ in parity).
    unsigned made = std::max(1u, static_cast<unsigned>(std::ceil(2 * reach)));
    if ((made - frame_width) % 2 != 0)
        ++made;
    side = static_cast<unsigned short>(std::min(made, 65535u));
    return side;
}

bool CSpriteSheet::turns_alike(int frame) const {
    const long long cell = frame < 0 ? ~static_cast<long long>(frame) : frame;
    const unsigned side = turned_side(frame);
    if (side == 0 || side > TURNED_SIDE_LIMIT)
        return false;
    // Measured, the cell has its copies and its pixels read back.
    SCellCopies& copy = *copies_of(cell);
    if (copy.alike == 0) {
        std::vector<unsigned char> pixels;
        const bool alike = cell_pixels(cell, false, pixels) &&
                           looks_alike_turned(pixels, frame_width, frame_height, side);
        copy.alike = alike ? 1 : 2;
    }
    return copy.alike == 1;
}

unsigned CSpriteSheet::turned_angles(unsigned side) {
    // A turn of 2 pi / n moves a texel at radius r by r 2 pi / n; half of
    // that (the nearest angle is at most half a step away) stays within
    // half a texel for n of at least 2 pi r, r being half the square.
    const double needed = PI * side;
    unsigned angles = 16;
    while (angles < needed && angles < 256)
        angles *= 2;
    return angles;
}

std::size_t CSpriteSheet::copies_bytes() {
    return copies_total;
}

std::size_t CSpriteSheet::copies_textures() {
    return copies_texture_count;
}

std::size_t CSpriteSheet::copies_limit() {
    return copies_limit_bytes;
}

std::string CSpriteSheet::copies_summary() {
    return "cell copies: " + std::to_string((copies_bytes() + 1023) / 1024) + " KiB in " +
           std::to_string(copies_textures()) + " textures, of at most " +
           std::to_string(copies_limit() / 1024) + " KiB";
}

void CSpriteSheet::limit_copies(std::size_t bytes) {
    copies_limit_bytes = bytes;
}

unsigned CSpriteSheet::turned_index(float angle, unsigned angles) {
    // Within a turn either way fmod would give the angle itself.
    double turn = angle > -360 && angle < 360 ? static_cast<double>(angle)
                                              : std::fmod(static_cast<double>(angle), 360.0);
    if (turn < 0)
        turn += 360.0;
    return static_cast<unsigned>(std::lround(turn * angles / 360.0)) % angles;
}

unsigned CSpriteSheet::turned_texture(int frame, float angle, float scale,
                                      const void*& group) const {
    const bool mirrored = frame < 0;
    const long long cell = mirrored ? ~static_cast<long long>(frame) : frame;
    const unsigned side = turned_side(frame);
    if (side == 0 || side > TURNED_SIDE_LIMIT || !std::isfinite(angle))
        return 0;
    // A picture drawn larger than its cell gets its turned cell made at
    // that many texels to the cell's: it is then magnified no more than a
    // quad's cell is, and sampled once more at most on a finer grid.
    const unsigned fine =
        std::clamp(static_cast<unsigned>(std::ceil(scale - 0.001f)), 1u, TURNED_FINEST);
    // Measured, the cell has its copies.
    std::vector<unsigned>& turns =
        copies_of(cell)->turns[(mirrored ? TURNED_FINEST : 0) + fine - 1];
    const unsigned angles = turned_angles(side);
    if (turns.empty()) {
        if (!count_copies(angles * sizeof(unsigned) + BLOCK_COST))
            return 0;
        turns.assign(angles, 0);
    }
    // Its storage stays where it is when the table of copies grows.
    group = turns.data();
    const unsigned index = turned_index(angle, angles);
    unsigned& made = turns[index];
    if (made != 0)
        return made;
    const unsigned texels = side * fine;
    if (!room_for(texture_bytes(texels, texels)))
        return 0;
    std::vector<unsigned char> pixels;
    if (!cell_pixels(cell, mirrored, pixels))
        return 0;
    std::vector<unsigned char> turned;
    turn_cell(pixels, frame_width, frame_height, side, fine,
              static_cast<double>(index) * 2 * PI / angles, turned);
    made = make_copy(texels, texels, turned.data());
    return made;
}

void CSpriteSheet::add_cell_int(CQuadBatch& batch, unsigned frame, int x, int y,
                                RGBAcolour colour) const {
    if (columns <= 0 || rows <= 0 ||
        frame >= static_cast<unsigned>(columns) * static_cast<unsigned>(rows)) {
        game::fatal("incorrect frame!");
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
