// The data directory watched for saves (--watch): a script or pattern
// written in place or renamed over its name is told once the notes have
// been quiet, several files saved together once; an editor's temporary,
// backup and hidden files, and other files, are not; a directory that is
// not there cannot be watched.
#include "support/temp_dir.h"
#include "workbench/data_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using testing_support::CTempDir;

// What the watch tells within ten times its settling time, or "".
std::string told(CDataWatch& watch) {
    const auto until = std::chrono::steady_clock::now() + 10 * CDataWatch::SETTLE;
    std::string changed;
    while (std::chrono::steady_clock::now() < until) {
        if (watch.take_change(changed))
            return changed;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "";
}

TEST(DataWatch, TellsSavedScriptsAndPatternsOnceAndNothingElse) {
    CTempDir dir;
    std::ofstream(dir.file("level1.luc")) << "wait_time(1)\n";
    CDataWatch watch;
    std::string error;
    ASSERT_TRUE(watch.start(dir.path(), error)) << error;
    const struct {
        const char* what;
        const char* files;      // written in turn, each closed
        const char* renamed_to; // then the last one renamed to this, or ""
        const char* told;
    } cases[] = {
        {"saved in place", "level1.luc", "", "level1.luc"},
        {"written beside and renamed over it", "level1.luc.tmp", "level1.luc", "level1.luc"},
        {"a new pattern", "boss.xml", "", "boss.xml"},
        {"two saved together", "level1.luc boss.xml", "", "level1.luc, boss.xml"},
        {"an editor's backup and swap files", "level1.luc~ .level1.luc.swp", "", ""},
        {"a picture and a description", "ship.png ship.png.spr", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string last, files = c.files;
        for (std::size_t at = 0; at < files.size();) {
            const std::size_t end = std::min(files.find(' ', at), files.size());
            last = files.substr(at, end - at);
            std::ofstream(dir.file(last)) << "-- " << c.what << "\n";
            at = end + 1;
        }
        if (*c.renamed_to) {
            ASSERT_EQ(std::rename(dir.file(last).c_str(), dir.file(c.renamed_to).c_str()), 0);
        }
        EXPECT_EQ(told(watch), c.told);
        // Told once: nothing more until the next save.
        std::string again;
        EXPECT_FALSE(watch.take_change(again)) << again;
    }
}

TEST(DataWatch, ADirectoryThatIsNotThereIsNotWatched) {
    CTempDir dir;
    CDataWatch watch;
    std::string error, changed;
    EXPECT_FALSE(watch.start(dir.file("vexal"), error));
    EXPECT_NE(error.find(dir.file("vexal") + ": "), std::string::npos) << error;
    EXPECT_FALSE(watch.take_change(changed));
}

} // namespace
