// Writes 16-bit PCM WAV sounds from samples in memory with libsndfile, for
// the data tools and the tests' fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

// samples holds channels interleaved values per frame; empty when the
// samples do not fill whole frames.
std::vector<uint8_t> encode_wav(const std::vector<int16_t>& samples, int channels, int rate);
bool write_wav(const std::string& path, const std::vector<int16_t>& samples, int channels,
               int rate);

} // namespace assets
