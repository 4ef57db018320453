// The Lua language server's definitions of the script API (lua_definitions.h).
#include "bind/lua_definitions.h"

#include "bind/bind.h"
#include "bind/script_api.h"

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

} // namespace

std::string lua_definitions() {
    std::string out = "---@meta\n"
                      "-- vexal's script functions and constants for the Lua language server,\n"
                      "-- made by `vexal --lua-api` from the engine's own table of them: do not\n"
                      "-- edit, make them again for another version of the game.\n\n";
    for (std::size_t k = 0; k < GLOBAL_NUMBER_COUNT; ++k)
        out += std::string(GLOBAL_NUMBERS[k].name) + " = " +
               std::to_string(GLOBAL_NUMBERS[k].value) + "\n";
    out += "\n---The hero script's count of grazes; the engine sets it to 0 at each start.\n"
           "---@type integer\ngraze = 0\n"
           "---The hero script's lives; the engine sets it to 3 at each start.\n"
           "---@type integer\nlives = 3\n";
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
        // The results are words ("x, y, angle"): each one a value.
        const std::string results = row->results;
        std::size_t from = 0;
        while (from < results.size()) {
            std::size_t comma = results.find(',', from);
            if (comma == std::string::npos)
                comma = results.size();
            std::string result = results.substr(from, comma - from);
            while (!result.empty() && result.front() == ' ')
                result.erase(result.begin());
            if (!result.empty())
                out += "---@return any # " + one_line(result) + "\n";
            from = comma + 1;
        }
        out += "function " + std::string(row->name) + "(" + names + ") end\n";
    }
    return out;
}

std::string lua_project_file() {
    return "{\n"
           "    \"runtime.version\": \"Lua 5.1\",\n"
           "    \"workspace.library\": [\"vexal_api.lua\"]\n"
           "}\n";
}

} // namespace bind
