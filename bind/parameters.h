// The argument checker of the script functions.
#pragma once

struct lua_State;

namespace script {

// Checks the arguments of a script function against format ("i" integer,
// "f" float, "s" string) and stores them through the pointers that follow.
// A wrong count raises "Wrong arguments number!", a wrong kind the library's
// bad-argument error; neither returns. Returns the argument count. Numbers
// beyond what an int or a float holds are clamped and NaN becomes 0
// (base/numbers.h), so no script value can overflow what is done with them.
// With --debug the error's report names the function and what it expected.
// The format is a plain C string: Lua raises errors with longjmp, which
// must not cross an object with a destructor.
int parameters_parse(lua_State* state, const char* format, ...);

} // namespace script
