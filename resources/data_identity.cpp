// A data set's name and digest (data_identity.h).
#include "resources/data_identity.h"

#include "base/log.h"
#include "base/shown_text.h"
#include "resources/data_root.h"
#include "resources/data_stream.h"

#include <cstdint>
#include <vector>

namespace resources {

namespace {

// What a name may hold besides letters and digits.
bool name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '_' || c == '-' || c == '.' || c == '!' || c == '\'';
}

bool alphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

const char* const NAME_FILE = "name.txt";
// Far more than a line of 32 characters: a name file past it is not one.
constexpr std::size_t NAME_FILE_LIMIT = 4096;

bool counts_for_play(const std::string& name) {
    for (const char* kind : {".luc", ".lua", ".xml", ".spr"}) {
        const std::string ending = kind;
        if (name.size() > ending.size() &&
            name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    }
    return false;
}

// FNV-1a with the 128-bit prime 2^88 + 0x13B, the product taken in two
// 64-bit halves.
class CDigest {
  public:
    void add(const void* data, std::size_t size) {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t k = 0; k < size; ++k) {
            low ^= bytes[k];
            multiply();
        }
    }
    void add_size(std::uint64_t size) {
        unsigned char bytes[8];
        for (int k = 0; k < 8; ++k)
            bytes[k] = static_cast<unsigned char>(size >> (8 * k));
        add(bytes, sizeof bytes);
    }
    // High half first, each big-endian: the digest as its number reads.
    std::string bytes() const {
        std::string out;
        for (std::uint64_t half : {high, low})
            for (int k = 7; k >= 0; --k)
                out += static_cast<char>(static_cast<unsigned char>(half >> (8 * k)));
        return out;
    }

  private:
    void multiply() {
        // (high·2^64 + low) · (2^88 + 0x13B) mod 2^128
        const std::uint64_t low_lo = low & 0xFFFFFFFFu, low_hi = low >> 32;
        const std::uint64_t part_lo = low_lo * 0x13B, part_hi = low_hi * 0x13B;
        const std::uint64_t product_low = part_lo + (part_hi << 32);
        const std::uint64_t carry = (part_hi >> 32) + (product_low < part_lo ? 1 : 0);
        high = high * 0x13B + carry + (low << 24);
        low = product_low;
    }

    // The offset basis 0x6C62272E07BB014262B821756295C58D.
    std::uint64_t high = 0x6C62272E07BB0142ULL;
    std::uint64_t low = 0x62B821756295C58DULL;
};

} // namespace

bool valid_data_name(const std::string& text) {
    if (text.empty() || text.size() > DATA_NAME_LIMIT || !alphanumeric(text[0]) ||
        text.back() == ' ')
        return false;
    for (char c : text)
        if (!name_character(c))
            return false;
    return true;
}

std::string data_name_from(const std::string& file) {
    std::string name;
    for (char c : file) {
        if (name.empty() && !alphanumeric(c))
            continue;
        name += name_character(c) && c != ' ' ? c : '_';
    }
    if (name.size() > DATA_NAME_LIMIT)
        name.resize(DATA_NAME_LIMIT);
    return name;
}

namespace {

// Reads the data set's name file, as its scripts would (never from past
// its folder or archive), up to the limit.
EDataRead read_name_file(const std::string& set, std::string& text) {
    SDL_RWops* stream = open_data_file_beneath(set, NAME_FILE);
    if (!stream)
        return DATA_MISSING;
    char block[NAME_FILE_LIMIT + 1];
    int count = 0;
    // Read until the limit is passed or the file ends.
    while (text.size() <= NAME_FILE_LIMIT &&
           (count = SDL_RWread(stream, block, 1, static_cast<int>(sizeof block))) > 0)
        text.append(block, static_cast<std::size_t>(count));
    SDL_RWclose(stream);
    return text.size() > NAME_FILE_LIMIT ? DATA_TOO_LARGE : DATA_READ;
}

} // namespace

std::string data_set_name_at(const std::string& set, const std::string& fallback) {
    std::string text;
    const EDataRead read = read_name_file(set, text);
    if (read != DATA_MISSING) {
        const std::string path = set + "/" + NAME_FILE;
        std::string line = text.substr(0, text.find('\n'));
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (read == DATA_READ && valid_data_name(line))
            return line;
        game::log_line("Warning: " + shown_name(path) +
                       " holds no name (1 to 32 letters, digits, spaces and _-.!' from a letter "
                       "or digit); the data set is named after its file");
    }
    const std::string made = data_name_from(fallback);
    return made.empty() ? "unnamed" : made;
}

std::string data_set_name() {
    const SDataPlace& place = data_place();
    return data_set_name_at(place.directory, place.name);
}

std::string data_set_digest() {
    CDigest digest;
    std::string bytes;
    for (const std::string& name : data_set_files()) {
        if (!counts_for_play(name))
            continue;
        // A file the game would not read counts as missing.
        if (read_data_file(data_path(name).c_str(), SIZE_MAX >> 1, bytes) != DATA_READ)
            bytes.clear();
        digest.add(name.data(), name.size());
        digest.add("", 1);
        digest.add_size(bytes.size());
        digest.add(bytes.data(), bytes.size());
    }
    return digest.bytes();
}

} // namespace resources
