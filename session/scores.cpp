// The high score table, its file and its locked updates (scores.h).
#include "session/scores.h"

#include "base/mark_name.h"
#include "resources/kept_file.h"

#include <algorithm>
#include <ctime>
#include <sstream>
#include <tuple>

namespace {

const char* const FILE_NAME = "scores";
// In bytes, one mebibyte, handed to both kept::load and kept::update so that reading and updating
// work under the same limit.
const std::size_t SIZE_LIMIT = 1024 * 1024;
// Stages and difficulties a file may name: more than the game will have.
const int MAX_STAGE = 99;

// Checks the shape only, not the calendar: 2026-99-99 passes. The length is tested first, so the
// fixed positions read after it exist.
bool date_like(const std::string& date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-')
        return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (date[i] < '0' || date[i] > '9')
            return false;
    return true;
}

// A name must be a single word without spaces, since from_text splits a line at them.
bool name_like(const std::string& name) {
    return !name.empty() && name.size() <= 10 &&
           name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-!") == std::string::npos;
}

} // namespace

// Also sets the order of the tables in the file: the main game's (stage 0) first, then by stage
// and difficulty, a stage's start ("") before its marks.
bool STableKey::operator<(const STableKey& other) const {
    return std::tie(stage, difficulty, from) < std::tie(other.stage, other.difficulty, other.from);
}

int CScoreTable::place_of(const STableKey& key, long long points) const {
    const std::vector<SScore>& table = get(key);
    // The table runs from best to worst, so this finds the first score strictly below points, past
    // any equal ones. With 500, 300, 300, 100 kept, 300 lands before the 100: index 3, place 4.
    auto place = std::upper_bound(table.begin(), table.end(), points,
                                  [](long long p, const SScore& s) { return p > s.points; });
    const int rank = static_cast<int>(place - table.begin()) + 1;
    return rank > KEPT ? 0 : rank;
}

int CScoreTable::submit(const STableKey& key, long long points, const std::string& date,
                        const std::string& name) {
    // This creates a missing table, but none stays empty: in an empty one any score ranks 1 and is
    // entered.
    std::vector<SScore>& table = tables[key];
    auto place = std::upper_bound(table.begin(), table.end(), points,
                                  [](long long p, const SScore& s) { return p > s.points; });
    // Taken before the insertion, which makes the iterator place invalid.
    const int rank = static_cast<int>(place - table.begin()) + 1;
    if (rank > KEPT)
        return 0;
    // A full table holds eleven scores for a moment; the last one, now the lowest, then drops out.
    table.insert(place, SScore{points, date, name});
    if (table.size() > static_cast<std::size_t>(KEPT))
        table.pop_back();
    return rank;
}

// Looking up a table that does not exist creates nothing, so asking never adds a key to the file.
// The reference is to the table itself and shows later changes to it.
const std::vector<SScore>& CScoreTable::get(const STableKey& key) const {
    static const std::vector<SScore> none;
    auto found = tables.find(key);
    return found == tables.end() ? none : found->second;
}

// The value only rises, and is held to MAX_STAGE because from_text refuses a higher one as damage.
void CScoreTable::reach(int stage) {
    highest_reached = std::max(highest_reached, std::min(stage, MAX_STAGE));
}

const std::vector<std::string>& CScoreTable::marks(int stage) const {
    static const std::vector<std::string> none;
    auto found = stage_marks.find(stage);
    return found == stage_marks.end() ? none : found->second;
}

void CScoreTable::note_marks(int stage, const std::vector<std::string>& made, bool whole) {
    if (stage < 1 || stage > MAX_STAGE)
        return;
    std::vector<std::string>& kept = stage_marks[stage];
    if (whole)
        kept.clear();
    // A new mark goes after the one the play made before it, so that marks
    // seen in different plays keep the stage's order.
    std::size_t at = 0;
    // With wave1 boss1 kept and wave1 wave2 boss1 made: wave1 is found and sets at to 1, wave2
    // goes in at 1 and moves at to 2, boss1 is found at 2. The result is wave1 wave2 boss1.
    for (const std::string& name : made) {
        if (!is_mark_name(name))
            continue;
        auto found = std::find(kept.begin(), kept.end(), name);
        if (found != kept.end()) {
            at = static_cast<std::size_t>(found - kept.begin()) + 1;
        } else if (kept.size() < KEPT_MARKS) {
            // Once KEPT_MARKS are kept, a new mark is dropped and at stays, so later known marks
            // are still followed.
            kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(at), name);
            ++at;
        }
    }
    // The lookup above made an entry even when no valid name came; without this, to_text would
    // write a marks line with no names.
    if (kept.empty())
        stage_marks.erase(stage);
}

std::string CScoreTable::to_text() const {
    std::string text = "# vexal high scores: written by the game.\n";
    text += "reached " + std::to_string(highest_reached) + "\n";
    for (const auto& table : tables) {
        const STableKey& key = table.first;
        const std::string difficulty = std::to_string(key.difficulty);
        const std::string kind =
            key.stage == 0 ? "game " + difficulty
            : key.from.empty()
                ? "score " + std::to_string(key.stage) + " " + difficulty
                : "practice " + std::to_string(key.stage) + " " + difficulty + " " + key.from;
        for (const SScore& score : table.second)
            text += kind + " " + std::to_string(score.points) + " " + score.date +
                    (score.name.empty() ? "" : " " + score.name) + "\n";
    }
    for (const auto& marks : stage_marks) {
        text += "marks " + std::to_string(marks.first);
        for (const std::string& name : marks.second)
            text += " " + name;
        text += "\n";
    }
    return text;
}

// Lines go into a separate table that replaces this one only after the last line has passed.
// Scores are entered through submit, so they need not be sorted in the file, and equal ones keep
// their order there.
bool CScoreTable::from_text(const std::string& text, std::string& error) {
    CScoreTable read;
    std::istringstream lines(text);
    std::string line;
    // Blank and comment lines count too, so the number in the error is the line's place in the
    // file.
    for (int number = 1; std::getline(lines, line); ++number) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string kind, date, name, rest;
        STableKey key;
        long long points = -1;
        // Stays false for an unknown kind and for a line of nothing but spaces, which both count
        // as damage.
        bool good = false;
        // The rest of a score's line: points, date and perhaps a name.
        auto scored = [&] {
            // The name may be missing, but one that is there must be valid.
            return words >> points >> date && points >= 0 && date_like(date) &&
                   (!(words >> name) || name_like(name));
        };
        // Stage 0 is refused here, so a score or practice line cannot land in the main game's
        // table.
        auto staged = [&] {
            return static_cast<bool>(words >> key.stage) && key.stage >= 1 &&
                   key.stage <= MAX_STAGE;
        };
        auto at_difficulty = [&] {
            return static_cast<bool>(words >> key.difficulty) && key.difficulty >= 1 &&
                   key.difficulty <= 3;
        };
        std::vector<std::string> made;
        if (words >> kind) {
            if (kind == "reached")
                good = staged();
            else if (kind == "game")
                good = at_difficulty() && scored();
            else if (kind == "score")
                good = staged() && at_difficulty() && scored();
            else if (kind == "practice")
                good = staged() && at_difficulty() && words >> key.from && is_mark_name(key.from) &&
                       scored();
            else if (kind == "marks") {
                good = staged();
                // A repeated mark, a bad name or one more than KEPT_MARKS fails the whole file,
                // not just that mark.
                for (std::string mark; good && words >> mark;) {
                    good = is_mark_name(mark) && made.size() < KEPT_MARKS &&
                           std::find(made.begin(), made.end(), mark) == made.end();
                    made.push_back(mark);
                }
            }
        }
        // A word left over after a complete entry is damage too.
        if (!good || (words >> rest)) {
            error = "line " + std::to_string(number) + " is no score";
            *this = CScoreTable{};
            return false;
        }
        if (kind == "reached")
            read.reach(key.stage);
        else if (kind == "marks")
            read.note_marks(key.stage, made, true);
        else
            read.submit(key, points, date, name);
    }
    *this = read;
    return true;
}

std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the local struct instead of the static one that localtime shares between callers.
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

CScoreTable load_scores(const std::string& folder) {
    CScoreTable scores;
    if (!folder.empty())
        kept::load(
            folder + "/" + FILE_NAME, SIZE_LIMIT,
            [&](const std::string& text, std::string& error) {
                return scores.from_text(text, error);
            },
            "the high scores start empty");
    return scores;
}

// change may run twice, on the file's table and then on scores when saving fails, so it must
// depend only on the table it is given.
bool update_scores(const std::string& folder, CScoreTable& scores,
                   const std::function<void(CScoreTable&)>& change, std::string& error) {
    CScoreTable merged;
    const bool saved = kept::make_dirs(folder, error) &&
                       kept::update(
                           folder + "/" + FILE_NAME, SIZE_LIMIT,
                           [&](const std::string& current, std::string& next) {
                               std::string why;
                               // Starts from nothing on each call, so no earlier contents carry
                               // over.
                               merged = CScoreTable{};
                               // Empty text counts as an empty table. Text that does not parse
                               // returns before change has run.
                               if (!current.empty() && !merged.from_text(current, why))
                                   return false;
                               change(merged);
                               next = merged.to_text();
                               return true;
                           },
                           "the high scores start anew", error);
    if (!saved) {
        change(scores);
        return false;
    }
    // Reached only once saved, so scores also takes in what another running game had added to the
    // file.
    scores = merged;
    return true;
}
