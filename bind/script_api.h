// The script API as data: one row per script function, with its name, its
// arguments (names, types, what they mean, which may be left out), whether
// it needs the game started, what it returns and a line of help, and its
// typed body. One trampoline serves every row: it checks and converts the
// arguments into plain values before any C++ object exists, reports a call
// made before the game has started, runs the body under one guard that
// turns a C++ exception into a Lua error once the C++ scope has closed, and
// pushes the body's results, which it kept as plain values. A fatal error
// (base/log.h) is the one exception that must not end as a script's error:
// the guard hands it to the script host (CScript::hold_fatal), which stops
// every script and throws it again once its own call has returned; while
// the host holds one, every script function raises it at once.
//
// Lua 5.1 raises errors with longjmp, which must not cross a frame holding
// an object with a destructor: the trampoline's own frame holds none, the
// body's frame has closed when it raises, and what the body leaves for it
// (results, an error's message) lives in SBindings, outside every frame.
//
// The tests, the fuzzer, the guide's tables and the editor's definitions
// are checked against (or made from) these rows: adding a function is its
// row and its body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct lua_State;
struct SBindings;

namespace bind {

enum EArgument : unsigned char {
    ARGUMENT_INTEGER, // a number, or a string that holds one; clamped to an int
    ARGUMENT_NUMBER,  // the same, as a float (NaN becomes 0)
    ARGUMENT_STRING,  // a string, or a number as its text
    ARGUMENT_FUNCTION,
    ARGUMENT_ANY,  // any value
    ARGUMENT_REST, // any number of values (a last "...")
};

// A string argument that names a file of the data set, for the checker.
enum EDataFile : unsigned char {
    DATA_NONE,
    DATA_SHEET, // an image with its sheet description beside it ("name.spr")
    DATA_FILE,  // the file itself: a sound, the music, a BulletML pattern
};

struct SArgumentSpec {
    const char* name = nullptr;
    EArgument type = ARGUMENT_NUMBER;
    // What the value means, with its unit: "pixels", "degrees, counterclockwise".
    const char* help = "";
    // This and every later argument may be left out.
    bool optional = false;
    EDataFile file = DATA_NONE;
};

enum ECallKind : unsigned char {
    CALL_CHECKED, // the arguments are checked against the row
    CALL_IGNORES, // takes no arguments and ignores any that are given
    CALL_WAITS,   // suspends the calling coroutine once its body has run
    CALL_RAW,     // the body works on the Lua state itself (raw)
};

// One value a function returns: its name and its type ("integer",
// "number?" for one that may be missing, "string[]", "vexal.score[]").
struct SResultSpec {
    std::string name;
    std::string type;
};

class CCall;
using Body = void (*)(CCall& call);
using RawBody = int (*)(lua_State* state);

struct SScriptFunction {
    static constexpr int MAX_ARGUMENTS = 8;
    const char* name;
    Body body;
    SArgumentSpec arguments[MAX_ARGUMENTS];
    // Before the game has started the call is reported and does nothing.
    bool needs_game;
    // What it returns, each value named and typed as the Lua language
    // server writes types ("bullet: integer", "x: number?, y: number?" for
    // values that may be missing, "" for nothing).
    const char* results;
    const char* help;
    ECallKind kind = CALL_CHECKED;
    RawBody raw = nullptr;

    int argument_count() const;
    int required_count() const;
    // "proto, x, y, speed, angle": the arguments' names in order.
    std::string argument_names() const;
    // The results, in order.
    std::vector<SResultSpec> result_specs() const;
};

// What the closure of one row of one level holds (its one upvalue): the
// bindings, the row, and its argument counts, worked out once.
struct SBoundFunction {
    SBindings* bound;
    const SScriptFunction* function;
    int arguments;
    int required;
};

// Raised by a body: the call ends with this Lua error, the caller's place
// put in front of it (as luaL_error does) unless placed is false.
class CScriptError : public std::runtime_error {
  public:
    explicit CScriptError(const std::string& message, bool placed = true)
        : std::runtime_error(message), placed(placed) {}
    bool placed;
};

// What a body returns: plain values in order, kept outside every frame
// (in SBindings) until the trampoline pushes them. A list is a table from
// 1; a field inside a list (before a value) makes that value a named field.
class CResults {
  public:
    void integer(long long value);
    void number(double value);
    void boolean(bool value);
    void nil();
    void text(const std::string& value);
    void begin_list();
    void field(const char* name);
    void end_list();
    // The call ends with this error instead (placed: after the caller's
    // place); an empty message stands for "not enough memory".
    void fail(const char* message, bool placed) noexcept;
    // The call ended with a fatal error, whose message (already written)
    // this is.
    void fail_fatally(const char* message) noexcept;

  private:
    friend int trampoline(lua_State* state);
    enum EKind : unsigned char {
        VALUE_NIL,
        VALUE_BOOLEAN,
        VALUE_NUMBER,
        VALUE_TEXT,
        VALUE_LIST,
        VALUE_FIELD,
        VALUE_END
    };
    struct SValue {
        EKind kind;
        std::uint32_t at, length; // of a text in texts
        double number;
        const char* field;
    };
    void clear();
    // Pushes them (tables made as they come); returns the count of values
    // at the top level.
    int push(lua_State* state) const;
    std::vector<SValue> values;
    std::string texts;
    std::string error;
    bool error_placed = true;
    bool error_fatal = false;
};

// Arguments many rows share, with one meaning everywhere.
constexpr SArgumentSpec X{"x", ARGUMENT_NUMBER, "pixels from the left"};
constexpr SArgumentSpec Y{"y", ARGUMENT_NUMBER, "pixels from the bottom"};
constexpr SArgumentSpec SPEED{"speed", ARGUMENT_NUMBER, "pixels per frame"};
constexpr SArgumentSpec ANGLE{"angle", ARGUMENT_NUMBER, "degrees, counterclockwise from +x"};
constexpr SArgumentSpec PROTO{"proto", ARGUMENT_INTEGER, "bullet prototype"};
constexpr SArgumentSpec RED{"r", ARGUMENT_NUMBER, "0 to 1"};
constexpr SArgumentSpec GREEN{"g", ARGUMENT_NUMBER, "0 to 1"};
constexpr SArgumentSpec BLUE{"b", ARGUMENT_NUMBER, "0 to 1"};
constexpr SArgumentSpec ALPHA{"a", ARGUMENT_NUMBER, "0 to 1"};

// One call of a script function, as its body sees it: the arguments
// converted, the bindings, the results to fill.
class CCall {
  public:
    static constexpr int MAX_ARGUMENTS = SScriptFunction::MAX_ARGUMENTS;
    int integer(int k) const { return values[k].integer; }
    float number(int k) const { return values[k].number; }
    const char* text(int k) const { return values[k].text; }
    // Whether argument k (from 0) was given.
    bool given(int k) const { return k < count; }
    int argument_count() const { return count; }

    SBindings& bound;
    CResults& results;
    // For what only the state knows: the caller's place, --debug. A body
    // must call nothing on it that can raise an error.
    lua_State* const state;
    const SScriptFunction& function;

  private:
    friend int trampoline(lua_State* state);
    friend void parameters_parse(lua_State* state, CCall& call, const SBoundFunction& bound);
    CCall(SBindings& bound, CResults& results, lua_State* state, const SScriptFunction& function)
        : bound(bound), results(results), state(state), function(function) {}
    union SValue {
        int integer;
        float number;
        const char* text;
    };
    SValue values[MAX_ARGUMENTS];
    int count = 0;
};

// The argument checker: checks the call's arguments against its row and
// converts them into its plain values; raises "Wrong arguments number!" or
// the library's bad-argument error, before any C++ object exists.
void parameters_parse(lua_State* state, CCall& call, const SBoundFunction& bound);

// The C function of every row; its upvalue is an SBoundFunction.
int trampoline(lua_State* state);

// Every script function, in the order they are registered: the waits and
// threads, the world and hero, bullets, lasers, BulletML, sprites,
// particles, the ground, sound, and the game around the stages.
const std::vector<const SScriptFunction*>& script_api();
// The row of a name, or null.
const SScriptFunction* find_function(const std::string& name);

// The rows of each table, defined in its bind_<area>.cpp.
struct STable {
    const SScriptFunction* rows;
    std::size_t count;
};
STable threads_table();
STable world_table();
STable bullets_table();
STable lasers_table();
STable bulletml_table();
STable sprites_table();
STable particles_table();
STable background_table();
STable sound_table();
STable game_table();

} // namespace bind
