#include "support/world_fixture.h"

#include "core/engine.h"
#include "core/world.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/hero.h"
#include "graphics/background.h"
#include "graphics/particle_manager.h"
#include "graphics/sprite_manager.h"
#include "graphics/sprite_sheet_manager.h"
#include "script/script.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <filesystem>
#include <fstream>
#include <memory>

namespace testing_support {

namespace {

void add_sheet(const char* name, unsigned short width, unsigned short height,
               SAnimationTable animations) {
    game::ssmanager->adopt(name, std::make_unique<CSpriteSheet>(width, height, width * 4,
                                                                height * 4, std::move(animations)));
}

} // namespace

CTestWorld::CTestWorld(bool started) : working(directory.path()) {
    std::filesystem::create_directory(directory.file("vexal"));
    game::ssmanager = new CSpriteSheetManager;
    game::smanager = new CSpriteManager;
    game::script = new CScript;
    add_sheet("kel_2.png", 64, 64, {});
    add_sheet("bullet.png", 10, 10, {{0, 5, 1, 5}, {2, 3, 3, 3}});
    add_sheet("wide.png", 64, 64, {});
    if (started)
        start();
}

void CTestWorld::start() {
    game::engine = new CEngine(SNoWindow{});
    game::background = new CBack{};
    game::hero = new CHero(std::string("kel_2.png"));
    game::ebmanager = new CEnemyBulletManager;
    game::pmanager = new CParticleManager;
}

CTestWorld::~CTestWorld() {
    game::release_world();
}

void CTestWorld::step(int count) {
    for (int k = 0; k < count; ++k) {
        ++game::engine->frame;
        game::engine->think();
        // As the main loop does before it takes the next events, so keys
        // pressed between two steps are edges in the second.
        game::engine->controller->save_old();
    }
}

void CTestWorld::write_script(const std::string& name, const std::string& source) const {
    std::ofstream out(directory.file("vexal/" + name + ".luc"), std::ios::binary);
    out << source;
}

std::string CTestWorld::run(const std::string& code) const {
    lua_State* state = game::script->get_call_state();
    if (luaL_loadstring(state, code.c_str()) != 0 ||
        game::script->protected_call(state, 0, 0) != 0) {
        std::string error = lua_tostring(state, -1) ? lua_tostring(state, -1) : "(no message)";
        lua_pop(state, 1);
        return error;
    }
    return "";
}

double CTestWorld::number(const std::string& expression) const {
    lua_State* state = game::script->get_call_state();
    std::string code = "return " + expression;
    if (luaL_loadstring(state, code.c_str()) != 0 || lua_pcall(state, 0, 1, 0) != 0) {
        lua_pop(state, 1);
        return -12345.678;
    }
    double value = lua_isnumber(state, -1) ? lua_tonumber(state, -1) : -12345.678;
    lua_pop(state, 1);
    return value;
}

std::string CTestWorld::text(const std::string& expression) const {
    lua_State* state = game::script->get_call_state();
    std::string code = "return " + expression;
    if (luaL_loadstring(state, code.c_str()) != 0 || lua_pcall(state, 0, 1, 0) != 0) {
        std::string error = std::string("error: ") + lua_tostring(state, -1);
        lua_pop(state, 1);
        return error;
    }
    std::string value;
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
    return game::script->get_state();
}

int CTestWorld::host_stack_height() const {
    return lua_gettop(host());
}

} // namespace testing_support
