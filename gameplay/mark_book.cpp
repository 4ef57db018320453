// CMarkBook: the run's marks, each name once (mark_book.h).
#include "gameplay/mark_book.h"

#include <utility>

CMarkBook::EMarked CMarkBook::mark(const std::string& name) {
    last_name = name;
    // The game's names are among the run's, and as many at most.
    if (game_names.size() < LIMIT && game_names.insert(name).second) {
        game_fresh.push_back(name);
        game_order.push_back(name);
    }
    if (names.count(name) != 0)
        return MARK_KNOWN;
    if (names.size() >= LIMIT)
        return MARK_REFUSED;
    names.insert(name);
    fresh.push_back(name);
    return MARK_NEW;
}

std::vector<std::string> CMarkBook::take_new() {
    return std::exchange(fresh, {});
}

std::vector<std::string> CMarkBook::take_new_in_game() {
    return std::exchange(game_fresh, {});
}

void CMarkBook::begin_game() {
    game_names.clear();
    game_fresh.clear();
    game_order.clear();
    last_name.clear();
}
