// Where the data set is read from: the working directory when it holds one,
// else the installed data folder, and which opens the root redirects.
#include "resources/data_root.h"
#include "resources/data_stream.h"

#include "support/data_set.h"
#include "support/temp_dir.h"
#include "tools/assets/png_writer.h"
#include "tools/assets/zip_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> bytes_of(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// What a folder holds.
enum class EHolds { NOTHING, DIRECTORY, ARCHIVE, UPPER_ARCHIVE, FILE_NAMED_LIKE_DIRECTORY };

void fill(const std::string& folder, EHolds holds) {
    fs::create_directories(folder);
    switch (holds) {
    case EHolds::NOTHING:
        assets::write_file(folder + "/unrelated.txt", "not data");
        break;
    case EHolds::DIRECTORY:
        fs::create_directories(folder + "/vexal");
        break;
    case EHolds::ARCHIVE:
        assets::write_zip(folder + "/vexal.dat", {{"ui.png", bytes_of("x")}});
        break;
    case EHolds::UPPER_ARCHIVE:
        assets::write_zip(folder + "/vexal.DAT", {{"ui.png", bytes_of("x")}});
        break;
    case EHolds::FILE_NAMED_LIKE_DIRECTORY:
        // In a build directory "vexal" is the game binary.
        assets::write_file(folder + "/vexal", "an executable");
        break;
    }
}

// Restores the working directory as the root when a test ends.
struct SRootGuard {
    ~SRootGuard() { resources::set_data_root(""); }
};

} // namespace

TEST(DataRoot, WorkingDirectoryFirstThenTheInstalledFolder) {
    struct SCase {
        const char* name;
        EHolds working;
        EHolds installed;
        bool installed_exists;
        bool expect_installed;
    };
    const SCase cases[] = {
        {"directory here, archive installed", EHolds::DIRECTORY, EHolds::ARCHIVE, true, false},
        {"archive here, archive installed", EHolds::ARCHIVE, EHolds::ARCHIVE, true, false},
        {"upper-case archive here", EHolds::UPPER_ARCHIVE, EHolds::ARCHIVE, true, false},
        {"nothing here, archive installed", EHolds::NOTHING, EHolds::ARCHIVE, true, true},
        {"nothing here, upper-case archive installed", EHolds::NOTHING, EHolds::UPPER_ARCHIVE, true,
         true},
        {"nothing here, directory installed", EHolds::NOTHING, EHolds::DIRECTORY, true, true},
        {"a file named vexal here", EHolds::FILE_NAMED_LIKE_DIRECTORY, EHolds::ARCHIVE, true, true},
        {"nothing anywhere", EHolds::NOTHING, EHolds::NOTHING, true, false},
        {"installed folder missing", EHolds::NOTHING, EHolds::NOTHING, false, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string working = dir.file("work");
        const std::string installed = dir.file("usr/share/games/vexal");
        fill(working, c.working);
        if (c.installed_exists)
            fill(installed, c.installed);
        EXPECT_EQ(resources::choose_data_root(working, installed),
                  c.expect_installed ? installed : "");
        // "" stands for the working directory itself.
        CWorkingDirectory cwd(working);
        EXPECT_EQ(resources::choose_data_root("", installed), c.expect_installed ? installed : "");
    }
}

TEST(DataRoot, InstalledFolderIsFoundBesideTheExecutablesPrefix) {
    EXPECT_EQ(resources::installed_data_folder("/usr/games/vexal"), "/usr/share/games/vexal");
    EXPECT_EQ(resources::installed_data_folder("/opt/game/games/vexal"),
              "/opt/game/share/games/vexal");
}

TEST(DataRoot, OnlyRelativeReadsAreRedirected) {
    SRootGuard guard;
    CTempDir dir;
    const std::string installed = dir.file("share/games/vexal");
    fs::create_directories(installed + "/vexal");
    assets::write_zip(installed + "/vexal.dat", {{"ui.png", bytes_of("installed archive")}});
    assets::write_file(installed + "/vexal/only_dir.txt", "installed directory");
    const std::string working = dir.file("work");
    fs::create_directories(working);
    assets::write_file(working + "/absolute.txt", "read as given");
    CWorkingDirectory cwd(working);

    resources::set_data_root(installed);
    EXPECT_EQ(read_stream("vexal/ui.png"), "installed archive");
    EXPECT_EQ(read_stream("vexal/only_dir.txt"), "installed directory");
    EXPECT_EQ(read_stream("vexal/absent.png"), "<null>");
    EXPECT_EQ(read_stream((working + "/absolute.txt").c_str()), "read as given");

    resources::set_data_root("");
    EXPECT_EQ(read_stream("vexal/ui.png"), "<null>");
}
