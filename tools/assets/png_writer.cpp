#include "tools/assets/png_writer.h"

#include <csetjmp>
#include <cstdio>
#include <map>
#include <new>
#include <png.h>

namespace assets {

namespace {

// What libpng writes goes to the end of this buffer; a failed append is
// libpng's error, raised once the C++ handler has closed.
void append_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bool appended = true;
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        appended = false;
    }
    if (!appended)
        png_error(png, "out of memory");
}

void flush_nothing(png_structp) {}

// The pixels as libpng takes them: one row of channels bytes per pixel
// (palette indices for PALETTE), with the palette.
struct SPngRows {
    int channels = 4;
    std::vector<uint8_t> pixels;
    std::vector<png_color> palette;
    std::vector<png_bytep> rows;
};

bool gather_rows(const SImage& image, EPngKind kind, SPngRows& out) {
    out.channels = kind == EPngKind::RGBA ? 4 : kind == EPngKind::RGB ? 3 : 1;
    const size_t stride = size_t(image.width) * out.channels;
    out.pixels.resize(stride * image.height);
    std::map<uint32_t, uint8_t> indices;
    uint8_t* to = out.pixels.data();
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.pixel(x, y);
            if (kind == EPngKind::PALETTE) {
                uint32_t key = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                auto found = indices.find(key);
                if (found == indices.end()) {
                    if (indices.size() == 256)
                        return false;
                    found = indices.emplace(key, uint8_t(indices.size())).first;
                    out.palette.push_back(png_color{p[0], p[1], p[2]});
                }
                *to++ = found->second;
            } else {
                for (int c = 0; c < out.channels; ++c)
                    *to++ = p[c];
            }
        }
    }
    out.rows.resize(image.height);
    for (int y = 0; y < image.height; ++y)
        out.rows[y] = out.pixels.data() + stride * y;
    return true;
}

// libpng reports a failure by a long jump back into this frame, which
// holds nothing with a destructor.
bool write_with(png_structp png, png_infop info, const SImage& image, EPngKind kind,
                SPngRows& rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    const int color = kind == EPngKind::RGBA  ? PNG_COLOR_TYPE_RGB_ALPHA
                      : kind == EPngKind::RGB ? PNG_COLOR_TYPE_RGB
                                              : PNG_COLOR_TYPE_PALETTE;
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, color,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (kind == EPngKind::PALETTE)
        png_set_PLTE(png, info, rows.palette.data(), int(rows.palette.size()));
    // The data set is packed once and read at every start: the smallest
    // files are worth the time. The drawn pictures (flat colours, sharp
    // edges) deflate best unfiltered; libpng's adaptive filters made the
    // shipped archive 2 % larger.
    png_set_compression_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    png_write_image(png, rows.rows.data());
    png_write_end(png, nullptr);
    return true;
}

} // namespace

std::vector<uint8_t> encode_png(const SImage& image, EPngKind kind) {
    std::vector<uint8_t> out;
    SPngRows rows;
    if (image.width <= 0 || image.height <= 0 || !gather_rows(image, kind, rows))
        return out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info) {
        png_set_write_fn(png, &out, append_bytes, flush_nothing);
        if (!write_with(png, info, image, kind, rows))
            out.clear();
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

bool write_png(const std::string& path, const SImage& image, EPngKind kind) {
    std::vector<uint8_t> bytes = encode_png(image, kind);
    return !bytes.empty() && write_file(path, bytes);
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // fwrite must not be handed the null data pointer of an empty vector.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose() stands first so that the file is closed even after a failed write.
    return std::fclose(file) == 0 && ok;
}

bool write_file(const std::string& path, const std::string& bytes) {
    return write_file(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// A file that cannot be opened and an empty file both give an empty vector.
std::vector<uint8_t> read_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    uint8_t buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + count);
    std::fclose(file);
    return bytes;
}

} // namespace assets
