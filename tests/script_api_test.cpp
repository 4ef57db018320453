// The script API's rows are the one description of the script functions:
// the guide's tables of functions name every row once, with the arguments
// the row names, and nothing else; rows are well formed; and, over every
// row, a call made before the game has started is reported and ignored, and
// a call with wrong arguments raises and changes nothing.
#include "bind/script_api.h"

#include "support/temp_dir.h"
#include "support/world_fixture.h"
#include "workbench/report.h"

#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>

namespace {

// "name(a, b [, c])" as the guide writes a row's call.
std::string call_of(const bind::SScriptFunction& row) {
    std::string call = std::string(row.name) + "(";
    for (int k = 0; k < row.argument_count(); ++k) {
        const bool optional = row.arguments[k].optional;
        if (k > 0)
            call += optional ? " [, " : ", ";
        else if (optional)
            call += "[";
        call += row.arguments[k].name;
    }
    for (int k = 0; k < row.argument_count(); ++k)
        if (row.arguments[k].optional)
            call += "]";
    return call + ")";
}

// The first cells of the rows of every table headed "| Function |".
std::multimap<std::string, std::string> guide_calls() {
    const std::string guide = testing_support::read_text(VEXAL_SOURCE_DIR "/docs/scripting.md");
    std::multimap<std::string, std::string> calls;
    std::istringstream lines(guide);
    std::string line;
    bool in_functions = false;
    while (std::getline(lines, line)) {
        if (line.rfind("| Function |", 0) == 0) {
            in_functions = true;
            continue;
        }
        if (line.rfind("|", 0) != 0) {
            in_functions = false;
            continue;
        }
        if (!in_functions || line.rfind("|---", 0) == 0)
            continue;
        const std::size_t open = line.find('`'), close = line.find('`', open + 1);
        if (open == std::string::npos || close == std::string::npos)
            continue;
        const std::string call = line.substr(open + 1, close - open - 1);
        calls.emplace(call.substr(0, call.find('(')), call);
    }
    return calls;
}

TEST(ScriptApi, TheGuideDocumentsEveryRowOnceWithItsArguments) {
    std::multimap<std::string, std::string> documented = guide_calls();
    for (const bind::SScriptFunction* row : bind::script_api()) {
        SCOPED_TRACE(row->name);
        EXPECT_EQ(documented.count(row->name), 1u) << "the guide has no row for it";
        auto found = documented.find(row->name);
        if (found != documented.end()) {
            EXPECT_EQ(found->second, call_of(*row));
        }
        documented.erase(row->name);
    }
    for (const auto& left : documented)
        ADD_FAILURE() << "the guide documents " << left.second << ", which is no script function";
}

TEST(ScriptApi, RowsAreWellFormed) {
    std::map<std::string, int> seen;
    for (const bind::SScriptFunction* row : bind::script_api()) {
        SCOPED_TRACE(row->name);
        EXPECT_EQ(++seen[row->name], 1) << "registered twice";
        EXPECT_NE(std::string(row->help), "");
        EXPECT_TRUE(row->kind == bind::CALL_RAW ? row->raw != nullptr : row->body != nullptr);
        bool optional = false;
        for (int k = 0; k < row->argument_count(); ++k) {
            // Only the last arguments may be left out, and only the last
            // takes the rest.
            EXPECT_TRUE(!optional || row->arguments[k].optional) << row->arguments[k].name;
            optional = optional || row->arguments[k].optional;
            if (row->arguments[k].type == bind::ARGUMENT_REST) {
                EXPECT_EQ(k, row->argument_count() - 1);
            }
            EXPECT_NE(std::string(row->arguments[k].help), "") << row->arguments[k].name;
        }
    }
}

// A call of the row with well-formed arguments; with wrong "fewer", one
// fewer than it requires, with "table", the first one a table.
std::string call_with(const bind::SScriptFunction& row, const char* wrong = nullptr) {
    std::string call = std::string(row.name) + "(";
    const int count =
        wrong && std::string(wrong) == "fewer" ? row.required_count() - 1 : row.argument_count();
    for (int k = 0; k < count; ++k) {
        if (k > 0)
            call += ", ";
        if (k == 0 && wrong && std::string(wrong) == "table")
            call += "{}";
        else if (row.arguments[k].type == bind::ARGUMENT_STRING)
            call += std::string(row.name).find("sound") != std::string::npos ||
                            std::string(row.name) == "music_play"
                        ? "'none.wav'"
                        : "'bullet.png'";
        else
            call += "1";
    }
    return call + ")";
}

bool plain(const bind::SScriptFunction& row) {
    return row.kind == bind::CALL_CHECKED || row.kind == bind::CALL_IGNORES;
}

// While "init" and "hero" load, the game has not started: every function
// that needs it reports the call, returns nothing and changes nothing.
TEST(ScriptApi, EveryFunctionThatNeedsTheGameIsIgnoredBeforeItStarts) {
    testing_support::CTestWorld world(false);
    const std::string before = state_hash(the::level());
    for (const bind::SScriptFunction* row : bind::script_api()) {
        if (!row->needs_game || !plain(*row))
            continue;
        SCOPED_TRACE(row->name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(world.run("results = select('#', " + call_with(*row) + ")"), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string(row->name) + ": the game has not started yet; call ignored\n");
        EXPECT_EQ(world.number("results"), 0);
    }
    EXPECT_EQ(state_hash(the::level()), before);
    EXPECT_EQ(the::play().god_mode, 0);
    EXPECT_FALSE(the::play().restart_requested);
}

// A call with an argument too few, or one of the wrong kind, raises before
// its function does anything: nothing in the world, the particles, the
// sound box or the state of play changes.
TEST(ScriptApi, EveryCallWithWrongArgumentsRaisesAndChangesNothing) {
    testing_support::CTestWorld world;
    ASSERT_EQ(world.run("enbullet_create_proto('bullet.png', 0, 0, 1)"), "");
    auto fingerprint = [] {
        return state_hash(the::level()) + " " +
               std::to_string(the::level().particles.get_particles().size()) + " " +
               std::to_string(the::level().bullets.proto_count()) + " " +
               std::to_string(
                   testing_support::CTestWorld::current().get_world().sound.sound_slots()) +
               " " + std::to_string(the::play().god_mode) + " " +
               std::to_string(the::play().restart_requested) + " " +
               std::to_string(the::background().speed_x);
    };
    const std::string before = fingerprint();
    for (const bind::SScriptFunction* row : bind::script_api()) {
        if (row->kind != bind::CALL_CHECKED || row->required_count() == 0)
            continue;
        SCOPED_TRACE(row->name);
        EXPECT_EQ(world.run(call_with(*row, "fewer")), "Wrong arguments number!");
        if (row->arguments[0].type != bind::ARGUMENT_ANY) {
            const std::string wrong = call_with(*row, "table");
            EXPECT_NE(world.run(wrong).find("bad argument #1 to '" + std::string(row->name) + "'"),
                      std::string::npos)
                << wrong;
        }
        EXPECT_EQ(fingerprint(), before);
    }
}

} // namespace
