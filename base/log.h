// Diagnostics and the error policy of the whole engine.
//
// Every message of the engine's own code is one line on the standard error
// stream; nothing goes to standard output. Failures fall into two kinds:
//  - recoverable ones (a sound that does not load, a font number out of
//    range, an image without a usable pixel format) print their line and
//    carry on with a neutral value (0, null, -1) or a do-nothing state;
//  - fatal ones (an unknown sprite-sheet name, an unloadable sheet image, a
//    glyph outside its font) print their line, shut SDL down and end the
//    process with exit status 1 through fatal_exit(), which first lets the
//    running game write its report and recording (set_fatal_handler).
// The sound box's two consistency checks print a "Panic: " line and abort.
// Script errors are the script host's to tell: with --debug, each with its
// place and traceback; without it, never (script/script.h).
#pragma once

#include <string>

namespace game {

// Writes text followed by a line end to the standard error stream. A
// literal is written from where it is stored: copied into a string at the
// call, it may be compiled into overlapping pieces of read-only data whose
// seams read as misspelt words to Debian's checker of the game's strings.
void log_line(const std::string& text);
void log_line(const char* text);

// Writes text without a line end (used where the next message continues the
// same line).
void log_text(const std::string& text);

// Calls the fatal handler once with the last line written, then shuts SDL
// down and ends the process with exit status 1.
[[noreturn]] void fatal_exit();

// What a fatal exit does first (the engine writes its report and
// recording); null for nothing. The handler is called at most once.
using FatalHandler = void (*)(void* owner, const std::string& message);
void set_fatal_handler(FatalHandler handler, void* owner);

} // namespace game
