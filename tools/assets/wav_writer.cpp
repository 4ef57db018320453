#include "tools/assets/wav_writer.h"

#include "tools/assets/png_writer.h"

namespace assets {

namespace {

void put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void tag(std::vector<uint8_t>& out, const char* name) {
    out.insert(out.end(), name, name + 4);
}

} // namespace

std::vector<uint8_t> encode_wav(const std::vector<int16_t>& samples, int channels, int rate) {
    uint32_t data_size = uint32_t(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + data_size);
    tag(out, "RIFF");
    put32(out, 36 + data_size);
    tag(out, "WAVE");
    tag(out, "fmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, uint32_t(channels));
    put32(out, uint32_t(rate));
    put32(out, uint32_t(rate * channels * 2));
    put16(out, uint32_t(channels * 2));
    put16(out, 16);
    tag(out, "data");
    put32(out, data_size);
    for (int16_t sample : samples)
        put16(out, uint16_t(sample));
    return out;
}

bool write_wav(const std::string& path, const std::vector<int16_t>& samples, int channels,
               int rate) {
    return write_file(path, encode_wav(samples, channels, rate));
}

} // namespace assets
