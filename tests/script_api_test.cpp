// The script API's rows are the one description of the script functions:
// the guide's tables of functions name every row once, with the arguments
// the row names, and nothing else; rows are well formed.
#include "bind/script_api.h"

#include "support/temp_dir.h"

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

} // namespace
