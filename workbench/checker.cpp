// The checker (checker.h). Each script is compiled by Lua and dumped; the
// dump is Lua 5.1's byte code, whose layout (lundump.c) is read here:
// GETGLOBAL and SETGLOBAL say which globals a function reads and sets, and
// a GETGLOBAL of a script function followed by the CALL on the same
// register says how many arguments it is given and which are literal
// strings.
#include "workbench/checker.h"

#include "base/shown_text.h"
#include "bind/bind.h"
#include "bind/script_api.h"
#include "gameplay/bulletml.h"
#include "resources/data_stream.h"
#include "script/script.h"
#include "session/options.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>

namespace {

// Lua 5.1's opcodes, as lopcodes.h numbers them.
enum EOpcode {
    OP_MOVE,
    OP_LOADK,
    OP_LOADBOOL,
    OP_LOADNIL,
    OP_GETUPVAL,
    OP_GETGLOBAL,
    OP_GETTABLE,
    OP_SETGLOBAL,
    OP_SETUPVAL,
    OP_SETTABLE,
    OP_NEWTABLE,
    OP_SELF,
    OP_ADD,
    OP_SUB,
    OP_MUL,
    OP_DIV,
    OP_MOD,
    OP_POW,
    OP_UNM,
    OP_NOT,
    OP_LEN,
    OP_CONCAT,
    OP_JMP,
    OP_EQ,
    OP_LT,
    OP_LE,
    OP_TEST,
    OP_TESTSET,
    OP_CALL,
    OP_TAILCALL,
    OP_RETURN,
    OP_FORLOOP,
    OP_FORPREP,
    OP_TFORLOOP,
    OP_SETLIST,
    OP_CLOSE,
    OP_CLOSURE,
    OP_VARARG,
};

int opcode(std::uint32_t i) {
    return static_cast<int>(i & 0x3f);
}
int field_a(std::uint32_t i) {
    return static_cast<int>(i >> 6 & 0xff);
}
int field_b(std::uint32_t i) {
    return static_cast<int>(i >> 23 & 0x1ff);
}
int field_c(std::uint32_t i) {
    return static_cast<int>(i >> 14 & 0x1ff);
}
int field_bx(std::uint32_t i) {
    return static_cast<int>(i >> 14);
}

struct SConstant {
    int type = 0; // LUA_TNIL, LUA_TBOOLEAN, LUA_TNUMBER, LUA_TSTRING
    std::string text;
};

struct SFunction {
    int upvalues = 0;
    std::vector<std::uint32_t> code;
    std::vector<SConstant> constants;
    std::vector<SFunction> children;
    std::vector<int> lines;
    int line_of(std::size_t pc) const { return pc < lines.size() ? lines[pc] : 0; }
};

// Reads a dump written by lua_dump on this machine: the header's sizes
// are checked against what the reader expects, so a layout it does not
// know ends the reading rather than misreading it.
class CDumpReader {
  public:
    explicit CDumpReader(const std::string& bytes) : bytes(bytes) {}

    bool read(SFunction& function) {
        static const unsigned char header[12] = {0x1b, 'L', 'u', 'a', 0x51, 0, 1, 4, 8, 4, 8, 0};
        if (bytes.size() < sizeof header || std::memcmp(bytes.data(), header, sizeof header) != 0)
            return false;
        at = sizeof header;
        return read_function(function, 0);
    }

  private:
    bool take(void* into, std::size_t size) {
        if (at + size > bytes.size())
            return false;
        std::memcpy(into, bytes.data() + at, size);
        at += size;
        return true;
    }
    bool integer(std::int32_t& value) { return take(&value, 4); }
    bool count(std::size_t& value) {
        std::int32_t n = 0;
        if (!integer(n) || n < 0 || static_cast<std::size_t>(n) > bytes.size())
            return false;
        value = static_cast<std::size_t>(n);
        return true;
    }
    bool text(std::string& value) {
        std::uint64_t size = 0;
        if (!take(&size, 8) || size > bytes.size() - at)
            return false;
        // The size counts the terminating zero; 0 is no string at all.
        value.assign(bytes.data() + at, size > 0 ? static_cast<std::size_t>(size) - 1 : 0);
        at += static_cast<std::size_t>(size);
        return true;
    }
    bool read_function(SFunction& function, int depth) {
        // Deeper than Lua itself nests functions: no dump of Lua's.
        if (depth > 250)
            return false;
        std::string source;
        std::int32_t line = 0;
        unsigned char small[4];
        std::size_t n = 0;
        if (!text(source) || !integer(line) || !integer(line) || !take(small, 4) || !count(n))
            return false;
        function.upvalues = small[0];
        function.code.resize(n);
        if (n > 0 && !take(function.code.data(), n * 4))
            return false;
        if (!count(n))
            return false;
        function.constants.resize(n);
        for (SConstant& constant : function.constants) {
            unsigned char type = 0;
            if (!take(&type, 1))
                return false;
            constant.type = type;
            unsigned char flag = 0;
            double number = 0;
            if ((type == LUA_TBOOLEAN && !take(&flag, 1)) ||
                (type == LUA_TNUMBER && !take(&number, 8)) ||
                (type == LUA_TSTRING && !text(constant.text)))
                return false;
            if (type != LUA_TNIL && type != LUA_TBOOLEAN && type != LUA_TNUMBER &&
                type != LUA_TSTRING)
                return false;
        }
        if (!count(n))
            return false;
        function.children.resize(n);
        for (SFunction& child : function.children)
            if (!read_function(child, depth + 1))
                return false;
        if (!count(n))
            return false;
        function.lines.resize(n);
        for (int& at_line : function.lines) {
            std::int32_t value = 0;
            if (!integer(value))
                return false;
            at_line = value;
        }
        // The local variables' and upvalues' names: read past.
        if (!count(n))
            return false;
        for (std::size_t k = 0; k < n; ++k) {
            std::string name;
            std::int32_t pc = 0;
            if (!text(name) || !integer(pc) || !integer(pc))
                return false;
        }
        if (!count(n))
            return false;
        for (std::size_t k = 0; k < n; ++k) {
            std::string name;
            if (!text(name))
                return false;
        }
        return true;
    }

    const std::string& bytes;
    std::size_t at = 0;
};

int dump_writer(lua_State*, const void* data, std::size_t size, void* into) {
    static_cast<std::string*>(into)->append(static_cast<const char*>(data), size);
    return 0;
}

// The registers an instruction writes, from..to; none when from > to.
void written(std::uint32_t i, int& from, int& to) {
    const int a = field_a(i);
    from = a;
    to = a;
    switch (opcode(i)) {
    case OP_LOADNIL:
        to = field_b(i);
        break;
    case OP_SELF:
        to = a + 1;
        break;
    case OP_CALL:
        to = field_c(i) == 0 ? 255 : a + field_c(i) - 2;
        break;
    case OP_VARARG:
        to = field_b(i) == 0 ? 255 : a + field_b(i) - 2;
        break;
    case OP_FORLOOP:
    case OP_FORPREP:
    case OP_TFORLOOP:
        to = 255;
        break;
    case OP_SETGLOBAL:
    case OP_SETUPVAL:
    case OP_SETTABLE:
    case OP_JMP:
    case OP_EQ:
    case OP_LT:
    case OP_LE:
    case OP_TEST:
    case OP_TAILCALL:
    case OP_RETURN:
    case OP_SETLIST:
    case OP_CLOSE:
        from = 1;
        to = 0;
        break;
    default:
        break;
    }
}

std::string takes_words(const bind::SScriptFunction& row, bool& unbounded) {
    const int taken = row.argument_count();
    const int required = row.required_count();
    unbounded = taken > 0 && row.arguments[taken - 1].type == bind::ARGUMENT_REST;
    std::string words;
    if (unbounded)
        words = "at least " + std::to_string(required) + " argument" + (required == 1 ? "" : "s");
    else if (required == taken)
        words = std::to_string(taken) + " argument" + (taken == 1 ? "" : "s");
    else
        words = std::to_string(required) + " to " + std::to_string(taken) + " arguments";
    if (taken > 0)
        words += " (" + row.argument_names() + ")";
    return words;
}

bool data_has(const std::set<std::string>& files, const std::string& name) {
    return files.count(name) != 0;
}

class CChecker {
  public:
    explicit CChecker(const SOptions& options) : options(options) {
        for (const std::string& name : data_set_files())
            files.insert(name);
        for (const bind::SScriptFunction* row : bind::script_api())
            functions[row->name] = row;
        // What a script finds in its globals before any script runs: the
        // standard libraries as the host gives them, the script functions
        // and constants, and the engine's own globals.
        CScript host;
        SBindings bindings;
        bind::register_all(host.get_state(), &bindings);
        host.set_integer("graze", 0);
        host.set_integer("lives", 3);
        lua_State* state = host.get_state();
        lua_pushnil(state);
        while (lua_next(state, LUA_GLOBALSINDEX) != 0) {
            if (lua_type(state, -2) == LUA_TSTRING)
                given.insert(lua_tostring(state, -2));
            lua_pop(state, 1);
        }
    }

    // Every check, or (loading_only) only whether each file loads.
    SCheckResult run(bool loading_only) {
        SCheckResult result;
        // Stages are level1, level2 and on: without the first there is
        // nothing to play (the folder or archive may be missing here).
        if (!loading_only && !files.count("level1.luc"))
            result.findings.push_back(data_path("level1.luc") +
                                      ": not in the data set, so there is no stage to play");
        std::vector<std::pair<std::string, SFunction>> scripts;
        for (const std::string& name : files) {
            const std::string path = data_path(name);
            const bool script = name.size() > 4 && name.compare(name.size() - 4, 4, ".luc") == 0;
            const bool pattern = name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0;
            if (!script && !pattern)
                continue;
            ++(script ? result.scripts : result.patterns);
            // The game reads no more than this of either: a longer file
            // is not loaded at all.
            const std::size_t limit =
                script ? CScript::SCRIPT_LIMIT : bulletml::CPattern::FILE_LIMIT;
            std::string bytes;
            const EDataRead read = read_data_file(path.c_str(), limit, bytes);
            if (read == DATA_TOO_LARGE) {
                result.findings.push_back(path + ": larger than 1 MiB (" + std::to_string(limit) +
                                          " bytes): the game does not load it");
                continue;
            }
            if (read != DATA_READ) {
                result.findings.push_back(path + ": could not be read");
                continue;
            }
            if (pattern) {
                std::string error;
                if (!bulletml::CPattern::parse(bytes, error))
                    result.findings.push_back(path + located(error));
                continue;
            }
            SFunction main;
            if (compile(path, bytes, main, result.findings))
                scripts.emplace_back(path, std::move(main));
        }
        if (loading_only)
            return result;
        // Every script's globals are every other's: what one sets, another
        // may read.
        for (const auto& [path, main] : scripts)
            collect_sets(main);
        for (const auto& [path, main] : scripts) {
            // A nested function's findings come in the order of their lines.
            std::vector<std::pair<int, std::string>> found;
            examine(path, main, found);
            std::stable_sort(found.begin(), found.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto& finding : found)
                result.findings.push_back(std::move(finding.second));
        }
        // Names in the findings come from the scripts and files as they
        // are: spelt out, they show all they hold on the terminal and
        // never drive it.
        for (std::string& finding : result.findings)
            finding = shown_line(finding);
        return result;
    }

  private:
    // "line 9: not well-formed ..." as ":9: not well-formed ...".
    static std::string located(const std::string& error) {
        if (error.rfind("line ", 0) == 0) {
            const std::size_t colon = error.find(':');
            if (colon != std::string::npos)
                return ":" + error.substr(5, colon - 5) + error.substr(colon);
        }
        return ": " + error;
    }

    // Loads the file in a host of its own, as the game's host would load
    // it: what the game refuses is a finding, and nothing runs.
    bool compile(const std::string& path, const std::string& bytes, SFunction& main,
                 std::vector<std::string>& findings) {
        CScript host;
        host.set_memory_limit(static_cast<std::size_t>(options.lua_memory) << 20);
        host.set_time_limit(options.time_limit);
        lua_State* state = host.get_call_state();
        const int status = host.load_buffer(state, bytes, "=" + path);
        if (status == LUA_ERRMEM) {
            findings.push_back(path + ": not enough memory to load it (scripts may hold " +
                               std::to_string(options.lua_memory) + " MiB)");
            return false;
        }
        if (status != 0) {
            // Lua names the chunk in what it says, but for its own memory
            // errors; every finding starts with the file.
            std::string message = lua_isstring(state, -1) ? lua_tostring(state, -1) : "";
            if (message.rfind(path, 0) != 0)
                message = path + ": " + (message.empty() ? "does not compile" : message);
            findings.push_back(message);
            return false;
        }
        std::string dump;
        lua_dump(state, dump_writer, &dump);
        if (!CDumpReader(dump).read(main)) {
            findings.push_back(path + ": compiled, but its byte code could not be read");
            return false;
        }
        return true;
    }

    void collect_sets(const SFunction& function) {
        for (std::uint32_t i : function.code)
            if (opcode(i) == OP_SETGLOBAL && constant_text(function, field_bx(i)))
                set.insert(*constant_text(function, field_bx(i)));
        for (const SFunction& child : function.children)
            collect_sets(child);
    }

    static const std::string* constant_text(const SFunction& function, int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= function.constants.size() ||
            function.constants[static_cast<std::size_t>(index)].type != LUA_TSTRING)
            return nullptr;
        return &function.constants[static_cast<std::size_t>(index)].text;
    }

    using Found = std::vector<std::pair<int, std::string>>;

    void examine(const std::string& path, const SFunction& function, Found& findings) {
        for (std::size_t pc = 0; pc < function.code.size(); ++pc) {
            const std::uint32_t i = function.code[pc];
            if (opcode(i) == OP_CLOSURE) {
                // The pseudo-instructions that name the closure's upvalues.
                const int child = field_bx(i);
                if (child >= 0 && static_cast<std::size_t>(child) < function.children.size())
                    pc += static_cast<std::size_t>(
                        function.children[static_cast<std::size_t>(child)].upvalues);
                continue;
            }
            if (opcode(i) != OP_GETGLOBAL)
                continue;
            const std::string* name = constant_text(function, field_bx(i));
            if (!name)
                continue;
            const std::string where = path + ":" + std::to_string(function.line_of(pc)) + ": ";
            auto row = functions.find(*name);
            if (row == functions.end()) {
                if (!given.count(*name) && !set.count(*name) && told.insert(where + *name).second)
                    findings.emplace_back(
                        function.line_of(pc),
                        where + *name +
                            " is read, but no script sets it and the engine has no "
                            "such function or value");
                continue;
            }
            examine_call(path, function, pc, *row->second, findings);
        }
        for (const SFunction& child : function.children)
            examine(path, child, findings);
    }

    // From the GETGLOBAL of a script function at pc to its CALL on the same
    // register, if no other instruction writes that register first (else
    // the call is not followed: nothing is said rather than a guess).
    void examine_call(const std::string& path, const SFunction& function, std::size_t pc,
                      const bind::SScriptFunction& row, Found& findings) {
        const int base = field_a(function.code[pc]);
        std::map<int, std::string> literal; // register: the string last loaded there
        for (std::size_t j = pc + 1; j < function.code.size(); ++j) {
            const std::uint32_t i = function.code[j];
            const int op = opcode(i);
            if ((op == OP_CALL || op == OP_TAILCALL) && field_a(i) == base) {
                const int line = function.line_of(j);
                const std::string where = path + ":" + std::to_string(line) + ": ";
                const int b = field_b(i);
                const int given_count = b - 1; // b == 0: as many as the last value gives
                bool unbounded = false;
                const std::string takes = takes_words(row, unbounded);
                if (b != 0 && row.kind != bind::CALL_IGNORES &&
                    (given_count < row.required_count() ||
                     (!unbounded && given_count > row.argument_count())))
                    findings.emplace_back(line, where + row.name + " takes " + takes + ", given " +
                                                    std::to_string(given_count));
                for (int k = 0; k < row.argument_count(); ++k) {
                    auto text = literal.find(base + 1 + k);
                    if (row.arguments[k].file == bind::DATA_NONE || text == literal.end() ||
                        (b != 0 && k >= given_count))
                        continue;
                    const std::string& file = text->second;
                    if (!data_has(files, file))
                        findings.emplace_back(line, where + row.name + ": " + data_path(file) +
                                                        " is not in the data set");
                    else if (row.arguments[k].file == bind::DATA_SHEET &&
                             !data_has(files, file + ".spr"))
                        findings.emplace_back(
                            line, where + row.name + ": " + data_path(file + ".spr") +
                                      ", the sheet's description, is not in the data set");
                }
                return;
            }
            if (op == OP_RETURN)
                return;
            if (op == OP_CLOSURE) {
                // A function given as an argument; its upvalues' names follow.
                if (field_a(i) == base)
                    return;
                literal.erase(field_a(i));
                const int child = field_bx(i);
                if (child >= 0 && static_cast<std::size_t>(child) < function.children.size())
                    j += static_cast<std::size_t>(
                        function.children[static_cast<std::size_t>(child)].upvalues);
                continue;
            }
            int from = 0, to = 0;
            written(i, from, to);
            if (from <= base && base <= to)
                return;
            for (int r = from; r <= to && r <= 255; ++r)
                literal.erase(r);
            if (op == OP_LOADK)
                if (const std::string* text = constant_text(function, field_bx(i)))
                    literal[field_a(i)] = *text;
        }
    }

    const SOptions& options;
    std::set<std::string> files;
    std::map<std::string, const bind::SScriptFunction*> functions;
    std::set<std::string> given; // globals before any script runs
    std::set<std::string> set;   // globals some script sets
    std::set<std::string> told;  // a name at a line, said once
};

} // namespace

SCheckResult check_data_set(const SOptions& options) {
    return CChecker(options).run(false);
}

std::vector<std::string> load_failures(const SOptions& options) {
    return CChecker(options).run(true).findings;
}
