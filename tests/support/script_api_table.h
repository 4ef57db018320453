// Every script function as the tests and the fuzzer walk them, made from
// the script API's rows (bind/script_api.h) in the order of registration:
// its name, its argument format ("i" integer, "f" number, "s" string; ""
// for the functions that take no arguments, ignore them or check their own),
// and whether it suspends the caller (only from a coroutine).
#pragma once

#include "bind/script_api.h"

#include <string>
#include <vector>

namespace testing_support {

struct SScriptFunction {
    std::string name;
    std::string format;
    bool waits;
    bool needs_game;
};

inline std::vector<SScriptFunction> script_functions() {
    std::vector<SScriptFunction> functions;
    for (const bind::SScriptFunction* row : bind::script_api()) {
        std::string format;
        if (row->kind != bind::CALL_IGNORES && row->kind != bind::CALL_RAW)
            for (int k = 0; k < row->argument_count(); ++k)
                format += row->arguments[k].type == bind::ARGUMENT_STRING    ? 's'
                          : row->arguments[k].type == bind::ARGUMENT_INTEGER ? 'i'
                                                                             : 'f';
        functions.push_back({row->name, format, row->kind == bind::CALL_WAITS, row->needs_game});
    }
    return functions;
}

} // namespace testing_support
