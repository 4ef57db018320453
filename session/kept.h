// SKept: the player's kept files as a run holds them: the settings, read
// before the window opens, and the high scores. Headless runs keep nothing:
// they start from the defaults and write no file, so authors' and CI's runs
// never depend on, or change, what a player kept. A data set from elsewhere
// keeps its own, in sets/NAME below the XDG folders (session/data_sets.h).
#pragma once

#include <string>

#include "session/scores.h"
#include "session/settings.h"

struct SOptions;

struct SKept {
    explicit SKept(const SOptions& options);
    bool enabled = false;
    std::string config_folder;
    std::string data_folder;
    SSettings settings;
    CScoreTable scores;
};
