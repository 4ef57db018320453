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
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using testing_support::CTempDir;

// These tests pin down the recording format from both sides: a file laid out by hand is read and
// written again, a set of steps goes through CInputRecorder and comes back through CInputReplay,
// and spoiled files are handed to the reader to see which reason it gives. A recording is a header
// of 40 bytes followed by steps of 11 bytes, and the tests reach into it by those offsets, so a
// change of layout has to be carried into the hand-made bytes, the offsets and the size checks
// together. Files live in a temporary directory, and a recorder is destroyed or closed before its
// file is read back.
std::vector<uint8_t> read_bytes(const std::string& path) {
    std::string text = testing_support::read_text(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A recording of three steps and three stops of the time guard (one in the
// first level's start-up, one in the first step, one in the start-up of the
// level built after the third) written byte by byte from the layout the
// guide documents: a round trip alone would not see the writer and the
// reader swap the same two fields.
std::vector<uint8_t> three_steps_by_hand() {
    std::vector<uint8_t> bytes = {'V',  'E',  'X',  'A',  'L', 'R',
                                  'E',  'C',  4,    0,    0,   0, // format version
                                  0x78, 0x56, 0x34, 0x12,         // seed
                                  2,    0,    0,    0,            // stage
                                  3,    0,    0,    0};           // difficulty
    std::string version = VEXAL_VERSION;
    version.resize(16, '\0');
    bytes.insert(bytes.end(), version.begin(), version.end());
    const std::vector<uint8_t> flags = {3, 0, 0, 0}; // the ship untouchable, a practice run
    bytes.insert(bytes.end(), flags.begin(), flags.end());
    for (const std::string& text : {std::string("boss2"), std::string("Jade Set")}) {
        std::string field = text;
        field.resize(64, '\0');
        bytes.insert(bytes.end(), field.begin(), field.end()); // start mark, data set
    }
    for (int k = 0; k < 16; ++k)
        bytes.push_back(static_cast<uint8_t>(0xA0 + k)); // the data set's digest
    const std::vector<uint8_t> steps = {
        0x02, 0x00, 0x00, 0x00, 0x10, 0x27, 0x00, 0x00, 0x00, 0x00, 0x40, // start-up stop
        0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x80, 0x3f, 0x02, 0x00, 0x00, // 0.5, 1, pressed
        0x05, 0x00, 0x00, 0x00, 0xe8, 0x03, 0x00, 0x00, 0x03, 0x00, 0x20, // stop in the step
        0x00, 0x00, 0x49, 0x40, 0x00, 0x00, 0x80, 0x3e, 0x01, 0x02, 0x01, // extra held
        0x00, 0x00, 0xc0, 0xbf, 0x00, 0x00, 0x00, 0x00, 0xff, 0x01, 0x16, // restart, confirm
        0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x40, // stop after it
    };
    bytes.insert(bytes.end(), steps.begin(), steps.end());
    return bytes;
}

TEST(Recording, TheDocumentedByteLayoutIsReadAndWritten) {
    CTempDir pinned_dir;
    const std::string pinned = pinned_dir.file("three_steps.rec");
    ASSERT_TRUE(assets::write_file(pinned, three_steps_by_hand()));
    struct SStep {
        SControllerState state;
        bool restart;
    };
    const SStep steps[] = {
        {{0.5f, 1.0f, EDGE_PRESSED, EDGE_NONE, false}, false},
        {{3.140625f, 0.25f, EDGE_HELD, EDGE_PRESSED, true}, false},
        {{-1.5f, 0.0f, EDGE_RELEASED, EDGE_HELD, false, 5}, true},
    };
    std::string error;
    CInputReplay replay;
    ASSERT_TRUE(replay.open(pinned, error)) << error;
    EXPECT_EQ(replay.get_seed(), 0x12345678u);
    EXPECT_EQ(replay.get_info().stage, 2u);
    EXPECT_EQ(replay.get_info().difficulty, 3u);
    EXPECT_EQ(replay.get_info().version, VEXAL_VERSION);
    EXPECT_TRUE(replay.get_info().god);
    EXPECT_TRUE(replay.get_info().practice);
    EXPECT_EQ(replay.get_info().start_mark, "boss2");
    EXPECT_EQ(replay.get_info().data_set, "Jade Set");
    std::string digest;
    for (int k = 0; k < 16; ++k)
        digest += static_cast<char>(0xA0 + k);
    EXPECT_EQ(replay.get_info().data_digest, digest);
    ASSERT_EQ(replay.steps(), 3u);
    const std::vector<SGuardStop> start_up = {{2, 10000, 0}}, in_first = {{5, 1000, 3}},
                                  after_third = {{1, 1, 256}};
    EXPECT_EQ(replay.start_stops(), start_up);
    for (const SStep& expected : steps) {
        SControllerState state{};
        bool restart = false;
        ASSERT_TRUE(replay.next(state, restart));
        EXPECT_EQ(state.angle, expected.state.angle);
        EXPECT_EQ(state.speed, expected.state.speed);
        EXPECT_EQ(state.focus, expected.state.focus);
        EXPECT_EQ(state.fire, expected.state.fire);
        EXPECT_EQ(state.extra, expected.state.extra);
        EXPECT_EQ(state.menu, expected.state.menu);
        EXPECT_EQ(restart, expected.restart);
        const bool first = &expected == &steps[0], third = &expected == &steps[2];
        EXPECT_EQ(replay.step_stops(), first ? in_first : std::vector<SGuardStop>{});
        EXPECT_EQ(replay.after_step_stops(), third ? after_third : std::vector<SGuardStop>{});
    }
    // Past the end (--frames asked for more) a step has no stops of its
    // own: the last step's are not made again.
    SControllerState past{};
    bool restart = false;
    EXPECT_FALSE(replay.next(past, restart));
    EXPECT_TRUE(replay.after_step_stops().empty());
    EXPECT_TRUE(replay.step_stops().empty());
    CTempDir dir;
    {
        CInputRecorder recorder;
        SRecordingInfo info;
        info.seed = 0x12345678u;
        info.stage = 2;
        info.difficulty = 3;
        info.god = info.practice = true;
        info.start_mark = "boss2";
        info.data_set = "Jade Set";
        info.data_digest = digest;
        ASSERT_TRUE(recorder.open(dir.file("again.rec"), info, error));
        recorder.write_stop(start_up[0], GUARD_AFTER_STEP);
        for (const SStep& step : steps) {
            recorder.write(step.state, step.restart);
            if (&step == &steps[0])
                recorder.write_stop(in_first[0], GUARD_IN_STEP);
        }
        recorder.write_stop(after_third[0], GUARD_AFTER_STEP);
    }
    EXPECT_EQ(read_bytes(dir.file("again.rec")), read_bytes(pinned));
}

TEST(Recording, WhatIsWrittenIsReadBackExactly) {
    CTempDir dir;
    std::string path = dir.file("run.rec");
    std::vector<SControllerState> states = {
        {0, 0, EDGE_NONE, EDGE_NONE, false},
        {3.14159274f, 1, EDGE_PRESSED, EDGE_RELEASED, true, 6},
        {-1.5707964f, 0.7071068f, EDGE_HELD, EDGE_PRESSED, false, 1},
        {5.4977875f, 1e-7f, EDGE_RELEASED, EDGE_HELD, true, 5},
    };
    std::string error;
    {
        CInputRecorder recorder;
        SRecordingInfo info;
        info.seed = 123456789u;
        ASSERT_TRUE(recorder.open(path, info, error)) << error;
        for (size_t k = 0; k < states.size(); ++k)
            recorder.write(states[k], k == 2); // a restart after the third step
        EXPECT_TRUE(recorder.close());
    }
    std::vector<uint8_t> bytes = read_bytes(path);
    ASSERT_EQ(bytes.size(), RECORDING_HEADER_SIZE + 11u * states.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "VEXALREC");
    EXPECT_EQ(bytes[8], 4); // version 4, little-endian
    EXPECT_EQ(bytes[12], 123456789u & 0xFF);

    CInputReplay replay;
    ASSERT_TRUE(replay.open(path, error)) << error;
    EXPECT_EQ(replay.get_seed(), 123456789u);
    EXPECT_EQ(replay.steps(), states.size());
    for (size_t k = 0; k < states.size(); ++k) {
        const SControllerState& expected = states[k];
        SControllerState state{};
        bool restart = false;
        ASSERT_TRUE(replay.next(state, restart));
        EXPECT_EQ(restart, k == 2);
        EXPECT_EQ(std::memcmp(&state.angle, &expected.angle, sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(&state.speed, &expected.speed, sizeof(float)), 0);
        EXPECT_EQ(state.focus, expected.focus);
        EXPECT_EQ(state.fire, expected.fire);
        EXPECT_EQ(state.extra, expected.extra);
        EXPECT_EQ(state.menu, expected.menu);
    }
    SControllerState after{};
    bool restart = false;
    EXPECT_FALSE(replay.next(after, restart));
    EXPECT_TRUE(replay.finished());
}

// The two sinks of a run take the same records: the file keeps the still
// passes and goes on past a stage's end, the stage's recording keeps the
// end (for the replay chooser) and no passes, and nothing before a stage
// begins. Both read back as recordings.
TEST(Recording, TheFileAndTheStagesRecordingKeepWhatEachIsFor) {
    CTempDir dir;
    std::string error;
    SRecordingInfo info;
    info.seed = 77;
    CInputRecorder file;
    ASSERT_TRUE(file.open(dir.file("run.rec"), info, error)) << error;
    CStageRecording stage;
    const SControllerState held{1.5f, 1, EDGE_HELD, EDGE_PRESSED, true, 0};
    const SGuardStop stop{3, 1000, 2};
    std::vector<IRecordingSink*> sinks = {&file, &stage};
    for (IRecordingSink* sink : sinks)
        sink->write(held, false); // before the stage begins
    stage.begin(info);
    for (IRecordingSink* sink : sinks) {
        sink->write(held, false);
        sink->write_stop(stop, GUARD_IN_STEP);
        sink->write_menu_pass(SMenuPass{4, 5, 0});
        sink->write_stage_end(1234);
    }
    ASSERT_TRUE(file.close());
    // Header, then records of 11 bytes: two steps, a stop and a pass in the
    // file; a step, a stop and the end in the stage's recording.
    const std::vector<uint8_t> run = read_bytes(dir.file("run.rec"));
    ASSERT_EQ(run.size(), RECORDING_HEADER_SIZE + 4 * 11u);
    EXPECT_EQ(run.back() >> 5, 3); // a pass last
    ASSERT_EQ(stage.bytes().size(), RECORDING_HEADER_SIZE + 3 * 11u);
    EXPECT_EQ(
        std::vector<uint8_t>(stage.bytes().begin(), stage.bytes().begin() + RECORDING_HEADER_SIZE),
        std::vector<uint8_t>(run.begin(), run.begin() + RECORDING_HEADER_SIZE));
    EXPECT_EQ(stage.bytes().back() >> 5, 4); // the end last
    ASSERT_TRUE(assets::write_file(dir.file("stage.vxr"),
                                   std::string(stage.bytes().begin(), stage.bytes().end())));
    CInputReplay saved;
    ASSERT_TRUE(saved.open(dir.file("stage.vxr"), error)) << error;
    EXPECT_EQ(saved.steps(), 1u);
    EXPECT_EQ(saved.get_info().score, 1234);
    stage.clear();
    stage.write(held, false);
    EXPECT_TRUE(stage.bytes().empty());
}

TEST(Recording, FilesThatAreNotOneAreRefusedWithAReason) {
    CTempDir dir;
    std::string good = dir.file("good.rec");
    std::string error;
    {
        CInputRecorder recorder;
        SRecordingInfo info;
        info.seed = 7;
        ASSERT_TRUE(recorder.open(good, info, error));
        recorder.write(SControllerState{1, 1, EDGE_PRESSED, EDGE_NONE, false});
        recorder.write(SControllerState{1, 1, EDGE_HELD, EDGE_NONE, false});
    }
    std::vector<uint8_t> bytes = read_bytes(good);
    const size_t H = RECORDING_HEADER_SIZE;
    auto changed = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> copy = bytes;
        copy[at] = value;
        return copy;
    };
    auto with_version = [&](const char* version) {
        std::vector<uint8_t> copy = bytes;
        std::fill(copy.begin() + 24, copy.begin() + 40, 0);
        std::copy(version, version + std::strlen(version), copy.begin() + 24);
        return copy;
    };
    auto with_float = [&](size_t at, float value) {
        std::vector<uint8_t> copy = bytes;
        std::memcpy(&copy[at], &value, sizeof value);
        return copy;
    };
    struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string error;
    } cases[] = {
        {"empty", {}, "is not a vexal recording"},
        {"an image", assets::encode_png(assets::SImage(2, 2)), "is not a vexal recording"},
        {"a later format", changed(8, 5),
         "is a vexal recording of format version 5; this game reads version 4"},
        {"the first format", changed(8, 1),
         std::string("was recorded by an earlier version of vexal; this is vexal ") +
             VEXAL_VERSION + ", whose runs play differently"},
        {"the second format (no stops of the time guard)", changed(8, 2),
         std::string("was recorded by an earlier version of vexal; this is vexal ") +
             VEXAL_VERSION + ", whose runs play differently"},
        {"the third format (no flags, start or data set)", changed(8, 3),
         std::string("was recorded by an earlier version of vexal; this is vexal ") +
             VEXAL_VERSION + ", whose runs play differently"},
        {"an unknown flag", changed(40, 4),
         "is damaged: its header's flags or the mark it starts from are none this game writes"},
        {"a start that is no mark", changed(44, '!'),
         "is damaged: its header's flags or the mark it starts from are none this game writes"},
        {"another version of the game", with_version("0.1.9"),
         std::string("was recorded by vexal 0.1.9; this is vexal ") + VEXAL_VERSION +
             ", whose runs play differently"},
        {"no such stage", changed(16, 0), "is damaged: it names stage 0 at difficulty 2"},
        {"no such difficulty", changed(20, 4), "is damaged: it names stage 1 at difficulty 4"},
        {"an unknown fire state", changed(H + 11 + 9, 7),
         "is damaged: step 2 holds no controller state"},
        {"an unknown kind of record", changed(H + 10, 0xE0),
         "is damaged: step 1 holds no controller state"},
        {"a stop in a step before the first step", changed(H + 10, 0x20),
         "is damaged: record 1 holds no stop of the time guard"},
        {"an unknown menu key", changed(H + 10, 7 << 2),
         "is damaged: step 1 holds no controller state"},
        {"an angle that is no number", with_float(H, std::nanf("")),
         "is damaged: step 1 holds no controller state"},
        {"a speed past the controller's", with_float(H + 11 + 4, 3e38f),
         "is damaged: step 2 holds no controller state"},
        {"a negative speed", with_float(H + 4, -1), "is damaged: step 1 holds no controller state"},
    };
    for (const auto& c : cases) {
        std::string path = dir.file("bad.rec");
        ASSERT_TRUE(assets::write_file(path, c.bytes));
        CInputReplay replay;
        EXPECT_FALSE(replay.open(path, error)) << c.name;
        EXPECT_EQ(error, path + " " + c.error) << c.name;
    }
    // A recording whose run died while writing a step plays the whole
    // steps before it, with a warning.
    {
        std::string path = dir.file("torn.rec");
        ASSERT_TRUE(assets::write_file(path, std::vector<uint8_t>(bytes.begin(), bytes.end() - 3)));
        CInputReplay torn;
        ASSERT_TRUE(torn.open(path, error));
        EXPECT_EQ(error, path + " ends in the middle of a step (8 bytes); the steps before it are "
                                "played");
        EXPECT_EQ(torn.steps(), (bytes.size() - RECORDING_HEADER_SIZE) / 11 - 1);
    }
    // Only a regular file is read: a device or a FIFO is refused at once,
    // without waiting for a writer or reading for ever.
    CInputReplay endless;
    EXPECT_FALSE(endless.open("/dev/zero", error));
    EXPECT_EQ(error, "/dev/zero is not a regular file");
    const std::string fifo = dir.file("x.vxr");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    CInputReplay piped;
    EXPECT_FALSE(piped.open(fifo, error));
    EXPECT_EQ(error, fifo + " is not a regular file");
    CInputReplay missing;
    EXPECT_FALSE(missing.open(dir.file("none.rec"), error));
    EXPECT_EQ(error,
              "cannot read the recording " + dir.file("none.rec") + ": there is no such file");
    // Nor is a FIFO written into, read or not: only a regular file is
    // written over.
    CInputRecorder recorder;
    EXPECT_FALSE(recorder.open(fifo, SRecordingInfo{}, error));
    EXPECT_EQ(error, "cannot write the recording: " + fifo +
                         " is not a regular file: it is not written over");
}

// A recording is made under a temporary name and takes its own at once, so
// that a killed run leaves it where it was asked for: a link planted at the
// temporary name is not written through, and a final name that is a link is
// refused with its name. What the links point to stays as it was.
TEST(Recording, NothingPlantedRedirectsARecording) {
    CTempDir dir;
    const std::string precious = dir.file("precious");
    ASSERT_TRUE(assets::write_file(precious, std::vector<uint8_t>{'o', 'w', 'n'}));
    const std::string path = dir.file("run.rec");
    ASSERT_EQ(::symlink(precious.c_str(), (path + ".tmp-" + std::to_string(::getpid())).c_str()),
              0);
    std::string error;
    {
        CInputRecorder recorder;
        ASSERT_TRUE(recorder.open(path, SRecordingInfo{}, error)) << error;
        // On disk under its name before the first step, as a killed run leaves it.
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        recorder.write(SControllerState{0, 1, EDGE_NONE, EDGE_PRESSED, false}, false);
        CInputReplay early;
        ASSERT_TRUE(early.open(path, error)) << error;
        EXPECT_EQ(early.steps(), 1u);
        EXPECT_TRUE(recorder.close());
    }
    EXPECT_EQ(read_bytes(precious), (std::vector<uint8_t>{'o', 'w', 'n'}));

    const std::string link = dir.file("linked.rec");
    ASSERT_EQ(::symlink(precious.c_str(), link.c_str()), 0);
    CInputRecorder refused;
    EXPECT_FALSE(refused.open(link, SRecordingInfo{}, error));
    EXPECT_EQ(error, "cannot write the recording: " + link +
                         " is a symbolic link: it is not written over");
    EXPECT_EQ(read_bytes(precious), (std::vector<uint8_t>{'o', 'w', 'n'}));
}

// What the replay chooser lists of a recording comes from its header and
// its last records alone: the stage, difficulty, seed and score a replay
// reads whole, the steps from the whole records less those after the last
// step (a stop among the steps counts as one). A recording damaged in the
// middle is summarised all the same (a replay refuses it), and a file that
// is none, or larger than one can be, is refused with the replay's reason.
TEST(Recording, ASummaryReadsTheHeaderAndTheLastRecordsAlone) {
    CTempDir dir;
    std::string error;
    SRecordingInfo info;
    info.seed = 5;
    info.stage = 2;
    info.difficulty = 3;
    std::vector<uint8_t> bytes = recording_header(info);
    for (int k = 0; k < 10000; ++k) {
        append_step(bytes, SControllerState{0.5f, 1, EDGE_HELD, EDGE_NONE, false}, false);
        if (k == 5000)
            append_stop(bytes, SGuardStop{1, 1000, 0}, GUARD_IN_STEP);
    }
    const std::vector<uint8_t> without_end = bytes;
    append_stop(bytes, SGuardStop{2, 500, 1}, GUARD_IN_STEP);
    append_stage_end(bytes, 987654321);
    append_stop(bytes, SGuardStop{1, 10, 0}, GUARD_AFTER_STEP);
    bytes.insert(bytes.end(), 5, 0); // a torn record
    auto damaged = bytes;
    damaged[RECORDING_HEADER_SIZE + 3000 * 11 + 9] = 7; // an unknown fire state
    struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool plays;
        long long score;
    } cases[] = {
        {"a stage's end", bytes, true, 987654321},
        {"no end", without_end, true, -1},
        {"damaged in the middle", damaged, false, 987654321},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("long.vxr");
        ASSERT_TRUE(assets::write_file(path, c.bytes));
        SRecordingSummary summary;
        ASSERT_TRUE(summarise_recording(path, summary, error)) << error;
        EXPECT_EQ(summary.info.stage, 2u);
        EXPECT_EQ(summary.info.difficulty, 3u);
        EXPECT_EQ(summary.info.seed, 5u);
        EXPECT_EQ(summary.info.score, c.score);
        EXPECT_EQ(summary.steps, 10001);
        CInputReplay whole;
        ASSERT_EQ(whole.open(path, error), c.plays) << error;
        if (c.plays) {
            EXPECT_EQ(whole.get_info().score, c.score);
            EXPECT_EQ(summary.steps, static_cast<long long>(whole.steps()) + 1);
        }
    }

    const std::string large = dir.file("large.vxr");
    ASSERT_TRUE(assets::write_file(large, bytes));
    ASSERT_EQ(truncate(large.c_str(), (off_t{64} << 20) + 1), 0);
    std::vector<uint8_t> later = bytes;
    later[8] = 5;
    const std::string image = dir.file("image.vxr"), later_format = dir.file("later.vxr");
    ASSERT_TRUE(assets::write_file(image, assets::encode_png(assets::SImage(2, 2))));
    ASSERT_TRUE(assets::write_file(later_format, later));
    for (const std::string& path :
         {image, later_format, large, dir.file("none.vxr"), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        std::string replay_error;
        CInputReplay whole;
        ASSERT_FALSE(whole.open(path, replay_error));
        SRecordingSummary summary;
        EXPECT_FALSE(summarise_recording(path, summary, error));
        EXPECT_EQ(error, replay_error);
    }
}

} // namespace
