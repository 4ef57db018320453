/*
 * Builds a CWorld over a small data set written to a temporary working directory, then drives it
 * with engine passes, pushed key events and Lua code. Scripts must be on disk before the world is
 * built, because "init" runs during construction. The functions of namespace `the` reach the world
 * through the pointer `running`, so they need a live CTestWorld.
 */
#include "support/world_fixture.h"

#include "engine/world.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "support/data_set.h"

namespace testing_support {

namespace {

// The data set: the images are encoded once per test program.
CDataSet make_data_set(const std::map<std::string, std::string>& scripts) {
    static const std::vector<uint8_t> big =
        assets::encode_png(make_solid_image(256, 256, 0, 255, 0));
    static const std::vector<uint8_t> small =
        assets::encode_png(make_solid_image(40, 40, 255, 255, 255));
    CDataSet data;
    data.set("kel_2.png", big);
    data.set("kel_2.png.spr", "64x64;\n");
    data.set("wide.png", big);
    data.set("wide.png.spr", "64x64;\n");
    data.set("bullet.png", small);
    data.set("bullet.png.spr", "10x10;\n0 5 1 5;2 3 3 3;\n");
    // Goes in front of a test's own "init", so that script can already use the sheets; without one
    // it is the whole script.
    std::string init = "for _, name in ipairs({'fontg.png', 'kel_2.png', 'bullet.png', "
                       "'wide.png'}) do spritesheet_load(name) end\n";
    for (const auto& [name, source] : scripts)
        data.set_script(name, name == "init" ? init + source : source);
    if (!scripts.count("init"))
        data.set_script("init", init);
    return data;
}

// Type and state are set to agree; the other fields stay zero.
SDL_Event key_event(SDLKey key, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    return event;
}

// The test world being built or run.
CTestWorld* running = nullptr;

} // namespace

// `working` needs the path of `directory`, which is declared before it. Destruction runs in
// reverse, so the old working directory is back before the temporary one is removed.
CTestWorld::CTestWorld(bool started, const std::map<std::string, std::string>& scripts,
                       SOptions options)
    : working(directory.path()) {
    make_data_set(scripts).write_directory(directory.path());
    options.headless = true;
    // `world` is still null until make_unique returns, so the functions of `the` can be used only
    // after that.
    running = this;
    world = std::make_unique<CWorld>(options);
    if (started)
        start();
}

CTestWorld& CTestWorld::current() {
    return *running;
}

void CTestWorld::start() {
    world->engine.new_game();
}

CTestWorld::~CTestWorld() {
    // The world goes first, while its working directory still exists.
    world.reset();
    running = nullptr;
}

void CTestWorld::step(int count) {
    for (int k = 0; k < count; ++k)
        world->engine.run_pass();
}

void CTestWorld::press(SDLKey key) {
    world->engine.push_event(key_event(key, true));
}

void CTestWorld::release(SDLKey key) {
    world->engine.push_event(key_event(key, false));
}

void CTestWorld::write_script(const std::string& name, const std::string& source) const {
    // Opening truncates, so a second write under the same name replaces the script.
    std::ofstream out(directory.file("vexal/" + name + ".luc"), std::ios::binary);
    out << source;
}

void CTestWorld::write_data(const std::string& name, const std::string& bytes) const {
    std::ofstream out(directory.file("vexal/" + name), std::ios::binary);
    out << bytes;
}

void CTestWorld::play_level(const std::string& source, int frames) {
    write_script("level1", source);
    world->level->threads.init_level(1);
    step(frames);
}

std::string CTestWorld::run(const std::string& code) const {
    lua_State* state = world->level->script.get_call_state();
    // A failed load skips the call and leaves its message on the stack, to be read and popped like
    // a runtime error.
    if (luaL_loadstring(state, code.c_str()) != 0 ||
        world->level->script.protected_call(state, 0, 0) != 0) {
        // lua_tostring gives null for an error value such as a table, and a std::string cannot be
        // built from null.
        std::string error = lua_tostring(state, -1) ? lua_tostring(state, -1) : "(no message)";
        lua_pop(state, 1);
        return error;
    }
    return "";
}

double CTestWorld::number(const std::string& expression) const {
    lua_State* state = world->level->script.get_call_state();
    std::string code = "return " + expression;
    // A failed load or call and a non-numeric result both give -12345.678. Lua counts numeric
    // strings as numbers: "'7'" gives 7, "nil" gives -12345.678.
    if (luaL_loadstring(state, code.c_str()) != 0 || lua_pcall(state, 0, 1, 0) != 0) {
        lua_pop(state, 1);
        return -12345.678;
    }
    double value = lua_isnumber(state, -1) ? lua_tonumber(state, -1) : -12345.678;
    lua_pop(state, 1);
    return value;
}

std::string CTestWorld::text(const std::string& expression) const {
    lua_State* state = world->level->script.get_call_state();
    std::string code = "return " + expression;
    if (luaL_loadstring(state, code.c_str()) != 0 || lua_pcall(state, 0, 1, 0) != 0) {
        std::string error = std::string("error: ") + lua_tostring(state, -1);
        lua_pop(state, 1);
        return error;
    }
    std::string value;
    // Other types give their type name: "1 == 1" yields "true" and "{}" yields "table". The value
    // nil and the string 'nil' read the same.
    switch (lua_type(state, -1)) {
    case LUA_TNIL:
        value = "nil";
        break;
    case LUA_TBOOLEAN:
        value = lua_toboolean(state, -1) ? "true" : "false";
        break;
    case LUA_TNUMBER:
    case LUA_TSTRING:
        value = lua_tostring(state, -1);
        break;
    default:
        value = luaL_typename(state, -1);
        break;
    }
    lua_pop(state, 1);
    return value;
}

lua_State* CTestWorld::host() const {
    return world->level->script.get_state();
}

int CTestWorld::host_stack_height() const {
    return lua_gettop(host());
}

} // namespace testing_support

namespace the {

CWorld& world() {
    return testing_support::CTestWorld::current().get_world();
}
CEngine& engine() {
    return world().engine;
}
CLevel& level() {
    // Looked up afresh on each call; a reference kept across a restart would still point into the
    // old level.
    return *world().level;
}
CScript& script() {
    return level().script;
}
CSpriteSheetManager& sheets() {
    return level().sheets;
}
CSpriteManager& sprites() {
    return level().sprites;
}
CEnemyBulletManager& bullets() {
    return level().bullets;
}
CLaserManager& lasers() {
    return level().lasers;
}
CPatternManager& patterns() {
    return level().patterns;
}
CParticleManager& particles() {
    return level().particles;
}
CHero& hero() {
    // Needs a started game, since there is no hero before that.
    return *level().hero;
}
CBack& background() {
    return world().background;
}
CBoomBox& sound() {
    return world().sound;
}
SPlayState& play() {
    return world().play;
}

} // namespace the
