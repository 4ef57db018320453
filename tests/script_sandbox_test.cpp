// A data set that is not trusted runs sandboxed: its scripts read its own
// files and keep files in a folder of their own, and every other way to the
// machine (other files, also through ".." and planted links, programs, the
// environment, native code, the debug library) is the script's error, with
// nothing done. --trust gives the same level the full library back.
#include "script/script.h"
#include "support/temp_dir.h"
#include "support/world_fixture.h"
#include "tools/assets/zip_writer.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::CTempDir;
using testing_support::CTestWorld;
using testing_support::read_text;

const char* const TRUST_HINT = "(start vexal with --trust to allow it)";

void write_file(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The descriptors the process holds: a refusal or a failure halfway along
// a name must close each folder it opened.
int open_descriptors() {
    int count = 0;
    for (auto entry = fs::directory_iterator("/proc/self/fd"); entry != fs::directory_iterator();
         ++entry)
        ++count;
    return count;
}

std::vector<uint8_t> bytes_of(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Everything outside the data set a script might reach for, and the data
// set's own folder inside it (made by the first file written there).
struct SMachine {
    CTempDir outside;
    std::string own = outside.file("sets/demo/files");

    SMachine() {
        write_file(outside.file("keep.txt"), "the player's");
        write_file(outside.file("outside.lua"), "reached_outside = true return 1");
    }
    SOptions options(bool trust = false) const {
        SOptions options;
        options.sandbox.limited = true;
        options.sandbox.own_folder = own;
        options.trust = trust;
        return options;
    }
    std::string out(const std::string& name) const { return outside.file(name); }
};

// Each refusal names the function and says why; what it asked for is
// not done.
TEST(ScriptSandbox, WaysOutAreErrorsAndDoNothing) {
    SMachine machine;
    CTestWorld world(true, {}, machine.options());
    // The data set's own folder, with links planted in it that point out.
    fs::create_directories(machine.own);
    fs::create_directory_symlink(machine.outside.path(), machine.own + "/escape");
    fs::create_symlink(machine.out("keep.txt"), machine.own + "/link.txt");
    fs::create_symlink(machine.out("keep.txt"), world.path("vexal/planted.txt"));
    const std::string out = machine.outside.path();
    const std::string climb = "../../../"; // from its own folder to the outside
    struct {
        std::string code;
        std::string error;
        std::string untouched; // a file outside that must stay absent ("") or as it was
    } const cases[] = {
        {"os.execute('touch " + out + "/executed')",
         "os.execute is not available to a data set that is not trusted " + std::string(TRUST_HINT),
         "executed"},
        {"io.popen('touch " + out + "/popened')", "io.popen is not available", "popened"},
        {"os.exit(3)", "os.exit is not available to a data set that is not trusted; game_quit()",
         ""},
        {"io.open('/etc/passwd')",
         "io.open: '/etc/passwd' is not in the data set or its own folder; a data set that is "
         "not trusted reaches no other file " +
             std::string(TRUST_HINT),
         ""},
        {"io.open('" + out + "/keep.txt', 'w')", "is not in the data set or its own folder",
         "keep.txt"},
        {"io.open('" + climb + "made.txt', 'w')", "io.open: '../../../made.txt' is not in",
         "made.txt"},
        {"io.open('a/../../x.txt', 'w')", "is not in the data set", ""},
        {"io.open('escape/keep.txt')",
         "io.open: 'escape/keep.txt' passes through a symbolic link, and a data set that is not "
         "trusted follows none",
         ""},
        {"io.open('escape/made.txt', 'w')", "passes through a symbolic link", "made.txt"},
        {"io.open('link.txt', 'w'):write('overwritten')", "'link.txt' passes through a symbolic",
         "keep.txt"},
        {"io.open('link.txt', 'a')", "passes through a symbolic link", "keep.txt"},
        {"io.open('planted.txt')", "'planted.txt' passes through a symbolic link", ""},
        {"for line in io.lines('/etc/passwd') do end", "io.lines: '/etc/passwd' is not in", ""},
        {"io.input('/etc/passwd')", "io.input: '/etc/passwd' is not in", ""},
        {"io.output('" + out + "/made.txt')", "io.output: '" + out + "/made.txt' is not in",
         "made.txt"},
        {"os.remove('" + out + "/keep.txt')",
         "os.remove: '" + out + "/keep.txt' is not in the data set's own folder", "keep.txt"},
        {"os.remove('" + climb + "keep.txt')", "is not in the data set's own folder", "keep.txt"},
        {"os.remove('escape/keep.txt')", "os.remove: 'escape/keep.txt' passes through a symbolic",
         "keep.txt"},
        {"os.rename('" + climb + "keep.txt', 'mine.txt')",
         "os.rename: '../../../keep.txt' is not in", "keep.txt"},
        {"io.open('mine.txt', 'w'):close() os.rename('mine.txt', '" + climb + "made.txt')",
         "os.rename: '../../../made.txt' is not in", "made.txt"},
        {"os.rename('escape/keep.txt', 'mine.txt')", "passes through a symbolic link", "keep.txt"},
        {"os.getenv('HOME')",
         "os.getenv: HOME is not available to a data set that is not trusted, which reads only "
         "LANG",
         ""},
        {"os.setlocale('C')", "os.setlocale: changing the locale is not available", ""},
        {"package.loadlib('libc.so.6', 'abort')()", "native libraries are not available", ""},
        {"dofile('" + out + "/outside.lua')",
         "dofile: '" + out +
             "/outside.lua' is not in the data set; a data set that is not "
             "trusted reaches no other file",
         ""},
        {"loadfile('" + climb + "outside.lua')()", "loadfile: '../../../outside.lua' is not in",
         ""},
        {"dofile('../outside.lua')", "dofile: '../outside.lua' is not in the data set", ""},
        {"dofile()", "dofile: standard input is not a file of the data set", ""},
        {"dofile('planted.txt')", "'planted.txt' passes through a symbolic link", ""},
        {"require('/etc/passwd')", "require: '/etc/passwd.lua' is not in the data set", ""},
        {"package.path = '" + out + "/?.lua' require('outside')",
         "require: '" + out + "/outside.lua' is not in the data set", ""},
        {"debug.getinfo(1)", "debug.getinfo is not available to a data set that is not trusted",
         ""},
        {"debug.getlocal(1, 1)", "debug.getlocal is not available", ""},
        {"debug.getupvalue(io.open, 1)", "debug.getupvalue is not available", ""},
        {"debug.sethook()", "debug.sethook is not available", ""},
    };
    const int descriptors = open_descriptors();
    for (const auto& test : cases) {
        SCOPED_TRACE(test.code);
        const std::string error = world.run(test.code);
        EXPECT_NE(error.find(test.error), std::string::npos) << error;
        if (test.untouched == "keep.txt") {
            EXPECT_EQ(read_text(machine.out("keep.txt")), "the player's");
        } else if (!test.untouched.empty()) {
            EXPECT_FALSE(fs::exists(machine.out(test.untouched)));
        }
    }
    world.run("collectgarbage()");
    EXPECT_EQ(open_descriptors(), descriptors);
    EXPECT_EQ(world.text("reached_outside"), "nil");
    // Native modules are not looked for: require searches the data set's
    // Lua files alone, whatever package.cpath says.
    const std::string native =
        world.run("package.path = '?.lua' package.cpath = '/usr/lib/?.so' require('lfs')");
    EXPECT_NE(native.find("module 'lfs' not found"), std::string::npos) << native;
    EXPECT_NE(native.find("no file 'lfs.lua'"), std::string::npos) << native;
    EXPECT_EQ(native.find(".so"), std::string::npos) << native;
    // What stays: the locale's variables, asking for the locale, tracebacks.
    const std::string language = world.text("type(os.getenv('LANG'))");
    EXPECT_TRUE(language == "string" || language == "nil") << language;
    EXPECT_NE(world.text("os.setlocale()"), "nil");
    EXPECT_EQ(world.text("type(debug.traceback())"), "string");
    EXPECT_EQ(world.text("loadstring('return 6 * 7')()"), "42");
}

// Its own folder is made when it first writes there, and takes what the io
// and os libraries do to files; the names are its own folder's.
TEST(ScriptSandbox, ItsOwnFolderTakesFiles) {
    SMachine machine;
    CTestWorld world(true, {}, machine.options());
    EXPECT_EQ(world.text("select(2, io.open('never.txt'))"),
              "never.txt: No such file or directory");
    EXPECT_FALSE(fs::exists(machine.own));
    ASSERT_EQ(world.run("local f = assert(io.open('save.txt', 'w')) f:write('one\\n') f:close() "
                        "f = assert(io.open('save.txt', 'a+')) f:write('two\\n') f:close() "
                        "read_back = io.open('save.txt'):read('*a') "
                        "lines = {} for line in io.lines('save.txt') do lines[#lines + 1] = line "
                        "end "
                        "io.output('log.txt') io.write('logged') io.close() io.output(io.stdout) "
                        "io.input('log.txt') logged = io.read('*a') io.input(io.stdin) "
                        "renamed = os.rename('save.txt', 'kept.txt') "
                        "temporary = os.tmpname() "
                        "removed = os.remove(temporary)"),
              "");
    EXPECT_EQ(world.text("read_back"), "one\ntwo\n");
    EXPECT_EQ(world.text("table.concat(lines, ',')"), "one,two");
    EXPECT_EQ(world.text("logged"), "logged");
    EXPECT_EQ(world.text("renamed"), "true");
    EXPECT_EQ(world.text("removed"), "true");
    EXPECT_EQ(read_text(machine.own + "/kept.txt"), "one\ntwo\n");
    EXPECT_EQ(read_text(machine.own + "/log.txt"), "logged");
    EXPECT_FALSE(fs::exists(machine.own + "/save.txt"));
    EXPECT_EQ(world.text("temporary:find('/')"), "nil"); // a name in its folder
    EXPECT_FALSE(fs::exists(machine.own + "/" + world.text("temporary")));
    // Failures are answers, as the libraries give them.
    EXPECT_EQ(world.text("select(2, io.open('no/such/folder.txt', 'w'))"),
              "no/such/folder.txt: No such file or directory");
    EXPECT_EQ(world.text("select(2, os.remove('gone.txt'))"),
              "gone.txt: No such file or directory");
    EXPECT_EQ(world.text("select(2, io.open('kept.txt', 'q'))"), "kept.txt: Invalid argument");
    // A folder of its own that is a link is the player's choice: followed.
    fs::create_directories(machine.out("elsewhere"));
    fs::rename(machine.own, machine.out("elsewhere/files"));
    fs::create_directory_symlink(machine.out("elsewhere/files"), machine.own);
    EXPECT_EQ(world.text("io.open('kept.txt'):read('*l')"), "one");
}

// It reads its own data set's files, as the engine finds them: in a folder,
// in an archive beside it or given by its name, also from a folder
// elsewhere; what its own folder holds under the same name comes first, and
// writing never reaches the data set.
TEST(ScriptSandbox, ItReadsItsOwnDataSet) {
    const std::vector<assets::SZipMember> members = {
        {"notes.txt", bytes_of("first line\nsecond line\n")},
        {"util.lua", bytes_of("return 'util ' .. tostring((...))")},
        {"lib/mod.lua", bytes_of("return {answer = 42}")},
        {"shadowed.txt", bytes_of("the data set's")},
        {"dumped.lua", bytes_of(std::string("\x1bLua", 4))},
    };
    struct {
        const char* name;
        const char* where; // "vexal/", "vexal.dat", "folder/", "stage.dat"
        const char* data_set;
    } const forms[] = {
        {"its folder vexal/", "vexal/", "vexal"},
        {"the archive vexal.dat", "vexal.dat", "vexal"},
        {"a folder elsewhere", "folder/", "folder"},
        {"an archive elsewhere by its name", "stage.dat", "stage.dat"},
        {"an archive elsewhere without .dat", "stage.dat", "stage"},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        SMachine machine;
        const std::string where = form.where;
        SOptions options = machine.options();
        if (where == "folder/" || where == "stage.dat")
            options.sandbox.data_set = machine.out(form.data_set);
        write_file(machine.own + "/shadowed.txt", "its own");
        CTestWorld world(true, {}, options);
        if (where.back() == '/') {
            const std::string folder =
                where == "vexal/" ? world.path("vexal") : machine.out("folder");
            for (const auto& member : members)
                write_file(folder + "/" + member.name,
                           std::string(member.data.begin(), member.data.end()));
        } else {
            const std::string archive =
                where == "vexal.dat" ? world.path("vexal.dat") : machine.out("stage.dat");
            ASSERT_TRUE(assets::write_zip(archive, members));
        }
        EXPECT_EQ(world.text("io.open('notes.txt'):read('*a')"), "first line\nsecond line\n");
        EXPECT_EQ(world.text("(function() local f = io.open('notes.txt', 'rb') f:seek('set', 6) "
                             "return f:read(4) end)()"),
                  "line");
        EXPECT_EQ(world.run("n = 0 for line in io.lines('notes.txt') do n = n + 1 end"), "");
        EXPECT_EQ(world.number("n"), 2);
        EXPECT_EQ(world.text("dofile('util.lua')"), "util nil");
        EXPECT_EQ(world.text("loadfile('util.lua')('loaded')"), "util loaded");
        EXPECT_EQ(world.number("require('lib.mod').answer"), 42);
        EXPECT_EQ(world.text("io.open('shadowed.txt'):read('*a')"), "its own");
        EXPECT_EQ(world.text("select(2, loadfile('dumped.lua'))"),
                  "precompiled chunks cannot be loaded by a script");
        EXPECT_EQ(world.text("select(2, loadfile('missing.lua'))"),
                  "cannot open missing.lua: No such file or directory");
        EXPECT_EQ(world.text("select(2, io.open('notes.txt', 'r+'))"),
                  "notes.txt: No such file or directory");
        // Written under its name, the file goes to its own folder.
        ASSERT_EQ(world.run("local f = io.open('notes.txt', 'w') f:write('mine') f:close()"), "");
        EXPECT_EQ(read_text(machine.own + "/notes.txt"), "mine");
        EXPECT_EQ(world.text("io.open('notes.txt'):read('*a')"), "mine");
    }
}

// --trust lifts the sandbox: the same level gets the full library, as the
// shipped data set has it.
TEST(ScriptSandbox, TrustGivesTheFullLibrary) {
    SMachine machine;
    CTestWorld world(true, {}, machine.options(true));
    ASSERT_EQ(world.run("os.execute('touch " + machine.out("executed") + "')"), "");
    EXPECT_TRUE(fs::exists(machine.out("executed")));
    EXPECT_EQ(world.text("io.open('" + machine.out("keep.txt") + "'):read('*a')"), "the player's");
    EXPECT_EQ(world.number("dofile('" + machine.out("outside.lua") + "')"), 1);
    EXPECT_EQ(world.text("debug.getinfo(1, 'S').what"), "main");
    EXPECT_EQ(world.text("type(os.getenv('PATH'))"), "string");
    // What no data set gets, trusted or not, stays refused.
    EXPECT_NE(world.run("package.loadlib('libc.so.6', 'abort')").find("native libraries"),
              std::string::npos);
}

// A restart builds the level again from the options: still sandboxed.
TEST(ScriptSandbox, ARestartedLevelIsStillSandboxed) {
    SMachine machine;
    CTestWorld world(true, {}, machine.options());
    const CLevel* before = &the::level();
    ASSERT_EQ(world.run("engine_restart()"), "");
    world.step();
    ASSERT_EQ(the::engine().get_totals().restarts, 1);
    ASSERT_NE(&the::level(), before);
    EXPECT_NE(world.run("os.execute('true')").find("os.execute is not available"),
              std::string::npos);
    EXPECT_NE(world.run("io.open('/etc/passwd')").find("is not in the data set"),
              std::string::npos);
}

// The host's guards work as before inside the sandbox: the instruction
// budget, the processor time limit and the memory cap each stop a script.
TEST(ScriptSandbox, TheGuardsStillStopAScript) {
    SMachine machine;
    CTestWorld world(true, {}, machine.options());
    the::script().set_instruction_budget(200000);
    EXPECT_NE(world.run("while true do end").find("ran 200000 instructions"), std::string::npos);
    the::script().set_instruction_budget(CScript::DEFAULT_INSTRUCTION_BUDGET);
    the::script().set_time_limit(0.25);
    EXPECT_NE(world.run("while true do local s = string.rep('ab', 2e6) end")
                  .find("ran for more than 0.25 seconds"),
              std::string::npos);
    the::script().set_time_limit(CScript::SLICE_TIME_LIMIT);
    the::script().set_memory_limit(std::size_t(4) << 20);
    EXPECT_EQ(world.run("local t = {} while true do t[#t + 1] = string.rep('x', 16384) .. #t end"),
              "not enough memory");
    // And the sandbox goes on working after each.
    EXPECT_EQ(world.run("local f = io.open('after.txt', 'w') f:write('fine') f:close()"), "");
    EXPECT_EQ(read_text(machine.own + "/after.txt"), "fine");
    EXPECT_NE(world.run("os.execute('true')").find("os.execute is not available"),
              std::string::npos);
}

} // namespace
