// The standard Lua libraries as the level scripts get them: all of them, less
// the few functions through which a script could reach past its own values
// into what the engine and the Lua runtime rely on.
#pragma once

struct lua_State;

namespace script {

// Called once, right after the standard libraries are opened.
void limit_libraries(lua_State* state);

} // namespace script
