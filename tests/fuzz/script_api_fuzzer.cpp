// Turns bytes into a level script that calls every script function with
// hostile arguments, yields and waits where it may not, starts threads with
// odd bodies, defines callbacks that destroy what is being walked, replaces
// AI_table, loops without waiting and restarts the level; then plays it for
// a number of frames with keys pressed, in the headless world the game
// builds, under AddressSanitizer and UndefinedBehaviorSanitizer. Any crash,
// sanitizer report or hang is a finding; script errors are not.
#include "fuzz_paths.h"

#include "engine/engine.h"
#include "script/script.h"
#include "session/options.h"
#include "support/data_set.h"
#include "support/script_api_table.h"
#include "support/world_fixture.h"
#include "tools/assets/png_writer.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// The script API's rows, made once.
const std::vector<testing_support::SScriptFunction>& functions() {
    static const std::vector<testing_support::SScriptFunction> all =
        testing_support::script_functions();
    return all;
}

// Each entry is Lua source pasted into the script, so 0/0 reaches a function as NaN, 1/0 as
// infinity, and 2^31 as one more than a signed 32-bit integer holds.
const char* const NUMBERS[] = {
    "0",        "1",     "2",     "3",      "-1",         "0.5",    "7",     "192",
    "100",      "448",   "0/0",   "1/0",    "-1/0",       "2^31",   "-2^31", "2^31 - 1",
    "2^32 + 1", "2^53",  "-2^63", "1e300",  "-1e300",     "1e-300", "3e8",   "-3e8",
    "65535",    "65536", "32767", "-32768", "4294967295", "12.75",  "-0.0",  "1e38",
};
// The inner quotes belong to the entry; without them the text would be pasted as code instead of a
// string literal. The bare 1 puts a number where a string is expected.
const char* const STRINGS[] = {
    "'bullet.png'",
    "'wide.png'",
    "'kel_2.png'",
    "'fontg.png'",
    "'none.wav'",
    "''",
    "'x'",
    "'true'",
    "'false'",
    "'x <'",
    "'coroutine.yield()'",
    "'error(1)'",
    "'wait_time(1)'",
    "'(function() while true do end end)()'",
    "'AI_table'",
    "1",
    "'0x1'",
};
const char* const CONDITIONS[] = {"''",
                                  "'true'",
                                  "'false'",
                                  "'x <'",
                                  "'coroutine.yield()'",
                                  "'error(1)'",
                                  "'wait_time(1)'",
                                  "'n == nil'",
                                  "'(function() while true do end end)()'",
                                  "5"};
const char* const CALLBACKS[] = {"hero_fire",  "hero_fire_begin",  "hero_fire_end",
                                 "hero_focus", "hero_focus_begin", "hero_focus_end",
                                 "hero_graze", "hero_die"};
// Sheets that exist: an unknown sheet ends the game by design.
const char* const SHEETS[] = {"'bullet.png'", "'wide.png'", "'kel_2.png'", "'fontg.png'"};

// Taking the array by reference lets N be deduced, so the range follows the table's length. With
// no bytes left the draw gives 0, the first entry. Reordering a table changes the script that a
// saved input produces.
template <size_t N> const char* pick(FuzzedDataProvider& bytes, const char* const (&pool)[N]) {
    return pool[bytes.ConsumeIntegralInRange<size_t>(0, N - 1)];
}

// About half the draws are small integers, which overlap the ids that the loops in statement()
// use. Once the input is exhausted the result is "0": the bool comes out false and pick() takes
// the first entry.
std::string number(FuzzedDataProvider& bytes) {
    if (bytes.ConsumeBool())
        return std::to_string(bytes.ConsumeIntegralInRange<int>(-2, 12));
    return pick(bytes, NUMBERS);
}

// Builds the level text by recursive descent: block() joins statements, and statement() may come
// back to block() directly or through call() and thread(). All of them draw from the caller's
// provider, held by reference, so it must outlive this object, and whatever they leave unread is
// still there for the key presses.
class CProgram {
  public:
    explicit CProgram(FuzzedDataProvider& bytes) : bytes(bytes) {}

    std::string block(int depth) {
        std::string code;
        int count = bytes.ConsumeIntegralInRange<int>(0, depth == 0 ? 40 : 6);
        // Each statement consumes at least one byte while any remain, so this test ends even deep
        // recursion. A statement already begun when the bytes run out is still completed, from the
        // lowest value of each range.
        for (int k = 0; k < count && bytes.remaining_bytes() > 0; ++k)
            code += statement(depth) + "\n";
        return code;
    }

  private:
    std::string call() {
        const auto& f =
            functions()[bytes.ConsumeIntegralInRange<size_t>(0, functions().size() - 1)];
        std::string name = f.name;
        // A thread needs a function body, which the argument loop below cannot make. This route
        // ignores the nesting limit in statement(), so only the supply of bytes bounds threads
        // within threads.
        if (name == "thread_start")
            return thread();
        std::string format = f.format;
        int count = static_cast<int>(format.size());
        // About one call in ten gets one argument too many or too few. An empty format can bring
        // count to -1; the loop then makes no pass and the call has no arguments.
        if (bytes.ConsumeProbability<float>() < 0.1f)
            count += bytes.ConsumeBool() ? 1 : -1;
        std::string code = name + "(";
        for (int k = 0; k < count; ++k) {
            if (k)
                code += ", ";
            // The surplus argument has no format character and is treated as a number.
            char kind = k < static_cast<int>(format.size()) ? format[k] : 'i';
            bool sheet = kind == 's' && (name == "sprite_create" || name == "spritesheet_load" ||
                                         name == "enbullet_create_proto");
            if (sheet)
                code += pick(bytes, SHEETS);
            else if (kind == 's')
                code += pick(bytes, STRINGS);
            else if (bytes.ConsumeProbability<float>() < 0.05f)
                code += pick(bytes, STRINGS);
            else
                code += number(bytes);
        }
        return code + ")";
    }

    std::string thread() {
        std::string code = "thread_start(";
        switch (bytes.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            code += "function(...) " + block(depth_now + 1) + " end";
            break;
        case 1:
            // The closing wait_time(1) is there even when block() returns nothing, so the endless
            // loop always has a wait in its body.
            code += "function() while true do " + block(depth_now + 1) + " wait_time(1) end end";
            break;
        case 2:
            code += pick(bytes, NUMBERS); // not a function: nothing starts
            break;
        default:
            code += "coroutine.yield";
            break;
        }
        // pick() returns a plain pointer, so the literal must become a std::string before the two
        // can be joined with +.
        code += std::string(", ") + pick(bytes, CONDITIONS);
        int extra = bytes.ConsumeIntegralInRange<int>(0, 3);
        if (bytes.ConsumeProbability<float>() < 0.05f)
            code += ", unpack(many)"; // thousands of arguments
        for (int k = 0; k < extra; ++k)
            code += ", " + number(bytes);
        return code + ")";
    }

    std::string statement(int depth) {
        // Set again for every statement, because a nested block leaves its own, deeper value
        // behind.
        depth_now = depth;
        // From depth 2 on, the cases that test this emit a flat statement instead of another
        // block.
        bool nest = depth < 2;
        switch (bytes.ConsumeIntegralInRange<int>(0, 15)) {
        case 0:
        case 1:
        case 2:
        case 3:
            return call();
        case 4:
            return "wait_time(" + number(bytes) + ")";
        case 5:
            return bytes.ConsumeBool()
                       ? "wait_cond(" + std::string(pick(bytes, CONDITIONS)) + ")"
                       : "wait_time_cond(" + number(bytes) + ", " + pick(bytes, CONDITIONS) + ")";
        case 6:
            return nest ? thread() : "wait_time(1)";
        case 7:
            return nest ? std::string("function ") + pick(bytes, CALLBACKS) + "() " +
                              block(depth + 1) + " end"
                        : "coroutine.yield()";
        case 8:
            return bytes.ConsumeBool() ? "coroutine.yield()" : "pcall(coroutine.yield, 1)";
        case 9:
            return bytes.ConsumeBool() ? "pcall(wait_time, 1)" : "pcall(wait_cond, 'true')";
        case 10: {
            // The "or {}" keeps setmetatable from failing after AI_table was set to nil. Once the
            // metatable is on AI_table, adding a new key to it raises an error.
            const char* choices[] = {"AI_table = nil", "AI_table = {}", "AI_table = 5",
                                     "collectgarbage('collect')",
                                     "setmetatable(AI_table or {}, {__newindex = error})"};
            return pick(bytes, choices);
        }
        case 11:
            // The second resume continues a body that yielded or finds the coroutine dead; a dead
            // one makes resume return false without raising an error.
            return nest ? "do local co = coroutine.create(function(...) " + block(depth + 1) +
                              " end) coroutine.resume(co, 1) coroutine.resume(co) end"
                        : "collectgarbage('step')";
        case 12:
            // An upper bound of 0 skips the body. The flat alternative, enbullet_destroy(i or 1),
            // picks up this i when it lands inside such a loop and falls back to 1 elsewhere.
            return nest ? "for i = 1, " + std::to_string(bytes.ConsumeIntegralInRange(0, 30)) +
                              " do " + block(depth + 1) + " end"
                        : "enbullet_destroy(i or 1)";
        case 13: {
            // The recursion in r() is not a tail call because of the + 1, so it grows the stack
            // until Lua raises an error, which pcall catches.
            const char* choices[] = {
                "while true do end",
                "error('x')",
                "pcall(error)",
                "for id = 1, 40 do enbullet_destroy(id) sprite_destroy(id) end",
                "engine_restart()",
                "local function r() return r() + 1 end pcall(r)"};
            return pick(bytes, choices);
        }
        case 14:
            return "pcall(function() " + (nest ? block(depth + 1) : std::string("")) + " end)";
        default:
            // Both numbers are drawn while the text is built, so all 30 calls share them.
            return "for id = 1, 30 do enbullet_create_target(0, 10 * id, 400, " + number(bytes) +
                   ", 192, 100, " + number(bytes) + ") end";
        }
    }

    FuzzedDataProvider& bytes;
    // Tells thread() how deep it is, since call() reaches it without passing a depth.
    int depth_now = 0;
};

std::unique_ptr<testing_support::CTestWorld> world;

const SDLKey KEYS[] = {SDLK_z,  SDLK_LSHIFT, SDLK_LEFT,  SDLK_RIGHT,
                       SDLK_UP, SDLK_DOWN,   SDLK_LCTRL, SDLK_PAUSE};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    anchor_paths(argc, argv, std::filesystem::current_path().string());
    // The world lives for the whole run; every input starts its level anew
    // through a restart, which rebuilds all that belongs to a level and
    // loads the sheets again: smaller images keep that quick.
    world = std::make_unique<testing_support::CTestWorld>();
    for (const char* name : {"vexal/kel_2.png", "vexal/wide.png"})
        assets::write_file(world->path(name), assets::encode_png(testing_support::make_solid_image(
                                                  64, 64, 0, 255, 0)));
    return 0;
}

// The input is spent in order: the frame count, the program, then key events from what remains.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider bytes(data, size);
    int frames = bytes.ConsumeIntegralInRange<int>(1, 60);
    // The generated code relies on this prologue: thread() emits unpack(many), which needs the
    // table to exist.
    std::string program = "many = {} for k = 1, 7990 do many[k] = k end\n"
                          "enbullet_create_proto('bullet.png', 1, 1, 1) "
                          "enbullet_create_proto('wide.png', 0, 0, 0.2)\n";
    program += CProgram(bytes).block(0);
    // The temporary stream closes at the end of this statement, so the whole level is on disk
    // before the restart below.
    std::ofstream(world->path("vexal/level1.luc")) << program;
    // To see what a finding played: VEXAL_FUZZ_SHOW=1 script_api_fuzzer FILE
    if (std::getenv("VEXAL_FUZZ_SHOW"))
        std::fprintf(stderr, "--- level (%d frames)\n%s---\n", frames, program.c_str());

    the::engine().restart(false, "restart");
    for (int frame = 0; frame < frames; ++frame) {
        // Renewed before every pass, so that generated loops such as "while true do end" are
        // limited frame by frame.
        the::script().set_instruction_budget(50000);
        // When the bytes are used up the remaining frames still run, without new key events. A key
        // may be released without having been pressed, or pressed twice in a row.
        if (bytes.remaining_bytes() > 0 && bytes.ConsumeBool()) {
            SDLKey key = KEYS[bytes.ConsumeIntegralInRange<size_t>(0, 7)];
            bytes.ConsumeBool() ? world->press(key) : world->release(key);
        }
        the::engine().run_pass();
    }
    // Unpause and let go of every key for the next input.
    if (the::engine().is_paused())
        world->press(SDLK_PAUSE), the::engine().run_pass(), world->release(SDLK_PAUSE);
    for (SDLKey key : KEYS)
        if (key != SDLK_PAUSE)
            world->release(key);
    return 0;
}
