// CMarkBook: the run's marks, each name once (mark_book.h).
#include "gameplay/mark_book.h"

#include <utility>

CMarkBook::EMarked CMarkBook::mark(const std::string& name) {
    last_name = name;
    if (in_stage.size() < LIMIT && in_stage.insert(name).second)
        stage_order.push_back(name);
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

void CMarkBook::begin_stage() {
    in_stage.clear();
    stage_order.clear();
}
