// Data sets other than the game's own: the name a data set gives itself and
// the digest of what decides how it plays; choosing one named on the
// command line or found in the sets folder (where it keeps its files, its
// sandbox); the sets folder as --list and the script functions show it.
#include "resources/data_identity.h"
#include "resources/data_root.h"
#include "session/data_sets.h"
#include "session/kept.h"
#include "session/options.h"
#include "support/data_set.h"
#include "support/temp_dir.h"
#include "support/world_fixture.h"
#include "tools/assets/png_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

std::string hex(const std::string& bytes) {
    std::string out;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

// Restores the game's own data set when a test ends.
struct SPlaceGuard {
    ~SPlaceGuard() { resources::set_data_root(""); }
};

// The XDG folders below a temporary folder for one scope.
class CXdgFolders {
  public:
    explicit CXdgFolders(const std::string& folder) {
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const char* was = std::getenv(name);
            saved.push_back(was ? std::optional<std::string>(was) : std::nullopt);
        }
        setenv("XDG_DATA_HOME", (folder + "/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    }
    ~CXdgFolders() {
        const char* names[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME"};
        for (int k = 0; k < 2; ++k) {
            if (saved[k])
                setenv(names[k], saved[k]->c_str(), 1);
            else
                unsetenv(names[k]);
        }
    }

  private:
    std::vector<std::optional<std::string>> saved;
};

// A data set of a level and what the digest counts and does not.
CDataSet digest_fixture() {
    CDataSet data;
    std::vector<std::string> names;
    for (const auto& member : data.members())
        names.push_back(member.first);
    for (const std::string& name : names)
        data.remove(name);
    data.set("level1.luc", "wait_time(1)\n");
    data.set("boss.xml", "<bulletml/>");
    data.set("kel_2.png.spr", "64x64;\n");
    data.set("ui.png", "x");
    return data;
}

} // namespace

// The name is the data set's own when its name.txt gives a valid one, else
// made of the file it was found as; a name.txt that gives none warns.
TEST(DataSets, TheNameIsTheDataSetsOwnOrMadeOfItsFile) {
    SPlaceGuard guard;
    struct SCase {
        const char* what;
        std::optional<std::string> name_file; // nullopt: there is none
        const char* fallback;
        const char* name;
    } const cases[] = {
        {"its own", "Jade Set\n", "jade", "Jade Set"},
        {"its own, after a CR and spaces", "Don't Panic! 2.0 \r\nmore lines", "x",
         "Don't Panic! 2.0"},
        {"the longest", std::string(32, 'n'), "x", "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"},
        {"too long", std::string(33, 'n'), "file", "file"},
        {"a slash", "a/b", "file", "file"},
        {"beginning with a dot", ".hidden", "file", "file"},
        {"empty", "", "file", "file"},
        {"a control byte", "bad\x1b[2J", "file", "file"},
        {"none: the file's", std::nullopt, "my stage (2)", "my_stage__2_"},
        {"none: the file's, from a letter", std::nullopt, "..x--y", "x--y"},
        {"none: the file's, cut", std::nullopt, "ffffffffffffffffffffffffffffffffffffffff",
         "ffffffffffffffffffffffffffffffff"},
        {"none: nothing of the file", std::nullopt, "(((", "unnamed"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir dir;
        CDataSet data;
        if (c.name_file)
            data.set("name.txt", *c.name_file);
        data.write_archive(dir.path(), "set.dat");
        resources::SDataPlace place;
        place.root = dir.path();
        place.directory = "set.dat";
        place.name = c.fallback;
        resources::set_data_place(place);
        EXPECT_EQ(resources::data_set_name(), c.name);
        EXPECT_EQ(resources::data_set_name_at(dir.file("set.dat"), c.fallback), c.name);
        EXPECT_TRUE(resources::valid_data_name(c.name));
    }
    // A name.txt that is a link in a folder is not followed.
    CTempDir dir;
    CDataSet data;
    data.write_directory(dir.path());
    assets::write_file(dir.file("elsewhere.txt"), "Planted");
    fs::create_symlink(dir.file("elsewhere.txt"), dir.file("vexal/name.txt"));
    EXPECT_EQ(resources::data_set_name_at(dir.file("vexal"), "linked"), "linked");
}

// The digest is FNV-1a of 128 bits over the scripts, patterns and sheet
// descriptions, by name: the same files give the same digest in a folder
// or an archive, a picture changes nothing, and each file that counts
// changes it.
TEST(DataSets, TheDigestCoversWhatDecidesHowItPlays) {
    SPlaceGuard guard;
    auto digest_of = [](const CDataSet& data, bool archive) {
        CTempDir dir;
        if (archive)
            data.write_archive(dir.path());
        else
            data.write_directory(dir.path());
        resources::set_data_root(dir.path());
        return hex(resources::data_set_digest());
    };
    const CDataSet data = digest_fixture();
    // Taken by an independent implementation of FNV-1a 128 over the same
    // bytes (whose digest of "a" is d228cb69...4e4a8964, the published one).
    EXPECT_EQ(digest_of(data, false), "974fecf2f300d86e0155cffca6d87174");
    EXPECT_EQ(digest_of(data, true), "974fecf2f300d86e0155cffca6d87174");
    CDataSet picture = data;
    picture.set("ui.png", "another picture");
    picture.set("shot.wav", "a sound");
    EXPECT_EQ(digest_of(picture, false), "974fecf2f300d86e0155cffca6d87174");
    for (const char* changed : {"level1.luc", "boss.xml", "kel_2.png.spr", "lib.lua"}) {
        SCOPED_TRACE(changed);
        CDataSet other = data;
        other.set(changed, "changed");
        EXPECT_NE(digest_of(other, false), "974fecf2f300d86e0155cffca6d87174");
    }
    // The name and the size frame each file: moving bytes from one file to
    // the next changes it too.
    CDataSet moved = data;
    moved.set("boss.xml", "<bulletml/>6");
    moved.set("kel_2.png.spr", "4x64;\n");
    EXPECT_NE(digest_of(moved, false), "974fecf2f300d86e0155cffca6d87174");
}

// A data set named on the command line keeps its files under sets/NAME and
// runs sandboxed there (no folder of its own headless); a bare name finds an
// archive of the sets folder by its file name or its own name; the game's
// own data set is left as it always was.
TEST(DataSets, ChoosingOneGivesItItsOwnFilesAndItsSandbox) {
    SPlaceGuard guard;
    CTempDir dir;
    CXdgFolders xdg(dir.path());
    const std::string sets = dir.file("share/vexal/sets");
    fs::create_directories(sets);
    CDataSet jade;
    jade.set("name.txt", "Jade Set\n");
    jade.write_archive(sets, "jade.dat");
    CDataSet plain;
    plain.write_directory(dir.file("stages/plain"));

    SOptions own;
    std::string error;
    ASSERT_TRUE(choose_data_set(own, error));
    EXPECT_FALSE(own.sandbox.limited);
    EXPECT_EQ(kept_subfolder(own), "");
    own.headless = false;
    const SKept own_kept(own);
    EXPECT_EQ(own_kept.data_folder, dir.file("share/vexal"));
    EXPECT_EQ(own_kept.config_folder, dir.file("config/vexal"));

    struct SCase {
        const char* given;
        const char* name;
        std::string read_as; // the sandbox's data set
    } const cases[] = {
        {"jade.dat", "Jade Set", sets + "/jade.dat"},
        {"jade", "Jade Set", sets + "/jade.dat"},
        {"Jade Set", "Jade Set", sets + "/jade.dat"},
        {"stages/plain", "plain", dir.file("stages/plain/vexal")},
    };
    CWorkingDirectory cwd(dir.path());
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.given);
        SOptions options;
        options.data_set = c.given;
        ASSERT_TRUE(choose_data_set(options, error)) << error;
        EXPECT_EQ(options.set_name, c.name);
        EXPECT_TRUE(options.sandbox.limited);
        EXPECT_EQ(fs::canonical(options.sandbox.data_set), fs::canonical(c.read_as));
        const std::string own_files = dir.file("share/vexal/sets/") + c.name;
        EXPECT_EQ(options.sandbox.own_folder, own_files + "/files");
        const SKept kept(options);
        EXPECT_EQ(kept.data_folder, own_files);
        EXPECT_EQ(kept.config_folder, dir.file("config/vexal/sets/") + c.name);
        options.headless = true;
        ASSERT_TRUE(choose_data_set(options, error));
        EXPECT_EQ(options.sandbox.own_folder, "") << "headless runs keep no files";
    }
    SOptions missing;
    missing.data_set = "amber";
    EXPECT_FALSE(choose_data_set(missing, error));
    EXPECT_EQ(error, "amber: there is no such file or folder");
}

// The sets folder lists its archives by file name, with their names; its
// folders (the data sets' kept files) and other files are no data sets.
TEST(DataSets, TheSetsFolderListsItsArchives) {
    CTempDir dir;
    CXdgFolders xdg(dir.path());
    const std::string sets = dir.file("share/vexal/sets");
    EXPECT_EQ(list_text(), "No data sets in " + sets + " (put .dat archives there).\n");
    fs::create_directories(sets + "/Jade Set/files");
    CDataSet jade;
    jade.set("name.txt", "Jade Set");
    jade.write_archive(sets, "jade.dat");
    CDataSet().write_archive(sets, "amber.DAT");
    assets::write_file(sets + "/notes.txt", "not a data set");
    assets::write_file(sets + "/.hidden.dat", "not shown");
    const std::vector<SListedSet> listed = listed_sets();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].file, "amber.DAT");
    EXPECT_EQ(listed[0].name, "amber");
    EXPECT_EQ(listed[0].path, sets + "/amber.DAT");
    EXPECT_EQ(listed[1].file, "jade.dat");
    EXPECT_EQ(listed[1].name, "Jade Set");
    auto row = [](std::string name, const std::string& file) {
        name.resize(32, ' ');
        return "  " + name + "  " + file + "\n";
    };
    EXPECT_EQ(list_text(), "Data sets in " + sets + ":\n" + row("amber", "amber.DAT") +
                               row("Jade Set", "jade.dat"));
}

// The title screen's functions: the sets folder's archives, and one of them
// chosen, which ends the run to start again with it; a name that is not
// there, or a run that records, is refused with the reason.
TEST(DataSets, TheScriptsListTheSetsAndChooseOne) {
    CTempDir dir;
    CXdgFolders xdg(dir.path());
    const std::string sets = dir.file("share/vexal/sets");
    fs::create_directories(sets);
    CDataSet jade;
    jade.set("name.txt", "Jade Set");
    jade.write_archive(sets, "jade.dat");
    CDataSet().write_archive(sets, "amber.dat");
    {
        CTestWorld world;
        ASSERT_EQ(world.run("files, names = data_set_list()"), "");
        EXPECT_EQ(world.text("table.concat(files, ',')"), "amber.dat,jade.dat");
        EXPECT_EQ(world.text("table.concat(names, ',')"), "amber,Jade Set");
        std::string next;
        ASSERT_EQ(world.run("switching, why = data_set_play('ruby.dat')"), "");
        EXPECT_EQ(world.text("switching"), "false");
        EXPECT_EQ(world.text("why"), "there is no data set \"ruby.dat\" in the sets folder");
        EXPECT_FALSE(world.get_world().session.switches_data_set(next));
        ASSERT_EQ(world.run("switching = data_set_play('jade.dat')"), "");
        EXPECT_EQ(world.text("switching"), "true");
        ASSERT_TRUE(world.get_world().session.switches_data_set(next));
        EXPECT_EQ(next, sets + "/jade.dat");
        EXPECT_TRUE(world.get_world().session.has_request());
        ASSERT_EQ(world.run("switching = data_set_play('')"), "");
        ASSERT_TRUE(world.get_world().session.switches_data_set(next));
        EXPECT_EQ(next, "") << "the game's own";
    }
    SOptions recording;
    recording.record = dir.file("run.rec");
    CTestWorld recorded(true, {}, recording);
    ASSERT_EQ(recorded.run("switching, why = data_set_play('jade.dat')"), "");
    EXPECT_EQ(recorded.text("switching"), "false");
    EXPECT_EQ(recorded.text("why"),
              "a recording holds one data set: none other is played while one is made or played");
}
