// A bare script host with the script functions and no world around them,
// for the tests of functions whose world objects a test sets up itself (or
// leaves out, to see a call made before the game started): particles, the
// ground, sound.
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

struct SBadCall {
    const char* code;
    const char* error; // a fragment of the Lua error
};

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

    // A call with wrong arguments raises before anything happens: no
    // particle, no change of the ground, and with a sound box, no sound, no
    // music, nothing playing.
    void expect_refused_changing_nothing(const SBadCall& call, CBoomBox* sound = nullptr) {
        CParticleManager particles;
        CBack ground;
        start(&particles, &ground, sound);
        std::string error = run(state(), call.code);
        EXPECT_NE(error.find(call.error), std::string::npos) << error;
        EXPECT_TRUE(particles.get_particles().empty());
        EXPECT_FLOAT_EQ(ground.speed_x, 0);
        EXPECT_FLOAT_EQ(ground.speed_y, 0);
        EXPECT_FLOAT_EQ(ground.fog_density, 0.1f);
        if (sound) {
            EXPECT_EQ(sound->sound_slots(), 0u);
            EXPECT_FALSE(sound->current_music());
            EXPECT_EQ(Mix_Playing(-1), 0);
            EXPECT_EQ(Mix_PlayingMusic(), 0);
        }
    }

    SBindings bindings;
    std::unique_ptr<CScript> script;
};

// While "init" and "hero" load, the particle manager, the ground and the
// sound box do not exist yet: every call is reported and returns nothing.
inline void expect_reported_before_start(lua_State* state, const std::string& call) {
    std::string name = call.substr(0, call.find('('));
    testing::internal::CaptureStderr();
    double results = run_number(state, "return select('#', " + call + ")");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              name + ": the game has not started yet; call ignored\n");
    EXPECT_EQ(results, 0);
}

// Names a call's case after its function.
inline std::string function_of(const std::string& call) {
    return call.substr(0, call.find('('));
}

} // namespace testing_support
