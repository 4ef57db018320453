// A strict reader of JSON for the tests, written apart from the engine's
// own UTF-8 checks so that it can catch them: the text must be one JSON
// value and nothing else; its bytes valid UTF-8 by the decoding rules (no
// overlong form, no surrogate, nothing past U+10FFFF); control bytes only
// escaped; a \u escape of a surrogate only as a whole pair. It gives every
// string, keys included, decoded to UTF-8 in the order they come.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// The outcome of one read. After a failure, strings still holds those completed before the failing
// byte, so a caller checks ok first.
struct SStrictJson {
    bool ok = false;
    std::string error; // where and why it is not
    std::vector<std::string> strings;
};

namespace strict_json_detail {

// Appends code in its shortest UTF-8 form, lead byte first: 0x20AC takes the three-byte branch and
// becomes E2 82 AC. It checks nothing itself; string() calls it only after ruling out lone
// surrogates and joining pairs, which reach at most 0x10FFFF.
inline void put_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A recursive descent reader with one cursor, at, shared by all its methods. Each parsing method
// starts at the cursor and, on success, leaves it just past what it took; on failure it returns
// false and the callers pass that straight up.
class CReader {
  public:
    explicit CReader(const std::string& text) : text(text) {}

    // Good for one call per reader: the cursor is not rewound and strings is moved out. The UTF-8
    // pass covers the whole text first and leaves at on 0 when it succeeds, so value() then starts
    // at the first byte.
    SStrictJson read() {
        SStrictJson result;
        if (valid_utf8() && value()) {
            blanks();
            result.ok = at == text.size() || fail("text after the value");
        }
        result.error = error;
        result.strings = std::move(strings);
        return result;
    }

  private:
    // Keeps the first error only, so an outer method that fails after an inner one cannot hide the
    // precise cause. Returning false lets callers write return fail(...).
    bool fail(const std::string& why) {
        if (error.empty())
            error = "byte " + std::to_string(at) + ": " + why;
        return false;
    }

    bool fail_at(std::size_t where, const std::string& why) {
        at = where;
        return fail(why);
    }

    // Decodes every sequence and checks what it decodes to.
    bool valid_utf8() {
        for (std::size_t k = 0; k < text.size();) {
            const unsigned char lead = static_cast<unsigned char>(text[k]);
            // The high bits of the lead byte give the length. A continuation byte (80 to BF) or a
            // lead of F8 and above matches no case and yields 0, which is refused below.
            std::size_t length = lead < 0x80       ? 1
                                 : lead >> 5 == 6  ? 2
                                 : lead >> 4 == 14 ? 3
                                 : lead >> 3 == 30 ? 4
                                                   : 0;
            if (length == 0 || k + length > text.size())
                return fail_at(k, "not UTF-8");
            // Strips the length marker from the lead byte: the mask is 0x1F for two bytes, 0x0F
            // for three and 0x07 for four.
            std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
            for (std::size_t n = 1; n < length; ++n) {
                const unsigned char next = static_cast<unsigned char>(text[k + n]);
                if (next >> 6 != 2)
                    return fail_at(k, "not UTF-8");
                code = code << 6 | (next & 0x3F);
            }
            // The smallest code that needs each length, indexed by length. C0 80 decodes to 0,
            // below the 0x80 that two bytes require, so it is refused as overlong.
            const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
            if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
                return fail_at(k, "an overlong form, a surrogate or past U+10FFFF");
            k += length;
        }
        return true;
    }

    void blanks() {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t'))
            ++at;
    }

    bool literal(const char* word) {
        const std::string expected = word;
        // Compares only the word's own length, so "truex" passes here and the leftover x is
        // refused by the caller. A text that ends early compares unequal.
        if (text.compare(at, expected.size(), expected) != 0)
            return fail("not a value");
        at += expected.size();
        return true;
    }

    bool value() {
        blanks();
        if (at >= text.size())
            return fail("a value is missing");
        const char c = text[at];
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++at;
            blanks();
            // An empty container is accepted only here, right after the opening bracket. Past a
            // comma the loop demands another member, so [1,] and {"a":1,} both fail.
            if (at < text.size() && text[at] == close) {
                ++at;
                return true;
            }
            for (;;) {
                if (c == '{') {
                    blanks();
                    if (!string())
                        return false;
                    blanks();
                    if (at >= text.size() || text[at++] != ':')
                        return fail("':' is missing");
                }
                if (!value())
                    return false;
                blanks();
                if (at < text.size() && text[at] == ',') {
                    ++at;
                    continue;
                }
                if (at < text.size() && text[at] == close) {
                    ++at;
                    return true;
                }
                return fail("',' or a close is missing");
            }
        }
        if (c == '"')
            return string();
        if (c == 't')
            return literal("true");
        if (c == 'f')
            return literal("false");
        if (c == 'n')
            return literal("null");
        const std::size_t start = at;
        if (text[at] == '-')
            ++at;
        while (at < text.size() &&
               (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '.' ||
                text[at] == 'e' || text[at] == 'E' || text[at] == '+' || text[at] == '-'))
            ++at;
        // A character that starts no value, such as the ] in [1,], leaves at on start and fails
        // here. So does a run ending in a sign, point or exponent letter, as in "1." or "1e". The
        // error names the first byte of the run.
        if (at == start || !std::isdigit(static_cast<unsigned char>(text[at - 1])))
            return fail_at(start, "not a value");
        return true;
    }

    bool hex4(std::uint32_t& code) {
        if (at + 4 > text.size())
            return fail("a \\u escape is cut short");
        code = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = text[at++];
            const int digit = h >= '0' && h <= '9'   ? h - '0'
                              : h >= 'a' && h <= 'f' ? h - 'a' + 10
                              : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return fail("a \\u escape is not hexadecimal");
            // Each digit shifts the earlier ones up four bits: 20AC grows as 2, 20, 20A, 20AC.
            code = code << 4 | static_cast<std::uint32_t>(digit);
        }
        return true;
    }

    bool string() {
        if (at >= text.size() || text[at] != '"')
            return fail("a string is missing");
        ++at;
        std::string decoded;
        while (at < text.size() && text[at] != '"') {
            const unsigned char c = static_cast<unsigned char>(text[at]);
            if (c < 0x20)
                return fail("a control byte in a string");
            // Other bytes are copied as they stand; valid_utf8() has already checked them, so
            // multi-byte sequences stay whole.
            if (c != '\\') {
                decoded += static_cast<char>(c);
                ++at;
                continue;
            }
            if (++at >= text.size())
                return fail("an escape is cut short");
            const char e = text[at++];
            // The two strings run in parallel: the position of the escape letter in simple picks
            // its byte in meaning, so the order of both must match.
            const std::string simple = "\"\\/bfnrt", meaning = "\"\\/\b\f\n\r\t";
            if (simple.find(e) != std::string::npos) {
                decoded += meaning[simple.find(e)];
                continue;
            }
            if (e != 'u')
                return fail("an unknown escape");
            std::uint32_t code = 0;
            if (!hex4(code))
                return false;
            // A low half that belongs to a pair is consumed together with its high half below, so
            // one met here stands alone.
            if (code >= 0xDC00 && code <= 0xDFFF)
                return fail("a lone low surrogate");
            if (code >= 0xD800 && code <= 0xDBFF) {
                std::uint32_t low = 0;
                if (text.compare(at, 2, "\\u") != 0)
                    return fail("a lone high surrogate");
                at += 2;
                // If hex4() fails, its own message stays, since fail() keeps the first.
                if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                    return fail("a lone high surrogate");
                // Each half carries ten bits above 0x10000: D83D and DE00 give 0x10000 + 0xF400 +
                // 0x200 = 0x1F600.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            put_utf8(decoded, code);
        }
        if (at >= text.size())
            return fail("a string is not closed");
        ++at;
        // Keys and values both come through here, so they land in one list in text order, and an
        // empty string still takes its place.
        strings.push_back(decoded);
        return true;
    }

    // A reference, not a copy: the text must outlive the reader.
    const std::string& text;
    std::size_t at = 0;
    std::string error;
    std::vector<std::string> strings;
};

} // namespace strict_json_detail

inline SStrictJson read_strict_json(const std::string& text) {
    return strict_json_detail::CReader(text).read();
}

} // namespace testing_support
