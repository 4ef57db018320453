// Lua 5.1 byte code for tests of what loads it: a source compiled and
// dumped as luac5.1 writes it, a chunk made by hand that declares a huge
// number of constants, and where the main function's counts lie in a dump,
// so that a test can damage one.
//
// The layout (lundump.c, on this machine): a 12-byte header ("\x1bLua",
// version 0x51, format 0, little-endian, int 4, size_t 8, instruction 4,
// number 8, not integral), then the main function: its source name (a
// size_t counting the closing zero, then the bytes), the lines it spans
// (two ints), its upvalues, parameters, vararg flag and stack size (four
// bytes), its instructions (an int count, then 4 bytes each), its
// constants (an int count, then each one's type byte and value), and more.
#pragma once

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstdint>
#include <cstring>
#include <string>

namespace testing_support {

inline int append_dump(lua_State*, const void* data, size_t size, void* into) {
    static_cast<std::string*>(into)->append(static_cast<const char*>(data), size);
    return 0;
}

// The byte code of source, as luac5.1 writes it; empty when it does not
// compile.
inline std::string compiled(const std::string& source, const std::string& name) {
    lua_State* state = luaL_newstate();
    std::string dump;
    if (luaL_loadbuffer(state, source.data(), source.size(), ("@" + name).c_str()) == 0)
        lua_dump(state, append_dump, &dump);
    lua_close(state);
    return dump;
}

inline std::string byte_code_header() {
    return std::string("\x1bLua\x51\x00\x01\x04\x08\x04\x08\x00", 12);
}

template <typename T> void append_raw(std::string& to, T value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    to.append(bytes, sizeof value);
}

// A chunk of 49 bytes whose main function has one instruction and declares
// `constants` constants, then ends: a reader that allocates the constants
// before it reads them asks for 16 bytes each.
inline std::string chunk_declaring(std::uint32_t constants) {
    std::string chunk = byte_code_header();
    append_raw<std::uint64_t>(chunk, 5);
    chunk.append("=big", 5);
    append_raw<std::int32_t>(chunk, 0);
    append_raw<std::int32_t>(chunk, 0);
    chunk.append("\x00\x00\x02\x02", 4);
    append_raw<std::int32_t>(chunk, 1);
    append_raw<std::uint32_t>(chunk, 0x0080001e); // RETURN 0 1
    append_raw<std::uint32_t>(chunk, constants);
    return chunk;
}

// Where the main function's instruction count lies in a dump; its
// constant count follows its instructions.
inline size_t code_count_at(const std::string& dump) {
    std::uint64_t source = 0;
    std::memcpy(&source, dump.data() + 12, 8);
    return 12 + 8 + static_cast<size_t>(source) + 4 + 4 + 4;
}

inline size_t constant_count_at(const std::string& dump) {
    const size_t at = code_count_at(dump);
    std::int32_t instructions = 0;
    std::memcpy(&instructions, dump.data() + at, 4);
    return at + 4 + 4 * static_cast<size_t>(instructions);
}

inline void put_count(std::string& dump, size_t at, std::uint32_t count) {
    std::memcpy(&dump[at], &count, 4);
}

} // namespace testing_support
