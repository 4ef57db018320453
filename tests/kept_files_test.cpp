// Kept files: the XDG folders, atomic replacement under injected faults (a
// full disk half-way through, a process killed half-way through), and the
// settings and high scores read back, refused when damaged and kept aside.
#include "resources/kept_file.h"
#include "session/scores.h"
#include "session/settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Sets (or, for nullopt, unsets) an environment variable for one scope.
class CEnvironment {
  public:
    CEnvironment(const char* name, std::optional<std::string> value) : name(name) {
        if (const char* was = std::getenv(name))
            saved = was;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~CEnvironment() {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }

  private:
    const char* name;
    std::optional<std::string> saved;
};

// Writes the first half of what it is given, then fails as a full disk does.
ssize_t half_then_full(int fd, const void* data, std::size_t size) {
    static bool wrote_half = false;
    if (!wrote_half && size > 1) {
        wrote_half = true;
        return ::write(fd, data, size / 2);
    }
    wrote_half = false;
    errno = ENOSPC;
    return -1;
}

// Writes the first half, then the process dies as a killed one does.
ssize_t half_then_killed(int fd, const void* data, std::size_t size) {
    // A write that fails is said (glibc's fortified write must be checked);
    // the process dies either way.
    if (::write(fd, data, size / 2) < 0)
        std::perror("half_then_killed");
    _exit(9);
}

std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct SFaultCase {
    const char* what;
    kept::WriteFunction fault;
    bool in_child;
};

class KeptFaults : public testing::TestWithParam<SFaultCase> {};

} // namespace

TEST(KeptFiles, FoldersFollowTheXdgVariablesAndFallBackToHome) {
    struct {
        std::optional<std::string> config, data, home;
        std::string want_config, want_data;
    } cases[] = {
        {"/x/conf", "/x/share", "/home/p", "/x/conf/vexal", "/x/share/vexal"},
        {std::nullopt, std::nullopt, "/home/p", "/home/p/.config/vexal",
         "/home/p/.local/share/vexal"},
        // Relative values are ignored, as the XDG rules say.
        {"conf", "", "/home/p", "/home/p/.config/vexal", "/home/p/.local/share/vexal"},
        {std::nullopt, std::nullopt, std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        CEnvironment config("XDG_CONFIG_HOME", c.config), data("XDG_DATA_HOME", c.data),
            home("HOME", c.home);
        EXPECT_EQ(kept::config_dir(), c.want_config);
        EXPECT_EQ(kept::data_dir(), c.want_data);
    }
}

TEST(KeptFiles, AWriteReplacesTheFileWholeAndCreatesItsFolders) {
    CTempDir dir;
    const std::string folder = dir.file("a/b/vexal");
    std::string error;
    ASSERT_TRUE(kept::make_dirs(folder, error)) << error;
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    ASSERT_TRUE(kept::write_atomically(folder + "/f", "old", error)) << error;
    ASSERT_TRUE(kept::write_atomically(folder + "/f", "new and longer", error)) << error;
    EXPECT_EQ(read_text(folder + "/f"), "new and longer");
    EXPECT_EQ(files_in(folder), std::vector<std::string>{"f"});
    // A folder that cannot be made is an error, not a crash or a success.
    ASSERT_TRUE(kept::write_atomically(dir.file("plain"), "x", error));
    EXPECT_FALSE(kept::make_dirs(dir.file("plain/sub"), error));
    EXPECT_NE(error.find("plain/sub"), std::string::npos) << error;
}

// A write that fails half-way leaves the old settings and scores whole: the
// failure is reported, and the files read back as they were.
TEST_P(KeptFaults, AWriteThatStopsHalfWayLeavesTheOldFilesWhole) {
    CTempDir dir;
    SSettings settings;
    CScoreTable scores;
    std::string error;
    auto enter = [](long long points) {
        return [points](CScoreTable& table) { table.submit({1, 2}, points, "2026-01-02"); };
    };
    ASSERT_TRUE(update_setting(dir.path(), settings, "sound_volume", "40", error)) << error;
    ASSERT_TRUE(update_scores(dir.path(), scores, enter(5000), error)) << error;
    const std::string old_settings = read_text(dir.file("settings"));
    const std::string old_scores = read_text(dir.file("scores"));

    SSettings changed = settings;
    CScoreTable better = scores;
    if (GetParam().in_child) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            kept::set_write_function(GetParam().fault);
            std::string ignored;
            update_setting(dir.path(), changed, "sound_volume", "90", ignored);
            update_scores(dir.path(), better, enter(9000), ignored);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 9) << "the fault never struck";
    } else {
        kept::set_write_function(GetParam().fault);
        EXPECT_FALSE(update_setting(dir.path(), changed, "sound_volume", "90", error));
        EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
        EXPECT_FALSE(update_scores(dir.path(), better, enter(9000), error));
        kept::set_write_function(nullptr);
        // Nothing but the two files and their locks is left behind.
        EXPECT_EQ(files_in(dir.path()),
                  (std::vector<std::string>{"scores", "scores.lock", "settings", "settings.lock"}));
    }
    EXPECT_EQ(read_text(dir.file("settings")), old_settings);
    EXPECT_EQ(read_text(dir.file("scores")), old_scores);
    EXPECT_EQ(load_settings(dir.path()).sound_volume, 40);
    EXPECT_EQ(load_scores(dir.path()).get({1, 2}).size(), 1u);
    // The next write succeeds over whatever the failed one left.
    ASSERT_TRUE(update_setting(dir.path(), changed, "sound_volume", "90", error)) << error;
    EXPECT_EQ(load_settings(dir.path()).sound_volume, 90);
}

INSTANTIATE_TEST_SUITE_P(Faults, KeptFaults,
                         testing::Values(SFaultCase{"FullDisk", half_then_full, false},
                                         SFaultCase{"Killed", half_then_killed, true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(KeptSettings, ReadBackAsWrittenWithUnknownNamesKept) {
    CTempDir dir;
    SSettings settings;
    std::string error;
    ASSERT_TRUE(settings.set("key_fire", "space", error)) << error;
    ASSERT_TRUE(settings.set("joy_pause", "9", error)) << error;
    ASSERT_TRUE(settings.set("music_volume", "35", error)) << error;
    ASSERT_TRUE(settings.set("scale", "3", error)) << error;
    ASSERT_TRUE(settings.set("full_screen", "1", error)) << error;
    EXPECT_TRUE(settings.show_frame_rate); // shown unless the player hides it
    ASSERT_TRUE(settings.set("show_frame_rate", "0", error)) << error;
    ASSERT_TRUE(settings.set("difficulty", "3", error)) << error;
    settings.unknown["from_a_newer_version"] = "yes";
    ASSERT_TRUE(kept::write_atomically(dir.file("settings"), settings.to_text(), error)) << error;
    SSettings read = load_settings(dir.path());
    EXPECT_EQ(read.keys.keys[ACTION_FIRE], SDLK_SPACE);
    EXPECT_EQ(read.keys.joystick[JOY_PAUSE], 9);
    EXPECT_EQ(read.music_volume, 35);
    EXPECT_EQ(read.sound_volume, 100);
    EXPECT_EQ(read.scale, 3);
    EXPECT_TRUE(read.full_screen);
    EXPECT_FALSE(read.show_frame_rate);
    EXPECT_EQ(read.difficulty, 3);
    EXPECT_EQ(read.to_text(), settings.to_text());
    EXPECT_NE(read.to_text().find("from_a_newer_version = yes\n"), std::string::npos);
}

TEST(KeptSettings, ABindingSwapsWithTheActionThatHadTheKeyAndReservedKeysAreRefused) {
    SSettings settings;
    std::string error, value;
    ASSERT_TRUE(settings.set("key_fire", "x", error)) << error;
    settings.get("key_cancel", value);
    EXPECT_EQ(value, "z"); // cancel takes fire's old key
    ASSERT_TRUE(settings.set("key_focus", "left shift", error));
    struct {
        const char* name;
        const char* value;
        const char* message;
    } refused[] = {
        {"key_fire", "escape", "key_fire takes the name of a key that is free to bind"},
        {"key_fire", "f5", "key_fire takes the name of a key that is free to bind"},
        {"key_up", "no such key", "key_up takes the name of a key"},
        {"sound_volume", "101", "sound_volume takes a whole number from 0 to 100"},
        {"music_volume", "-1", "music_volume takes a whole number from 0 to 100"},
        {"scale", "5", "scale takes 1, 2, 3 or 4"},
        {"show_frame_rate", "2", "show_frame_rate takes 0 or 1"},
        {"joy_fire", "32", "joy_fire takes a joystick button from 0 to 31"},
        {"difficulty", "0", "difficulty takes 1, 2 or 3"},
        {"volume", "3", "there is no setting \"volume\""},
    };
    const std::string before = settings.to_text();
    for (const auto& c : refused) {
        EXPECT_FALSE(settings.set(c.name, c.value, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    EXPECT_EQ(settings.to_text(), before);
}

TEST(KeptSettings, ADamagedFileGivesDefaultsAndIsKeptAside) {
    CTempDir dir;
    const std::string damaged[] = {"sound_volume = 50\nthis line has no equals sign\n",
                                   "sound_volume = 500\n", std::string("key_up = a\0b\n", 13),
                                   "sound_volume = \x1b[2J\xff\n"};
    for (std::size_t i = 0; i < std::size(damaged); ++i) {
        std::string error;
        ASSERT_TRUE(kept::write_atomically(dir.file("settings"), damaged[i], error));
        testing::internal::CaptureStderr();
        SSettings read = load_settings(dir.path());
        const std::string warning = testing::internal::GetCapturedStderr();
        EXPECT_EQ(read.to_text(), SSettings{}.to_text());
        const std::string aside =
            i == 0 ? "settings.damaged" : "settings.damaged-" + std::to_string(i + 1);
        EXPECT_NE(warning.find("is damaged"), std::string::npos) << warning;
        // What the file holds is told spelt out: it never drives the
        // terminal.
        if (i == 3) {
            EXPECT_NE(warning.find("not \"\\x1B[2J\\xFF\""), std::string::npos) << warning;
        }
        EXPECT_EQ(warning.find('\x1b'), std::string::npos) << warning;
        EXPECT_NE(warning.find("kept as " + dir.file(aside)), std::string::npos) << warning;
        EXPECT_EQ(read_text(dir.file(aside)), damaged[i]);
        EXPECT_FALSE(fs::exists(dir.file("settings")));
    }
    // A folder where the file should be cannot be read: defaults, a warning.
    fs::create_directory(dir.file("settings"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_settings(dir.path()).sound_volume, 100);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not a regular file"), std::string::npos);
}

TEST(KeptScores, TheTenBestOfEachStageAndDifficultyWithTheirDates) {
    CScoreTable scores;
    EXPECT_EQ(scores.submit({1, 2}, 100, "2026-01-01"), 1);
    EXPECT_EQ(scores.submit({1, 2}, 300, "2026-01-02"), 1);
    EXPECT_EQ(scores.submit({1, 2}, 100, "2026-01-03"), 3); // below the older equal score
    EXPECT_EQ(scores.submit({1, 3}, 50, "2026-01-04"), 1);  // another difficulty, its own table
    for (int i = 0; i < 7; ++i)
        scores.submit({1, 2}, 200, "2026-02-01");
    EXPECT_EQ(scores.get({1, 2}).size(), 10u);
    EXPECT_EQ(scores.submit({1, 2}, 100, "2026-03-01"), 0); // no better than the tenth
    EXPECT_EQ(scores.submit({1, 2}, 150, "2026-03-02"), 9);
    ASSERT_EQ(scores.get({1, 2}).size(), 10u);
    EXPECT_EQ(scores.get({1, 2}).front().points, 300);
    EXPECT_EQ(scores.get({1, 2}).back().date, "2026-01-01");
    EXPECT_TRUE(scores.get({2, 2}).empty());
    scores.reach(2);
    scores.reach(1);
    EXPECT_EQ(scores.reached(), 2);

    CTempDir dir;
    std::string error;
    ASSERT_TRUE(kept::write_atomically(dir.file("scores"), scores.to_text(), error)) << error;
    CScoreTable read = load_scores(dir.path());
    EXPECT_EQ(read.to_text(), scores.to_text());
    EXPECT_EQ(read.reached(), 2);

    for (const char* damaged : {"score 1 2 x 2026-01-01\n", "score 1 4 5 2026-01-01\n",
                                "score 1 2 5 yesterday\n", "reached 2 3\n", "points 5\n"}) {
        ASSERT_TRUE(kept::write_atomically(dir.file("scores"), damaged, error));
        testing::internal::CaptureStderr();
        EXPECT_TRUE(load_scores(dir.path()).get({1, 2}).empty()) << damaged;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("the high scores start empty"),
                  std::string::npos);
        EXPECT_FALSE(fs::exists(dir.file("scores")));
    }
}

// Two games running at once, each with the table it read at its start:
// each score goes into the table as the disk holds it at that moment, so
// neither game's score is lost, and a setting changed in one keeps what
// the other changed.
TEST(KeptScores, TwoGamesAtOnceLoseNeitherOnesScoresNorSettings) {
    CTempDir dir;
    CScoreTable first = load_scores(dir.path()), second = load_scores(dir.path());
    std::string error;
    int place = 0;
    ASSERT_TRUE(update_scores(
        dir.path(), first,
        [&](CScoreTable& t) {
            place = t.submit({1, 2}, 1000, "2026-01-02");
        },
        error))
        << error;
    EXPECT_EQ(place, 1);
    ASSERT_TRUE(update_scores(
        dir.path(), second,
        [&](CScoreTable& t) {
            place = t.submit({1, 2}, 500, "2026-01-03");
        },
        error))
        << error;
    EXPECT_EQ(place, 2); // below the first game's, which the second never read
    EXPECT_EQ(load_scores(dir.path()).get({1, 2}).size(), 2u);
    EXPECT_EQ(second.get({1, 2}).size(), 2u);

    SSettings one = load_settings(dir.path()), other = load_settings(dir.path());
    ASSERT_TRUE(update_setting(dir.path(), one, "sound_volume", "30", error)) << error;
    ASSERT_TRUE(update_setting(dir.path(), other, "key_fire", "space", error)) << error;
    const SSettings kept = load_settings(dir.path());
    EXPECT_EQ(kept.sound_volume, 30);
    EXPECT_EQ(kept.keys.keys[ACTION_FIRE], SDLK_SPACE);
    EXPECT_EQ(other.sound_volume, 30);

    // Four processes submitting at the same moment, under the lock.
    const std::string folder = dir.file("race");
    std::vector<pid_t> children;
    for (int k = 0; k < 4; ++k) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CScoreTable mine;
            std::string ignored;
            bool ok = true;
            for (int n = 0; n < 2; ++n)
                ok = update_scores(
                         folder, mine,
                         [&](CScoreTable& t) {
                             t.submit({1, 1}, 100 * k + n, "2026-01-04");
                         },
                         ignored) &&
                     ok;
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(load_scores(folder).get({1, 1}).size(), 8u);
}

// A file that is there but cannot be read now (here: no descriptor is
// left) is not damaged: loading it warns and leaves it where it is.
TEST(KeptScores, AFileThatCannotBeReadNowIsLeftWhereItIs) {
    CTempDir dir;
    std::string error;
    CScoreTable scores;
    ASSERT_TRUE(update_scores(
        dir.path(), scores,
        [](CScoreTable& t) {
            t.submit({1, 2}, 10, "2026-01-05");
        },
        error))
        << error;
    const std::string before = read_text(dir.file("scores"));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    testing::internal::CaptureStderr();
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    const CScoreTable read = load_scores(dir.path());
    setrlimit(RLIMIT_NOFILE, &saved);
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(read.get({1, 2}).empty());
    EXPECT_NE(warning.find("Warning: "), std::string::npos);
    EXPECT_EQ(warning.find("kept as"), std::string::npos) << warning;
    EXPECT_EQ(read_text(dir.file("scores")), before);
    EXPECT_FALSE(fs::exists(dir.file("scores.damaged")));
    EXPECT_EQ(load_scores(dir.path()).get({1, 2}).size(), 1u);
}

// However many damaged copies were kept before, a damaged file is moved
// aside under a new name, never written over.
TEST(KeptScores, ADamagedFileIsKeptAsideHoweverManyCopiesExist) {
    CTempDir dir;
    std::string error;
    for (int n = 1; n <= 1000; ++n)
        ASSERT_TRUE(kept::write_atomically(
            dir.file(n == 1 ? "scores.damaged" : "scores.damaged-" + std::to_string(n)), "old",
            error));
    ASSERT_TRUE(kept::write_atomically(dir.file("scores"), "not a score\n", error));
    testing::internal::CaptureStderr();
    CScoreTable scores = load_scores(dir.path());
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("kept as " + dir.file("scores.damaged-1001")), std::string::npos)
        << warning;
    EXPECT_EQ(read_text(dir.file("scores.damaged-1001")), "not a score\n");
    // Damaged again by the time a score is entered: kept aside again.
    ASSERT_TRUE(kept::write_atomically(dir.file("scores"), "still not a score\n", error));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(update_scores(
        dir.path(), scores,
        [](CScoreTable& t) {
            t.submit({1, 2}, 10, "2026-01-05");
        },
        error))
        << error;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_text(dir.file("scores.damaged-1002")), "still not a score\n");
    EXPECT_EQ(load_scores(dir.path()).get({1, 2}).size(), 1u);
}

namespace {

// What a neighbour may plant at the name a write uses for its temporary
// copy: a link to one of the player's files, or a FIFO nobody writes to.
enum EPlanted { PLANTED_LINK, PLANTED_FIFO };

void plant(EPlanted what, const std::string& at, const std::string& target) {
    if (what == PLANTED_LINK)
        ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0);
    else
        ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
}

} // namespace

namespace {

// The kept files as a running game writes them: each surface's file, a
// write, and whether what it wrote reads back.
struct SKeptSurface {
    const char* file;
    bool (*write)(const std::string& folder, std::string& error);
    bool (*kept)(const std::string& folder);
    bool locked; // written under file + ".lock"
};

const SKeptSurface KEPT_SURFACES[] = {
    {"settings",
     [](const std::string& folder, std::string& error) {
         SSettings settings;
         return update_setting(folder, settings, "sound_volume", "40", error);
     },
     [](const std::string& folder) { return load_settings(folder).sound_volume == 40; }, true},
    {"scores",
     [](const std::string& folder, std::string& error) {
         CScoreTable scores;
         return update_scores(
             folder, scores,
             [](CScoreTable& t) {
                 t.submit({1, 2}, 77, "2026-01-06");
             },
             error);
     },
     [](const std::string& folder) {
         return load_scores(folder).get({1, 2}).size() == 1;
     },
     true},
    {"run.vxr",
     [](const std::string& folder, std::string& error) {
         return kept::write_new(folder, "run", ".vxr", "a replay", error) == "run.vxr";
     },
     [](const std::string& folder) { return read_text(folder + "/run.vxr") == "a replay"; }, false},
};

} // namespace

// A link or a FIFO at the temporary name is neither written through nor
// waited for: the write takes a fresh name, the file it keeps is a regular
// one, and what was planted stays as it was. Each write runs in a child
// (whose number names the temporary) under an alarm, so a write that waits
// in open() fails in seconds.
TEST(KeptFiles, NothingPlantedAtTheTemporaryNameIsWrittenThroughOrWaitedFor) {
    for (const SKeptSurface& surface : KEPT_SURFACES) {
        for (EPlanted planting : {PLANTED_LINK, PLANTED_FIFO}) {
            SCOPED_TRACE(std::string(surface.file) +
                         (planting == PLANTED_LINK ? " link" : " fifo"));
            CTempDir dir;
            const std::string precious = dir.file("precious");
            { std::ofstream(precious) << "the player's own file\n"; }
            const std::string folder = dir.file("vexal");
            fs::create_directory(folder);
            const std::string planted_at = folder + "/" + surface.file + ".tmp-";
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::alarm(5);
                plant(planting, planted_at + std::to_string(::getpid()), precious);
                std::string error;
                const bool saved = surface.write(folder, error);
                if (!saved)
                    std::fprintf(stderr, "%s\n", error.c_str());
                _exit(saved ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status)) << "the write waited (or died), status " << status;
            EXPECT_EQ(WEXITSTATUS(status), 0);
            const std::string planted = planted_at + std::to_string(child);
            EXPECT_EQ(read_text(precious), "the player's own file\n");
            EXPECT_EQ(fs::symlink_status(folder + "/" + surface.file).type(),
                      fs::file_type::regular);
            EXPECT_EQ(fs::symlink_status(planted).type(),
                      planting == PLANTED_LINK ? fs::file_type::symlink : fs::file_type::fifo);
            EXPECT_TRUE(surface.kept(folder));
            // Nothing else is left behind: no temporary, nothing beside it.
            std::vector<std::string> expected = {surface.file, planted.substr(folder.size() + 1)};
            if (surface.locked)
                expected.push_back(std::string(surface.file) + ".lock");
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(files_in(folder), expected);
        }
    }
}

// A final name that is a link or not a regular file is not written over:
// the write is refused with its name, the link and what it points to stay.
TEST(KeptFiles, AFinalNameThatIsALinkOrNoFileIsRefusedWithItsName) {
    CTempDir dir;
    const std::string precious = dir.file("precious");
    { std::ofstream(precious) << "the player's own file\n"; }
    const std::string link = dir.file("linked");
    ASSERT_EQ(::symlink(precious.c_str(), link.c_str()), 0);
    const std::string fifo = dir.file("piped");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* says;
        fs::file_type stays;
    } cases[] = {{link, " is a symbolic link", fs::file_type::symlink},
                 {fifo, " is not a regular file", fs::file_type::fifo}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(kept::write_atomically(c.path, "new contents\n", error));
        EXPECT_EQ(error.rfind(c.path + c.says, 0), 0u) << error;
        EXPECT_EQ(fs::symlink_status(c.path).type(), c.stays);
    }
    EXPECT_EQ(read_text(precious), "the player's own file\n");
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"linked", "piped", "precious"}));
}

// A settings or scores file past what the game reads is damaged, not out of
// reach: it is kept aside at the start, or when a change finds it, and the
// new table is written, so no later score or setting is lost.
TEST(KeptScores, AnOversizedFileIsKeptAsideAndTheNewTableWritten) {
    const std::string oversized(1100 * 1024, '#');
    for (const SKeptSurface& surface : KEPT_SURFACES) {
        if (!surface.locked)
            continue; // a saved replay is never read back as a table
        SCOPED_TRACE(surface.file);
        const std::string path = std::string("/") + surface.file;
        CTempDir dir;
        std::string error;
        // Found at the start: kept aside with a warning; a change then writes.
        ASSERT_TRUE(kept::write_atomically(dir.path() + path, oversized, error)) << error;
        testing::internal::CaptureStderr();
        surface.kept(dir.path());
        const std::string warning = testing::internal::GetCapturedStderr();
        EXPECT_NE(warning.find(path + " is larger than "), std::string::npos) << warning;
        EXPECT_NE(warning.find("kept as " + dir.path() + path + ".damaged"), std::string::npos)
            << warning;
        EXPECT_EQ(read_text(dir.path() + path + ".damaged").size(), oversized.size());
        EXPECT_TRUE(surface.write(dir.path(), error)) << error;
        EXPECT_TRUE(surface.kept(dir.path()));
        // Found by a change (another program wrote it meanwhile): kept aside too.
        ASSERT_TRUE(kept::write_atomically(dir.path() + path, oversized, error)) << error;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(surface.write(dir.path(), error)) << error;
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(surface.kept(dir.path()));
        EXPECT_EQ(read_text(dir.path() + path + ".damaged-2").size(), oversized.size());
    }
}
