// The marks of a run (engine_mark): the names that parts of a stage were
// marked with, each kept once, in the order first made, and at most LIMIT
// of them, so that a script marking in a loop costs nothing that grows.
// Each game (a stage started, or started again) has its own list of the
// names it made first and its own last mark, since a restart plays the
// stage's marks again. The engine takes the names a step made at its end
// and numbers them with the game's step; the report lists the run's, and
// --skip-to and a restart where the author works look for the game's;
// practice starts from the game's and waits for one.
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
    // The names first made in the run since the last call, in the order
    // made.
    std::vector<std::string> take_new();
    // The names first made in this game since the last call.
    std::vector<std::string> take_new_in_game();
    // A game starts: its marks are its own from here on.
    void begin_game();
    std::size_t size() const { return names.size(); }
    // The name the last mark of this game was made with (kept or not), ""
    // before any.
    const std::string& last() const { return last_name; }

    // The names this game has made, in the order first made (at most
    // LIMIT), and whether it has made name.
    const std::vector<std::string>& game_marks() const { return game_order; }
    bool made_in_game(const std::string& name) const { return game_names.count(name) != 0; }

  private:
    std::unordered_set<std::string> names, game_names;
    std::vector<std::string> fresh, game_fresh;
    std::string last_name;
    std::vector<std::string> game_order;
};
