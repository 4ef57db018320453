// The marks of a run (engine_mark): the names that parts of a stage were
// marked with, each kept once, in the order first made, and at most LIMIT
// of them, so that a script marking in a loop costs nothing that grows.
// The engine takes the names a step made at its end and numbers them with
// the step; the report lists them and --skip-to looks for one. Apart from
// those, the names the stage being played has made, each once in the order
// first made there: what practice starts from and waits for.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

class CMarkBook {
  public:
    // Different names a run keeps.
    static constexpr std::size_t LIMIT = 1000;

    enum EMarked {
        MARK_NEW,     // kept, for the engine to take
        MARK_KNOWN,   // made before: its first step is the one kept
        MARK_REFUSED, // new, but LIMIT names are kept already
    };
    // A script marks name (a mark's name, base/mark_name.h).
    EMarked mark(const std::string& name);
    // The names first made since the last call, in the order made.
    std::vector<std::string> take_new();
    std::size_t size() const { return names.size(); }
    // The name the last mark was made with (kept or not), "" before any.
    const std::string& last() const { return last_name; }

    // A stage starts: its names are listed afresh.
    void begin_stage();
    // The names made since the stage started (at most LIMIT).
    const std::vector<std::string>& stage_names() const { return stage_order; }
    bool made_in_stage(const std::string& name) const { return in_stage.count(name) != 0; }

  private:
    std::unordered_set<std::string> names;
    std::vector<std::string> fresh;
    std::string last_name;
    std::unordered_set<std::string> in_stage;
    std::vector<std::string> stage_order;
};
