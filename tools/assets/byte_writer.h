// Little-endian integers appended to a byte buffer, as the WAV and zip
// formats store them.
#pragma once

#include <cstdint>
#include <vector>

namespace assets {

inline void put16le(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

inline void put32le(std::vector<uint8_t>& out, uint32_t value) {
    put16le(out, value & 0xFFFF);
    put16le(out, value >> 16);
}

} // namespace assets
