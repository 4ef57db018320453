// Text that scripts and files hand the engine, made safe to show: in the
// JSON report, which must decode as UTF-8, and on the terminal that reads
// the --debug log, where a control byte could move the cursor, clear the
// screen or fake a line of its own. Valid UTF-8 stays as it is; what is not
// is spelt out byte by byte, so nothing of it is lost.
#pragma once

#include <cstddef>
#include <string>

// The length (1 to 4) of the valid UTF-8 sequence that starts at text[at],
// or 0 where none starts: a stray continuation byte, an overlong form, an
// encoded surrogate (U+D800 to U+DFFF), a code point past U+10FFFF, a
// sequence cut short, or a byte that UTF-8 never uses (0xC0, 0xC1, 0xF5 and
// up).
std::size_t utf8_sequence(const std::string& text, std::size_t at);

// A name on one line of the log: every control byte (0 to 31, 127), the
// two bytes of every C1 control (U+0080 to U+009F) and every byte that is
// not part of valid UTF-8 spelt \xHH, so that a name shows all it holds,
// never breaks the line and never drives the terminal.
std::string shown_name(const std::string& name);

// Lines of the log (a message with its traceback): the same, but line
// feeds and tabs stay as they are.
std::string shown_line(const std::string& line);

// At most limit bytes of text: when it is longer, cut before the character
// that would pass limit - 3 and ended with "...".
std::string shortened(const std::string& text, std::size_t limit);
