// Valid UTF-8, names and log lines made safe to show, and text cut to a
// length (shown_text.h).
#include "base/shown_text.h"

#include <cstdio>

std::size_t utf8_sequence(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // The second byte's range: narrower after the leads whose full range
    // would allow overlong forms, surrogates or code points past U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() - at < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(k) < 0x80 || byte(k) > 0xBF)
            return 0;
    return length;
}

namespace {

std::string shown(const std::string& text, bool whole_lines) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        const std::size_t length = utf8_sequence(text, at);
        // C1 controls (U+0080 to U+009F) are valid UTF-8, yet terminals obey
        // some of them as they do ESC sequences.
        const bool c1 = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
        const bool control = c < 0x20 || c == 0x7F || c1;
        if (length == 0 || (control && !(whole_lines && (c == '\n' || c == '\t')))) {
            for (std::size_t k = 0; k < (c1 ? 2 : 1); ++k) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X",
                              static_cast<unsigned char>(text[at + k]));
                out += escaped;
            }
            at += c1 ? 2 : 1;
            continue;
        }
        out.append(text, at, length);
        at += length;
    }
    return out;
}

} // namespace

std::string shown_name(const std::string& name) {
    return shown(name, false);
}

std::string shown_line(const std::string& line) {
    return shown(line, true);
}

std::string shortened(const std::string& text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    const std::size_t room = limit > 3 ? limit - 3 : 0;
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t length = utf8_sequence(text, end);
        const std::size_t step = length == 0 ? 1 : length;
        if (end + step > room)
            break;
        end += step;
    }
    return text.substr(0, end) + "...";
}
