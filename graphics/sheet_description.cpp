// The ".spr" parser: header then body, one byte at a time, with the number
// being read carried from the header into the body.
#include "graphics/sheet_description.h"

#include "base/log.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

namespace {

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Header numbers are 16-bit; anything larger cannot be a frame size.
unsigned short header_number(const std::string& digits) {
    errno = 0;
    unsigned long long value = std::strtoull(digits.c_str(), nullptr, 10);
    if (errno == ERANGE || value > 65535) {
        errno = 0;
        return 0;
    }
    return static_cast<unsigned short>(value);
}

// Body numbers outside the 32-bit range saturate at its ends.
int body_number(const std::string& text) {
    errno = 0;
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

struct SBodyState {
    SAnimationTable* table;
    std::string pending;
    bool open = false;

    void append(int value) {
        if (!open) {
            table->emplace_back();
            open = true;
        }
        table->back().push_back(value);
    }
    // Ends the number being read. A lone minus sign is dropped by a
    // separator but reads as 0 before a semicolon.
    void end_number(bool by_semicolon) {
        if (pending.empty())
            return;
        if (pending != "-" || by_semicolon)
            append(body_number(pending));
        pending.clear();
    }
};

bool string_source(void* context, unsigned char& byte) {
    auto* cursor = static_cast<std::pair<const std::string*, size_t>*>(context);
    if (cursor->second >= cursor->first->size())
        return false;
    byte = static_cast<unsigned char>((*cursor->first)[cursor->second++]);
    return true;
}

} // namespace

SSheetDescription parse_sheet_description(SByteSource next, void* context) {
    SSheetDescription result;
    SBodyState body{&result.animations, {}, false};
    unsigned char c = 0;

    // Header: up to the first line feed. Past the first few, stray bytes
    // are counted instead of told one by one: a description of a million
    // zero bytes would otherwise write a million messages.
    const long long SHOWN_MESSAGES = 10;
    long long stray = 0;
    while (next(context, c) && c != '\n') {
        if (is_digit(c)) {
            body.pending += static_cast<char>(c);
        } else if (c == 'x' && !body.pending.empty()) {
            result.frame_width = header_number(body.pending);
            body.pending.clear();
        } else if (c == ';' && !body.pending.empty()) {
            result.frame_height = header_number(body.pending);
            body.pending.clear();
        } else if (++stray <= SHOWN_MESSAGES) {
            game::log_line(std::string("char:") + static_cast<char>(c) + " string:" + body.pending);
            game::log_text(".Parsing error!");
        }
    }
    if (stray > SHOWN_MESSAGES)
        game::log_line(" (and " + std::to_string(stray - SHOWN_MESSAGES) + " more in this header)");

    // Body: digits after the header's semicolon are still pending.
    bool comment = false;
    while (next(context, c)) {
        if (comment) {
            if (c == '\n')
                comment = false;
        } else if (c == '#') {
            // A comment does not end the number being read.
            comment = true;
        } else if (is_digit(c)) {
            body.pending += static_cast<char>(c);
        } else if (c == '-' && body.pending.empty()) {
            body.pending = "-";
        } else if (c == ';') {
            body.end_number(true);
            body.open = false;
        } else {
            body.end_number(false);
        }
    }
    // A number still being read at the end of the file is discarded.
    return result;
}

SSheetDescription parse_sheet_description(const std::string& bytes) {
    std::pair<const std::string*, size_t> cursor(&bytes, 0);
    return parse_sheet_description(string_source, &cursor);
}
