// Feeds arbitrary bytes to the archive lookup and the stream callbacks: each
// input becomes the data archive "vexal.dat" in a private working directory,
// beside a data directory "vexal/" with one real file, and a few members are
// opened and read through open_data_stream. Besides the sanitizers' checks it
// traps when a callback answers outside its range, when reading the same
// member whole and in pieces gives different bytes, when a seek lands
// somewhere other than where it reported, or when a read past the end
// returns data.
#include "fuzz_paths.h"
#include "resources/data_stream.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Members the seed archives hold, and the real file of the directory.
const char* const PATHS[] = {"vexal/a.txt", "vexal/b.bin", "vexal/sub/c.txt", "vexal/empty.txt",
                             "vexal/real.txt"};
const char* const REAL_TEXT = "a real file beside the archive";

// More than any seed member; larger members are read up to here.
const int READ_LIMIT = 1 << 16;

std::string working_directory;

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

void remove_working_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(working_directory, ignored);
}

// The name of the first central-directory entry, so that mutated names are
// looked up too; "" when there is none, or when it could climb out of the
// working directory (a real file found there might be a device).
std::string first_entry_name(const uint8_t* data, size_t size) {
    for (size_t i = 0; i + 46 <= size; ++i) {
        if (data[i] != 'P' || data[i + 1] != 'K' || data[i + 2] != 1 || data[i + 3] != 2)
            continue;
        size_t length = data[i + 28] | (size_t(data[i + 29]) << 8);
        if (length == 0 || length > 200 || i + 46 + length > size)
            return "";
        std::string name(reinterpret_cast<const char*>(data + i + 46), length);
        if (name.find('\0') != std::string::npos || name.find("..") != std::string::npos)
            return "";
        return name;
    }
    return "";
}

// Reads up to limit bytes in one call; the count, or -1 on a read error.
int read_whole(SDL_RWops* stream, std::vector<uint8_t>& bytes) {
    bytes.assign(READ_LIMIT, 0);
    int count = SDL_RWread(stream, bytes.data(), 1, READ_LIMIT);
    check(count >= -1 && count <= READ_LIMIT);
    bytes.resize(count > 0 ? size_t(count) : 0);
    return count;
}

// Reads in pieces of odd sizes up to limit bytes; false on a read error.
bool read_in_pieces(SDL_RWops* stream, std::vector<uint8_t>& bytes) {
    static const int PIECES[] = {1, 3, 7, 13, 64, 509};
    bytes.clear();
    uint8_t buffer[509];
    for (size_t i = 0; bytes.size() < size_t(READ_LIMIT); ++i) {
        int wanted = PIECES[i % (sizeof PIECES / sizeof PIECES[0])];
        wanted = std::min<int>(wanted, READ_LIMIT - int(bytes.size()));
        int count = SDL_RWread(stream, buffer, 1, wanted);
        check(count >= -1 && count <= wanted);
        if (count < 0)
            return false;
        if (count == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    return true;
}

void exercise(const std::string& path) {
    SDL_RWops* stream = open_data_stream(path.c_str(), "r");
    if (!stream)
        return;
    std::vector<uint8_t> whole;
    int total = read_whole(stream, whole);

    // Objects larger than a byte: whole objects only, and never an error
    // count other than 0.
    if (SDL_RWseek(stream, 0, RW_SEEK_SET) == 0) {
        uint8_t objects[4 * 5];
        int count = SDL_RWread(stream, objects, 4, 5);
        check(count >= 0 && count <= 5);
        if (total >= 0 && total < READ_LIMIT)
            check(count == std::min(total, 20) / 4);
    }

    std::vector<uint8_t> pieces;
    if (SDL_RWseek(stream, 0, RW_SEEK_SET) == 0 && read_in_pieces(stream, pieces) && total >= 0)
        check(pieces == whole);

    // The end comes from the archive's directory and the bytes from the
    // member's data, which a damaged archive may cut short; zziplib then
    // lets forward seeks stop at the declared end. Exact positions are
    // required only of members whose data agrees with their directory entry,
    // and of every seek that the position it reports is where the stream is.
    int end = SDL_RWseek(stream, 0, RW_SEEK_END);
    check(end >= -1);
    const bool intact = total >= 0 && total < READ_LIMIT && end == total;
    if (end >= 0)
        check(SDL_RWtell(stream) == end);
    if (end > 0) {
        int middle = SDL_RWseek(stream, end / 3, RW_SEEK_SET);
        check(middle >= -1 && (!intact || middle == end / 3));
        int next = SDL_RWseek(stream, 1, RW_SEEK_CUR);
        check(next >= -1 && (!intact || next == middle + 1));
        if (next >= 0)
            check(SDL_RWtell(stream) == next);
        uint8_t buffer[8];
        int count = SDL_RWread(stream, buffer, 1, sizeof buffer);
        check(count >= -1 && count <= int(sizeof buffer));
        if (intact)
            check(count == std::min(8, end - next) &&
                  std::equal(buffer, buffer + count, whole.begin() + next));
        int back = SDL_RWseek(stream, -1, RW_SEEK_END);
        check(back >= -1 && (!intact || back == end - 1));
    }
    // (A member may declare a size near the largest int: no seek past it.)
    if (end >= 0 && end <= INT_MAX - 5) {
        int past = SDL_RWseek(stream, end + 5, RW_SEEK_SET);
        check(past >= -1);
        if (past > end) {
            uint8_t buffer[8];
            check(SDL_RWread(stream, buffer, 1, sizeof buffer) <= 0);
        }
    }
    uint8_t nothing;
    check(SDL_RWwrite(stream, &nothing, 1, 1) == 0);
    check(SDL_RWclose(stream) == 0);
}

bool write_file(const char* path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    std::error_code error;
    const std::string caller = std::filesystem::current_path(error).string();
    char pattern[] = "/tmp/vexal-archive-fuzz-XXXXXX";
    const char* created = mkdtemp(pattern);
    if (error || !created || chdir(created) != 0)
        std::abort();
    anchor_paths(argc, argv, caller);
    working_directory = created;
    std::atexit(remove_working_directory);
    std::filesystem::create_directory("vexal", error);
    const std::string text = REAL_TEXT;
    if (error ||
        !write_file("vexal/real.txt", reinterpret_cast<const uint8_t*>(text.data()), text.size()))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!write_file("vexal.dat", data, size))
        std::abort();
    for (const char* path : PATHS)
        exercise(path);
    std::string name = first_entry_name(data, size);
    if (!name.empty())
        exercise("vexal/" + name);
    return 0;
}
