// Recordings: what is written comes back exactly, and files that are not a
// recording, of another version, cut short or holding impossible states are
// refused with a reason.
#include "input/recording.h"

#include "support/temp_dir.h"
#include "tools/assets/png_writer.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testing_support::CTempDir;

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::string text = testing_support::read_text(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(Recording, WhatIsWrittenIsReadBackExactly) {
    CTempDir dir;
    std::string path = dir.file("run.rec");
    std::vector<SControllerState> states = {
        {0, 0, 0, 0, false},
        {3.14159274f, 1, 2, -1, true},
        {-1.5707964f, 0.7071068f, 1, 2, false},
        {5.4977875f, 1e-7f, -1, 1, true},
    };
    std::string error;
    {
        CInputRecorder recorder;
        ASSERT_TRUE(recorder.open(path, 123456789u, error)) << error;
        for (const auto& state : states)
            recorder.write(state);
        EXPECT_TRUE(recorder.close());
    }
    std::vector<uint8_t> bytes = read_bytes(path);
    ASSERT_EQ(bytes.size(), 16u + 11u * states.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "VEXALREC");
    EXPECT_EQ(bytes[8], 1); // version 1, little-endian
    EXPECT_EQ(bytes[12], 123456789u & 0xFF);

    CInputReplay replay;
    ASSERT_TRUE(replay.open(path, error)) << error;
    EXPECT_EQ(replay.get_seed(), 123456789u);
    EXPECT_EQ(replay.steps(), states.size());
    for (const auto& expected : states) {
        SControllerState state{};
        ASSERT_TRUE(replay.next(state));
        EXPECT_EQ(std::memcmp(&state.angle, &expected.angle, sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(&state.speed, &expected.speed, sizeof(float)), 0);
        EXPECT_EQ(state.focus, expected.focus);
        EXPECT_EQ(state.fire, expected.fire);
        EXPECT_EQ(state.extra, expected.extra);
    }
    SControllerState after{};
    EXPECT_FALSE(replay.next(after));
    EXPECT_TRUE(replay.finished());
}

TEST(Recording, FilesThatAreNotOneAreRefusedWithAReason) {
    CTempDir dir;
    std::string good = dir.file("good.rec");
    std::string error;
    {
        CInputRecorder recorder;
        ASSERT_TRUE(recorder.open(good, 7, error));
        recorder.write(SControllerState{1, 1, 2, 0, false});
        recorder.write(SControllerState{1, 1, 1, 0, false});
    }
    std::vector<uint8_t> bytes = read_bytes(good);
    auto changed = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> copy = bytes;
        copy[at] = value;
        return copy;
    };
    std::vector<uint8_t> nan_angle = bytes;
    float nan = std::nanf("");
    std::memcpy(&nan_angle[16], &nan, sizeof nan);
    struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string error;
    } cases[] = {
        {"empty", {}, "is not a vexal recording"},
        {"an image", assets::encode_png(assets::SImage(2, 2)), "is not a vexal recording"},
        {"another version", changed(8, 2),
         "is a vexal recording of format version 2; this game reads version 1"},
        {"cut short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 3),
         "is damaged: it ends in the middle of a step"},
        {"an unknown fire state", changed(16 + 11 + 9, 7),
         "is damaged: step 2 holds no controller state"},
        {"an extra flag of 2", changed(16 + 10, 2), "is damaged: step 1 holds no controller state"},
        {"an angle that is no number", nan_angle, "is damaged: step 1 holds no controller state"},
    };
    for (const auto& c : cases) {
        std::string path = dir.file("bad.rec");
        ASSERT_TRUE(assets::write_file(path, c.bytes));
        CInputReplay replay;
        EXPECT_FALSE(replay.open(path, error)) << c.name;
        EXPECT_EQ(error, path + " " + c.error) << c.name;
    }
    CInputReplay missing;
    EXPECT_FALSE(missing.open(dir.file("none.rec"), error));
    EXPECT_EQ(error, "cannot read the recording " + dir.file("none.rec"));
}

} // namespace
