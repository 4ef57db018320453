// Text from scripts and files made safe to show (base/shown_text.h): valid
// UTF-8 told from what only looks like it, names and log lines spelt out,
// long text cut on a character's edge.
#include "base/shown_text.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(ShownText, ValidUtf8IsKeptAndEveryOtherByteSpeltOut) {
    struct {
        const char* what;
        std::string text, name, line;
    } cases[] = {
        {"plain", "boss3.vxr", "boss3.vxr", "boss3.vxr"},
        {"letters of every length", "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80",
         "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80", "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80"},
        {"bytes no UTF-8 uses", "\xFF\xFE", "\\xFF\\xFE", "\\xFF\\xFE"},
        {"an encoded surrogate", "a\xED\xA0\x80z", "a\\xED\\xA0\\x80z", "a\\xED\\xA0\\x80z"},
        {"overlong forms", "\xC0\xAF\xE0\x80\xAF\xF0\x80\x80\xAF",
         "\\xC0\\xAF\\xE0\\x80\\xAF\\xF0\\x80\\x80\\xAF",
         "\\xC0\\xAF\\xE0\\x80\\xAF\\xF0\\x80\\x80\\xAF"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\\xF4\\x90\\x80\\x80"},
        {"a sequence cut short", "x\xE6\x97", "x\\xE6\\x97", "x\\xE6\\x97"},
        {"a stray continuation", "\x80z", "\\x80z", "\\x80z"},
        {"terminal controls", "a\x1B[2J\x7F\xC2\x9B", "a\\x1B[2J\\x7F\\xC2\\x9B",
         "a\\x1B[2J\\x7F\\xC2\\x9B"},
        {"the next C1-free letter", "\xC2\xA0", "\xC2\xA0", "\xC2\xA0"},
        {"line ends and tabs", "a\nb\tc\r", "a\\x0Ab\\x09c\\x0D", "a\nb\tc\\x0D"},
        {"backslashes", "C:\\x", "C:\\x", "C:\\x"},
        {"a zero byte", std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shown_name(c.text), c.name);
        EXPECT_EQ(shown_line(c.text), c.line);
    }
    // The lengths of the sequences where they start.
    const std::string mixed = "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80\xED\xA0\x80";
    const std::size_t lengths[] = {1, 2, 0, 3, 0, 0, 4, 0, 0, 0, 0, 0, 0};
    for (std::size_t at = 0; at < mixed.size(); ++at)
        EXPECT_EQ(utf8_sequence(mixed, at), lengths[at]) << "at " << at;
}

TEST(ShownText, LongTextIsCutBeforeTheCharacterThatWouldPassTheLimit) {
    EXPECT_EQ(shortened("short", 10), "short");
    EXPECT_EQ(shortened("exactly10!", 10), "exactly10!");
    EXPECT_EQ(shortened("a longer text", 10), "a longe...");
    // Three-byte letters: the one that would end past 7 bytes stays out.
    EXPECT_EQ(shortened("\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5", 10),
              "\xE6\x97\xA5\xE6\x97\xA5...");
    EXPECT_EQ(shortened(std::string(5000, 'x'), 1000).size(), 1000u);
}

} // namespace
