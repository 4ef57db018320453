// The script API's rows are the one description of the script functions:
// the guide's tables of functions name every row once, with the arguments
// the row names, and nothing else; rows are well formed; and, over every
// row, a call made before the game has started is reported and ignored, a
// call with wrong arguments raises and changes nothing, and a call returns
// the values of the types its row says.
#include "bind/script_api.h"

#include "bind/bind.h"

#include "support/temp_dir.h"
#include "support/world_fixture.h"
#include "workbench/report.h"

#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
                  "[start-up] " + std::string(row->name) +
                      ": the game has not started yet; call ignored\n");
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

// The types a row may name for its results: the Lua language server's,
// and the one class the definitions declare.
TEST(ScriptApi, ResultsAreNamedAndTypedInTheServersWords) {
    const std::set<std::string> known = {"integer", "number",   "boolean",      "string",
                                         "thread",  "string[]", "vexal.score[]"};
    for (const bind::SScriptFunction* row : bind::script_api()) {
        SCOPED_TRACE(row->name);
        for (const bind::SResultSpec& result : row->result_specs()) {
            EXPECT_TRUE(std::regex_match(result.name, std::regex("[a-z_]+"))) << result.name;
            std::string type = result.type;
            if (!type.empty() && type.back() == '?')
                type.pop_back();
            EXPECT_EQ(known.count(type), 1u) << "\"" << row->results << "\"";
        }
    }
}

// Every function that returns something, called well, returns what its row
// says: no more values, each of its type (whole numbers for integers), a
// value left out or nil only where the type says it may be missing. A
// function that returns nothing returns nothing.
TEST(ScriptApi, EveryFunctionReturnsTheTypesItsRowSays) {
    testing_support::CTestWorld world;
    for (const char* name : {"empty.xml", "other.xml"})
        world.write_data(name, "<bulletml><action label=\"top\"/></bulletml>");
    ASSERT_EQ(world.run("enbullet_create_proto('bullet.png', 0, 0, 1)\n"
                        "enbullet_create_proto('bullet.png', 0, 0, 1)\n"
                        "bulletml_load('empty.xml') bulletml_load('other.xml')\n"
                        "enbullet_create(1, 100, 100, 1, 0)\n"
                        "sprite_create('bullet.png', LAYER_ENEMY)\n"
                        "enlaser_create(1, 100, 100, 0, 50, 4, 0, 0)\n"
                        "function kinds(...)\n"
                        "    kinds_of = {n = select('#', ...)}\n"
                        "    for k = 1, kinds_of.n do\n"
                        "        local v = select(k, ...)\n"
                        "        kinds_of[k] = type(v) == 'number' and v % 1 == 0 and 'whole' or "
                        "type(v)\n"
                        "    end\n"
                        "end"),
              "");
    // Calls whose generic arguments would name nothing there is.
    const std::map<std::string, std::string> calls = {
        {"thread_start", "thread_start(function() wait_time(1) end, '')"},
        {"settings_get", "settings_get('difficulty')"},
        {"settings_set", "settings_set('difficulty', '2')"},
        {"bulletml_load", "bulletml_load('empty.xml')"},
        {"sound_create", "sound_create('none.wav')"},
        {"replay_watch", "replay_watch('none.rec')"},
        {"enlaser_create_curving", "enlaser_create_curving(1, 100, 100, 1, 0, 8, 4)"},
    };
    for (const bind::SScriptFunction* row : bind::script_api()) {
        if (row->kind == bind::CALL_WAITS)
            continue;
        SCOPED_TRACE(row->name);
        const auto tailored = calls.find(row->name);
        const std::string call = tailored != calls.end() ? tailored->second : call_with(*row);
        const std::string error = world.run("kinds(" + call + ")");
        const std::vector<bind::SResultSpec> specs = row->result_specs();
        if (!error.empty()) {
            // Only a function that returns nothing may refuse the generic call.
            EXPECT_TRUE(specs.empty()) << call << ": " << error;
            continue;
        }
        const int count = static_cast<int>(world.number("kinds_of.n"));
        EXPECT_LE(count, static_cast<int>(specs.size())) << call;
        for (std::size_t k = 0; k < specs.size(); ++k) {
            const std::string type = specs[k].type;
            const bool may_miss = !type.empty() && type.back() == '?';
            const std::string base = may_miss ? type.substr(0, type.size() - 1) : type;
            const std::string kind = static_cast<int>(k) < count
                                         ? world.text("kinds_of[" + std::to_string(k + 1) + "]")
                                         : "nil";
            SCOPED_TRACE(specs[k].name + ": " + type + ", given " + kind);
            if (kind == "nil") {
                EXPECT_TRUE(may_miss);
            } else if (base == "integer") {
                EXPECT_EQ(kind, "whole");
            } else if (base == "number") {
                EXPECT_TRUE(kind == "whole" || kind == "number");
            } else if (base.size() > 2 && base.compare(base.size() - 2, 2, "[]") == 0) {
                EXPECT_EQ(kind, "table");
            } else {
                EXPECT_EQ(kind, base);
            }
        }
    }
}

// Every count of the API the documents state ("all 108 script functions",
// "the 10 constants", "the 9 callbacks") is the count of the rows, and the
// guide states the functions' count.
TEST(ScriptApi, TheDocumentsCountTheRows) {
    std::size_t callbacks = 0;
    for (std::size_t k = 0; k < bind::ENGINE_GLOBAL_COUNT; ++k)
        callbacks += std::string(bind::ENGINE_GLOBALS[k].type) == "fun()?";
    const std::map<std::string, std::size_t> counts = {
        {"script functions", bind::script_api().size()},
        {"constants", bind::GLOBAL_NUMBER_COUNT},
        {"callbacks", callbacks},
    };
    const std::regex stated("(\\d+) (script functions|constants|callbacks)\\b");
    int functions_stated = 0;
    for (const char* document : {"/docs/scripting.md", "/README.md", "/docs/vexal.6"}) {
        const std::string text =
            testing_support::read_text(std::string(VEXAL_SOURCE_DIR) + document);
        for (std::sregex_iterator found(text.begin(), text.end(), stated), end; found != end;
             ++found) {
            SCOPED_TRACE(std::string(document) + ": " + found->str());
            EXPECT_EQ(std::stoul((*found)[1]), counts.at((*found)[2]));
            functions_stated +=
                std::string(document) == "/docs/scripting.md" && (*found)[2] == "script functions";
        }
    }
    EXPECT_GE(functions_stated, 1) << "the guide does not say how many script functions there are";
}

// The guide's table of hero callbacks names every callback the engine
// calls, and nothing else.
TEST(ScriptApi, TheGuideNamesEveryCallback) {
    const std::string guide = testing_support::read_text(VEXAL_SOURCE_DIR "/docs/scripting.md");
    std::istringstream lines(guide.substr(guide.find("| Callback | Called |")));
    std::set<std::string> named;
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line) && line.rfind("|", 0) == 0) {
        const std::string cell = line.substr(1, line.find('|', 1) - 1);
        for (std::size_t open = cell.find('`'); open != std::string::npos;
             open = cell.find('`', cell.find('`', open + 1) + 1))
            named.insert(cell.substr(open + 1, cell.find('`', open + 1) - open - 1));
    }
    std::set<std::string> callbacks;
    for (std::size_t k = 0; k < bind::ENGINE_GLOBAL_COUNT; ++k)
        if (std::string(bind::ENGINE_GLOBALS[k].type) == "fun()?")
            callbacks.insert(bind::ENGINE_GLOBALS[k].name);
    EXPECT_EQ(named, callbacks);
}

} // namespace
