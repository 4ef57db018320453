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

// The text's characters are copied without a terminating zero, so an archive entry reads back
// equal to the string it was made from.
std::vector<uint8_t> bytes_of(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// What a folder holds.
enum class EHolds { NOTHING, DIRECTORY, ARCHIVE, UPPER_ARCHIVE, FILE_NAMED_LIKE_DIRECTORY };

// Puts a folder into one of the states above. The folder itself, with its parents, is created
// first in every state, so NOTHING means a folder that exists without a data set; a missing folder
// is tested by not calling this at all.
void fill(const std::string& folder, EHolds holds) {
    fs::create_directories(folder);
    switch (holds) {
    case EHolds::NOTHING:
        // An unrelated file keeps the folder from being empty, so a choice based on mere content
        // rather than on a data set would show up.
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
    // The root outlives a single test, so it is reset in a destructor, which also runs when a
    // failed ASSERT leaves the test early. Declared first in a test, the guard is destroyed last,
    // after the working directory and temporary folder objects.
    ~SRootGuard() { resources::set_data_root(""); }
};

} // namespace

TEST(DataRoot, WorkingDirectoryFirstThenTheInstalledFolder) {
    // With installed_exists false the installed folder is never created and the value of installed
    // goes unused. With expect_installed false the expected root is the empty string, whether the
    // working directory holds the data or neither place does.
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
        // Skipped for the last case alone, where the path handed to choose_data_root names a
        // folder that does not exist.
        if (c.installed_exists)
            fill(installed, c.installed);
        // Here the working folder is passed by its path, before the process moves into it. For
        // "nothing here, archive installed" the result is the installed path; for "archive here,
        // archive installed" it is empty, since the working folder wins.
        EXPECT_EQ(resources::choose_data_root(working, installed),
                  c.expect_installed ? installed : "");
        // "" stands for the working directory itself.
        CWorkingDirectory cwd(working);
        EXPECT_EQ(resources::choose_data_root("", installed), c.expect_installed ? installed : "");
    }
}

TEST(DataRoot, InstalledFolderIsFoundBesideTheExecutablesPrefix) {
    // The executable's name and the "games" folder around it are dropped and share/games/vexal is
    // put below what remains: /opt/game/games/vexal leaves /opt/game, so a prefix other than /usr
    // works as well.
    EXPECT_EQ(resources::installed_data_folder("/usr/games/vexal"), "/usr/share/games/vexal");
    EXPECT_EQ(resources::installed_data_folder("/opt/game/games/vexal"),
              "/opt/game/share/games/vexal");
}

TEST(DataRoot, OnlyRelativeReadsAreRedirected) {
    SRootGuard guard;
    CTempDir dir;
    const std::string installed = dir.file("share/games/vexal");
    fs::create_directories(installed + "/vexal");
    // The archive and the directory stand side by side with different files in them, so the two
    // reads below succeed only if both forms are searched under the same root.
    assets::write_zip(installed + "/vexal.dat", {{"ui.png", bytes_of("installed archive")}});
    assets::write_file(installed + "/vexal/only_dir.txt", "installed directory");
    const std::string working = dir.file("work");
    fs::create_directories(working);
    assets::write_file(working + "/absolute.txt", "read as given");
    // The working directory has no vexal of its own, so the relative names below can be found only
    // through the root.
    CWorkingDirectory cwd(working);

    resources::set_data_root(installed);
    EXPECT_EQ(read_stream("vexal/ui.png"), "installed archive");
    EXPECT_EQ(read_stream("vexal/only_dir.txt"), "installed directory");
    EXPECT_EQ(read_stream("vexal/absent.png"), "<null>");
    // This file lies outside the installed root; putting the root before an absolute path would
    // lose it.
    EXPECT_EQ(read_stream((working + "/absolute.txt").c_str()), "read as given");

    // Clearing the root makes the same name that was just read fail, which shows that the earlier
    // read came from the installed folder.
    resources::set_data_root("");
    EXPECT_EQ(read_stream("vexal/ui.png"), "<null>");
}

// vexal PATH: each form a data set may be given in is placed so that the
// game's own names ("vexal/level1.luc" as data_path makes them) read its
// files, and what is no data set is refused with the reason.
TEST(DataRoot, APathIsPlacedInEachFormADataSetComesIn) {
    SRootGuard guard;
    CTempDir dir;
    // Each form holds the same bytes, so one expected text serves for all cases.
    const std::vector<uint8_t> level = bytes_of("-- the stage");
    fs::create_directories(dir.file("project/vexal"));
    assets::write_file(dir.file("project/vexal/level1.luc"), level);
    fs::create_directories(dir.file("packed"));
    assets::write_zip(dir.file("packed/vexal.dat"), {{"level1.luc", level}});
    fs::create_directories(dir.file("own"));
    assets::write_file(dir.file("own/level1.luc"), level);
    fs::create_directories(dir.file("titled"));
    assets::write_file(dir.file("titled/title.luc"), level);
    assets::write_zip(dir.file("stage.dat"), {{"level1.luc", level}});
    assets::write_zip(dir.file("Loud.DAT"), {{"level1.luc", level}});
    // The expected place: root is the folder that names are read below, directory the folder or
    // archive inside it, name the data set's own name.
    struct SCase {
        const char* form;
        std::string path;
        std::string root, directory, name;
    };
    const std::string top = dir.path();
    // A folder holding vexal/ or vexal.dat is itself the root. A folder of its own files or an
    // archive has its parent as root: stage.dat gives the directory "stage.dat", extension kept,
    // and the name "stage".
    const SCase cases[] = {
        {"a folder holding vexal/", dir.file("project"), top + "/project", "vexal", "project"},
        {"a folder holding vexal.dat", dir.file("packed"), top + "/packed", "vexal", "packed"},
        {"a folder of its own files", dir.file("own"), top, "own", "own"},
        {"with a slash at the end", dir.file("own/"), top, "own", "own"},
        {"a folder with a title alone", dir.file("titled"), top, "titled", "titled"},
        {"relative to the working directory", "own", top, "own", "own"},
        {"an archive", dir.file("stage.dat"), top, "stage.dat", "stage"},
        {"an upper-case archive", dir.file("Loud.DAT"), top, "Loud.DAT", "Loud"},
    };
    // The relative case "own" resolves only from here.
    CWorkingDirectory cwd(dir.path());
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.form);
        resources::SDataPlace place;
        std::string error;
        ASSERT_TRUE(resources::place_data_set(c.path, place, error)) << error;
        // Both sides are made canonical because one folder can be spelled in several ways, for
        // instance relatively or through a link.
        EXPECT_EQ(fs::canonical(place.root), fs::canonical(c.root));
        EXPECT_EQ(place.directory, c.directory);
        EXPECT_EQ(place.name, c.name);
        // The place must be set before data_path is called below, so that the name is made for
        // this case's data set.
        resources::set_data_place(place);
        const std::string script = place.directory == "titled" ? "title.luc" : "level1.luc";
        EXPECT_EQ(read_stream(data_path(script).c_str()), "-- the stage");
    }

    assets::write_file(dir.file("notes.txt"), "no archive");
    // A real archive without either script must be refused for the same reason as notes.txt, which
    // is no archive at all.
    assets::write_zip(dir.file("empty.dat"), {{"readme.txt", bytes_of("nothing to play")}});
    fs::create_directories(dir.file("bare"));
    const std::string folder = "the folder holds no data set (neither vexal/ nor vexal.dat, nor "
                               "a level1.luc or title.luc of its own)";
    const std::string archive = "the file is no data set archive holding a level1.luc or title.luc";
    const std::pair<std::string, std::string> refused[] = {
        {dir.file("missing"), "there is no such file or folder"},
        {"", "there is no such file or folder"},
        {dir.file("bare"), folder},
        {"/", folder},
        {dir.file("notes.txt"), archive},
        {dir.file("empty.dat"), archive},
    };
    for (const auto& [path, reason] : refused) {
        SCOPED_TRACE(path);
        resources::SDataPlace place;
        // A marker value: a refusal must leave the caller's place as it was.
        place.name = "untouched";
        std::string error;
        EXPECT_FALSE(resources::place_data_set(path, place, error));
        EXPECT_EQ(error, reason);
        EXPECT_EQ(place.name, "untouched");
    }
}

// A file the data set lacks is not looked for in archives beside or above
// the folder it is read below: an archive named like that folder holds
// nothing of the data set's.
TEST(DataRoot, ANameBelowTheRootFindsNoArchiveAboveIt) {
    SRootGuard guard;
    CTempDir dir;
    fs::create_directories(dir.file("set/vexal"));
    assets::write_file(dir.file("set/vexal/level1.luc"), "-- the stage");
    // The entry is named so that cutting set/vexal/planted.txt at "set" would match set.dat and
    // leave exactly vexal/planted.txt to look up in it.
    assets::write_zip(dir.file("set.dat"), {{"vexal/planted.txt", bytes_of("from beside it")}});
    resources::set_data_root(dir.file("set"));
    // A file that does exist below the root is read first, so the failure that follows cannot come
    // from a wrong root.
    EXPECT_EQ(read_stream("vexal/level1.luc"), "-- the stage");
    EXPECT_EQ(read_stream("vexal/planted.txt"), "<null>");
    // Named whole, the name walks up as it always has: the archive is there
    // to be found.
    EXPECT_EQ(read_stream((dir.file("set") + "/vexal/planted.txt").c_str()), "from beside it");
}
