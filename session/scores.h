// The high scores, kept between runs in "scores" under the data folder
// (resources/kept_file.h): the ten best of each stage and difficulty, each
// with its date and the player's name, and the highest stage the player
// has reached (the title screen offers the stages up to it). Plain text,
// one entry a line:
//
//   reached 2
//   score 1 2 123450 2026-12-16 ACE
//
// (stage, difficulty, points, date, name; files written before names were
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

class CScoreTable {
  public:
    static constexpr int KEPT = 10; // scores kept for each stage and difficulty

    // Enters a score; returns its place (1 for the best) or 0 when it did
    // not make the table. An equal score ranks below the older one.
    int submit(int stage, int difficulty, long long points, const std::string& date,
               const std::string& name = "");
    // The place the score would take (1 the best), or 0; enters nothing.
    int place_of(int stage, int difficulty, long long points) const;
    // The table of a stage and difficulty, best first.
    const std::vector<SScore>& get(int stage, int difficulty) const;

    int reached() const { return highest_reached; }
    // Notes that the player reached stage.
    void reach(int stage);

    std::string to_text() const;
    // false with error naming the first bad line (the table is then empty).
    bool from_text(const std::string& text, std::string& error);

  private:
    std::map<std::pair<int, int>, std::vector<SScore>> tables;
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
