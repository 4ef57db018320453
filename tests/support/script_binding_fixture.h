// A bare script host with the script functions and no world around them,
// for the tests of functions whose world objects a test sets up itself:
// particles, the ground, sound.
#pragma once

#include "audio/boom_box.h"
#include "bind/bind.h"
#include "graphics/background.h"
#include "graphics/particle_manager.h"
#include "script/script.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace testing_support {

// Runs a chunk on the host state; returns the error text, empty on success,
// and leaves the chunk's results on the stack.
inline std::string run(lua_State* state, const std::string& code) {
    if (luaL_loadstring(state, code.c_str()) != 0 || lua_pcall(state, 0, LUA_MULTRET, 0) != 0) {
        std::string error = lua_tostring(state, -1);
        lua_pop(state, 1);
        return error;
    }
    return "";
}

// Runs a chunk that returns one number.
inline double run_number(lua_State* state, const std::string& code) {
    int top = lua_gettop(state);
    std::string error = run(state, code);
    EXPECT_EQ(error, "") << code;
    double value = lua_gettop(state) > top ? lua_tonumber(state, -1) : -1;
    lua_settop(state, top);
    return value;
}

// Until start(), the game has not started: calls that need it are refused.
class ScriptEffectsApi : public ::testing::Test {
  protected:
    void SetUp() override {
        script = std::make_unique<CScript>();
        bind::register_all(script->get_state(), &bindings);
    }
    lua_State* state() const { return script->get_state(); }
    // The game starts with these objects (any may be null).
    void start(CParticleManager* particles, CBack* ground, CBoomBox* sound) {
        bindings.particles = particles;
        bindings.background = ground;
        bindings.sound = sound;
        bindings.started = true;
    }

    SBindings bindings;
    std::unique_ptr<CScript> script;
};

} // namespace testing_support
