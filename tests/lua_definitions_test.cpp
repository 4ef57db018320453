// The Lua language server's definitions are made from the table of script
// functions: every row, and nothing else, is defined once with its
// arguments in order, each with its type and help, and its typed results;
// the file is Lua that runs (an editor's server reads it as such) and
// defines every function, constant and engine global a script finds. The
// hero script's helpers are described by the annotations beside them, and
// the shipped hero script describes every global it gives levels.
#include "bind/bind.h"
#include "bind/lua_definitions.h"
#include "bind/script_api.h"
#include "support/temp_dir.h"
#include "support/world_fixture.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct SDefined {
    std::string arguments;            // "proto, x, y" as the function line has them
    std::vector<std::string> params;  // the ---@param lines before it
    std::vector<std::string> returns; // the ---@return lines before it
    std::string help;                 // the --- line that opens it
    int count = 0;
};

std::map<std::string, SDefined> defined_functions(const std::string& text) {
    std::map<std::string, SDefined> found;
    std::istringstream lines(text);
    std::string line, help;
    std::vector<std::string> params, returns;
    while (std::getline(lines, line)) {
        if (line.rfind("---@param ", 0) == 0) {
            params.push_back(line.substr(10));
        } else if (line.rfind("---@return ", 0) == 0) {
            returns.push_back(line.substr(11));
        } else if (line.rfind("---@", 0) != 0 && line.rfind("---", 0) == 0) {
            help = line.substr(3);
            params.clear();
            returns.clear();
        } else if (line.rfind("function ", 0) == 0) {
            const std::size_t open = line.find('('), close = line.find(')');
            SDefined& entry = found[line.substr(9, open - 9)];
            entry.arguments = line.substr(open + 1, close - open - 1);
            entry.params = params;
            entry.returns = returns;
            entry.help = help;
            ++entry.count;
            params.clear();
            returns.clear();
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

TEST(LuaDefinitions, EveryRowOnceWithItsArgumentsResultsTypesAndHelp) {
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
        std::vector<std::string> returns;
        for (const bind::SResultSpec& result : row->result_specs())
            returns.push_back(result.type + " " + result.name);
        EXPECT_EQ(entry->second.returns, returns);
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
    for (std::size_t k = 0; k < bind::ENGINE_GLOBAL_COUNT; ++k)
        EXPECT_NE(text.find(std::string("\n---@type ") + bind::ENGINE_GLOBALS[k].type + "\n" +
                            bind::ENGINE_GLOBALS[k].name + " = nil\n"),
                  std::string::npos)
            << bind::ENGINE_GLOBALS[k].name;
    lua_close(state);
    EXPECT_NE(bind::lua_project_file().find("\"runtime.version\": \"Lua 5.1\""), std::string::npos);
    EXPECT_NE(bind::lua_project_file().find(
                  "\"workspace.library\": [\"vexal_api.lua\", \"vexal_hero.lua\"]"),
              std::string::npos);
}

// A block of --- lines right above a global's definition describes it; a
// function is defined empty with its parameters, a value as nil under its
// type, a ---@class block is kept; lines of dashes, locals, globals without
// a block and blocks apart from any definition describe nothing.
TEST(LuaDefinitions, TheHeroLibraryIsWhatItsAnnotationsDescribe) {
    const bind::SHeroLibrary library = bind::hero_library(R"(-- the hero
---------------------------------------------------------------------------
---Plays it.
---@param name string a sound
function sfx(name)
    return name
end
function undescribed() end
---A local is no global.
local function hidden() end
---@type integer
A_CELL, B_CELL =
    1, 2
---Tints it.
---@param e vexal.enemy
---@param r? number 0 to 1
tint = hidden
---@class vexal.enemy
---@field hp number

---Alone, apart from the definition.

apart = 1
---@type boolean
if over == true then over = false end
---@type boolean
over = false
)");
    EXPECT_EQ(library.definitions.substr(library.definitions.find("\n\n") + 1),
              "\n---Plays it.\n---@param name string a sound\nfunction sfx(name) end\n"
              "\n---@type integer\nA_CELL = nil\n"
              "\n---@type integer\nB_CELL = nil\n"
              "\n---Tints it.\n---@param e vexal.enemy\n---@param r? number 0 to 1\n"
              "function tint(e, r) end\n"
              "\n---@class vexal.enemy\n---@field hp number\n"
              "\n---@type boolean\nover = nil\n");
    std::vector<std::string> described;
    for (const bind::SHeroGlobal& global : library.globals)
        described.push_back(global.name + (global.function ? " function" : "") +
                            (global.constant ? " constant" : ""));
    EXPECT_EQ(described, (std::vector<std::string>{"sfx function", "A_CELL constant",
                                                   "B_CELL constant", "tint function", "over"}));
    EXPECT_NE(bind::hero_library("").definitions.find("no hero script"), std::string::npos);
}

// The globals a hero script gives levels: those set while it loads.
std::set<std::string> globals_after_loading(const std::map<std::string, std::string>& scripts) {
    testing_support::CTestWorld world(false, scripts);
    EXPECT_EQ(world.run("local names = {} for k in pairs(_G) do names[#names + 1] = k end "
                        "table.sort(names) joined = table.concat(names, ' ')"),
              "");
    std::set<std::string> names;
    std::istringstream words(world.text("joined"));
    for (std::string word; words >> word;)
        if (word != "joined")
            names.insert(word);
    return names;
}

// Every global the shipped hero script sets while it loads is described
// (or is an engine global it defines, a callback), and nothing else is;
// each helper's ---@param lines name its parameters in order, each value
// has its type, and the definitions run as Lua.
TEST(LuaDefinitions, TheShippedHeroScriptDescribesEveryGlobalItGivesLevels) {
    const std::string source =
        testing_support::read_text(VEXAL_SOURCE_DIR "/data/scripts/hero.lua");
    const std::set<std::string> before = globals_after_loading({});
    const std::set<std::string> after = globals_after_loading({{"hero", source}});
    std::set<std::string> engine;
    for (std::size_t k = 0; k < bind::ENGINE_GLOBAL_COUNT; ++k)
        engine.insert(bind::ENGINE_GLOBALS[k].name);
    std::set<std::string> given;
    for (const std::string& name : after)
        if (!before.count(name) && !engine.count(name))
            given.insert(name);
    ASSERT_GT(given.size(), 10u);

    const bind::SHeroLibrary library = bind::hero_library(source);
    std::set<std::string> described;
    for (const bind::SHeroGlobal& global : library.globals)
        described.insert(global.name);
    EXPECT_EQ(described, given);

    std::istringstream lines(library.definitions);
    std::string line, params;
    bool typed = false;
    while (std::getline(lines, line)) {
        if (line.rfind("---@param ", 0) == 0) {
            std::string name = line.substr(10, line.find(' ', 10) - 10);
            if (name.back() == '?')
                name.pop_back();
            params += (params.empty() ? "" : ", ") + name;
        } else if (line.rfind("---@type ", 0) == 0) {
            typed = true;
        } else if (line.rfind("function ", 0) == 0) {
            EXPECT_EQ(line.substr(line.find('(') + 1, line.find(')') - line.find('(') - 1), params)
                << line;
        } else if (line.find(" = nil") != std::string::npos) {
            EXPECT_TRUE(typed) << line << " has no ---@type";
        } else if (line.empty()) {
            params.clear();
            typed = false;
        }
    }
    lua_State* state = luaL_newstate();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(luaL_loadbuffer(state, library.definitions.data(), library.definitions.size(),
                              "=vexal_hero.lua"),
              0)
        << lua_tostring(state, -1);
    lua_close(state);
}

} // namespace
