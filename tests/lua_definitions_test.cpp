// The Lua language server's definitions are made from the table of script
// functions: every row, and nothing else, is defined once with its
// arguments in order, each with its type and help, and the file is Lua that
// runs (an editor's server reads it as such) and defines every function and
// constant a script finds.
#include "bind/bind.h"
#include "bind/lua_definitions.h"
#include "bind/script_api.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct SDefined {
    std::string arguments;           // "proto, x, y" as the function line has them
    std::vector<std::string> params; // the ---@param lines before it
    std::string help;                // the --- line that opens it
    int count = 0;
};

std::map<std::string, SDefined> defined_functions(const std::string& text) {
    std::map<std::string, SDefined> found;
    std::istringstream lines(text);
    std::string line, help;
    std::vector<std::string> params;
    while (std::getline(lines, line)) {
        if (line.rfind("---@param ", 0) == 0) {
            params.push_back(line.substr(10));
        } else if (line.rfind("---@", 0) != 0 && line.rfind("---", 0) == 0) {
            help = line.substr(3);
            params.clear();
        } else if (line.rfind("function ", 0) == 0) {
            const std::size_t open = line.find('('), close = line.find(')');
            SDefined& entry = found[line.substr(9, open - 9)];
            entry.arguments = line.substr(open + 1, close - open - 1);
            entry.params = params;
            entry.help = help;
            ++entry.count;
            params.clear();
        }
    }
    return found;
}

const char* type_name(bind::EArgument type) {
    switch (type) {
    case bind::ARGUMENT_INTEGER:
        return "integer";
    case bind::ARGUMENT_NUMBER:
        return "number";
    case bind::ARGUMENT_STRING:
        return "string";
    case bind::ARGUMENT_FUNCTION:
        return "function";
    default:
        return "any";
    }
}

TEST(LuaDefinitions, EveryRowOnceWithItsArgumentsTypesAndHelp) {
    const auto defined = defined_functions(bind::lua_definitions());
    EXPECT_EQ(defined.size(), bind::script_api().size());
    for (const bind::SScriptFunction* row : bind::script_api()) {
        SCOPED_TRACE(row->name);
        auto entry = defined.find(row->name);
        ASSERT_NE(entry, defined.end());
        EXPECT_EQ(entry->second.count, 1);
        EXPECT_EQ(entry->second.help, row->help);
        ASSERT_EQ(entry->second.params.size(), static_cast<std::size_t>(row->argument_count()));
        std::string names;
        for (int k = 0; k < row->argument_count(); ++k) {
            const bind::SArgumentSpec& argument = row->arguments[k];
            const bool rest = argument.type == bind::ARGUMENT_REST;
            const std::string name = rest ? "..." : argument.name;
            names += (k > 0 ? ", " : "") + name;
            EXPECT_EQ(entry->second.params[static_cast<std::size_t>(k)],
                      name + (argument.optional && !rest ? "?" : "") + " " +
                          type_name(argument.type) + " " + argument.help);
        }
        EXPECT_EQ(entry->second.arguments, names);
    }
}

TEST(LuaDefinitions, TheFileRunsAsLuaAndDefinesWhatScriptsFind) {
    const std::string text = bind::lua_definitions();
    lua_State* state = luaL_newstate();
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(luaL_loadbuffer(state, text.data(), text.size(), "=vexal_api.lua"), 0)
        << lua_tostring(state, -1);
    ASSERT_EQ(lua_pcall(state, 0, 0, 0), 0) << lua_tostring(state, -1);
    for (const bind::SScriptFunction* row : bind::script_api()) {
        lua_getglobal(state, row->name);
        EXPECT_TRUE(lua_isfunction(state, -1)) << row->name;
        lua_pop(state, 1);
    }
    for (std::size_t k = 0; k < bind::GLOBAL_NUMBER_COUNT; ++k) {
        lua_getglobal(state, bind::GLOBAL_NUMBERS[k].name);
        EXPECT_EQ(lua_tonumber(state, -1), bind::GLOBAL_NUMBERS[k].value)
            << bind::GLOBAL_NUMBERS[k].name;
        lua_pop(state, 1);
    }
    lua_close(state);
    EXPECT_NE(bind::lua_project_file().find("\"runtime.version\": \"Lua 5.1\""), std::string::npos);
    EXPECT_NE(bind::lua_project_file().find("\"workspace.library\": [\"vexal_api.lua\"]"),
              std::string::npos);
}

} // namespace
