// Diagnostic lines on standard error and fatal errors (log.h).
#include "base/log.h"

#include <cstdio>

namespace game {

namespace {

// Kept for fatal_as_written, which throws it. Both forms of log_line set it; log_text does not, so
// its text is no part of that message.
std::string last_line;

} // namespace

void log_line(const std::string& text) {
    last_line = text;
    // Writes by length, so a null byte inside the text does not cut the line short.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void log_line(const char* text) {
    last_line = text;
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void log_text(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void fatal(const std::string& message) {
    log_line(message);
    throw CFatalError(message);
}

void fatal_as_written() {
    throw CFatalError(last_line);
}

} // namespace game
