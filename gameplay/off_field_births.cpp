// COffFieldBirths: what was removed at its first move, counted and told
// once per place (off_field_births.h).
#include "gameplay/off_field_births.h"

#include "base/geometry.h"
#include "script/script.h"

#include <cstdio>

unsigned COffFieldBirths::place(const std::string& where, const std::string& what) {
    // The two parts cannot hold a line end, which keeps the key unique.
    const std::string key = where + '\n' + what;
    auto found = numbers.find(key);
    if (found != numbers.end())
        return found->second;
    if (places.size() > PLACE_LIMIT)
        return 0;
    places.push_back(SPlace{where, what});
    const auto number = static_cast<unsigned>(places.size() - 1);
    numbers.emplace(key, number);
    return number;
}

void COffFieldBirths::removed(unsigned number, float x, float y, CScript& host) {
    ++removed_count;
    SPlace& at = places[number < places.size() ? number : 0];
    if (at.told)
        return;
    at.told = true;
    char at_move[64];
    std::snprintf(at_move, sizeof at_move, " at (%.1f, %.1f)", x, y);
    const std::string what =
        number == 0 || at.what.empty() ? std::string("a bullet or laser made elsewhere") : at.what;
    host.warn_at(at.where, what + " beyond the field's margin was removed at its first move," +
                               at_move + "; the field is 0 to " + std::to_string(FIELD_WIDTH) +
                               " by 0 to " + std::to_string(FIELD_HEIGHT) +
                               " (told once; the report's born_off_field counts all)");
}
