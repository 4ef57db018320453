// The editor's definitions and luacheck's configuration of the script API
// (lua_definitions.h).
#include "bind/lua_definitions.h"

#include "bind/bind.h"
#include "bind/script_api.h"

#include <cctype>
#include <sstream>

namespace bind {

namespace {

const char* lua_type(EArgument type) {
    switch (type) {
    case ARGUMENT_INTEGER:
        return "integer";
    case ARGUMENT_NUMBER:
        return "number";
    case ARGUMENT_STRING:
        return "string";
    case ARGUMENT_FUNCTION:
        return "function";
    default:
        return "any";
    }
}

// One line of a comment: the text with its line ends taken out.
std::string one_line(const std::string& text) {
    std::string line = text;
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    return line;
}

bool is_name(const std::string& text) {
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

bool in_capitals(const std::string& name) {
    bool letter = false;
    for (char c : name) {
        if (std::islower(static_cast<unsigned char>(c)))
            return false;
        letter = letter || std::isupper(static_cast<unsigned char>(c));
    }
    return letter;
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A line of an annotation block: three dashes, then anything but a fourth
// (a line of dashes is a rule between the parts of a script).
bool is_annotation(const std::string& line) {
    return line.rfind("---", 0) == 0 && (line.size() == 3 || line[3] != '-');
}

// The names a line at the start of which globals are defined: `function
// name(arguments)` (arguments set), or `name, other = ...`.
std::vector<std::string> defined_names(const std::string& line, std::string* arguments,
                                       bool* function) {
    *function = false;
    if (line.rfind("function ", 0) == 0) {
        const std::size_t open = line.find('('), close = line.find(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            return {};
        const std::string name = trimmed(line.substr(9, open - 9));
        if (!is_name(name))
            return {};
        *function = true;
        *arguments = trimmed(line.substr(open + 1, close - open - 1));
        return {name};
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || line.compare(equals, 2, "==") == 0 ||
        (equals > 0 && std::string("~<>").find(line[equals - 1]) != std::string::npos))
        return {};
    std::vector<std::string> names;
    std::istringstream parts(line.substr(0, equals));
    std::string part;
    while (std::getline(parts, part, ',')) {
        part = trimmed(part);
        if (!is_name(part) || part == "local")
            return {};
        names.push_back(part);
    }
    return names;
}

// The parameters a block's ---@param lines name, in order.
std::string parameters_of(const std::vector<std::string>& block) {
    std::string names;
    for (const std::string& line : block) {
        if (line.rfind("---@param ", 0) != 0)
            continue;
        std::string name = line.substr(10);
        name = name.substr(0, name.find(' '));
        if (!name.empty() && name.back() == '?')
            name.pop_back();
        names += (names.empty() ? "" : ", ") + name;
    }
    return names;
}

bool holds(const std::vector<std::string>& block, const char* tag) {
    for (const std::string& line : block)
        if (line.rfind(tag, 0) == 0)
            return true;
    return false;
}

// The names, quoted, as the items of a Lua list, wrapped under indent.
std::string lua_list(const std::vector<std::string>& names, const std::string& indent) {
    std::string out, line = indent;
    for (const std::string& name : names) {
        const std::string item = "\"" + name + "\",";
        if (line.size() > indent.size() && line.size() + 1 + item.size() > 78) {
            out += line + "\n";
            line = indent;
        }
        line += (line.size() > indent.size() ? " " : "") + item;
    }
    if (line.size() > indent.size())
        out += line + "\n";
    return out;
}

} // namespace

SHeroLibrary hero_library(const std::string& source) {
    SHeroLibrary library;
    std::string& out = library.definitions;
    out = "---@meta\n"
          "-- The helpers of the data set's hero script (vexal/hero.luc) for the Lua\n"
          "-- language server, made by `vexal --lua-api` from the annotations beside\n"
          "-- them: do not edit, make them again when the hero script changes.\n";
    if (source.empty()) {
        out += "-- The data set has no hero script: levels find no helpers.\n";
        return library;
    }
    std::istringstream lines(source);
    std::string line;
    std::vector<std::string> block;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (is_annotation(line)) {
            block.push_back(line);
            continue;
        }
        std::string arguments;
        bool function = false;
        const std::vector<std::string> names = defined_names(line, &arguments, &function);
        if (!block.empty() && !names.empty()) {
            if (!function && (holds(block, "---@param ") || holds(block, "---@return "))) {
                function = true;
                arguments = parameters_of(block);
            }
            for (const std::string& name : names) {
                out += "\n";
                for (const std::string& annotation : block)
                    out += annotation + "\n";
                out +=
                    function ? "function " + name + "(" + arguments + ") end\n" : name + " = nil\n";
                library.globals.push_back(SHeroGlobal{name, function, in_capitals(name)});
            }
        } else if (holds(block, "---@class ")) {
            out += "\n";
            for (const std::string& annotation : block)
                out += annotation + "\n";
        }
        block.clear();
    }
    return library;
}

std::string lua_definitions() {
    std::string out = "---@meta\n"
                      "-- vexal's script functions and constants for the Lua language server,\n"
                      "-- made by `vexal --lua-api` from the engine's own table of them: do not\n"
                      "-- edit, make them again for another version of the game.\n\n"
                      "---A kept score, as scores_get lists them.\n"
                      "---@class vexal.score\n"
                      "---@field points integer whole points\n"
                      "---@field date string the day it was made, \"2026-12-16\"\n"
                      "---@field name string the name entered with it, \"\" for none\n";
    for (std::size_t k = 0; k < GLOBAL_NUMBER_COUNT; ++k)
        out += std::string("\n---") + GLOBAL_NUMBERS[k].help + "\n---@type integer\n" +
               GLOBAL_NUMBERS[k].name + " = " + std::to_string(GLOBAL_NUMBERS[k].value) + "\n";
    for (std::size_t k = 0; k < ENGINE_GLOBAL_COUNT; ++k)
        out += std::string("\n---") + ENGINE_GLOBALS[k].help + "\n---@type " +
               ENGINE_GLOBALS[k].type + "\n" + ENGINE_GLOBALS[k].name + " = nil\n";
    for (const SScriptFunction* row : script_api()) {
        out += "\n---" + one_line(row->help) + "\n";
        std::string names;
        for (int k = 0; k < row->argument_count(); ++k) {
            const SArgumentSpec& argument = row->arguments[k];
            const bool rest = argument.type == ARGUMENT_REST;
            const std::string name = rest ? "..." : argument.name;
            out += "---@param " + name + (argument.optional && !rest ? "?" : "") + " " +
                   lua_type(argument.type) + " " + one_line(argument.help) + "\n";
            names += (k > 0 ? ", " : "") + name;
        }
        for (const SResultSpec& result : row->result_specs())
            out += "---@return " + result.type + " " + result.name + "\n";
        out += "function " + std::string(row->name) + "(" + names + ") end\n";
    }
    return out;
}

std::string lua_project_file() {
    return "{\n"
           "    \"runtime.version\": \"Lua 5.1\",\n"
           "    \"workspace.library\": [\"vexal_api.lua\", \"vexal_hero.lua\"]\n"
           "}\n";
}

std::string luacheck_config(const SHeroLibrary& hero) {
    std::vector<std::string> read_only, settable, hero_defines;
    for (const SScriptFunction* row : script_api())
        read_only.push_back(row->name);
    for (std::size_t k = 0; k < GLOBAL_NUMBER_COUNT; ++k)
        read_only.push_back(GLOBAL_NUMBERS[k].name);
    for (std::size_t k = 0; k < ENGINE_GLOBAL_COUNT; ++k)
        if (ENGINE_GLOBALS[k].scripts_set)
            settable.push_back(ENGINE_GLOBALS[k].name);
    std::vector<std::string> mirrors; // read-only tables whose fields scripts read
    for (std::size_t k = 0; k < ENGINE_GLOBAL_COUNT; ++k)
        if (!ENGINE_GLOBALS[k].scripts_set)
            mirrors.push_back(ENGINE_GLOBALS[k].name);
    for (const SHeroGlobal& global : hero.globals) {
        if (global.function || global.constant) {
            read_only.push_back(global.name);
            hero_defines.push_back(global.name);
        } else {
            settable.push_back(global.name);
        }
    }
    std::string out =
        "-- vexal's globals for luacheck (Debian's lua-check), made by `vexal\n"
        "-- --lua-api` from the engine's own tables and the annotations of the data\n"
        "-- set's hero script: do not edit, make it again for another version of\n"
        "-- the game or when the hero script changes. In the data directory:\n"
        "--     luacheck *.luc\n"
        "-- A level's own globals (those its conditions read, which luacheck cannot\n"
        "-- see) are declared in the level: -- luacheck: globals boss_phase\n"
        "std = \"lua51\"\n"
        "-- The functions a level starts as threads of one kind share their\n"
        "-- arguments, whether each uses them all or not.\n"
        "unused_args = false\n"
        "-- A loop variable that only counts the rounds (for i = 1, n do wait_time(30) end).\n"
        "ignore = {\"213\"}\n"
        "-- Read, never set: the engine's functions and constants, its mirror of the\n"
        "-- threads, the hero script's helpers and constants.\n"
        "read_globals = {\n" +
        lua_list(read_only, "    ");
    for (const std::string& name : mirrors)
        out += "    " + name + " = {other_fields = true},\n";
    out += "}\n"
           "-- Set by scripts as the engine and the hero script expect: the hero\n"
           "-- callbacks, the counts of grazes and lives, the hero script's values.\n"
           "globals = {\n" +
           lua_list(settable, "    ") +
           "}\n"
           "-- The hero script defines its helpers and constants (a pattern from the\n"
           "-- root, since luacheck takes patterns from the working directory).\n";
    for (const char* pattern : {"/**/hero.luc", "/**/hero.lua"})
        out += std::string("files[\"") + pattern + "\"] = {globals = {\n" +
               lua_list(hero_defines, "    ") + "}}\n";
    return out;
}

std::vector<SEditorFile> editor_files(const std::string& hero_source) {
    const SHeroLibrary hero = hero_library(hero_source);
    return {{"vexal_api.lua", lua_definitions()},
            {"vexal_hero.lua", hero.definitions},
            {".luarc.json", lua_project_file()},
            {".luacheckrc", luacheck_config(hero)}};
}

} // namespace bind
