// Diagnostics and the error policy of the whole engine.
//
// Every message of the engine's own code is one line on the standard error
// stream; nothing goes to standard output. Failures fall into two kinds:
//  - recoverable ones (a sound that does not load, a font number out of
//    range, an image without a usable pixel format) print their line and
//    carry on with a neutral value (0, null, -1) or a do-nothing state;
//  - fatal ones (an unknown sprite-sheet name, an unloadable sheet image, a
//    glyph outside its font) print their line and raise it as a
//    CFatalError. The main loop catches it, writes the run's recording and
//    its report (with the message) and ends the process with exit status 1;
//    nothing below main ends the process. Inside a Lua call the error is
//    never thrown through Lua's frames: the script API's guard hands it to
//    the host, which stops every script until its own call has returned
//    and raises it from there (script/script.h).
// The sound box's two consistency checks print a "Panic: " line and abort.
// Script errors are the script host's to tell: with --debug, each with its
// place and traceback; without it, never (script/script.h).
#pragma once

#include <stdexcept>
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

// A fatal error, whose message has been written as a line on standard
// error: what() is that line.
class CFatalError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Writes the message as a line and raises it as a fatal error.
[[noreturn]] void fatal(const std::string& message);
// Raises the line written last as a fatal error: its writer has told what
// failed (the image loader, say).
[[noreturn]] void fatal_as_written();

} // namespace game
