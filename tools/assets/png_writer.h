// Writes 8-bit RGBA, RGB or palette PNG images from pixels in memory with
// libpng, for the data tools and the tests' fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

struct SImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // width * height * 4 bytes, top row first

    SImage() = default;
    SImage(int width, int height)
        : width(width), height(height), rgba(size_t(width) * height * 4) {}
    uint8_t* pixel(int x, int y) { return &rgba[(size_t(y) * width + x) * 4]; }
    const uint8_t* pixel(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
    void set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        uint8_t* p = pixel(x, y);
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
};

enum class EPngKind { RGBA, RGB, PALETTE };

// Encodes the image; RGB drops alpha, PALETTE maps every pixel to a palette
// of its distinct colours (at most 256, else it fails and returns empty).
std::vector<uint8_t> encode_png(const SImage& image, EPngKind kind = EPngKind::RGBA);
bool write_png(const std::string& path, const SImage& image, EPngKind kind = EPngKind::RGBA);

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);
bool write_file(const std::string& path, const std::string& bytes);
std::vector<uint8_t> read_file(const std::string& path);

} // namespace assets
