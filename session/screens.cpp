// The table of screens and the menus the engine plays from it (screens.h).
#include "session/screens.h"

#include "base/colour.h"
#include "base/geometry.h"
#include "graphics/sprite_sheet.h"
#include "graphics/text.h"
#include "graphics/texture.h"
#include "input/menu_keys.h"

#include <GL/gl.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

const char* const NAME_CHARACTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-!";

const SScreenRow SCREENS[SCREEN_COUNT] = {
    {SCREEN_TITLE,
     "TITLE",
     "the name, the title script's main menu (START, STAGE, DIFFICULTY, REPLAYS, SETTINGS, "
     "DATA SETS where the sets folder holds any, QUIT) and the best scores of the chosen stage "
     "and difficulty, with their names",
     true,
     false,
     "the menu keys, read by the title script",
     {},
     ACTION_NONE,
     "START: PLAYING the chosen stage; REPLAYS: REPLAYS; SETTINGS: SETTINGS; DATA SETS: their "
     "names, the one chosen played as vexal PATH plays it (the game starts again with it); "
     "QUIT: the end of the game"},
    {SCREEN_SETTINGS,
     "SETTINGS",
     "the title script's settings in two columns: volumes, the window's scale (no larger than "
     "fits the screen), full screen, every key, the joystick's buttons",
     true,
     false,
     "up and down choose, left and right change, fire confirms or waits for the key to bind, "
     "cancel goes back",
     {},
     ACTION_NONE,
     "BACK or cancel: TITLE"},
    {SCREEN_PLAYING,
     "PLAYING",
     "the stage, its lives, graze and score on the field, the bombs and the keys as bound on "
     "the panel",
     true,
     true,
     "the arrows move, fire fires, focus slows the ship, extra sets off a bomb",
     {},
     ACTION_NONE,
     "Pause: PAUSED; the last life lost: GAME OVER (or NAME ENTRY first); the stage cleared: "
     "STAGE CLEAR (or NAME ENTRY first)"},
    {SCREEN_PAUSED,
     "PAUSED",
     "PAUSED (REPLAY PAUSED) and the entries over the dimmed, frozen field",
     false,
     true,
     "up and down choose, fire chooses, cancel or Pause resumes",
     {{"RESUME", ACTION_RESUME, 0},
      {"RESTART STAGE", ACTION_RESTART, NEED_PLAYING},
      {"QUIT TO TITLE", ACTION_TITLE, NEED_PLAYING | NEED_TITLE},
      {"QUIT GAME", ACTION_TITLE, NEED_PLAYING | NEED_NO_TITLE},
      {"STOP WATCHING", ACTION_TITLE, NEED_WATCHING}},
     ACTION_RESUME,
     "RESUME: where it was opened; RESTART STAGE: PLAYING from the start; QUIT TO TITLE, STOP "
     "WATCHING: TITLE; QUIT GAME: the end of the game"},
    {SCREEN_GAME_OVER,
     "GAME OVER",
     "GAME OVER, the score and its place in the table, and the entries, over the frozen field",
     false,
     false,
     "up and down choose, fire chooses",
     {{"PLAY AGAIN", ACTION_RESTART, 0},
      {"SAVE REPLAY", ACTION_SAVE_REPLAY, 0},
      {"TITLE", ACTION_TITLE, NEED_TITLE},
      {"QUIT GAME", ACTION_TITLE, NEED_NO_TITLE}},
     ACTION_NONE,
     "PLAY AGAIN: PLAYING from the start; SAVE REPLAY: stays, saying the replay's name; TITLE: "
     "TITLE; QUIT GAME: the end of the game"},
    {SCREEN_STAGE_CLEAR,
     "STAGE CLEAR",
     "STAGE CLEAR, the score and its place in the table, and the entries, over the frozen "
     "field",
     false,
     false,
     "up and down choose, fire chooses",
     {{"NEXT STAGE", ACTION_NEXT_STAGE, NEED_NEXT},
      {"PLAY AGAIN", ACTION_RESTART, 0},
      {"SAVE REPLAY", ACTION_SAVE_REPLAY, 0},
      {"TITLE", ACTION_TITLE, NEED_TITLE},
      {"QUIT GAME", ACTION_TITLE, NEED_NO_TITLE}},
     ACTION_NONE,
     "NEXT STAGE: PLAYING the next stage; PLAY AGAIN: PLAYING from the start; SAVE REPLAY: "
     "stays; TITLE: TITLE; QUIT GAME: the end of the game"},
    {SCREEN_NAME_ENTRY,
     "NAME ENTRY",
     "NEW HIGH SCORE, its place and the name being entered (the last one kept comes first)",
     false,
     false,
     "letters and digits type; up and down change the last letter; right adds one; left and "
     "cancel rub one out; fire ends",
     {},
     ACTION_NONE,
     "fire: the score is kept with the name, then GAME OVER or STAGE CLEAR"},
    {SCREEN_WATCHING,
     "WATCHING",
     "the replayed stage, with REPLAY and its speed on the panel",
     true,
     true,
     "fire held: four times as fast; Pause: PAUSED",
     {},
     ACTION_NONE,
     "its end: REPLAY END; Pause: PAUSED"},
    {SCREEN_REPLAY_END,
     "REPLAY END",
     "REPLAY OVER and the entries over the frozen field",
     false,
     false,
     "up and down choose, fire chooses",
     {{"WATCH AGAIN", ACTION_WATCH_AGAIN, 0},
      {"TITLE", ACTION_TITLE, NEED_TITLE},
      {"QUIT GAME", ACTION_TITLE, NEED_NO_TITLE}},
     ACTION_TITLE,
     "WATCH AGAIN: WATCHING from its start; TITLE or cancel: TITLE"},
    {SCREEN_REPLAYS,
     "REPLAYS",
     "the 100 newest saved replays, newest first, with date, stage, difficulty, score and "
     "length (\"...\" until read); for the chosen one WATCH, DELETE and BACK",
     false,
     false,
     "up and down choose a replay, fire opens its entries, then fire chooses; cancel goes back",
     {{"WATCH", ACTION_WATCH, 0}, {"DELETE", ACTION_DELETE, 0}, {"BACK", ACTION_BACK, 0}},
     ACTION_BACK,
     "WATCH: WATCHING; DELETE: the replay is gone, the list stays; BACK: TITLE"},
};

const SScreenRow& screen_row(EScreen screen) {
    return SCREENS[screen < SCREEN_COUNT ? screen : SCREEN_PLAYING];
}

void CScreenFlow::enter(EScreen screen) {
    if (screen == SCREEN_PAUSED && current != SCREEN_PAUSED)
        paused_from = current;
    current = screen;
    selection = 0;
    message.clear();
    acting_on_replay = false;
}

void CScreenFlow::set_end(bool was_cleared, bool next, long long score, int place) {
    cleared = was_cleared;
    next_stage = next;
    end_score = score;
    end_place = place;
}

void CScreenFlow::begin_name(const std::string& kept) {
    typed_name = kept.substr(0, NAME_LENGTH);
}

void CScreenFlow::set_replays(std::vector<SReplayListing> replays) {
    // Listed again after a deletion: nothing read is read twice.
    for (SReplayListing& listing : replays)
        for (const SReplayListing& known : listed)
            if (known.read && known.name == listing.name) {
                listing = known;
                break;
            }
    listed = std::move(replays);
    replay_choice = std::min(replay_choice, std::max(0, static_cast<int>(listed.size()) - 1));
}

int CScreenFlow::first_shown() const {
    return std::max(0, std::min(replay_choice - SHOWN_REPLAYS / 2,
                                static_cast<int>(listed.size()) - SHOWN_REPLAYS));
}

SReplayListing* CScreenFlow::unread_replay() {
    const int count = static_cast<int>(listed.size());
    const int first = first_shown();
    for (int k = first; k < count && k < first + SHOWN_REPLAYS; ++k)
        if (!listed[static_cast<size_t>(k)].read)
            return &listed[static_cast<size_t>(k)];
    for (SReplayListing& listing : listed)
        if (!listing.read)
            return &listing;
    return nullptr;
}

const SReplayListing* CScreenFlow::chosen_replay() const {
    return replay_choice < static_cast<int>(listed.size()) ? &listed[replay_choice] : nullptr;
}

std::vector<SScreenEntry> CScreenFlow::entries() const {
    const bool watching = current == SCREEN_PAUSED ? paused_from == SCREEN_WATCHING : false;
    const unsigned have = (next_stage ? unsigned(NEED_NEXT) : 0u) |
                          unsigned(has_title ? NEED_TITLE : NEED_NO_TITLE) |
                          unsigned(watching ? NEED_WATCHING : NEED_PLAYING);
    std::vector<SScreenEntry> offered;
    if (current == SCREEN_REPLAYS && !acting_on_replay)
        return offered;
    for (const SScreenEntry& entry : row().entries)
        if (entry.label && (entry.when & have) == entry.when)
            offered.push_back(entry);
    return offered;
}

EScreenAction CScreenFlow::take(int key, char typed) {
    if (current == SCREEN_NAME_ENTRY) {
        if (typed && typed_name.size() < NAME_LENGTH && std::strchr(NAME_CHARACTERS, typed)) {
            typed_name += typed;
            return ACTION_NONE;
        }
        const char* letters = NAME_CHARACTERS;
        const int count = static_cast<int>(std::strlen(letters));
        switch (key) {
        case MENU_UP:
        case MENU_DOWN: {
            // On an empty name the arrows start with the first letter.
            if (typed_name.empty()) {
                typed_name += letters[0];
                return ACTION_NONE;
            }
            const char* at = std::strchr(letters, typed_name.back());
            int index = at ? static_cast<int>(at - letters) : 0;
            index = (index + (key == MENU_UP ? 1 : count - 1)) % count;
            typed_name.back() = letters[index];
            return ACTION_NONE;
        }
        case MENU_RIGHT:
            if (typed_name.size() < NAME_LENGTH)
                typed_name += letters[0];
            return ACTION_NONE;
        case MENU_LEFT:
        case MENU_CANCEL:
            if (!typed_name.empty())
                typed_name.pop_back();
            return ACTION_NONE;
        case MENU_CONFIRM:
            return ACTION_NAME_DONE;
        default:
            return ACTION_NONE;
        }
    }
    if (current == SCREEN_REPLAYS && !acting_on_replay) {
        const int count = static_cast<int>(listed.size());
        switch (key) {
        case MENU_UP:
        case MENU_DOWN:
            if (count > 0)
                replay_choice = (replay_choice + (key == MENU_UP ? count - 1 : 1)) % count;
            return ACTION_NONE;
        case MENU_CONFIRM:
            if (count == 0)
                return ACTION_BACK;
            acting_on_replay = true;
            selection = 0;
            return ACTION_NONE;
        case MENU_CANCEL:
            return ACTION_BACK;
        default:
            return ACTION_NONE;
        }
    }
    const std::vector<SScreenEntry> offered = entries();
    const int count = static_cast<int>(offered.size());
    switch (key) {
    case MENU_UP:
    case MENU_DOWN:
        if (count > 0)
            selection = (selection + (key == MENU_UP ? count - 1 : 1)) % count;
        return ACTION_NONE;
    case MENU_CONFIRM:
        if (count == 0)
            return ACTION_NONE;
        if (current == SCREEN_REPLAYS && offered[selection].action == ACTION_BACK) {
            // Back from the chosen replay's entries to the list.
            acting_on_replay = false;
            return ACTION_NONE;
        }
        return offered[selection].action;
    case MENU_CANCEL:
        if (current == SCREEN_REPLAYS) {
            acting_on_replay = false;
            return ACTION_NONE;
        }
        return row().cancel;
    default:
        return ACTION_NONE;
    }
}

namespace {

const RGBAcolour HEADING{0.7f, 0.9f, 1.0f, 1.0f};
const RGBAcolour CHOSEN{1.0f, 0.9f, 0.4f, 1.0f};
const RGBAcolour PLAIN{0.75f, 0.75f, 0.8f, 1.0f};
const RGBAcolour NOTE{0.9f, 0.9f, 0.9f, 1.0f};
const char* const DIFFICULTY_NAMES[] = {"", "EASY", "NORMAL", "HARD"};

std::string ordinal(int place) {
    const char* suffix = place % 10 == 1 && place != 11   ? "ST"
                         : place % 10 == 2 && place != 12 ? "ND"
                         : place % 10 == 3 && place != 13 ? "RD"
                                                          : "TH";
    return std::to_string(place) + suffix;
}

} // namespace

std::string replay_details(const SReplayListing& replay) {
    // Until its file is read, a replay shows its date alone.
    if (!replay.read)
        return "...";
    if (!replay.readable)
        return "CANNOT BE READ";
    char line[80];
    const long long seconds = replay.frames / 60;
    std::snprintf(
        line, sizeof line, "S%d %-6s %7s %2lld:%02lld", replay.stage,
        replay.difficulty >= 1 && replay.difficulty <= 3 ? DIFFICULTY_NAMES[replay.difficulty]
                                                         : "?",
        replay.score >= 0 ? std::to_string(replay.score).c_str() : "-", seconds / 60, seconds % 60);
    return line;
}

void CScreenFlow::draw(CSpriteSheet* font) {
    if (row().world_steps || !font)
        return;
    glViewport(FIELD_X, FIELD_Y, FIELD_WIDTH, FIELD_HEIGHT);
    glEnable(GL_SCISSOR_TEST);
    begin_2d();
    // The frozen playfield, dimmed behind the menu.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.0f, 0.0f, 0.05f, current == SCREEN_REPLAYS ? 0.8f : 0.6f);
    glBegin(GL_QUADS);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(static_cast<float>(FIELD_WIDTH), 0.0f);
    glVertex2f(static_cast<float>(FIELD_WIDTH), static_cast<float>(FIELD_HEIGHT));
    glVertex2f(0.0f, static_cast<float>(FIELD_HEIGHT));
    glEnd();
    glPopAttrib();

    const int advance = static_cast<int>(font->get_width()) - 1;
    auto centred = [&](const std::string& line, int y, const RGBAcolour& colour) {
        CLabel(FIELD_WIDTH / 2 - static_cast<int>(line.size()) * advance / 2, y, line, font, 0)
            .draw(batch, colour);
    };
    // The menus stand in the lower half of the field, under the banners
    // and captions that stages show at its middle.
    int y = 196;
    switch (current) {
    case SCREEN_PAUSED:
        centred(paused_from == SCREEN_WATCHING ? "REPLAY PAUSED" : "PAUSED", y, HEADING);
        break;
    case SCREEN_GAME_OVER:
    case SCREEN_STAGE_CLEAR:
    case SCREEN_NAME_ENTRY: {
        centred(current == SCREEN_NAME_ENTRY  ? "NEW HIGH SCORE"
                : current == SCREEN_GAME_OVER ? "GAME OVER"
                                              : "STAGE CLEAR",
                y, HEADING);
        char line[64];
        std::snprintf(line, sizeof line, "SCORE %08lld", end_score);
        std::string text = line;
        if (end_place > 0)
            text += "  " + ordinal(end_place);
        centred(text, y - 24, NOTE);
        y -= 24;
        if (current == SCREEN_NAME_ENTRY) {
            std::string shown = typed_name;
            shown.resize(NAME_LENGTH, '_');
            centred(shown, y - 30, CHOSEN);
            centred("FIRE ENDS  CANCEL RUBS OUT", y - 60, PLAIN);
        }
        break;
    }
    case SCREEN_REPLAY_END:
        centred("REPLAY OVER", y, HEADING);
        break;
    case SCREEN_REPLAYS: {
        y = 420;
        centred(listed.empty() ? "NO SAVED REPLAYS" : "SAVED REPLAYS", y, HEADING);
        y -= 28;
        const int first = first_shown();
        for (int k = first; k < static_cast<int>(listed.size()) && k < first + SHOWN_REPLAYS; ++k) {
            const SReplayListing& replay = listed[static_cast<size_t>(k)];
            char date[20];
            std::snprintf(date, sizeof date, "%-16s ", replay.date.c_str());
            centred(date + replay_details(replay), y, k == replay_choice ? CHOSEN : PLAIN);
            y -= 20;
        }
        y = 150;
        break;
    }
    default:
        break;
    }
    const std::vector<SScreenEntry> offered = entries();
    for (size_t k = 0; k < offered.size(); ++k) {
        const bool chosen = static_cast<int>(k) == selection;
        const std::string label = offered[k].label;
        centred(chosen ? "> " + label + " <" : label, y - 30 - 24 * static_cast<int>(k),
                chosen ? CHOSEN : PLAIN);
    }
    if (!message.empty())
        centred(message.substr(0, 40), y - 36 - 24 * static_cast<int>(offered.size()), NOTE);
    batch.flush();
    end_2d();
    glDisable(GL_SCISSOR_TEST);
}
