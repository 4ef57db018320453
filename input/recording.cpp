// Recordings of play: writing and reading their records (recording.h).
#include "input/recording.h"

#include "base/mark_name.h"
#include "base/plain_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

const char MAGIC[8] = {'V', 'E', 'X', 'A', 'L', 'R', 'E', 'C'};
const std::uint32_t VERSION = 4;
const size_t HEADER_SIZE = RECORDING_HEADER_SIZE;
const size_t GAME_VERSION_SIZE = 16;
const size_t RECORD_SIZE = 11;
const size_t SIZE_LIMIT = 64u << 20;
// How many of its last records a summary reads at most: 45 KiB.
const size_t SUMMARY_RECORDS = 4096;
const std::uint32_t HEADER_GOD = 1;
const std::uint32_t HEADER_PRACTICE = 2;
const unsigned char FLAG_EXTRA = 1;
const unsigned char FLAG_RESTART = 2;
const int MENU_SHIFT = 2;
const unsigned char MENU_MASK = 7 << MENU_SHIFT;
const int MENU_LAST = 6;
const int KIND_SHIFT = 5;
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

std::uint16_t get_u16(const unsigned char* in) {
    return static_cast<std::uint16_t>(in[0] | in[1] << 8);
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

// A text field of the header: up to its first zero byte.
std::string padded_text(const unsigned char* at, size_t size) {
    const char* text = reinterpret_cast<const char*>(at);
    return std::string(text, strnlen(text, size));
}

// Appends text cut or padded with zero bytes to size.
void put_padded(std::vector<unsigned char>& out, const std::string& text, size_t size) {
    std::string field = text.substr(0, size);
    field.resize(size, '\0');
    out.insert(out.end(), field.begin(), field.end());
}

// Checks the header of a recording of size bytes and reads its fields into
// info (the score unknown); false with error set when it is no recording
// this game plays.
bool read_header(const std::string& path, const unsigned char* bytes, size_t size,
                 SRecordingInfo& info, std::string& error) {
    if (size < 12 || std::memcmp(bytes, MAGIC, sizeof MAGIC) != 0) {
        error = path + " is not a vexal recording";
        return false;
    }
    std::uint32_t version = get_u32(bytes + 8);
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
    if (size < HEADER_SIZE) {
        error = path + " is not a vexal recording";
        return false;
    }
    info.score = -1;
    info.seed = get_u32(bytes + 12);
    info.stage = get_u32(bytes + 16);
    info.difficulty = get_u32(bytes + 20);
    info.version.assign(reinterpret_cast<const char*>(bytes + 24), GAME_VERSION_SIZE);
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
    const std::uint32_t flags = get_u32(bytes + 40);
    info.god = (flags & HEADER_GOD) != 0;
    info.practice = (flags & HEADER_PRACTICE) != 0;
    info.start_mark = padded_text(bytes + 44, RECORDING_NAME_SIZE);
    info.data_set = padded_text(bytes + 108, RECORDING_NAME_SIZE);
    info.data_digest.assign(reinterpret_cast<const char*>(bytes + 172), RECORDING_DIGEST_SIZE);
    if (info.data_digest == std::string(RECORDING_DIGEST_SIZE, '\0'))
        info.data_digest.clear();
    if ((flags & ~(HEADER_GOD | HEADER_PRACTICE)) != 0 ||
        (!info.start_mark.empty() && !is_mark_name(info.start_mark))) {
        error = path + " is damaged: its header's flags or the mark it starts from are none "
                       "this game writes";
        return false;
    }
    return true;
}

// Whether the file was read (or opened); error says why not as a
// recording's reader does.
bool was_read(EPlainRead read, const std::string& path, std::string& error) {
    switch (read) {
    case PLAIN_READ:
        return true;
    case PLAIN_MISSING:
        error = "cannot read the recording " + path + ": there is no such file";
        return false;
    case PLAIN_TOO_LARGE:
        error = path + " is larger than a vexal recording can be (64 MiB)";
        return false;
    case PLAIN_FAILED:
        return false;
    }
    return false;
}

} // namespace

std::vector<unsigned char> recording_header(const SRecordingInfo& info) {
    std::vector<unsigned char> header(MAGIC, MAGIC + sizeof MAGIC);
    put_u32(header, VERSION);
    put_u32(header, info.seed);
    put_u32(header, info.stage);
    put_u32(header, info.difficulty);
    put_padded(header, info.version, GAME_VERSION_SIZE);
    put_u32(header, (info.god ? HEADER_GOD : 0) | (info.practice ? HEADER_PRACTICE : 0));
    put_padded(header, info.start_mark, RECORDING_NAME_SIZE);
    put_padded(header, info.data_set, RECORDING_NAME_SIZE);
    put_padded(header, info.data_digest, RECORDING_DIGEST_SIZE);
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

void append_stop(std::vector<unsigned char>& out, const SGuardStop& stop, EGuardPhase phase) {
    put_u32(out, stop.slice);
    put_u32(out, stop.instructions);
    out.push_back(static_cast<unsigned char>(stop.calls));
    out.push_back(static_cast<unsigned char>(stop.calls >> 8));
    out.push_back(static_cast<unsigned char>(phase << KIND_SHIFT));
}

void append_menu_pass(std::vector<unsigned char>& out, const SMenuPass& pass) {
    const unsigned char record[RECORD_SIZE] = {
        pass.screen, pass.key, static_cast<unsigned char>(pass.typed),     0, 0, 0, 0, 0,
        0,           0,        static_cast<unsigned char>(3 << KIND_SHIFT)};
    out.insert(out.end(), record, record + RECORD_SIZE);
}

void append_stage_end(std::vector<unsigned char>& out, long long score) {
    const auto value = static_cast<std::uint64_t>(score > 0 ? score : 0);
    put_u32(out, static_cast<std::uint32_t>(value));
    put_u32(out, static_cast<std::uint32_t>(value >> 32));
    out.push_back(0);
    out.push_back(0);
    out.push_back(static_cast<unsigned char>(4 << KIND_SHIFT));
}

CInputRecorder::~CInputRecorder() {
    close();
}

bool CInputRecorder::open(const std::string& path, const SRecordingInfo& info, std::string& error) {
    // The file takes its name as soon as its header is written, not at the
    // end: a run that is killed leaves its recording where it was asked for.
    const std::vector<unsigned char> header = recording_header(info);
    std::string why;
    if (!file.create(path, 0666, why) || !file.write(header.data(), header.size(), why) ||
        !file.replace(why)) {
        error = "cannot write the recording: " + why;
        return false;
    }
    return true;
}

void CInputRecorder::write(const SControllerState& state, bool restart) {
    if (!file.is_open())
        return;
    std::vector<unsigned char> record;
    record.reserve(RECORD_SIZE);
    append_step(record, state, restart);
    put(record);
}

void CInputRecorder::write_stop(const SGuardStop& stop, EGuardPhase phase) {
    if (!file.is_open())
        return;
    std::vector<unsigned char> record;
    append_stop(record, stop, phase);
    put(record);
}

void CInputRecorder::write_menu_pass(const SMenuPass& pass) {
    if (!file.is_open())
        return;
    std::vector<unsigned char> record;
    append_menu_pass(record, pass);
    put(record);
}

void CInputRecorder::put(const std::vector<unsigned char>& record) {
    // Each record goes to the file as it is taken: a run that hangs, is
    // killed or crashes leaves every whole step it took on disk.
    std::string ignored;
    if (!file.write(record.data(), record.size(), ignored))
        failed = true;
}

bool CInputRecorder::close() {
    std::string ignored;
    if (file.is_open() && !file.close(ignored))
        failed = true;
    return !failed;
}

void CStageRecording::begin(const SRecordingInfo& info) {
    recorded = recording_header(info);
}

void CStageRecording::write(const SControllerState& state, bool restart) {
    if (!recorded.empty())
        append_step(recorded, state, restart);
}

void CStageRecording::write_stop(const SGuardStop& stop, EGuardPhase phase) {
    if (!recorded.empty())
        append_stop(recorded, stop, phase);
}

void CStageRecording::write_stage_end(long long score) {
    if (!recorded.empty())
        append_stage_end(recorded, score);
}

bool CInputReplay::open(const std::string& path, std::string& error) {
    // Only a regular file is read, opened without blocking: a FIFO or a
    // device named as a recording is refused at once.
    std::string text;
    if (!was_read(read_plain_file(path, SIZE_LIMIT, text, error), path, error))
        return false;
    return read(std::vector<unsigned char>(text.begin(), text.end()), path, error);
}

bool CInputReplay::read(std::vector<unsigned char> bytes, const std::string& path,
                        std::string& error) {
    if (!read_header(path, bytes.data(), bytes.size(), info, error))
        return false;
    // A run that died while writing a step leaves it torn: the steps before
    // it are whole and play back.
    const size_t torn = (bytes.size() - HEADER_SIZE) % RECORD_SIZE;
    error.clear();
    if (torn != 0) {
        // Erased rather than resized: the optimiser cannot prove a resize
        // only shrinks here, and warns of a vast memset.
        bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(torn), bytes.end());
        error = path + " ends in the middle of a step (" + std::to_string(torn) +
                " bytes); the steps before it are played";
    }
    steps_read.clear();
    first_stops.clear();
    for (size_t at = HEADER_SIZE; at < bytes.size(); at += RECORD_SIZE) {
        const unsigned char* record = bytes.data() + at;
        const unsigned kind = record[10] >> KIND_SHIFT;
        if (kind == 4) {
            if ((record[10] & ((1u << KIND_SHIFT) - 1)) != 0 || record[8] || record[9] ||
                steps_read.empty()) {
                error = path + " is damaged: record " +
                        std::to_string((at - HEADER_SIZE) / RECORD_SIZE + 1) +
                        " holds no end of a stage";
                steps_read.clear();
                return false;
            }
            const std::uint64_t score =
                get_u32(record) | static_cast<std::uint64_t>(get_u32(record + 4)) << 32;
            info.score = static_cast<long long>(score & 0x7FFFFFFFFFFFFFFFull);
            continue;
        }
        if (kind == 3) {
            bool zero = (record[10] & ((1u << KIND_SHIFT) - 1)) == 0;
            for (int k = 3; k < 10; ++k)
                zero = zero && record[k] == 0;
            if (!zero || steps_read.empty() || record[1] > MENU_LAST) {
                error = path + " is damaged: record " +
                        std::to_string((at - HEADER_SIZE) / RECORD_SIZE + 1) +
                        " holds no pass of a menu";
                steps_read.clear();
                return false;
            }
            steps_read.back().passes.push_back(
                SMenuPass{record[0], record[1], static_cast<char>(record[2])});
            continue;
        }
        if (kind == GUARD_IN_STEP || kind == GUARD_AFTER_STEP) {
            SGuardStop stop{get_u32(record), get_u32(record + 4), get_u16(record + 8)};
            if ((record[10] & ((1u << KIND_SHIFT) - 1)) != 0 || stop.slice == 0 ||
                (kind == GUARD_IN_STEP && steps_read.empty())) {
                error = path + " is damaged: record " +
                        std::to_string((at - HEADER_SIZE) / RECORD_SIZE + 1) +
                        " holds no stop of the time guard";
                steps_read.clear();
                return false;
            }
            if (steps_read.empty())
                first_stops.push_back(stop);
            else if (kind == GUARD_IN_STEP)
                steps_read.back().in_step.push_back(stop);
            else
                steps_read.back().after_step.push_back(stop);
            continue;
        }
        SStep step{};
        step.state.angle = bits_float(get_u32(record));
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
            error = path + " is damaged: step " + std::to_string(steps_read.size() + 1) +
                    " holds no controller state";
            steps_read.clear();
            return false;
        }
        steps_read.push_back(step);
    }
    position = 0;
    return true;
}

const std::vector<SGuardStop>& CInputReplay::step_stops() const {
    static const std::vector<SGuardStop> none;
    return position > 0 && !past_end ? steps_read[position - 1].in_step : none;
}

const std::vector<SGuardStop>& CInputReplay::after_step_stops() const {
    static const std::vector<SGuardStop> none;
    return position > 0 && !past_end ? steps_read[position - 1].after_step : none;
}

bool CInputReplay::next_menu_pass(SMenuPass& pass) {
    if (position == 0 || past_end)
        return false;
    const SStep& last = steps_read[position - 1];
    if (pass_position < last.passes.size()) {
        pass = last.passes[pass_position++];
        return true;
    }
    // A recording that holds no pass where this run stands still (one a
    // program wrote, which cannot know when a game ends) answers the screen
    // with its next steps, each a pass with its menu key. One that held
    // passes here and has none left went on stepping: no step is a pass.
    if (!last.passes.empty() || position >= steps_read.size())
        return false;
    pass = SMenuPass{SMenuPass::ANY_SCREEN, steps_read[position].state.menu, 0};
    ++position;
    return true;
}

bool CInputReplay::next(SControllerState& state, bool& restart) {
    if (position >= steps_read.size()) {
        past_end = true;
        return false;
    }
    pass_position = 0;
    state = steps_read[position].state;
    restart = steps_read[position].restart;
    ++position;
    return true;
}

bool summarise_recording(const std::string& path, SRecordingSummary& summary, std::string& error) {
    CPlainReader file;
    if (!was_read(file.open(path, error), path, error))
        return false;
    if (file.size() > SIZE_LIMIT) {
        error = path + " is larger than a vexal recording can be (64 MiB)";
        return false;
    }
    std::string head;
    if (!file.read_at(0, HEADER_SIZE, head, error))
        return false;
    SRecordingInfo info;
    if (!read_header(path, reinterpret_cast<const unsigned char*>(head.data()), head.size(), info,
                     error))
        return false;
    // Whole records only, as a replay plays them; then the last ones, back
    // to the last step: what follows it (the stage's end, stops of the time
    // guard, passes of its menus) is no step.
    const std::uint64_t records = (file.size() - HEADER_SIZE) / RECORD_SIZE;
    const std::uint64_t read = std::min<std::uint64_t>(records, SUMMARY_RECORDS);
    std::string last;
    if (!file.read_at(HEADER_SIZE + (records - read) * RECORD_SIZE,
                      static_cast<size_t>(read * RECORD_SIZE), last, error))
        return false;
    const auto* tail = reinterpret_cast<const unsigned char*>(last.data());
    std::uint64_t after_last_step = 0;
    for (size_t k = last.size() / RECORD_SIZE; k-- > 0; ++after_last_step) {
        const unsigned char* record = tail + k * RECORD_SIZE;
        const unsigned kind = record[10] >> KIND_SHIFT;
        if (kind == 0)
            break;
        if (kind == 4 && info.score < 0) {
            const std::uint64_t score =
                get_u32(record) | static_cast<std::uint64_t>(get_u32(record + 4)) << 32;
            info.score = static_cast<long long>(score & 0x7FFFFFFFFFFFFFFFull);
        }
    }
    summary.info = info;
    summary.steps = static_cast<long long>(records - std::min(after_last_step, records));
    return true;
}
