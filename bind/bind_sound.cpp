// sound_create, sound_destroy, sound_play and music_play. File names get
// the data directory put in front and are opened through the archive-backed
// streams.
#include "audio/boom_box.h"
#include "base/log.h"
#include "bind/bind.h"
#include "bind/parameters.h"
#include "resources/data_stream.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <string>

namespace bind {

namespace {

SDL_RWops* open_data_file(const char* name) {
    std::string path = data_path(name);
    return open_data_stream(path.c_str(), "r");
}

// With --debug, a sound or music that did not load is named: the sound
// box's own lines only show the stream.
void tell_failed_load(lua_State* state, const char* function, const char* name, bool opened) {
    if (!debugging(state))
        return;
    std::string path = data_path(name);
    game::log_line(place(state) + function + ": " + path +
                   (opened ? " could not be loaded" : " is neither in vexal/ nor in vexal.dat"));
}

int sound_create(lua_State* state) {
    const char* name = nullptr;
    script::parameters_parse(state, "s", &name);
    if (unavailable(state, "sound_create"))
        return 0;
    SDL_RWops* stream = open_data_file(name);
    unsigned id = bindings(state).sound->create_sound(stream);
    if (stream)
        SDL_RWclose(stream); // the sound box has read the whole sound
    if (!bindings(state).sound->is_disabled() && !bindings(state).sound->sound(id)->chunk)
        tell_failed_load(state, "sound_create", name, stream != nullptr);
    lua_pushinteger(state, id);
    return 1;
}

int sound_destroy(lua_State* state) {
    int id = 0;
    script::parameters_parse(state, "i", &id);
    if (unavailable(state, "sound_destroy"))
        return 0;
    bindings(state).sound->destroy_sound(static_cast<unsigned>(id));
    return 0;
}

int sound_play(lua_State* state) {
    int id = 0;
    script::parameters_parse(state, "i", &id);
    if (unavailable(state, "sound_play"))
        return 0;
    bindings(state).sound->play_sound(static_cast<unsigned>(id));
    return 0;
}

int music_play(lua_State* state) {
    const char* name = nullptr;
    script::parameters_parse(state, "s", &name);
    if (unavailable(state, "music_play"))
        return 0;
    // The music takes the stream over and closes it once it is freed.
    SDL_RWops* stream = open_data_file(name);
    bindings(state).sound->play_music(stream);
    if (!bindings(state).sound->is_disabled() && !bindings(state).sound->current_music()->music)
        tell_failed_load(state, "music_play", name, stream != nullptr);
    return 0;
}

} // namespace

void register_sound(lua_State* state, SBindings* bindings) {
    static const luaL_Reg functions[] = {
        {"sound_create", sound_create},
        {"sound_destroy", sound_destroy},
        {"sound_play", sound_play},
        {"music_play", music_play},
        {nullptr, nullptr},
    };
    register_functions(state, bindings, functions);
}

} // namespace bind
