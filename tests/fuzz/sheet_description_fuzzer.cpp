// Feeds arbitrary bytes to the sheet-description parser through both of its
// entry points. Besides the sanitizers' checks it traps when the two disagree,
// when an empty animation comes out, when a source is read again after it
// has reported its end more than once, or when the header's parse message
// breaks its form.
#include "graphics/sheet_description.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace game {

// The parser's only dependency, replaced by a checker: messages are not
// printed (the fuzzer would spend its time writing them).
namespace {
bool line_pending = false;
} // namespace

void log_line(const std::string& text) {
    // The count of stray bytes past the tenth ends the last message's line.
    const std::string count = " (and ", tail = " more in this header)";
    if (text.compare(0, count.size(), count) == 0) {
        if (line_pending || text.size() <= count.size() + tail.size() ||
            text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
            __builtin_trap();
        for (size_t i = count.size(); i < text.size() - tail.size(); ++i)
            if (text[i] < '0' || text[i] > '9')
                __builtin_trap();
        return;
    }
    if (text.compare(0, 5, "char:") != 0 || text.find(" string:") != 6 || line_pending)
        __builtin_trap();
    for (size_t i = 14; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            __builtin_trap();
    line_pending = true;
}

void log_text(const std::string& text) {
    if (text != ".Parsing error!" || !line_pending)
        __builtin_trap();
    line_pending = false;
}

} // namespace game

namespace {

struct SInput {
    const uint8_t* data;
    size_t size;
    size_t position;
    int reads_after_end;
};

bool next_byte(void* context, unsigned char& byte) {
    auto* input = static_cast<SInput*>(context);
    if (input->position >= input->size) {
        // The header's end and the body's end may each find the end once.
        if (++input->reads_after_end > 2)
            __builtin_trap();
        return false;
    }
    byte = input->data[input->position++];
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SInput input{data, size, 0, 0};
    SSheetDescription streamed = parse_sheet_description(next_byte, &input);
    if (game::line_pending || input.position != size)
        __builtin_trap();
    SSheetDescription held =
        parse_sheet_description(std::string(reinterpret_cast<const char*>(data), size));
    if (streamed.frame_width != held.frame_width || streamed.frame_height != held.frame_height ||
        streamed.animations != held.animations)
        __builtin_trap();
    for (const auto& animation : held.animations)
        if (animation.empty())
            __builtin_trap();
    return 0;
}
