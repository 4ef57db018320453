/*
 * Turns controller states into fixed-size byte records and back, so that a run can be played
 * again. The recorder writes a header on open and then one record a step through append_step; the
 * replay decodes the same offsets and bits by hand, so writer and reader must change together. The
 * replay reads the whole file into memory and checks the header before it looks at the records.
 * After that, next only walks the decoded steps. A write error does not stop a run: it stays in a
 * flag that close reports.
 */
#include "input/recording.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

namespace {

const char MAGIC[8] = {'V', 'E', 'X', 'A', 'L', 'R', 'E', 'C'};
const std::uint32_t VERSION = 2;
// 8 bytes of magic, four 32-bit numbers and 16 bytes of game version: 8 + 16 + 16.
const size_t HEADER_SIZE = 40;
const size_t GAME_VERSION_SIZE = 16;
// Two 4-byte floats, two edge bytes and the flags byte. The replay finds step n by this size
// alone, as records carry no marker.
const size_t RECORD_SIZE = 11;
const size_t SIZE_LIMIT = 64u << 20;
const unsigned char FLAG_EXTRA = 1;
const unsigned char FLAG_RESTART = 2;
// The menu key sits in bits 2 to 4 of the flags byte. Three bits can hold 7, but the last key is
// 6, so the replay refuses a 7.
const int MENU_SHIFT = 2;
const unsigned char MENU_MASK = 7 << MENU_SHIFT;
const int MENU_LAST = 6;
// The controller's speed runs from 0 to 1; a little room for rounding.
const float SPEED_LIMIT = 2;

// Shifting gives the same bytes on a machine of either byte order: 0x01020304 is stored as 04 03
// 02 01.
void put_u32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<unsigned char>(value >> (8 * k)));
}

std::uint32_t get_u32(const unsigned char* in) {
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would not
    // fit after shifting by 24.
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

// Copies the bits instead of converting the number, so that the replay gets exactly the float that
// was recorded, down to the last bit.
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

// The range of the edge values in the file, from -1 (just released) to 2 (just pressed).
bool is_edge_state(int value) {
    return value >= -1 && value <= 2;
}

} // namespace

std::vector<unsigned char> recording_header(const SRecordingInfo& info) {
    std::vector<unsigned char> header(MAGIC, MAGIC + sizeof MAGIC);
    put_u32(header, VERSION);
    put_u32(header, info.seed);
    put_u32(header, info.stage);
    put_u32(header, info.difficulty);
    // A longer version is cut and a shorter one padded, so the header size never varies. A version
    // of exactly 16 bytes has no zero after it, which the replay allows for.
    std::string version = info.version.substr(0, GAME_VERSION_SIZE);
    version.resize(GAME_VERSION_SIZE, '\0');
    header.insert(header.end(), version.begin(), version.end());
    return header;
}

void append_step(std::vector<unsigned char>& out, const SControllerState& state, bool restart) {
    put_u32(out, float_bits(state.angle));
    put_u32(out, float_bits(state.speed));
    // Going through signed char stores -1 as 255, which the replay turns back into -1.
    out.push_back(static_cast<unsigned char>(static_cast<signed char>(state.focus)));
    out.push_back(static_cast<unsigned char>(static_cast<signed char>(state.fire)));
    // An unknown key is stored as none: written as it is, it could spill into the upper bits and
    // make the replay refuse the whole file.
    const unsigned menu = state.menu <= MENU_LAST ? state.menu : 0;
    // Extra held, a restart and menu key 3 give 1 + 2 + 12 = 15.
    out.push_back(static_cast<unsigned char>((state.extra ? FLAG_EXTRA : 0) |
                                             (restart ? FLAG_RESTART : 0) | menu << MENU_SHIFT));
}

CInputRecorder::~CInputRecorder() {
    close();
}

// False means only that the file could not be opened. A header that is not fully written is
// remembered in failed and comes out at close.
bool CInputRecorder::open(const std::string& path, const SRecordingInfo& info, std::string& error) {
    file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write the recording " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::vector<unsigned char> header = recording_header(info);
    failed = std::fwrite(header.data(), 1, header.size(), file) != header.size();
    return true;
}

void CInputRecorder::write(const SControllerState& state, bool restart) {
    // With no file open a step is silently skipped, so a caller need not check whether it is
    // recording.
    if (!file)
        return;
    std::vector<unsigned char> record;
    record.reserve(RECORD_SIZE);
    append_step(record, state, restart);
    // Each step goes to the file as it is taken: a run that hangs, is
    // killed or crashes leaves every whole step it took on disk.
    if (std::fwrite(record.data(), 1, record.size(), file) != record.size() ||
        std::fflush(file) != 0)
        failed = true;
}

// Can be called again: later calls repeat the first result. The destructor also comes here but
// drops the result, so call this directly to learn whether the recording is complete.
bool CInputRecorder::close() {
    if (!file)
        return !failed;
    // Closing can still fail while flushing. The handle is gone either way, so the pointer is
    // cleared in both cases.
    if (std::fclose(file) != 0)
        failed = true;
    file = nullptr;
    return !failed;
}

// The steps and info are fit for use only after true: info is filled in before the later checks
// have passed.
bool CInputReplay::open(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the recording " + path;
        return false;
    }
    // Reading stops once past the limit, so that an endless source (a
    // device, a pipe) is refused instead of filling the memory.
    std::vector<unsigned char> bytes;
    char block[65536];
    while (bytes.size() <= SIZE_LIMIT) {
        in.read(block, sizeof block);
        // The last block is usually short: its bytes are still counted and kept, and the next read
        // yields nothing and ends the loop.
        if (in.gcount() <= 0)
            break;
        bytes.insert(bytes.end(), block, block + in.gcount());
    }
    if (bytes.size() > SIZE_LIMIT) {
        error = path + " is larger than a vexal recording can be (64 MiB)";
        return false;
    }
    // Twelve bytes cover the magic and the format version. The full header length is checked only
    // once the version is known to be ours, so another format gets the message about its version.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), MAGIC, sizeof MAGIC) != 0) {
        error = path + " is not a vexal recording";
        return false;
    }
    std::uint32_t version = get_u32(bytes.data() + 8);
    if (version < VERSION) {
        error = path + " was recorded by an earlier version of vexal; this is vexal " +
                std::string(VEXAL_VERSION) + ", whose runs play differently";
        return false;
    }
    if (version > VERSION) {
        error = path + " is a vexal recording of format version " + std::to_string(version) +
                "; this game reads version " + std::to_string(VERSION);
        return false;
    }
    if (bytes.size() < HEADER_SIZE) {
        error = path + " is not a vexal recording";
        return false;
    }
    info.seed = get_u32(bytes.data() + 12);
    info.stage = get_u32(bytes.data() + 16);
    info.difficulty = get_u32(bytes.data() + 20);
    info.version.assign(reinterpret_cast<const char*>(bytes.data() + 24), GAME_VERSION_SIZE);
    // Drops the zero padding, which would otherwise make the comparison below fail. With no zero
    // byte, all 16 bytes belong to the version.
    info.version.resize(info.version.find('\0') == std::string::npos ? GAME_VERSION_SIZE
                                                                     : info.version.find('\0'));
    if (info.version != VEXAL_VERSION) {
        error = path + " was recorded by vexal " + info.version + "; this is vexal " +
                std::string(VEXAL_VERSION) + ", whose runs play differently";
        return false;
    }
    if (info.stage < 1 || info.stage > 99 || info.difficulty < 1 || info.difficulty > 3) {
        error = path + " is damaged: it names stage " + std::to_string(info.stage) +
                " at difficulty " + std::to_string(info.difficulty);
        return false;
    }
    // A run that died while writing a step leaves it torn: the steps before
    // it are whole and play back.
    const size_t torn = (bytes.size() - HEADER_SIZE) % RECORD_SIZE;
    // On success a non-empty error is a warning, so an old message must not survive. For a file of
    // 65 bytes, 25 follow the header: two whole steps and 3 torn bytes.
    error.clear();
    if (torn != 0) {
        // Erased rather than resized: the optimiser cannot prove a resize
        // only shrinks here, and warns of a vast memset.
        bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(torn), bytes.end());
        error = path + " ends in the middle of a step (" + std::to_string(torn) +
                " bytes); the steps before it are played";
    }
    steps_read.clear();
    // The size past the header is now a multiple of the record size, so every record can be read
    // to its last byte. A file with only a header opens with no steps.
    for (size_t at = HEADER_SIZE; at < bytes.size(); at += RECORD_SIZE) {
        const unsigned char* record = bytes.data() + at;
        SStep step{};
        step.state.angle = bits_float(get_u32(record));
        // This may be NaN, for which every comparison is false. The range checks below are
        // therefore negated comparisons, which refuse it.
        step.state.speed = bits_float(get_u32(record + 4));
        const int focus = static_cast<signed char>(record[8]);
        const int fire = static_cast<signed char>(record[9]);
        step.state.focus = static_cast<EButtonEdge>(focus);
        step.state.fire = static_cast<EButtonEdge>(fire);
        step.state.extra = (record[10] & FLAG_EXTRA) != 0;
        step.restart = (record[10] & FLAG_RESTART) != 0;
        step.state.menu = static_cast<unsigned char>((record[10] & MENU_MASK) >> MENU_SHIFT);
        // The angle only goes through sin and cos; the speed scales the
        // hero's step, and out of its range would throw the hero past
        // anything a float holds.
        if (!std::isfinite(step.state.angle) || !(step.state.speed >= 0) ||
            !(step.state.speed <= SPEED_LIMIT) || !is_edge_state(focus) || !is_edge_state(fire) ||
            (record[10] & ~(FLAG_EXTRA | FLAG_RESTART | MENU_MASK)) != 0 ||
            step.state.menu > MENU_LAST) {
            // Steps are counted from 1 here: a bad first record is step 1.
            error = path + " is damaged: step " + std::to_string(steps_read.size() + 1) +
                    " holds no controller state";
            // Without this, the steps before the damaged one would still play after a refusal.
            steps_read.clear();
            return false;
        }
        steps_read.push_back(step);
    }
    position = 0;
    return true;
}

// At the end it returns false and leaves state and restart as the caller had them.
bool CInputReplay::next(SControllerState& state, bool& restart) {
    if (position >= steps_read.size())
        return false;
    state = steps_read[position].state;
    restart = steps_read[position].restart;
    ++position;
    return true;
}
