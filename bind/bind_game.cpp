// The game around the stages: game_stage, game_stages, game_reached,
// game_difficulty, game_watching, game_start, game_title, game_quit,
// menu_input, key_pressed, settings_get, settings_set, score_submit,
// scores_get, replay_save, replay_list, replay_watch. They reach the
// engine through IGameServices; scripts never touch the kept files.
#include "base/log.h"
#include "bind/bind.h"
#include "bind/parameters.h"
#include "gameplay/game_services.h"
#include "input/menu_keys.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstdio>
#include <string>

namespace bind {

namespace {

// A message for luaL_error, which must not be raised while a std::string
// lives in the raising frame.
struct SMessage {
    // The array lives inside the object, so an SMessage has no destructor to run, and luaL_error
    // may leave a frame that holds one. It starts as an empty string, so it can be read before set
    // is called.
    char text[256] = "";
    void set(const std::string& message) {
        // Text past 255 characters is cut and the terminator always fits. Passing the message
        // through "%s" keeps percent signs in it from being read as formats.
        std::snprintf(text, sizeof text, "%s", message.c_str());
    }
};

// The engine, or null (reported) where no engine runs.
IGameServices* game_of(lua_State* state, const char* function) {
    // Callers that get null return 0 results, so the script receives nil and carries on after the
    // logged line instead of stopping with an error.
    IGameServices* game = bindings(state).game;
    if (!game)
        game::log_line(place(state) + function + ": no game runs here; call ignored");
    return game;
}

// Shared by the getters that answer one integer. The caller passes a pointer to a const
// IGameServices method, so a new getter of this shape needs just one line and an entry in
// register_game.
int push_integer(lua_State* state, const char* function, int (IGameServices::*get)() const) {
    script::parameters_parse(state, "");
    IGameServices* game = game_of(state, function);
    if (!game)
        return 0;
    // The method is called through the pointer after the null check, since game_of may have
    // returned null.
    lua_pushinteger(state, (game->*get)());
    return 1;
}

int game_stage(lua_State* state) {
    return push_integer(state, "game_stage", &IGameServices::stage);
}

int game_stages(lua_State* state) {
    return push_integer(state, "game_stages", &IGameServices::stage_count);
}

int game_reached(lua_State* state) {
    return push_integer(state, "game_reached", &IGameServices::stage_reached);
}

int game_difficulty(lua_State* state) {
    return push_integer(state, "game_difficulty", &IGameServices::difficulty);
}

// Written out instead of using push_integer because the answer goes to Lua as a boolean. In Lua
// the integer 0 counts as true, so an integer would mislead a plain "if".
int game_watching(lua_State* state) {
    script::parameters_parse(state, "");
    IGameServices* game = game_of(state, "game_watching");
    if (!game)
        return 0;
    lua_pushboolean(state, game->watching());
    return 1;
}

// Kept apart from game_start so that the error string is destroyed on return. By the time
// luaL_error is raised, the text is left only in the caller's SMessage.
bool start(IGameServices& game, int stage, int difficulty, SMessage& message) {
    std::string error;
    if (game.start_stage(stage, difficulty, error))
        return true;
    message.set("game_start: " + error);
    return false;
}

int game_start(lua_State* state) {
    int stage = 0, difficulty = 0;
    // The count of arguments picks the format: exactly two reads stage and difficulty, and any
    // other count is parsed as a stage alone.
    if (lua_gettop(state) == 2)
        script::parameters_parse(state, "ii", &stage, &difficulty);
    else
        script::parameters_parse(state, "i", &stage);
    IGameServices* game = game_of(state, "game_start");
    if (!game)
        return 0;
    // An omitted difficulty and an explicit 0 both mean the current one. With difficulty() at 2,
    // game_start(3) and game_start(3, 0) both ask for stage 3 at difficulty 2.
    if (difficulty == 0)
        difficulty = game->difficulty();
    SMessage message;
    // luaL_error does not return, so the return statement only satisfies the compiler. The message
    // is passed as an argument to "%s", never as the format.
    if (!start(*game, stage, difficulty, message))
        return luaL_error(state, "%s", message.text);
    return 0;
}

// Gives the script no result, and where no engine runs the call ends after the report from
// game_of.
int game_title(lua_State* state) {
    script::parameters_parse(state, "");
    if (IGameServices* game = game_of(state, "game_title"))
        game->go_to_title();
    return 0;
}

int game_quit(lua_State* state) {
    script::parameters_parse(state, "");
    if (IGameServices* game = game_of(state, "game_quit"))
        game->quit();
    return 0;
}

int menu_input(lua_State* state) {
    script::parameters_parse(state, "");
    IGameServices* game = game_of(state, "menu_input");
    if (!game)
        return 0;
    // Indexed by the key's value, so the order must follow the MENU_ constants in menu_keys.h. The
    // null at index 0 keeps "up" at index 1, and a new key needs both a name here and a wider
    // range check below.
    static const char* const NAMES[] = {nullptr, "up",      "down",  "left",
                                        "right", "confirm", "cancel"};
    const int key = game->menu_key();
    // This check guards the array index as well as the no-key case: a value outside the named
    // range gives nil and never reaches NAMES.
    if (key <= MENU_NONE || key > MENU_CANCEL)
        lua_pushnil(state);
    else
        lua_pushstring(state, NAMES[key]);
    return 1;
}

// The result tells whether a key was pressed, an empty name meaning none. The std::string is gone
// before key_pressed calls Lua, which may raise an error while copying the name.
bool pressed_key(IGameServices& game, SMessage& name) {
    const std::string key = game.pressed_key();
    name.set(key);
    return !key.empty();
}

int key_pressed(lua_State* state) {
    script::parameters_parse(state, "");
    IGameServices* game = game_of(state, "key_pressed");
    if (!game)
        return 0;
    SMessage name;
    if (pressed_key(*game, name))
        lua_pushstring(state, name.text);
    else
        lua_pushnil(state);
    return 1;
}

// The one buffer carries either outcome: the setting's text when true is returned, or the complete
// error message when false is. The caller must test the result before it uses the text.
bool get_setting(IGameServices& game, const char* name, SMessage& value) {
    std::string text;
    if (!game.get_setting(name, text)) {
        value.set(std::string("settings_get: there is no setting \"") + name + "\"");
        return false;
    }
    value.set(text);
    return true;
}

int settings_get(lua_State* state) {
    const char* name = nullptr;
    script::parameters_parse(state, "s", &name);
    IGameServices* game = game_of(state, "settings_get");
    if (!game)
        return 0;
    SMessage value;
    if (!get_setting(*game, name, value))
        return luaL_error(state, "%s", value.text);
    // Lua makes its own copy of the string, so the buffer may go out of scope when the function
    // returns.
    lua_pushstring(state, value.text);
    return 1;
}

// 1: set and kept; 0: set, not kept (message says why); -1: refused.
int set_setting(IGameServices& game, const char* name, const char* value, SMessage& message) {
    std::string error;
    // Being set and being kept are separate outcomes. A false return from the engine refuses the
    // value, while saved set to false means that it was accepted but not kept.
    bool saved = true;
    if (!game.set_setting(name, value, saved, error)) {
        message.set("settings_set: " + error);
        return -1;
    }
    // The error is copied even after success, because settings_set hands it to the script when the
    // result is 0.
    message.set(error);
    return saved ? 1 : 0;
}

int settings_set(lua_State* state) {
    const char* name = nullptr;
    const char* value = nullptr;
    // A number is taken as its text, so volumes can be given as numbers.
    script::parameters_parse(state, "ss", &name, &value);
    IGameServices* game = game_of(state, "settings_set");
    if (!game)
        return 0;
    SMessage message;
    const int result = set_setting(*game, name, value, message);
    if (result < 0)
        return luaL_error(state, "%s", message.text);
    // Only 1 and 0 get this far, and they become true and false. A kept setting answers true
    // alone, an unkept one answers false and the reason, and a refusal raises an error above.
    lua_pushboolean(state, result);
    if (result == 1)
        return 1;
    lua_pushstring(state, message.text);
    return 2;
}

// Returns the place, or a negative number that makes score_submit raise the message. The saved
// flag is written only by the engine call, so the caller sets it beforehand.
int submit(IGameServices& game, int points, SMessage& message, bool& saved) {
    std::string error;
    // Stage 0 stands for no stage in play. It is tested before submit_score, so a score sent from
    // outside a stage never reaches the engine.
    if (game.stage() == 0) {
        message.set("score_submit: no stage is being played");
        return -1;
    }
    const int place = game.submit_score(points, saved, error);
    message.set(error);
    return place;
}

int score_submit(lua_State* state) {
    int points = 0;
    script::parameters_parse(state, "i", &points);
    IGameServices* game = game_of(state, "score_submit");
    if (!game)
        return 0;
    SMessage message;
    bool saved = true;
    // Negative points are submitted as 0: score_submit(-50) enters a score of 0 and does not raise
    // an error.
    const int place = submit(*game, points > 0 ? points : 0, message, saved);
    if (place < 0)
        return luaL_error(state, "%s", message.text);
    // The place is returned whether or not the score was kept. A second value, the reason, follows
    // only when it was not.
    lua_pushinteger(state, place);
    if (saved)
        return 1;
    lua_pushstring(state, message.text);
    return 2;
}

// A score copied out of the engine's list, so that the Lua calls that build
// the result (which may raise "not enough memory") cross no C++ object.
struct SScoreItem {
    // Held as a double because lua_pushnumber takes one. Whole numbers up to 2 to the power 53
    // keep their exact value.
    double points;
    // Room for 15 characters and the terminator; a longer date is cut.
    char date[16];
};
const int SCORES_SHOWN = 10;

// The parameter is a reference to an array of exactly SCORES_SHOWN items, so the compiler refuses
// a buffer of another size. Items from the returned count onwards are left unset.
int copy_scores(IGameServices& game, int stage, int difficulty, SScoreItem (&items)[SCORES_SHOWN]) {
    int count = 0;
    for (const auto& score : game.scores(stage, difficulty)) {
        // Tested before the write, so with 12 scores the first ten are copied in the engine's
        // order and the loop stops at the eleventh.
        if (count == SCORES_SHOWN)
            break;
        items[count].points = static_cast<double>(score.first);
        std::snprintf(items[count].date, sizeof items[count].date, "%s", score.second.c_str());
        ++count;
    }
    return count;
}

int scores_get(lua_State* state) {
    int stage = 0, difficulty = 0;
    script::parameters_parse(state, "ii", &stage, &difficulty);
    IGameServices* game = game_of(state, "scores_get");
    if (!game)
        return 0;
    SScoreItem items[SCORES_SHOWN];
    const int count = copy_scores(*game, stage, difficulty, items);
    // Sized for count entries in advance. With no scores the script still gets an empty table, so
    // it can loop over the result without a nil test.
    lua_createtable(state, count, 0);
    for (int k = 0; k < count; ++k) {
        lua_createtable(state, 0, 2);
        lua_pushnumber(state, items[k].points);
        lua_setfield(state, -2, "points");
        lua_pushstring(state, items[k].date);
        lua_setfield(state, -2, "date");
        // Lua lists start at 1, so items[0] goes to index 1. The call also pops the inner table,
        // which leaves the outer one on top for the next round.
        lua_rawseti(state, -2, k + 1);
    }
    return 1;
}

int replay_save(lua_State* state) {
    script::parameters_parse(state, "");
    IGameServices* game = game_of(state, "replay_save");
    if (!game)
        return 0;
    SMessage message;
    bool saved = false;
    {
        std::string error;
        // An empty name signals failure, with the reason in error. The braces end the life of both
        // strings before any Lua call below can raise.
        const std::string name = game->save_replay(error);
        saved = !name.empty();
        message.set(saved ? name : error);
    }
    if (saved) {
        lua_pushstring(state, message.text);
        return 1;
    }
    // Failure answers nil and the reason, so a script can test the first value and show the
    // second.
    lua_pushnil(state);
    lua_pushstring(state, message.text);
    return 2;
}

// The newest saved replays, copied out as the scores are.
const int REPLAYS_LISTED = 100;
// Each name has room for 199 characters and the terminator, and a longer one is cut.
struct SReplayNames {
    char names[REPLAYS_LISTED][200];
};

int copy_replay_names(IGameServices& game, SReplayNames& list) {
    int count = 0;
    // The engine's order is kept and names after the hundredth are left out, so the newest are
    // listed only if the engine puts them first.
    for (const std::string& name : game.replays()) {
        if (count == REPLAYS_LISTED)
            break;
        std::snprintf(list.names[count], sizeof list.names[count], "%s", name.c_str());
        ++count;
    }
    return count;
}

int replay_list(lua_State* state) {
    script::parameters_parse(state, "");
    IGameServices* game = game_of(state, "replay_list");
    if (!game)
        return 0;
    static SReplayNames list; // 20 KB: kept off the stack; scripts run on one thread
    // The static buffer keeps names from earlier calls. Only the first count entries belong to
    // this call, so nothing past them may be read.
    const int count = copy_replay_names(*game, list);
    lua_createtable(state, count, 0);
    for (int k = 0; k < count; ++k) {
        lua_pushstring(state, list.names[k]);
        lua_rawseti(state, -2, k + 1);
    }
    return 1;
}

int replay_watch(lua_State* state) {
    const char* name = nullptr;
    script::parameters_parse(state, "s", &name);
    IGameServices* game = game_of(state, "replay_watch");
    if (!game)
        return 0;
    SMessage message;
    bool started = false;
    {
        std::string error;
        // A replay that cannot be started is not a script error: the script gets false and the
        // reason. The inner block destroys the error string before the pushes.
        started = game->watch_replay(name, error);
        message.set(error);
    }
    lua_pushboolean(state, started);
    if (started)
        return 1;
    lua_pushstring(state, message.text);
    return 2;
}

} // namespace

// A script can call a function only under the name listed here, so a new one needs an entry before
// the null pair that closes the table.
void register_game(lua_State* state, SBindings* bindings) {
    static const luaL_Reg functions[] = {
        {"game_stage", game_stage},       {"game_stages", game_stages},
        {"game_reached", game_reached},   {"game_difficulty", game_difficulty},
        {"game_watching", game_watching}, {"game_start", game_start},
        {"game_title", game_title},       {"game_quit", game_quit},
        {"menu_input", menu_input},       {"key_pressed", key_pressed},
        {"settings_get", settings_get},   {"settings_set", settings_set},
        {"score_submit", score_submit},   {"scores_get", scores_get},
        {"replay_save", replay_save},     {"replay_list", replay_list},
        {"replay_watch", replay_watch},   {nullptr, nullptr},
    };
    register_functions(state, bindings, functions);
}

} // namespace bind
