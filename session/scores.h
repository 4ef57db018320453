// The high scores, kept between runs in "scores" under the data folder
// (resources/kept_file.h): the ten best of each table, each with its date
// and the player's name; the highest stage the player has reached in the
// main game (practice offers the stages up to it); and the marks each stage
// was seen to make (practice starts from them). A table is the main game's
// of a difficulty, or a stage's played alone at a difficulty from its start
// or from one of its marks (practice). Plain text, one entry a line:
//
//   reached 2
//   game 2 1234560 2026-12-17 ACE
//   score 1 2 123450 2026-12-16 ACE
//   practice 3 2 boss2 45670 2026-12-18 ACE
//   marks 1 wave1 wave2 wave3 wave4 boss1 boss2 boss3
//
// (the main game: difficulty, points, date, name; a stage from its start:
// stage, difficulty, points, date, name, as files have kept the stages'
// tables from before there was a main game; from a mark: stage,
// difficulty, mark, points, date, name; files written before names were
// kept have none, and read as before). A line of any other form makes the
// file damaged.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct SScore {
    long long points = 0;
    std::string date; // YYYY-MM-DD
    std::string name; // "" when kept without one
};

// Which table a score goes into: the main game's at the difficulty (stage
// 0), or the stage's played alone from its start (from "") or from the mark
// from.
struct STableKey {
    STableKey() = default;
    STableKey(int stage, int difficulty, std::string from = "")
        : stage(stage), difficulty(difficulty), from(std::move(from)) {}
    int stage = 0;
    int difficulty = 2;
    std::string from;
    bool operator<(const STableKey& other) const;
};

class CScoreTable {
  public:
    static constexpr int KEPT = 10;               // scores kept in each table
    static constexpr std::size_t KEPT_MARKS = 64; // marks kept for each stage

    // Enters a score; returns its place (1 for the best) or 0 when it did
    // not make the table. An equal score ranks below the older one.
    int submit(const STableKey& table, long long points, const std::string& date,
               const std::string& name = "");
    // The place the score would take (1 the best), or 0; enters nothing.
    int place_of(const STableKey& table, long long points) const;
    // The table, best first.
    const std::vector<SScore>& get(const STableKey& table) const;

    int reached() const { return highest_reached; }
    // Notes that the player reached stage.
    void reach(int stage);

    // The marks the stage was seen to make, in the order it made them.
    const std::vector<std::string>& marks(int stage) const;
    // Notes the marks a play of the stage made, in their order: merged
    // with those kept (each new one after the one made before it), or, for
    // a play through the whole stage, in their place. Names that are no
    // marks' names are left out.
    void note_marks(int stage, const std::vector<std::string>& made, bool whole);

    std::string to_text() const;
    // false with error naming the first bad line (the table is then empty).
    bool from_text(const std::string& text, std::string& error);

  private:
    std::map<STableKey, std::vector<SScore>> tables;
    std::map<int, std::vector<std::string>> stage_marks;
    int highest_reached = 1;
};

// Today's date in local time, YYYY-MM-DD.
std::string today();

// Loads the kept table from folder, as load_settings does settings: empty
// when there is no file; a damaged or unreadable one warns, is moved aside
// and gives an empty table.
CScoreTable load_scores(const std::string& folder);
// Applies change to the kept table as it is on the disk now (another
// running game may have added to it), saves the result atomically under the
// file's lock and leaves it in scores; false with error set when it could
// not be saved (scores then holds the change applied to what it held).
bool update_scores(const std::string& folder, CScoreTable& scores,
                   const std::function<void(CScoreTable&)>& change, std::string& error);
