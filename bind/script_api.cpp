// The script API's trampoline: arguments checked into plain values, the body
// run under one guard, its results pushed (script_api.h).
#include "bind/script_api.h"

#include "base/log.h"
#include "base/numbers.h"
#include "bind/bind.h"
#include "script/script.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstdio>
#include <cstring>
#include <new>

namespace bind {

int SScriptFunction::argument_count() const {
    int count = 0;
    while (count < MAX_ARGUMENTS && arguments[count].name)
        ++count;
    return count;
}

int SScriptFunction::required_count() const {
    int count = 0;
    while (count < MAX_ARGUMENTS && arguments[count].name && !arguments[count].optional &&
           arguments[count].type != ARGUMENT_REST)
        ++count;
    return count;
}

std::string SScriptFunction::argument_names() const {
    std::string names;
    for (int k = 0; k < argument_count(); ++k)
        names += std::string(k == 0 ? "" : ", ") + arguments[k].name;
    return names;
}

std::vector<SResultSpec> SScriptFunction::result_specs() const {
    std::vector<SResultSpec> specs;
    const std::string text = results;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t comma = text.find(", ", from);
        if (comma == std::string::npos)
            comma = text.size();
        const std::string result = text.substr(from, comma - from);
        const std::size_t colon = result.find(": ");
        specs.push_back(colon == std::string::npos
                            ? SResultSpec{result, ""}
                            : SResultSpec{result.substr(0, colon), result.substr(colon + 2)});
        from = comma + 2;
    }
    return specs;
}

void CResults::clear() {
    values.clear();
    texts.clear();
    error.clear();
    error_placed = true;
    error_fatal = false;
}

void CResults::fail(const char* message, bool placed) noexcept {
    try {
        error = message;
    } catch (const std::bad_alloc&) {
        error.clear();
    }
    error_placed = placed;
}

void CResults::fail_fatally(const char* message) noexcept {
    fail(message, false);
    error_fatal = true;
}

void CResults::integer(long long value) {
    values.push_back(SValue{VALUE_NUMBER, 0, 0, static_cast<double>(value), nullptr});
}

void CResults::number(double value) {
    values.push_back(SValue{VALUE_NUMBER, 0, 0, value, nullptr});
}

void CResults::boolean(bool value) {
    values.push_back(SValue{VALUE_BOOLEAN, 0, 0, value ? 1.0 : 0.0, nullptr});
}

void CResults::nil() {
    values.push_back(SValue{VALUE_NIL, 0, 0, 0, nullptr});
}

void CResults::text(const std::string& value) {
    values.push_back(SValue{VALUE_TEXT, static_cast<std::uint32_t>(texts.size()),
                            static_cast<std::uint32_t>(value.size()), 0, nullptr});
    texts += value;
}

void CResults::begin_list() {
    values.push_back(SValue{VALUE_LIST, 0, 0, 0, nullptr});
}

void CResults::field(const char* name) {
    values.push_back(SValue{VALUE_FIELD, 0, 0, 0, name});
}

void CResults::end_list() {
    values.push_back(SValue{VALUE_END, 0, 0, 0, nullptr});
}

int CResults::push(lua_State* state) const {
    // Where each open list stands on the stack, and the next index in it.
    struct SOpen {
        int index;
        int next;
    };
    SOpen open[16];
    int depth = 0, top_level = 0;
    const char* pending_field = nullptr;
    // A C function has LUA_MINSTACK slots free; a list takes two at most
    // beside those of its level.
    if (values.size() > 16)
        luaL_checkstack(state, static_cast<int>(values.size()) + 2, "too many results");
    for (const SValue& value : values) {
        if (value.kind == VALUE_FIELD) {
            pending_field = value.field;
            continue;
        }
        if (value.kind == VALUE_END) {
            --depth;
        } else {
            switch (value.kind) {
            case VALUE_NIL:
                lua_pushnil(state);
                break;
            case VALUE_BOOLEAN:
                lua_pushboolean(state, value.number != 0);
                break;
            case VALUE_NUMBER:
                lua_pushnumber(state, value.number);
                break;
            case VALUE_TEXT:
                lua_pushlstring(state, texts.data() + value.at, value.length);
                break;
            default:
                lua_newtable(state);
                break;
            }
            if (value.kind == VALUE_LIST && depth < 16) {
                open[depth++] = SOpen{lua_gettop(state), 1};
                continue;
            }
        }
        // A value (or a list just closed) goes into the list it stands in.
        if (depth == 0) {
            ++top_level;
        } else if (pending_field) {
            lua_setfield(state, open[depth - 1].index, pending_field);
        } else {
            lua_rawseti(state, open[depth - 1].index, open[depth - 1].next++);
        }
        pending_field = nullptr;
    }
    return top_level;
}

namespace {

const char* type_words(EArgument type) {
    switch (type) {
    case ARGUMENT_STRING:
        return "a string";
    case ARGUMENT_FUNCTION:
        return "a function";
    case ARGUMENT_ANY:
    case ARGUMENT_REST:
        return "a value";
    default:
        return "a number";
    }
}

// With --debug, the name of the function and what it takes, for the report
// of the error about to be raised. Plain values only: the error jumps out
// of the caller.
void note_argument_error(lua_State* state, const SScriptFunction& function, int count, int bad) {
    CScript* host = CScript::host_of(state);
    if (!host || !host->is_debug())
        return;
    char text[400];
    const int taken = function.argument_count();
    if (bad == 0) {
        const int required = function.required_count();
        char takes[32];
        if (required == taken)
            std::snprintf(takes, sizeof takes, "%d argument%s", taken, taken == 1 ? "" : "s");
        else
            std::snprintf(takes, sizeof takes, "%d to %d arguments", required, taken);
        std::snprintf(text, sizeof text, "%s takes %s%s%s%s, got %d", function.name, takes,
                      taken > 0 ? " (" : "", function.argument_names().c_str(),
                      taken > 0 ? ")" : "", count);
    } else {
        std::snprintf(text, sizeof text, "argument %d of %s (%s) must be %s", bad, function.name,
                      function.arguments[bad - 1].name,
                      type_words(function.arguments[bad - 1].type));
    }
    host->note_argument_error(text, function.name);
}

} // namespace

// Checks and converts the arguments into the call's plain values; raises
// "Wrong arguments number!" or the library's bad-argument error (for the
// first argument that does not fit, which the --debug report names).
void parameters_parse(lua_State* state, CCall& call, const SBoundFunction& bound) {
    const SScriptFunction& function = call.function;
    const int count = lua_gettop(state);
    call.count = count;
    if (count < bound.required || count > bound.arguments) {
        note_argument_error(state, function, count, 0);
        lua_pushstring(state, "Wrong arguments number!");
        lua_error(state);
    }
    for (int k = 1; k <= count; ++k) {
        const EArgument type = function.arguments[k - 1].type;
        switch (type) {
        case ARGUMENT_INTEGER:
        case ARGUMENT_NUMBER: {
            if (!lua_isnumber(state, k)) {
                note_argument_error(state, function, count, k);
                luaL_checknumber(state, k); // raises
            }
            const lua_Number value = lua_tonumber(state, k);
            // Clamped from the number: the library's integer conversion is
            // undefined for NaN, infinities and numbers past 64 bits, and
            // cutting to 32 bits would wrap 2^32 + 1 round to 1.
            if (type == ARGUMENT_INTEGER)
                call.values[k - 1].integer = clamp_to_int(value);
            else
                call.values[k - 1].number = clamp_to_float(value);
            break;
        }
        case ARGUMENT_STRING:
            if (!lua_isstring(state, k)) {
                note_argument_error(state, function, count, k);
                luaL_checklstring(state, k, nullptr); // raises
            }
            call.values[k - 1].text = lua_tolstring(state, k, nullptr);
            break;
        case ARGUMENT_FUNCTION:
            if (!lua_isfunction(state, k)) {
                note_argument_error(state, function, count, k);
                luaL_checktype(state, k, LUA_TFUNCTION); // raises
            }
            break;
        default:
            break;
        }
    }
}

namespace {

// Runs the body; every C++ object of the call lives and dies in here. False
// when it raised: the message is then in the results.
bool run_body(CCall& call, CResults& results) noexcept {
    try {
        call.function.body(call);
        return true;
    } catch (const game::CFatalError& error) {
        results.fail_fatally(error.what());
    } catch (const CScriptError& error) {
        results.fail(error.what(), error.placed);
    } catch (const std::bad_alloc&) {
        results.fail("", false);
    } catch (const std::exception& error) {
        results.fail(error.what(), true);
    }
    return false;
}

} // namespace

int trampoline(lua_State* state) {
    const auto& entry =
        *static_cast<const SBoundFunction*>(lua_touserdata(state, lua_upvalueindex(1)));
    SBindings& bound = *entry.bound;
    const SScriptFunction& function = *entry.function;
    CScript* host = CScript::host_of(state);
    // While the host holds a fatal error no script function acts.
    if (host && host->fatal_pending())
        host->raise_fatal(state);
    if (function.kind == CALL_RAW) {
        // A raw body raises no C++ exception; a script it ran may have met
        // a fatal error, which carries on from here.
        const int pushed = function.raw(state);
        if (host && host->fatal_pending())
            host->raise_fatal(state);
        return pushed;
    }
    CCall call(bound, bound.results, state, function);
    if (function.kind != CALL_IGNORES)
        parameters_parse(state, call, entry);
    if (function.needs_game && unavailable(state, function.name))
        return 0;
    int suspended = 0;
    if (function.kind == CALL_WAITS) {
        // A wait suspends the calling coroutine. Code that the host runs
        // through a protected call (the start-up scripts while they load,
        // the callbacks, conditions) is no coroutine slice: Lua 5.1 would
        // let the yield through and corrupt the call, so the wait is
        // refused with an error that ends that call. The caller's wait
        // changes only once the library has taken the yield (it refuses a
        // yield across a C call it knows of, pcall in a script, by raising
        // from lua_yield): the body runs after it.
        if (host && !host->may_yield(state))
            return luaL_error(state,
                              "%s: cannot wait here, only the level body and script threads can",
                              function.name);
        suspended = lua_yield(state, 0);
    }
    bound.results.clear();
    if (!run_body(call, bound.results)) {
        const CResults& results = bound.results;
        if (results.error_fatal && host) {
            host->hold_fatal(results.error);
            host->raise_fatal(state);
        }
        if (results.error.empty()) {
            lua_pushliteral(state, "not enough memory");
        } else {
            if (results.error_placed)
                luaL_where(state, 1);
            lua_pushlstring(state, results.error.data(), results.error.size());
            if (results.error_placed)
                lua_concat(state, 2);
        }
        return lua_error(state);
    }
    // A callback the body ran met a fatal error.
    if (host && host->fatal_pending())
        host->raise_fatal(state);
    if (function.kind == CALL_WAITS)
        return suspended;
    return bound.results.push(state);
}

const std::vector<const SScriptFunction*>& script_api() {
    static const std::vector<const SScriptFunction*> all = [] {
        std::vector<const SScriptFunction*> rows;
        for (STable table :
             {threads_table(), world_table(), bullets_table(), lasers_table(), bulletml_table(),
              sprites_table(), particles_table(), background_table(), sound_table(), game_table()})
            for (std::size_t k = 0; k < table.count; ++k)
                rows.push_back(&table.rows[k]);
        return rows;
    }();
    return all;
}

const SScriptFunction* find_function(const std::string& name) {
    for (const SScriptFunction* function : script_api())
        if (name == function->name)
            return function;
    return nullptr;
}

} // namespace bind
