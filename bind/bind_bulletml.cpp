// The bulletml_ functions: loading BulletML files of the data set, running
// them from a point or a sprite with a bullet prototype, stopping runners,
// asking whether they have finished, and the rank of $rank.
#include "bind/bind.h"
#include "bind/parameters.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/pattern_manager.h"
#include "graphics/sprite_manager.h"
#include "resources/data_stream.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstdio>
#include <new>
#include <string>

namespace bind {

namespace {

// The largest BulletML file read: the biggest known ones hold a few
// kilobytes.
constexpr std::size_t PATTERN_LIMIT = 1 << 20;

// Loads the file into the patterns: its number, or -1 with the reason in
// message. Every C++ object is gone when this returns, so the caller may
// raise the Lua error (which does not unwind C++ frames).
int load_file(CPatternManager& patterns, const char* file, char* message, std::size_t size) {
    try {
        const int known = patterns.find_pattern(file);
        if (known >= 0)
            return known;
        std::string bytes;
        const EDataRead read = read_data_file(data_path(file).c_str(), PATTERN_LIMIT, bytes);
        if (read != DATA_READ) {
            std::snprintf(message, size, "%s: %s", file,
                          read == DATA_MISSING ? "could not open the file"
                                               : "the file is larger than 1 MiB");
            return -1;
        }
        std::string error;
        const int id = patterns.load(file, bytes, error);
        if (id < 0)
            std::snprintf(message, size, "%s: %s", file, error.c_str());
        return id;
    } catch (const std::bad_alloc&) {
        std::snprintf(message, size, "%s: out of memory", file);
        return -1;
    }
}

int bulletml_load(lua_State* state) {
    const char* file = nullptr;
    script::parameters_parse(state, "s", &file);
    char message[512];
    const int id = load_file(*bindings(state).patterns, file, message, sizeof message);
    if (id < 0)
        return luaL_error(state, "bulletml_load: %s", message);
    lua_pushinteger(state, id);
    return 1;
}

// Starts a runner: its number, or 0 when memory ran out (the caller raises
// the Lua error once this has returned, so no exception meets Lua's frames).
unsigned start_runner(CPatternManager& patterns, int pattern, unsigned proto, float x, float y,
                      const SHandle* sprite) noexcept {
    try {
        return sprite ? patterns.run_from(pattern, proto, *sprite)
                      : patterns.run(pattern, proto, x, y);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Pushes the runner's number, or raises the reason there is none.
int push_runner(lua_State* state, const CPatternManager& patterns, unsigned runner,
                const char* function) {
    if (runner == 0 && patterns.runner_count() >= CPatternManager::MAX_RUNNERS)
        return luaL_error(state, "%s: %d runners play already; stop one first", function,
                          static_cast<int>(CPatternManager::MAX_RUNNERS));
    if (runner == 0)
        return luaL_error(state, "out of memory");
    lua_pushinteger(state, runner);
    return 1;
}

// Checks the pattern and the prototype of a run (raising Lua errors for
// ones that do not exist); the patterns, or null before the game started.
CPatternManager* runnable(lua_State* state, int pattern, int proto, const char* function) {
    if (unavailable(state, function))
        return nullptr;
    SBindings& bound = bindings(state);
    if (pattern < 0 || static_cast<std::size_t>(pattern) >= bound.patterns->pattern_count())
        luaL_error(state, "incorrect pattern");
    const SEnBulletProto* prototype = bound.bullets->get_proto(static_cast<unsigned>(proto));
    if (!prototype)
        luaL_error(state, "incorrect proto");
    require_sheet(state, prototype->sheet.c_str());
    return bound.patterns;
}

int bulletml_run(lua_State* state) {
    int pattern = 0, proto = 0;
    float x = 0, y = 0;
    script::parameters_parse(state, "iiff", &pattern, &proto, &x, &y);
    CPatternManager* patterns = runnable(state, pattern, proto, "bulletml_run");
    if (!patterns)
        return 0;
    return push_runner(
        state, *patterns,
        start_runner(*patterns, pattern, static_cast<unsigned>(proto), x, y, nullptr),
        "bulletml_run");
}

int bulletml_run_sprite(lua_State* state) {
    int pattern = 0, proto = 0, sprite = 0;
    script::parameters_parse(state, "iii", &pattern, &proto, &sprite);
    CPatternManager* patterns = runnable(state, pattern, proto, "bulletml_run_sprite");
    if (!patterns)
        return 0;
    const SHandle emitter = bindings(state).sprites->handle_of(static_cast<unsigned>(sprite));
    return push_runner(
        state, *patterns,
        start_runner(*patterns, pattern, static_cast<unsigned>(proto), 0, 0, &emitter),
        "bulletml_run_sprite");
}

int bulletml_stop(lua_State* state) {
    int runner = 0;
    script::parameters_parse(state, "i", &runner);
    if (!unavailable(state, "bulletml_stop"))
        bindings(state).patterns->stop(static_cast<unsigned>(runner));
    return 0;
}

int bulletml_finished(lua_State* state) {
    int runner = 0;
    script::parameters_parse(state, "i", &runner);
    if (unavailable(state, "bulletml_finished"))
        return 0;
    lua_pushboolean(state, bindings(state).patterns->finished(static_cast<unsigned>(runner)));
    return 1;
}

int bulletml_set_rank(lua_State* state) {
    float rank = 0;
    script::parameters_parse(state, "f", &rank);
    bindings(state).patterns->set_rank(rank);
    return 0;
}

} // namespace

void register_bulletml(lua_State* state, SBindings* bindings) {
    static const luaL_Reg functions[] = {
        {"bulletml_load", bulletml_load},
        {"bulletml_run", bulletml_run},
        {"bulletml_run_sprite", bulletml_run_sprite},
        {"bulletml_stop", bulletml_stop},
        {"bulletml_finished", bulletml_finished},
        {"bulletml_set_rank", bulletml_set_rank},
        {nullptr, nullptr},
    };
    register_functions(state, bindings, functions);
}

} // namespace bind
