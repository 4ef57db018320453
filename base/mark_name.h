// The names of a stage's marks (engine_mark, --skip-to): short words an
// author types on the command line, never mistaken for a frame number.
#pragma once

#include <cstdlib>
#include <string>

// Whether text reads as a number of any kind: a sign, digits with a point
// or an exponent, hexadecimal ("-5", "1e3", "2.5", "0x10"); words such as
// "inf" do not.
inline bool looks_like_number(const std::string& text) {
    const std::size_t first = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
    if (first >= text.size() || (text[first] != '.' && (text[first] < '0' || text[first] > '9')))
        return false;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0';
}

// 1 to 64 letters, digits, '_', '-' and '.' that do not read as a number.
inline bool is_mark_name(const std::string& text) {
    if (text.empty() || text.size() > 64 ||
        text.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.") !=
            std::string::npos)
        return false;
    return !looks_like_number(text);
}
