// The high score table, its file and its locked updates (scores.h).
#include "session/scores.h"

#include "resources/kept_file.h"

#include <algorithm>
#include <ctime>
#include <sstream>

namespace {

const char* const FILE_NAME = "scores";
const std::size_t SIZE_LIMIT = 1024 * 1024;
// Stages and difficulties a file may name: more than the game will have.
const int MAX_STAGE = 99;

bool date_like(const std::string& date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-')
        return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (date[i] < '0' || date[i] > '9')
            return false;
    return true;
}

bool name_like(const std::string& name) {
    return !name.empty() && name.size() <= 10 &&
           name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-!") == std::string::npos;
}

} // namespace

int CScoreTable::place_of(int stage, int difficulty, long long points) const {
    const std::vector<SScore>& table = get(stage, difficulty);
    auto place = std::upper_bound(table.begin(), table.end(), points,
                                  [](long long p, const SScore& s) { return p > s.points; });
    const int rank = static_cast<int>(place - table.begin()) + 1;
    return rank > KEPT ? 0 : rank;
}

int CScoreTable::submit(int stage, int difficulty, long long points, const std::string& date,
                        const std::string& name) {
    std::vector<SScore>& table = tables[{stage, difficulty}];
    auto place = std::upper_bound(table.begin(), table.end(), points,
                                  [](long long p, const SScore& s) { return p > s.points; });
    const int rank = static_cast<int>(place - table.begin()) + 1;
    if (rank > KEPT)
        return 0;
    table.insert(place, SScore{points, date, name});
    if (table.size() > static_cast<std::size_t>(KEPT))
        table.pop_back();
    return rank;
}

const std::vector<SScore>& CScoreTable::get(int stage, int difficulty) const {
    static const std::vector<SScore> none;
    auto found = tables.find({stage, difficulty});
    return found == tables.end() ? none : found->second;
}

void CScoreTable::reach(int stage) {
    highest_reached = std::max(highest_reached, std::min(stage, MAX_STAGE));
}

std::string CScoreTable::to_text() const {
    std::string text = "# vexal high scores: written by the game.\n";
    text += "reached " + std::to_string(highest_reached) + "\n";
    for (const auto& table : tables)
        for (const SScore& score : table.second)
            text += "score " + std::to_string(table.first.first) + " " +
                    std::to_string(table.first.second) + " " + std::to_string(score.points) + " " +
                    score.date + (score.name.empty() ? "" : " " + score.name) + "\n";
    return text;
}

bool CScoreTable::from_text(const std::string& text, std::string& error) {
    CScoreTable read;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string kind, date, name, rest;
        int stage = 0, difficulty = 0;
        long long points = -1;
        bool good = false;
        if (words >> kind) {
            if (kind == "reached")
                good = static_cast<bool>(words >> stage) && stage >= 1 && stage <= MAX_STAGE;
            else if (kind == "score")
                good = words >> stage >> difficulty >> points >> date && stage >= 1 &&
                       stage <= MAX_STAGE && difficulty >= 1 && difficulty <= 3 && points >= 0 &&
                       date_like(date) && (!(words >> name) || name_like(name));
        }
        if (!good || (words >> rest)) {
            error = "line " + std::to_string(number) + " is no score";
            *this = CScoreTable{};
            return false;
        }
        if (kind == "reached")
            read.reach(stage);
        else
            read.submit(stage, difficulty, points, date, name);
    }
    *this = read;
    return true;
}

std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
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

bool update_scores(const std::string& folder, CScoreTable& scores,
                   const std::function<void(CScoreTable&)>& change, std::string& error) {
    CScoreTable merged;
    const bool saved = kept::make_dirs(folder, error) &&
                       kept::update(
                           folder + "/" + FILE_NAME, SIZE_LIMIT,
                           [&](const std::string& current, std::string& next) {
                               std::string why;
                               merged = CScoreTable{};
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
    scores = merged;
    return true;
}
