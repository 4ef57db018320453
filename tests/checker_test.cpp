// The checker on a small data set with one planted mistake of each kind:
// each is found with its file and line, and nothing else is (the names a
// script sets, the engine's functions, constants and libraries, the files
// the data set has, and calls it cannot follow stay unsaid). The shipped
// data set's check is an end-to-end test of the real binary.
#include "session/options.h"
#include "workbench/checker.h"

#include "resources/data_root.h"
#include "support/byte_code.h"
#include "support/data_set.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

SCheckResult check(const CDataSet& data, bool packed = false,
                   const SOptions& options = SOptions()) {
    CTempDir dir;
    if (packed)
        data.write_archive(dir.path());
    else
        data.write_directory(dir.path());
    CWorkingDirectory working(dir.path());
    resources::set_data_root("");
    return check_data_set(options);
}

TEST(Checker, FindsEachPlantedMistakeWithItsFileAndLine) {
    CDataSet data;
    data.set_script("init", "spritesheet_load('kel_2.png')\n"
                            "function shared_helper() return 1 end\n");
    data.set_script("level1",
                    "local p = enbullet_create_proto('kel_2.png', 0, 0, 1)\n"
                    "enbulet_create(p, 1, 2, 3, 4)\n"              // 2: a misspelt function
                    "enbullet_create(p, 1, 2)\n"                   // 3: too few arguments
                    "sound_create('missing.wav')\n"                // 4: a sound it lacks
                    "thread_start(function()\n"                    // 5
                    "    sprite_create('nosuch.png', 1)\n"         // 6: a sheet it lacks
                    "    wait_time(1, 2, 3)\n"                     // 7: too many
                    "end, '')\n"                                   // 8
                    "if undefined_flag then shared_helper() end\n" // 9: read, set nowhere
                    "bulletml_load('absent.xml')\n"                // 10
                    "music_play('kel_2.png')\n"                    // a file it has
                    "local f = enbullet_create\n"                  // a call it cannot follow
                    "f(1)\n"
                    "log(string.format('%d', math.floor(GAME_FIELD_WIDTH + graze)))\n"
                    "enbullet_create(p, unpack({1, 2, 3, 4}))\n" // as many as unpack gives
                    "engine_get_frame(1, 2)\n");                 // ignores its arguments
    data.set_script("broken", "x = 1\nif x then\n");
    data.set("bad.xml", "<bulletml>\n<action label='top'>\n<wait>1</wait>\n</actoin>\n"
                        "</bulletml>\n");
    data.set("good.xml", "<bulletml><action label='top'><wait>1</wait></action></bulletml>");
    // Sound files, but longer than the game reads.
    data.set_script("huge", "x = 1\n--" + std::string(1 << 20, '-') + "\n");
    data.set("huge.xml", "<bulletml><action label='top'><wait>1</wait></action></bulletml>" +
                             std::string(1 << 20, ' '));
    const std::vector<std::string> expected = {
        "vexal/bad.xml:4: not well-formed XML: </actoin> closes <action>, opened on line 2",
        "vexal/broken.luc:3: 'end' expected (to close 'if' at line 2) near '<eof>'",
        "vexal/huge.luc: larger than 1 MiB (1048576 bytes): the game does not load it",
        "vexal/huge.xml: larger than 1 MiB (1048576 bytes): the game does not load it",
        "vexal/level1.luc:2: enbulet_create is read, but no script sets it and the engine has "
        "no such function or value",
        "vexal/level1.luc:3: enbullet_create takes 5 arguments (proto, x, y, speed, angle), "
        "given 3",
        "vexal/level1.luc:4: sound_create: vexal/missing.wav is not in the data set",
        "vexal/level1.luc:6: sprite_create: vexal/nosuch.png is not in the data set",
        "vexal/level1.luc:7: wait_time takes 1 argument (frames), given 3",
        "vexal/level1.luc:9: undefined_flag is read, but no script sets it and the engine has "
        "no such function or value",
        "vexal/level1.luc:10: bulletml_load: vexal/absent.xml is not in the data set",
    };
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "vexal.dat" : "vexal/");
        const SCheckResult result = check(data, packed);
        EXPECT_EQ(result.findings, expected);
        EXPECT_EQ(result.patterns, 3);
        EXPECT_EQ(result.scripts, 5); // init, hero, level1, broken and huge
    }
}

// Names in findings come from the scripts as they are: a control byte or a
// byte that is not UTF-8 is spelt out (\xHH), so that what --check prints
// never drives the terminal; valid UTF-8 stays.
TEST(Checker, NamesInFindingsAreSpeltOut) {
    CDataSet data;
    data.set_script("level1", "sound_create('\xff\x1b[2J.wav')\n"
                              "music_play('caf\xc3\xa9.wav')\n");
    data.set_script("broken", "x = '\xfe\x07\n");
    const std::vector<std::string> expected = {
        "vexal/broken.luc:1: unfinished string near ''\\xFE\\x07'",
        "vexal/level1.luc:1: sound_create: vexal/\\xFF\\x1B[2J.wav is not in the data set",
        "vexal/level1.luc:2: music_play: vexal/caf\xc3\xa9.wav is not in the data set",
    };
    EXPECT_EQ(check(data).findings, expected);
}

// Run where there is no data set (or one without a stage), the check does
// not pass.
TEST(Checker, ADataSetWithoutAStageIsAMistake) {
    CDataSet data;
    data.remove("level1.luc");
    const SCheckResult result = check(data);
    ASSERT_EQ(result.findings.size(), 1u);
    EXPECT_EQ(result.findings[0],
              "vexal/level1.luc: not in the data set, so there is no stage to play");
    CTempDir empty;
    CWorkingDirectory working(empty.path());
    resources::set_data_root("");
    EXPECT_EQ(check_data_set(SOptions()).findings.size(), 1u);
}

TEST(Checker, ASheetNeedsItsDescription) {
    CDataSet data;
    data.set("lonely.png", "not really a picture");
    data.set_script("level1", "spritesheet_load('lonely.png')\n");
    const SCheckResult result = check(data);
    ASSERT_EQ(result.findings.size(), 1u);
    EXPECT_EQ(result.findings[0], "vexal/level1.luc:1: spritesheet_load: vexal/lonely.png.spr, "
                                  "the sheet's description, is not in the data set");
}

// The shipped scripts as byte code.
std::vector<std::pair<std::string, std::string>> shipped_byte_code() {
    std::vector<std::pair<std::string, std::string>> chunks;
    for (const char* name : {"init", "hero", "level1", "level2", "title"}) {
        const std::string source =
            read_text(std::string(VEXAL_SOURCE_DIR) + "/data/scripts/" + name + ".lua");
        chunks.emplace_back(name, compiled(source, std::string(name) + ".lua"));
        EXPECT_FALSE(chunks.back().second.empty()) << name;
    }
    return chunks;
}

// Byte code is loaded as the game loads it, under the scripts' memory cap:
// a chunk of 49 bytes that declares 671 million constants (10 GiB to
// read), shipped byte code whose counts were made huge, whose first
// instruction is no instruction, or that was cut short, are each a finding
// that names its file, as the game refuses each.
TEST(Checker, ByteCodeTheGameRefusesIsAFindingThatNamesItsFile) {
    const std::string level = shipped_byte_code()[2].second;
    ASSERT_FALSE(level.empty());
    std::string long_code = level;
    put_count(long_code, code_count_at(level), 0x40000000);
    std::string many_constants = level;
    put_count(many_constants, constant_count_at(level), 0x20000000);
    std::string bad_instruction = level;
    char& opcode = bad_instruction[code_count_at(level) + 4];
    opcode = static_cast<char>(opcode | 0x3f);
    CDataSet data;
    data.set("big.luc", chunk_declaring(671000000));
    data.set("code.luc", long_code);
    data.set("constants.luc", many_constants);
    data.set("opcode.luc", bad_instruction);
    data.set("short.luc", level.substr(0, level.size() / 2));
    SOptions options;
    options.lua_memory = 16;
    const std::string memory = ": not enough memory to load it (scripts may hold 16 MiB)";
    const std::vector<std::string> expected = {
        "vexal/big.luc" + memory,
        "vexal/code.luc" + memory,
        "vexal/constants.luc" + memory,
        "vexal/opcode.luc: bad code in precompiled chunk",
        "vexal/short.luc: unexpected end in precompiled chunk",
    };
    EXPECT_EQ(check(data, false, options).findings, expected);
}

// Shipped byte code with a few bytes changed anywhere: the check ends, and
// whatever it finds names the file it is about; most such copies do not
// load at all (a finding with no line: damaged, or not enough memory).
TEST(Checker, DamagedCopiesOfTheShippedByteCodeEndWithFindingsThatNameThem) {
    std::mt19937 random(20240611);
    CDataSet data;
    std::set<std::string> names;
    for (const auto& [name, chunk] : shipped_byte_code()) {
        ASSERT_GT(chunk.size(), 12u);
        for (int copy = 0; copy < 30; ++copy) {
            std::string damaged = chunk;
            for (unsigned k = 0, changes = 1 + random() % 4; k < changes; ++k)
                damaged[12 + random() % (damaged.size() - 12)] = static_cast<char>(random());
            const std::string file = name + "_" + std::to_string(copy) + ".luc";
            names.insert("vexal/" + file);
            data.set(file, damaged);
        }
    }
    SOptions options;
    options.lua_memory = 16;
    const SCheckResult result = check(data, false, options);
    std::set<std::string> refused;
    for (const std::string& finding : result.findings) {
        const std::string file = finding.substr(0, finding.find(':'));
        EXPECT_EQ(names.count(file), 1u) << finding;
        if (finding.compare(file.size(), 2, ": ") == 0)
            refused.insert(file);
    }
    EXPECT_GT(refused.size(), names.size() / 2);
}

} // namespace
