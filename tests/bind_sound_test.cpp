// The sound_ and music_ script functions (bind_sound.cpp) through their real
// bindings on a bare host with a real sound box: file lookup in the data
// directory, identifiers, music.
#include "support/script_binding_fixture.h"
#include "support/temp_dir.h"
#include "tools/assets/wav_writer.h"

#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The sound functions on a real sound box (SDL's dummy driver), with the
// files in a data directory in a temporary working directory.
class ScriptSoundApi : public ScriptEffectsApi {
  protected:
    // The temporary directory has to be the working directory before a script names a file, and
    // the box has to exist before start() receives its raw pointer. The fixture keeps ownership of
    // the box. SDL is shut down first so that the box opens the audio device itself, and a
    // disabled box ends the setup before start().
    void SetUp() override {
        ScriptEffectsApi::SetUp();
        SDL_Quit();
        make_data();
        cwd = std::make_unique<CWorkingDirectory>(dir.path());
        box = std::make_unique<CBoomBox>();
        ASSERT_FALSE(box->is_disabled());
        start(nullptr, nullptr, box.get());
    }
    // The base fixture is taken down first, while the box handed to start() is still alive. The
    // box then goes before the final SDL_Quit(). Since dir is declared before the other members,
    // it is destroyed last and outlives the working directory object.
    void TearDown() override {
        ScriptEffectsApi::TearDown();
        box.reset();
        cwd.reset();
        SDL_Quit();
    }

    void make_data() {
        ASSERT_EQ(mkdir(dir.file("vexal").c_str(), 0755), 0);
        std::vector<int16_t> shot(SHOT_FRAMES * 2, 6000);
        // Four seconds of stereo: 22050 frames x 2 channels x 4 = 176400 samples. The length
        // leaves the music still running when a test asks whether it plays.
        std::vector<int16_t> theme(22050 * 2 * 4, -6000);
        ASSERT_TRUE(assets::write_wav(dir.file("vexal/shot.wav"), shot, 2, 22050));
        ASSERT_TRUE(assets::write_wav(dir.file("vexal/theme.wav"), theme, 2, 22050));
        // Without the separator the name would find this one instead.
        std::vector<int16_t> decoy(500 * 2, 6000);
        ASSERT_TRUE(assets::write_wav(dir.file("vexalshot.wav"), decoy, 2, 22050));
    }

    // Half a second at 22050 Hz. At 4 bytes a frame the loaded chunk is 44100 bytes, while the
    // 500-frame decoy would give 2000, so the chunk length alone tells which file was found.
    static const int SHOT_FRAMES = 11025;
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
    // With -1 the mixer counts the playing channels over the whole set. The chunk comparison that
    // follows then shows that channel 0 plays the very chunk the box holds, not a copy.
    EXPECT_EQ(Mix_Playing(-1), 1);
    EXPECT_EQ(Mix_GetChunk(0), box->sound(0)->chunk);
}

TEST_F(ScriptSoundApi, MissingSoundFileStillGetsAnIdentifier) {
    char null_text[32];
    // How a null pointer prints with %p is up to the C library, so the expected text is made with
    // the same conversion instead of being written out.
    std::snprintf(null_text, sizeof null_text, "%p", static_cast<void*>(nullptr));
    testing::internal::CaptureStderr();
    double id = run_number(state(), "return sound_create('missing.wav')");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("\nError: failed to load sound from SDL_RWops ") + null_text + "\n");
    EXPECT_EQ(id, 0);
    // The failed load kept slot 0, so the next sound gets 1.
    EXPECT_EQ(run_number(state(), "return sound_create('shot.wav')"), 1);

    testing::internal::CaptureStderr();
    // Three ways to name nothing playable: slot 0 holds a sound without a chunk, 2 is just past
    // the two slots in use, and -1 is no valid identifier. None may raise or print.
    EXPECT_EQ(run(state(), "sound_play(0) sound_play(2) sound_play(-1)"), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(ScriptSoundApi, SoundDestroyFreesTheSlotForTheNextSound) {
    ASSERT_EQ(run(state(), "a = sound_create('shot.wav') b = sound_create('shot.wav')"), "");
    // A weak pointer watches the sound without keeping it alive. The sound was never played, so no
    // channel holds it and destroying the slot must free it at once.
    std::weak_ptr<CSound> first = box->sound(0);
    EXPECT_EQ(run(state(), "sound_destroy(a)"), "");
    EXPECT_TRUE(first.expired());
    // Slot 1 is still taken by b, so getting 0 shows that the freed slot is reused and the table
    // does not grow to 2.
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
    // rfind with start position 0 can match only at the beginning, which makes this a prefix test.
    // The pointer text after the prefix is left unchecked.
    EXPECT_EQ(errors.rfind("\nError: failed to load music from SDL_RWops ", 0), 0u) << errors;
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

} // namespace
