#include "input/recording.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

const char MAGIC[8] = {'V', 'E', 'X', 'A', 'L', 'R', 'E', 'C'};
const std::uint32_t VERSION = 1;
const size_t HEADER_SIZE = 16;
const size_t RECORD_SIZE = 11;

void put_u32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<unsigned char>(value >> (8 * k)));
}

std::uint32_t get_u32(const unsigned char* in) {
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

std::uint32_t float_bits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float bits_float(std::uint32_t bits) {
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool is_edge_state(int value) {
    return value >= -1 && value <= 2;
}

} // namespace

CInputRecorder::~CInputRecorder() {
    close();
}

bool CInputRecorder::open(const std::string& path, unsigned seed, std::string& error) {
    file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write the recording " + path + ": " + std::strerror(errno);
        return false;
    }
    std::vector<unsigned char> header(MAGIC, MAGIC + sizeof MAGIC);
    put_u32(header, VERSION);
    put_u32(header, seed);
    failed = std::fwrite(header.data(), 1, header.size(), file) != header.size();
    return true;
}

void CInputRecorder::write(const SControllerState& state) {
    if (!file)
        return;
    std::vector<unsigned char> record;
    record.reserve(RECORD_SIZE);
    put_u32(record, float_bits(state.angle));
    put_u32(record, float_bits(state.speed));
    record.push_back(static_cast<unsigned char>(static_cast<signed char>(state.focus)));
    record.push_back(static_cast<unsigned char>(static_cast<signed char>(state.fire)));
    record.push_back(state.extra ? 1 : 0);
    if (std::fwrite(record.data(), 1, record.size(), file) != record.size())
        failed = true;
}

bool CInputRecorder::close() {
    if (!file)
        return !failed;
    if (std::fclose(file) != 0)
        failed = true;
    file = nullptr;
    return !failed;
}

bool CInputReplay::open(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the recording " + path;
        return false;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    if (bytes.size() < HEADER_SIZE || std::memcmp(bytes.data(), MAGIC, sizeof MAGIC) != 0) {
        error = path + " is not a vexal recording";
        return false;
    }
    std::uint32_t version = get_u32(bytes.data() + 8);
    if (version != VERSION) {
        error = path + " is a vexal recording of format version " + std::to_string(version) +
                "; this game reads version " + std::to_string(VERSION);
        return false;
    }
    if ((bytes.size() - HEADER_SIZE) % RECORD_SIZE != 0) {
        error = path + " is damaged: it ends in the middle of a step";
        return false;
    }
    seed = get_u32(bytes.data() + 12);
    states.clear();
    for (size_t at = HEADER_SIZE; at < bytes.size(); at += RECORD_SIZE) {
        const unsigned char* record = bytes.data() + at;
        SControllerState state{};
        state.angle = bits_float(get_u32(record));
        state.speed = bits_float(get_u32(record + 4));
        state.focus = static_cast<signed char>(record[8]);
        state.fire = static_cast<signed char>(record[9]);
        state.extra = record[10] != 0;
        if (!std::isfinite(state.angle) || !std::isfinite(state.speed) ||
            !is_edge_state(state.focus) || !is_edge_state(state.fire) || record[10] > 1) {
            error = path + " is damaged: step " + std::to_string(states.size() + 1) +
                    " holds no controller state";
            states.clear();
            return false;
        }
        states.push_back(state);
    }
    position = 0;
    return true;
}

bool CInputReplay::next(SControllerState& state) {
    if (position >= states.size())
        return false;
    state = states[position++];
    return true;
}
