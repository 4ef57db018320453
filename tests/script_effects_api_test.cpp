// The particle_, background_, sound_ and music_ script functions through
// their real bindings on the host state: argument order, file lookup in the
// data directory, argument errors, and calls made before the game started.
#include "audio/boom_box.h"
#include "graphics/background.h"
#include "graphics/particle_manager.h"
#include "script/script.h"
#include "support/temp_dir.h"
#include "tools/assets/png_writer.h"
#include "tools/assets/wav_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

// Runs a chunk on the host state; returns the error text, empty on success,
// and leaves the chunk's results on the stack.
std::string run(lua_State* state, const std::string& code) {
    // The || stops at the first failure, so a chunk that does not compile is never called. Both
    // failures leave one message on top of the stack, which is why they can share the handling
    // below.
    if (luaL_loadstring(state, code.c_str()) != 0 || lua_pcall(state, 0, LUA_MULTRET, 0) != 0) {
        // Copied before the pop, because Lua owns the characters and may collect them once the
        // value has left the stack.
        std::string error = lua_tostring(state, -1);
        lua_pop(state, 1);
        return error;
    }
    return "";
}

// Runs a chunk that returns one number.
double run_number(lua_State* state, const std::string& code) {
    // The chunk may leave no result or several, so the height from before the call serves both to
    // detect a result and to drop them all afterwards.
    int top = lua_gettop(state);
    std::string error = run(state, code);
    EXPECT_EQ(error, "") << code;
    // The fallback of -1 is a value no caller here expects, so a chunk that fails or returns
    // nothing also fails the caller's own comparison instead of passing as identifier 0.
    double value = lua_gettop(state) > top ? lua_tonumber(state, -1) : -1;
    lua_settop(state, top);
    return value;
}

// Gives each test a script host of its own. The managers the bindings work on are installed by the
// tests or by a derived fixture, so a test that installs none sees the state before the game
// starts.
class ScriptEffectsApi : public ::testing::Test {
  protected:
    void SetUp() override { script = std::make_unique<CScript>(); }
    // The game pointers refer to objects in the test body or in a derived fixture. The body's
    // locals are already gone here, so the pointers are cleared before another test could follow
    // them.
    void TearDown() override {
        game::pmanager = nullptr;
        game::background = nullptr;
        game::boom_box = nullptr;
    }
    lua_State* state() const { return script->get_state(); }

    std::unique_ptr<CScript> script;
};

TEST_F(ScriptEffectsApi, ParticleFunctionsTakeTheirArgumentsInOrder) {
    CParticleManager particles;
    game::pmanager = &particles;
    // The colour is set first because it applies to particles made after it. The calls then create
    // 1 + 1 + 8 = 10 particles.
    ASSERT_EQ(run(state(), "particle_set_colour(0.25, 0.5, 0.75, 0.125)\n"
                           "particle_create_angle(100, 200, 20, 90)\n"
                           "particle_create_to(50, 60, 10)\n"
                           "for i = 1, 8 do particle_create_from(192, 224, 30) end"),
              "");
    const auto& list = particles.get_particles();
    ASSERT_EQ(list.size(), 10u);
    // One iterator walks the list through the whole test, so the checks depend on the particles
    // standing in the order of their creation.
    auto it = list.begin();

    const CParticle& up = **it++;
    EXPECT_FLOAT_EQ(up.x, 100);
    EXPECT_FLOAT_EQ(up.y, 200);
    EXPECT_EQ(up.lifetime, 20u);
    // An angle of 90 degrees points along positive y. The x part is compared with a tolerance
    // because the cosine of a rounded right angle is not exactly zero.
    EXPECT_NEAR(up.x_speed, 0, 1e-5);
    // The speed is accepted within a range: 30 to 59 units spread over the lifetime of 20 frames,
    // so 1.5 to 2.95 units per frame.
    EXPECT_GE(up.y_speed, 30.0f / 20 - 1e-5);
    EXPECT_LE(up.y_speed, 59.0f / 20 + 1e-5);
    EXPECT_FLOAT_EQ(up.colour.r, 0.25f);
    EXPECT_FLOAT_EQ(up.colour.g, 0.5f);
    EXPECT_FLOAT_EQ(up.colour.b, 0.75f);
    EXPECT_FLOAT_EQ(up.colour.a, 0.125f);

    // A converging particle arrives at its point when its lifetime ends.
    const CParticle& in = **it++;
    EXPECT_EQ(in.lifetime, 10u);
    // The starting point is not known to the test, so it follows the path instead: start plus 10
    // frames of speed must give x = 50, and likewise y = 60 below.
    EXPECT_NEAR(in.x + 10 * in.x_speed, 50, 1e-3);
    EXPECT_NEAR(in.y + 10 * in.y_speed, 60, 1e-3);

    for (; it != list.end(); ++it) {
        const CParticle& out = **it;
        EXPECT_FLOAT_EQ(out.x, 192);
        EXPECT_FLOAT_EQ(out.y, 224);
        EXPECT_EQ(out.lifetime, 30u);
        // The direction is left open, so the length of the speed vector is checked. With a
        // lifetime of 30 it lies between 30/30 = 1 and 59/30, about 1.97.
        float speed = std::hypot(out.x_speed, out.y_speed);
        EXPECT_GE(speed, 1.0f - 1e-5f);
        EXPECT_LE(speed, 59.0f / 30 + 1e-5f);
    }
}

TEST_F(ScriptEffectsApi, BackgroundFunctionsTakeTheirArgumentsInOrder) {
    CBack ground{};
    // These starting values differ from what the script sets, which tells replacing from adding:
    // rotation_x must become 10, not -45 + 10 = -35.
    ground.rotation_x = -45;
    ground.speed_y = 0.01f;
    ground.fog_density = 0.1f;
    game::background = &ground;

    ASSERT_EQ(run(state(), "background_set_speed(0.5, 0.25)\n"
                           "background_set_rotation(10, 20, 30)\n"
                           "background_set_rotation_speed(0, 0, 1)\n"
                           "background_set_fog_colour(0.1, 0.2, 0.3, 0.4)\n"
                           "background_set_fog_density(0.2, -0.01)"),
              "");
    // The script function takes the y speed first: 0.5 goes to speed_y and 0.25 to speed_x. The
    // two values differ so that a swap would show.
    EXPECT_FLOAT_EQ(ground.speed_y, 0.5f);
    EXPECT_FLOAT_EQ(ground.speed_x, 0.25f);
    EXPECT_FLOAT_EQ(ground.rotation_x, 10);
    EXPECT_FLOAT_EQ(ground.rotation_y, 20);
    EXPECT_FLOAT_EQ(ground.rotation_z, 30);
    EXPECT_FLOAT_EQ(ground.rotation_speed_x, 0);
    EXPECT_FLOAT_EQ(ground.rotation_speed_y, 0);
    EXPECT_FLOAT_EQ(ground.rotation_speed_z, 1);
    EXPECT_FLOAT_EQ(ground.fog_colour[0], 0.1f);
    EXPECT_FLOAT_EQ(ground.fog_colour[1], 0.2f);
    EXPECT_FLOAT_EQ(ground.fog_colour[2], 0.3f);
    EXPECT_FLOAT_EQ(ground.fog_colour[3], 0.4f);
    EXPECT_FLOAT_EQ(ground.fog_density, 0.2f);
    EXPECT_FLOAT_EQ(ground.fog_density_speed, -0.01f);

    // The rotation speed turns the ground from where it stands, about z only.
    for (int frame = 0; frame < 3; ++frame)
        ground.think();
    // Three frames at rotation speeds of 0 and 1 leave x at 10 and take z from 30 to 33.
    EXPECT_FLOAT_EQ(ground.rotation_x, 10);
    EXPECT_FLOAT_EQ(ground.rotation_z, 33);
}

// The sound functions on a real sound box (SDL's dummy driver), with the
// files in a data directory in a temporary working directory.
class ScriptSoundApi : public ScriptEffectsApi {
  protected:
    void SetUp() override {
        ScriptEffectsApi::SetUp();
        // Shuts down whatever SDL state an earlier test left behind, so that the sound box created
        // below starts from nothing.
        SDL_Quit();
        make_data();
        // Entered before any script call, since the bindings look for the data directory relative
        // to the working directory.
        cwd = std::make_unique<CWorkingDirectory>(dir.path());
        box = std::make_unique<CBoomBox>();
        // A disabled box would make the playing checks meaningless; a fatal failure in SetUp keeps
        // the test body from running.
        ASSERT_FALSE(box->is_disabled());
        game::boom_box = box.get();
    }
    // The order matters: the base class clears game::boom_box before the box it points to is
    // destroyed, and SDL is shut down last because the box still needs it while being destroyed.
    void TearDown() override {
        ScriptEffectsApi::TearDown();
        box.reset();
        cwd.reset();
        SDL_Quit();
    }

    void make_data() {
        ASSERT_EQ(mkdir(dir.file("vexal").c_str(), 0755), 0);
        // The vectors count samples, two per stereo frame. The shot lasts half a second and the
        // theme four seconds, long enough not to end by itself between a play call and the check
        // after it.
        std::vector<int16_t> shot(SHOT_FRAMES * 2, 6000);
        std::vector<int16_t> theme(22050 * 2 * 4, -6000);
        ASSERT_TRUE(assets::write_wav(dir.file("vexal/shot.wav"), shot, 2, 22050));
        ASSERT_TRUE(assets::write_wav(dir.file("vexal/theme.wav"), theme, 2, 22050));
        // Without the separator the name would find this one instead.
        std::vector<int16_t> decoy(500 * 2, 6000);
        // Its length gives it away: 500 frames make 2000 bytes of sound, where the right file
        // makes 11025 * 4 = 44100.
        ASSERT_TRUE(assets::write_wav(dir.file("vexalshot.wav"), decoy, 2, 22050));
    }

    static const int SHOT_FRAMES = 11025;
    // Declared before cwd and box, so it is destroyed after them and the directory outlives its
    // users.
    CTempDir dir;
    std::unique_ptr<CWorkingDirectory> cwd;
    std::unique_ptr<CBoomBox> box;
};

TEST_F(ScriptSoundApi, SoundCreateLoadsTheNamedFileFromTheDataDirectory) {
    EXPECT_EQ(run_number(state(), "return sound_create('shot.wav')"), 0);
    ASSERT_TRUE(box->sound(0));
    ASSERT_NE(box->sound(0)->chunk, nullptr);
    // 16-bit stereo at the output rate is taken over byte for byte.
    EXPECT_EQ(box->sound(0)->chunk->alen, static_cast<Uint32>(SHOT_FRAMES * 4));

    EXPECT_EQ(run(state(), "sound_play(0)"), "");
    EXPECT_EQ(Mix_Playing(-1), 1);
    // The first sound goes to channel 0, and comparing pointers shows that the mixer plays the
    // chunk the box holds, not some other one.
    EXPECT_EQ(Mix_GetChunk(0), box->sound(0)->chunk);
}

TEST_F(ScriptSoundApi, MissingSoundFileStillGetsAnIdentifier) {
    // How a null pointer prints with %p depends on the C library, so the expected text is produced
    // the same way instead of being written out.
    char null_text[32];
    std::snprintf(null_text, sizeof null_text, "%p", static_cast<void*>(nullptr));
    testing::internal::CaptureStderr();
    double id = run_number(state(), "return sound_create('missing.wav')");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("\nError: failed to load sound from SDL_RWops ") + null_text + "\n");
    EXPECT_EQ(id, 0);
    // The failed load has used up identifier 0, so the next sound gets 1.
    EXPECT_EQ(run_number(state(), "return sound_create('shot.wav')"), 1);

    testing::internal::CaptureStderr();
    // Three kinds of unusable identifier: 0 exists but has no sound, 2 lies past the last one, and
    // -1 is negative. Each is ignored without a script error or a message.
    EXPECT_EQ(run(state(), "sound_play(0) sound_play(2) sound_play(-1)"), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(ScriptSoundApi, SoundDestroyFreesTheSlotForTheNextSound) {
    ASSERT_EQ(run(state(), "a = sound_create('shot.wav') b = sound_create('shot.wav')"), "");
    // A weak pointer watches the sound without keeping it alive. Holding a shared one here would
    // stop the destruction that the test looks for.
    std::weak_ptr<CSound> first = box->sound(0);
    EXPECT_EQ(run(state(), "sound_destroy(a)"), "");
    EXPECT_TRUE(first.expired());
    // Slot 0 is used again although b still holds slot 1; appending would have returned 2.
    EXPECT_EQ(run_number(state(), "return sound_create('shot.wav')"), 0);
}

TEST_F(ScriptSoundApi, MusicPlayStartsTheFileAndAMissingOneStopsIt) {
    EXPECT_EQ(run(state(), "music_play('theme.wav')"), "");
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    ASSERT_TRUE(box->current_music());
    EXPECT_NE(box->current_music()->music, nullptr);

    testing::internal::CaptureStderr();
    EXPECT_EQ(run(state(), "music_play('missing.wav')"), "");
    std::string errors = testing::internal::GetCapturedStderr();
    // A search backwards from position 0 can match only at the start, so this is a prefix test.
    // The pointer text that follows in the message is not compared.
    EXPECT_EQ(errors.rfind("\nError: failed to load music from SDL_RWops ", 0), 0u) << errors;
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

struct SBadCall {
    const char* code;
    const char* error; // a fragment of the Lua error
};

class ScriptEffectsArguments : public ScriptEffectsApi,
                               public ::testing::WithParamInterface<SBadCall> {};

// The arguments are checked before anything happens: no particle, no
// change of the ground.
TEST_P(ScriptEffectsArguments, RaiseAndChangeNothing) {
    CParticleManager particles;
    CBack ground{};
    // Both managers are installed so that a call that got past its argument check would leave a
    // visible trace. The sound box stays null, so the sound rows also show that arguments are
    // checked before the game's state.
    game::pmanager = &particles;
    game::background = &ground;
    std::string error = run(state(), GetParam().code);
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
    EXPECT_TRUE(particles.get_particles().empty());
    EXPECT_FLOAT_EQ(ground.speed_x, 0);
    EXPECT_FLOAT_EQ(ground.speed_y, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ScriptEffectsArguments,
    ::testing::Values(SBadCall{"particle_create_angle(1, 2, 3)", "Wrong arguments number!"},
                      SBadCall{"particle_create_from(1, 2, 3, 4)", "Wrong arguments number!"},
                      SBadCall{"particle_create_to(1, 'two', 3)", "bad argument #2"},
                      SBadCall{"background_set_speed(1)", "Wrong arguments number!"},
                      SBadCall{"background_set_speed('fast', 1)", "bad argument #1"},
                      SBadCall{"sound_create()", "Wrong arguments number!"},
                      SBadCall{"sound_play({})", "bad argument #1"},
                      SBadCall{"music_play('a', 'b')", "Wrong arguments number!"}));

// While "init" and "hero" load, the particle manager, the ground and the
// sound box do not exist yet: every call is reported and returns nothing.
class ScriptEffectsBeforeStart : public ScriptEffectsApi,
                                 public ::testing::WithParamInterface<const char*> {};

TEST_P(ScriptEffectsBeforeStart, IsReportedAndIgnored) {
    std::string call = GetParam();
    std::string name = call.substr(0, call.find('('));
    testing::internal::CaptureStderr();
    // select('#', ...) counts the values returned, so a returned nil would give 1. A result of 0
    // means nothing came back at all, and -1 from run_number would mean that the chunk failed.
    double results = run_number(state(), "return select('#', " + call + ")");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              name + ": the game has not started yet; call ignored\n");
    EXPECT_EQ(results, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ScriptEffectsBeforeStart,
    ::testing::Values("particle_set_colour(1, 0, 0, 1)", "particle_create_from(1, 2, 3)",
                      "particle_create_to(1, 2, 3)", "particle_create_angle(1, 2, 3, 4)",
                      "background_set_speed(1, 2)", "background_set_rotation(1, 2, 3)",
                      "background_set_rotation_speed(1, 2, 3)",
                      "background_set_fog_colour(1, 2, 3, 4)", "background_set_fog_density(1, 2)",
                      "sound_create('shot.wav')", "sound_destroy(0)", "sound_play(0)",
                      "music_play('theme.wav')"),
    [](const auto& info) {
        // Test names may not contain parentheses or commas, so the arguments are cut off. The
        // names stay unique because each row calls a different function.
        std::string call = info.param;
        return call.substr(0, call.find('('));
    });

} // namespace
