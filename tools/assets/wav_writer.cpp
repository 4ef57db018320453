/*
 * Puts a 44-byte header in front of 16-bit samples and saves the result with write_file().
 */
#include "tools/assets/wav_writer.h"

#include "tools/assets/byte_writer.h"
#include "tools/assets/png_writer.h"

namespace assets {

namespace {

void tag(std::vector<uint8_t>& out, const char* name) {
    // Byte by byte: GCC's -O3 misreads a ranged insert after reserve() as an
    // overflow (-Wstringop-overflow).
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<uint8_t>(name[k]));
}

} // namespace

std::vector<uint8_t> encode_wav(const std::vector<int16_t>& samples, int channels, int rate) {
    uint32_t data_size = uint32_t(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + data_size);
    tag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: 100 samples make 200 bytes of data, 236
    // here and a file of 244.
    put32le(out, 36 + data_size);
    tag(out, "WAVE");
    tag(out, "fmt ");
    put32le(out, 16);
    put16le(out, 1); // PCM
    put16le(out, uint32_t(channels));
    put32le(out, uint32_t(rate));
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    put32le(out, uint32_t(rate * channels * 2));
    put16le(out, uint32_t(channels * 2));
    put16le(out, 16);
    tag(out, "data");
    put32le(out, data_size);
    // The cast keeps the bits of negative samples: -2 becomes 0xFFFE, stored as FE FF.
    for (int16_t sample : samples)
        put16le(out, uint16_t(sample));
    return out;
}

bool write_wav(const std::string& path, const std::vector<int16_t>& samples, int channels,
               int rate) {
    return write_file(path, encode_wav(samples, channels, rate));
}

} // namespace assets
