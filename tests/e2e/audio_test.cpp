// Sound and music on the real binary: SDL's disk audio driver writes the
// mixed output to a file, which shows what a level played. All data comes
// from the archive vexal.dat.
#include "support/data_set.h"
#include "support/game_process.h"
#include "support/temp_dir.h"
#include "tools/assets/wav_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>

using namespace testing_support;

namespace {

// Constant-valued samples: mixed at full volume onto silence they arrive in
// the output unchanged, so each source can be recognised by its value.
const int16_t SHOT_VALUE = 3000;
const int16_t THEME_VALUE = 5000;

std::vector<uint8_t> constant_wav(int frames, int16_t value) {
    return assets::encode_wav(std::vector<int16_t>(static_cast<size_t>(frames) * 2, value), 2,
                              22050);
}

long file_size(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

std::vector<int16_t> read_samples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                          (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return samples;
}

CDataSet audio_data_set() {
    CDataSet data;
    data.set("shot.wav", constant_wav(22050, SHOT_VALUE));
    data.set("theme.wav", constant_wav(22050, THEME_VALUE));
    return data;
}

// SDL's disk driver announces itself on the error stream; the game's own
// lines are what is left.
std::string without_disk_driver_banner(const std::string& errors) {
    std::string rest;
    size_t start = 0;
    while (start < errors.size()) {
        size_t end = errors.find('\n', start);
        end = end == std::string::npos ? errors.size() : end + 1;
        std::string line = errors.substr(start, end - start);
        if (line.rfind("WARNING: You are using the SDL disk writer", 0) != 0 &&
            line.rfind(" Writing to file [", 0) != 0)
            rest += line;
        start = end;
    }
    return rest;
}

// Starts the game with the disk driver and the arguments, waits for the
// marker file the level writes when its code has run and for the driver to
// write a good stretch after it, then quits.
std::vector<int16_t> play_level(const std::string& level, std::string& errors,
                                const std::vector<std::string>& arguments = {}) {
    CTempDir dir;
    CDataSet data = audio_data_set();
    data.set_script("level1", level + "\nlocal f = io.open('started.txt', 'w') f:close()\n");
    data.write_archive(dir.path());
    std::string output = dir.file("out.raw");
    CGameProcess game(
        dir.path(),
        {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", output}, {"SDL_DISKAUDIODELAY", "20"}},
        arguments);
    EXPECT_TRUE(game.find_window());
    EXPECT_TRUE(wait_until([&] { return file_size(dir.file("started.txt")) >= 0; }));
    long at_start = file_size(output);
    // 32 mixing buffers of 1024 stereo frames after the level started.
    EXPECT_TRUE(wait_until([&] { return file_size(output) >= at_start + 32 * 4096; }));
    game.key("Escape");
    EXPECT_EQ(game.wait_exit(), 0);
    errors = without_disk_driver_banner(game.error_output());
    return read_samples(output);
}

struct SAudioLevel {
    const char* name;
    const char* level;
    std::set<int16_t> heard; // the non-zero sample values expected in the output
};

// The non-zero sample values of the output.
std::set<int16_t> values_heard(const std::vector<int16_t>& samples) {
    std::set<int16_t> heard;
    for (int16_t sample : samples)
        if (sample != 0)
            heard.insert(sample);
    return heard;
}

class AudioOutput : public ::testing::TestWithParam<SAudioLevel> {};

TEST_P(AudioOutput, HoldsWhatTheLevelPlayed) {
    std::string errors;
    std::vector<int16_t> samples = play_level(GetParam().level, errors);
    EXPECT_EQ(errors, "");
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(values_heard(samples), GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, AudioOutput,
    ::testing::Values(SAudioLevel{"Silent", "", {}},
                      SAudioLevel{"Sound", "sound_play(sound_create('shot.wav'))", {SHOT_VALUE}},
                      SAudioLevel{"Music", "music_play('theme.wav')", {THEME_VALUE}}),
    [](const auto& info) { return std::string(info.param.name); });

// --skip-to plays the steps before where it shows the stage without their
// sounds, and the stage sounds again from there: a sound played at step
// 101 of a skip to 600 (a second long, so it would still be heard at 606)
// is not in the output, one played at step 606 is, alone.
TEST(SkippedAudio, IsUnheardUpToWhereTheStageShowsAndHeardFromThere) {
    std::string errors;
    std::vector<int16_t> samples = play_level("local skipped = sound_create('shot.wav')\n"
                                              "local shown = sound_create('theme.wav')\n"
                                              "wait_time(100) sound_play(skipped)\n"
                                              "wait_time(505) sound_play(shown)",
                                              errors, {"--skip-to", "600"});
    EXPECT_EQ(errors, "");
    EXPECT_EQ(values_heard(samples), std::set<int16_t>{THEME_VALUE});
}

// "init" and "hero" run while the engine is being built, before the particle
// manager, the ground and the sound box exist: their effect calls are
// reported, return nothing, and the game still starts.
TEST(AudioBeforeStart, EffectCallsInInitAreReportedAndTheGameRuns) {
    CTempDir dir;
    CDataSet data = audio_data_set();
    data.set_script("init", "spritesheet_load('fontg.png')\n"
                            "spritesheet_load('kel_2.png')\n"
                            "local f = io.open('init.txt', 'w')\n"
                            "f:write(select('#', sound_create('shot.wav')), ' ')\n"
                            "f:write(select('#', particle_create_from(1, 2, 3)), ' ')\n"
                            "f:write(select('#', background_set_speed(1, 2)))\n"
                            "f:close()\n");
    data.set_script("hero", "music_play('theme.wav')\n");
    data.set_script("level1", "local f = io.open('started.txt', 'w') f:close()\n");
    data.write_archive(dir.path());
    CGameProcess game(dir.path());
    ASSERT_TRUE(game.find_window());
    EXPECT_TRUE(wait_until([&] { return file_size(dir.file("started.txt")) >= 0; }));
    game.key("Escape");
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(read_text(dir.file("init.txt")), "0 0 0");
    EXPECT_EQ(game.error_output(),
              "[start-up] sound_create: the game has not started yet; call ignored\n"
              "[start-up] particle_create_from: the game has not started yet; call ignored\n"
              "[start-up] background_set_speed: the game has not started yet; call ignored\n"
              "[start-up] music_play: the game has not started yet; call ignored\n");
}

} // namespace
