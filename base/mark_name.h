// The names of a stage's marks (engine_mark, --skip-to): short words an
// author types on the command line, never mistaken for a frame number.
#pragma once

#include <string>

// 1 to 64 letters, digits, '_', '-' and '.', not all of them digits.
inline bool is_mark_name(const std::string& text) {
    if (text.empty() || text.size() > 64 ||
        text.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.") !=
            std::string::npos)
        return false;
    return text.find_first_not_of("0123456789") != std::string::npos;
}
