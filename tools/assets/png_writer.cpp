/*
 * Encodes images as PNG in memory and holds the whole-file read and write helpers that the sound
 * and zip writers also use. encode_png() gathers the rows, deflates them in one go with zlib and
 * wraps the result in chunks. An empty vector means it failed, which write_png() turns into false
 * without touching the file.
 */
#include "tools/assets/png_writer.h"

#include <cstdio>
#include <map>
#include <zlib.h>

namespace assets {

namespace {

// PNG stores its integers with the highest byte first.
void put32(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, uint32_t(data.size()));
    // The length counts the data alone, but the checksum covers the type as well, so its start is
    // marked after the length. For the 13-byte IHDR it runs over 17 bytes.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, out.data() + start, uInt(out.size() - start));
    put32(out, uint32_t(crc));
}

} // namespace

std::vector<uint8_t> encode_png(const SImage& image, EPngKind kind) {
    int channels = kind == EPngKind::RGBA ? 4 : kind == EPngKind::RGB ? 3 : 1;
    std::vector<uint8_t> palette_bytes;
    std::map<uint32_t, uint8_t> palette;
    std::vector<uint8_t> raw;
    // Each row takes one extra byte for its filter type: 2 x 2 RGBA pixels need 2 * (2 * 4 + 1) =
    // 18 bytes.
    raw.reserve(size_t(image.height) * (size_t(image.width) * channels + 1));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0); // filter: none
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.pixel(x, y);
            if (kind == EPngKind::PALETTE) {
                // Alpha is not part of the key, so pixels that differ only in alpha share an
                // entry.
                uint32_t key = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                auto found = palette.find(key);
                if (found == palette.end()) {
                    // An index is one byte, so a 257th colour cannot be stored. Checking before
                    // the insert also keeps the cast below exact.
                    if (palette.size() == 256)
                        return {};
                    // The size is taken before the insert, so the index equals the colour's
                    // position in palette_bytes, starting at 0.
                    found = palette.emplace(key, uint8_t(palette.size())).first;
                    palette_bytes.insert(palette_bytes.end(), {p[0], p[1], p[2]});
                }
                raw.push_back(found->second);
            } else {
                raw.insert(raw.end(), p, p + channels);
            }
        }
    }
    // An upper bound for the buffer; compress2() replaces it with the real size, to which the
    // buffer is then cut.
    uLongf packed_size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), 9) != Z_OK)
        return {};
    packed.resize(packed_size);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, uint32_t(image.width));
    put32(header, uint32_t(image.height));
    header.push_back(8); // bit depth
    header.push_back(kind == EPngKind::RGBA ? 6 : kind == EPngKind::RGB ? 2 : 3);
    // Compression method, filter method and no interlacing.
    header.insert(header.end(), {0, 0, 0});
    chunk(out, "IHDR", header);
    // The palette has to come before the image data.
    if (kind == EPngKind::PALETTE)
        chunk(out, "PLTE", palette_bytes);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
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
