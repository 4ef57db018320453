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
#include <cctype>
#include <cstdio>
#include <cstring>

// The order is the order up and down walk through, since name_index is an index into this string.
// An index equal to its length, 39, stands for END, one past the "!". take_name also checks typed
// characters against it, so a character added here can at once be both chosen and typed.
const char* const NAME_CHARACTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-!";

// Indexed directly by EScreen, so the rows must stand in the enumerator's order; a row out of
// place would give another screen its menu. An entry's last value holds the conditions it needs,
// all of which must be met for it to be offered, and 0 means no condition. The order of the
// entries is the order drawn, and the first one offered is chosen when the screen opens.
const SScreenRow SCREENS[SCREEN_COUNT] = {
    {SCREEN_TITLE,
     "TITLE",
     "the name, the title script's main menu (START, PRACTICE, DIFFICULTY, REPLAYS, SETTINGS, "
     "DATA SETS where the sets folder holds any, QUIT) and the best scores of the main game at "
     "the chosen difficulty, with their names",
     true,
     false,
     "the menu keys, read by the title script",
     {},
     ACTION_NONE,
     "START: PLAYING the main game from stage 1; PRACTICE: PRACTICE; REPLAYS: REPLAYS; "
     "SETTINGS: SETTINGS; DATA SETS: their names, the one chosen played as vexal PATH plays it "
     "(the game starts again with it); QUIT: the end of the game"},
    {SCREEN_SETTINGS,
     "SETTINGS",
     "the title script's settings in two columns: volumes, the window's scale (no larger than "
     "fits the screen), full screen, the frame rate shown or not, every key, the joystick's "
     "buttons",
     true,
     false,
     "up and down choose, left and right change, fire confirms or waits for the key to bind, "
     "cancel goes back",
     {},
     ACTION_NONE,
     "BACK or cancel: TITLE"},
    {SCREEN_PRACTICE,
     "PRACTICE",
     "the title script's practice menu: the stage (up to the one the main game has reached), "
     "where it starts (its start or a mark the stage was seen to make), the difficulty, START "
     "and BACK, with the best scores practised from there",
     true,
     false,
     "up and down choose, left and right change, fire chooses, cancel goes back",
     {},
     ACTION_NONE,
     "START: PLAYING the stage alone, unseen and at full speed up to the mark; BACK or cancel: "
     "TITLE"},
    {SCREEN_PLAYING,
     "PLAYING",
     "the stage, its lives, graze and score on the field, the bombs and the keys as bound on "
     "the panel (SKIPPING TO and the mark while practice plays unseen up to it)",
     true,
     true,
     "the arrows move, fire fires, focus slows the ship, extra sets off a bomb",
     {},
     ACTION_NONE,
     "Pause: PAUSED; the last life lost: GAME OVER (or NAME ENTRY first); a stage of the main "
     "game cleared: PLAYING the next, the last: ALL CLEAR (or NAME ENTRY first); a practised "
     "stage cleared: STAGE CLEAR (or NAME ENTRY first)"},
    {SCREEN_PAUSED,
     "PAUSED",
     "PAUSED (REPLAY PAUSED) and the entries on a band across the dimmed, frozen field",
     false,
     true,
     "up and down choose, fire chooses, cancel or Pause resumes",
     {{"RESUME", ACTION_RESUME, 0},
      {"RESTART GAME", ACTION_RESTART, NEED_PLAYING | NEED_MAIN},
      {"RESTART STAGE", ACTION_RESTART, NEED_PLAYING | NEED_PRACTICE},
      {"QUIT TO TITLE", ACTION_TITLE, NEED_PLAYING | NEED_TITLE},
      {"QUIT GAME", ACTION_TITLE, NEED_PLAYING | NEED_NO_TITLE},
      {"STOP WATCHING", ACTION_TITLE, NEED_WATCHING}},
     ACTION_RESUME,
     "RESUME: where it was opened; RESTART GAME: PLAYING the main game from stage 1; RESTART "
     "STAGE: PLAYING the stage again from where the practice started; QUIT TO TITLE, STOP "
     "WATCHING: TITLE; QUIT GAME: the end of the game"},
    {SCREEN_GAME_OVER,
     "GAME OVER",
     "GAME OVER, the score and its place in the run's table (the main game's, or the "
     "practice's), and the entries, on a band across the frozen field",
     false,
     false,
     "up and down choose, fire chooses",
     {{"PLAY AGAIN", ACTION_RESTART, 0},
      {"SAVE REPLAY", ACTION_SAVE_REPLAY, 0},
      {"TITLE", ACTION_TITLE, NEED_TITLE},
      {"QUIT GAME", ACTION_TITLE, NEED_NO_TITLE}},
     ACTION_NONE,
     "PLAY AGAIN: PLAYING the run again from its start (the main game from stage 1); SAVE "
     "REPLAY: stays, saying the replay's name, and reads REPLAY SAVED (choosing it again does "
     "nothing); TITLE: TITLE; QUIT GAME: the end of the game"},
    {SCREEN_STAGE_CLEAR,
     "STAGE CLEAR",
     "STAGE CLEAR (a practised stage), the score and its place in the practice's table, and "
     "the entries, on a band across the frozen field",
     false,
     false,
     "up and down choose, fire chooses",
     {{"NEXT STAGE", ACTION_NEXT_STAGE, NEED_NEXT},
      {"PLAY AGAIN", ACTION_RESTART, 0},
      {"SAVE REPLAY", ACTION_SAVE_REPLAY, 0},
      {"TITLE", ACTION_TITLE, NEED_TITLE},
      {"QUIT GAME", ACTION_TITLE, NEED_NO_TITLE}},
     ACTION_NONE,
     "NEXT STAGE: PLAYING the next stage alone; PLAY AGAIN: PLAYING the stage again from where "
     "the practice started; SAVE REPLAY: stays, then reads REPLAY SAVED; TITLE: TITLE; QUIT "
     "GAME: the end of the game"},
    {SCREEN_ALL_CLEAR,
     "ALL CLEAR",
     "ALL CLEAR, the main game's score and its place in the table, and the entries, on a band "
     "across the frozen field",
     false,
     false,
     "up and down choose, fire chooses",
     {{"PLAY AGAIN", ACTION_RESTART, 0},
      {"SAVE REPLAY", ACTION_SAVE_REPLAY, 0},
      {"TITLE", ACTION_TITLE, NEED_TITLE},
      {"QUIT GAME", ACTION_TITLE, NEED_NO_TITLE}},
     ACTION_NONE,
     "PLAY AGAIN: PLAYING the main game from stage 1; SAVE REPLAY: stays, then reads REPLAY "
     "SAVED; TITLE: TITLE; QUIT GAME: the end of the game"},
    {SCREEN_NAME_ENTRY,
     "NAME ENTRY",
     "NEW HIGH SCORE, its place, the name being entered (the last one kept comes first), how to "
     "enter it and the character up and down have chosen, on a band across the frozen field",
     false,
     false,
     "every letter and digit, \".\", \"-\" and \"!\" type, Backspace rubs one out, Return "
     "ends; for a joystick, up and down choose a character or END, fire enters it (or ends, at "
     "END or on a full name), cancel rubs one out",
     {},
     ACTION_NONE,
     "Return, or fire at END: the score is kept with the name, then GAME OVER, STAGE CLEAR or "
     "ALL CLEAR"},
    {SCREEN_WATCHING,
     "WATCHING",
     "the replayed run (unseen up to a practice's mark), with REPLAY and its speed on the panel",
     true,
     true,
     "fire held: four times as fast; Pause: PAUSED",
     {},
     ACTION_NONE,
     "its end: REPLAY END; Pause: PAUSED"},
    {SCREEN_REPLAY_END,
     "REPLAY END",
     "REPLAY OVER and the entries on a band across the frozen field",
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
     "the 100 newest saved replays, newest first, with date, run (G for the main game, P for "
     "practice, and the stage it started at), difficulty, score and length (\"...\" until read), "
     "the mark "
     "the chosen practice started from, over the whole field; for the chosen one WATCH, DELETE "
     "and BACK",
     false,
     false,
     "up and down choose a replay, fire opens its entries, then fire chooses; cancel goes back",
     {{"WATCH", ACTION_WATCH, 0}, {"DELETE", ACTION_ASK_DELETE, 0}, {"BACK", ACTION_BACK, 0}},
     ACTION_BACK,
     "WATCH: WATCHING; DELETE: DELETE REPLAY; BACK: TITLE"},
    {SCREEN_DELETE_REPLAY,
     "DELETE REPLAY",
     "the chooser's list, the chosen replay amid it, and DELETE THIS REPLAY? with its entries",
     false,
     false,
     "up and down choose, fire chooses, cancel is NO",
     {{"NO", ACTION_BACK, 0}, {"YES", ACTION_DELETE, 0}},
     ACTION_BACK,
     "NO or cancel: REPLAYS, the replay kept; YES: REPLAYS without it, saying DELETED and its "
     "name"},
};

// SCREEN_COUNT, or a value past it, gets the row of PLAYING, so the reference returned refers to a
// real row.
const SScreenRow& screen_row(EScreen screen) {
    return SCREENS[screen < SCREEN_COUNT ? screen : SCREEN_PLAYING];
}

// Starts a screen afresh: first entry, no message, the chooser on its list. A message meant for
// the new screen must therefore be set after this call. The chosen replay, the typed name and the
// end's results are left alone, so the chooser comes back from DELETE REPLAY on the same place in
// its list.
void CScreenFlow::enter(EScreen screen) {
    // Opening the pause menu while it is open must not record PAUSED as its own origin: entries
    // and layout use paused_from to tell a watched run from a played one.
    if (screen == SCREEN_PAUSED && current != SCREEN_PAUSED)
        paused_from = current;
    current = screen;
    selection = 0;
    message.clear();
    acting_on_replay = false;
}

// Keeps what the end menus show, apart from entering them, because the name entry may come first
// and draws the same score and place. A place of 0 or less is not drawn. Clearing replay_saved
// here, not in enter, lets SAVE REPLAY be offered again for each new end.
void CScreenFlow::set_end(EScreen ending, bool next, long long score, int place) {
    end_screen = ending;
    next_stage = next;
    end_score = score;
    end_place = place;
    replay_saved = false;
}

// Cuts the kept name so that typed_name is at most NAME_LENGTH long, which take_name and the
// padding in layout count on. The character offered first is "A".
void CScreenFlow::begin_name(const std::string& kept) {
    typed_name = kept.substr(0, NAME_LENGTH);
    name_index = 0;
}

// The character that fire would enter, or '\0' where fire ends the entry instead. That covers both
// cases: a full name gives '\0' outright, and at END the index 39 reads the string's own
// terminator.
char CScreenFlow::name_choice() const {
    return typed_name.size() < NAME_LENGTH ? NAME_CHARACTERS[name_index] : '\0';
}

std::vector<std::string> CScreenFlow::message_lines() const {
    // Three lines at most: the end of a longer one (an error about a path,
    // say) is cut.
    std::vector<std::string> lines = wrapped(message, MENU_LINE);
    if (lines.size() > 3) {
        lines.resize(3);
        // Three characters are given up for the dots, so the cut line is still no longer than
        // MENU_LINE.
        lines[2] = lines[2].substr(0, MENU_LINE - 3) + "...";
    }
    return lines;
}

// Fills each line with as many whole words as fit. Runs of spaces count as one, and an empty text
// gives no lines. For example, "AB CD EFG" at width 5 gives "AB CD" (2 + 1 + 2 = 5 fits) and then
// "EFG". The width must be at least 1, because an overlong word is shortened by pieces of at most
// that size.
std::vector<std::string> wrapped(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        std::size_t end = text.find(' ', at);
        std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Leaves at on the space after the word or at the text's end; the skip at the top of the
        // loop takes the space.
        at += word.size();
        if (!line.empty() && line.size() + 1 + word.size() <= width) {
            line += " " + word;
            continue;
        }
        if (!line.empty())
            lines.push_back(line);
        line.clear();
        // A word longer than a line breaks after the last "_" that keeps
        // the piece within it (a replay's name between its date, time,
        // stage and difficulty), else after the last "-", else at the
        // line's end.
        while (word.size() > width) {
            // Searching from width - 1 keeps the separator itself within the line. At width 8,
            // "AB_CD_EFGH" has its last fitting "_" at 5, so cut is 6 and the pieces are "AB_CD_"
            // and "EFGH". A separator at position 0 counts as none, since cutting there would
            // leave it alone on a line.
            std::size_t cut = word.find_last_of('_', width - 1);
            if (cut == std::string::npos || cut == 0)
                cut = word.find_last_of('-', width - 1);
            cut = cut == std::string::npos || cut == 0 ? width : cut + 1;
            lines.push_back(word.substr(0, cut));
            word = word.substr(cut);
        }
        // What is left of a broken word is not empty, as each cut is at most width and the word
        // was longer. It becomes the open line, so the next words may still join it.
        line = word;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// Takes a fresh list and carries over, by name, what was already read from the files.
void CScreenFlow::set_replays(std::vector<SReplayListing> replays) {
    // Listed again after a deletion: nothing read is read twice.
    for (SReplayListing& listing : replays)
        for (const SReplayListing& known : listed)
            if (known.read && known.name == listing.name) {
                listing = known;
                break;
            }
    listed = std::move(replays);
    // The choice is kept as an index, not as a name: after a deletion it falls on the replay that
    // followed. If the last of 5 was deleted, index 4 becomes 3; an empty list gives 0.
    replay_choice = std::min(replay_choice, std::max(0, static_cast<int>(listed.size()) - 1));
}

// Keeps the chosen replay near the middle of the lines shown, except at the ends of the list. If
// 10 were shown of 30, choice 12 would start at 7, choice 28 at 20 (not 23) and choice 2 at 0 (not
// -3). The outer max also covers a list shorter than the window. layout and unread_replay share
// it, so what is read first is what is drawn.
int CScreenFlow::first_shown() const {
    return std::max(0, std::min(replay_choice - SHOWN_REPLAYS / 2,
                                static_cast<int>(listed.size()) - SHOWN_REPLAYS));
}

// The next replay whose file is to be read: first the lines on show, then the rest from the top,
// and null once all are read. The caller has to mark the listing as read, or the next call returns
// the same one. The pointer goes into listed, so it must not be held across set_replays.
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

// Null only for an empty list, since replay_choice is kept within the list otherwise.
const SReplayListing* CScreenFlow::chosen_replay() const {
    return replay_choice < static_cast<int>(listed.size()) ? &listed[replay_choice] : nullptr;
}

// Builds the set of conditions that hold now and keeps the row's entries whose needs are all among
// them. A practice paused under a title has PLAYING, PRACTICE and TITLE, which leaves RESUME,
// RESTART STAGE and QUIT TO TITLE; a watched run paused there leaves RESUME and STOP WATCHING.
// Both take and layout call this, so selection means the same entry for the keys and on the
// screen.
std::vector<SScreenEntry> CScreenFlow::entries() const {
    const bool watching = current == SCREEN_PAUSED ? paused_from == SCREEN_WATCHING : false;
    const unsigned have = (next_stage ? unsigned(NEED_NEXT) : 0u) |
                          unsigned(has_title ? NEED_TITLE : NEED_NO_TITLE) |
                          unsigned(watching ? NEED_WATCHING : NEED_PLAYING) |
                          unsigned(main_game ? NEED_MAIN : NEED_PRACTICE);
    std::vector<SScreenEntry> offered;
    // While the list itself takes the keys, no entry is drawn or can be chosen; they appear once
    // fire has picked a replay.
    if (current == SCREEN_REPLAYS && !acting_on_replay)
        return offered;
    // A row need not fill its array of entries: the unused places have a null label and are passed
    // over.
    for (const SScreenEntry& entry : row().entries)
        if (entry.label && (entry.when & have) == entry.when)
            offered.push_back(entry);
    // A replay saved once is saved: its entry says so and does nothing.
    for (SScreenEntry& entry : offered)
        if (entry.action == ACTION_SAVE_REPLAY && replay_saved)
            entry = SScreenEntry{"REPLAY SAVED", ACTION_NONE, entry.when};
    return offered;
}

// One pass of the name entry. The typed character is applied first and the menu key after it, so
// both can act in one pass, except that NAME_END finishes at once and leaves the key unused. The
// name may be empty when ACTION_NAME_DONE is returned.
EScreenAction CScreenFlow::take_name(int key, char typed) {
    const int count = static_cast<int>(std::strlen(NAME_CHARACTERS));
    if (typed == NAME_END)
        return ACTION_NAME_DONE;
    // The test of typed before strchr is needed: strchr finds the terminator when asked for '\0',
    // so a pass with nothing typed would otherwise append a null character.
    if (typed == NAME_RUB_OUT && !typed_name.empty())
        typed_name.pop_back();
    else if (typed && typed_name.size() < NAME_LENGTH && std::strchr(NAME_CHARACTERS, typed))
        typed_name += typed;
    switch (key) {
    // Up goes forward through the alphabet, unlike the lists, where up goes back. With 39
    // characters there are 40 positions: from "A" (0), up gives 1, "B", and down gives (0 + 39) %
    // 40 = 39, END.
    case MENU_UP:
    case MENU_DOWN:
        // Round the characters and END, which follows the last.
        name_index = (name_index + (key == MENU_UP ? 1 : count)) % (count + 1);
        return ACTION_NONE;
    case MENU_CONFIRM:
        // Ending on a full name holds the length limit, and ending at END keeps the string's
        // terminator from being appended as a character.
        if (name_index == count || typed_name.size() >= NAME_LENGTH)
            return ACTION_NAME_DONE;
        typed_name += NAME_CHARACTERS[name_index];
        return ACTION_NONE;
    // Cancel only rubs out here, even on an empty name; it does not leave the name entry.
    case MENU_CANCEL:
        if (!typed_name.empty())
            typed_name.pop_back();
        return ACTION_NONE;
    default:
        return ACTION_NONE;
    }
}

// Turns one pass's menu key into an action for the caller to carry out. Moves of the choice are
// made here and return ACTION_NONE. The keys go to one of three places: the name, the chooser's
// list of replays, or the entries offered. typed matters on the name entry alone.
EScreenAction CScreenFlow::take(int key, char typed) {
    if (current == SCREEN_NAME_ENTRY)
        return take_name(key, typed);
    if (current == SCREEN_REPLAYS && !acting_on_replay) {
        const int count = static_cast<int>(listed.size());
        switch (key) {
        case MENU_UP:
        case MENU_DOWN:
            // Up adds count - 1 instead of subtracting 1, so the remainder is not negative: among
            // 3 replays, up from 0 gives 2. The test on count avoids a division by zero on an
            // empty list.
            if (count > 0)
                replay_choice = (replay_choice + (key == MENU_UP ? count - 1 : 1)) % count;
            return ACTION_NONE;
        case MENU_CONFIRM:
            // With no replay to open, fire leaves the chooser as cancel does.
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
    // selection counts the entries offered now, not the row's, so the filtered list is needed
    // before a choice can be looked up.
    const std::vector<SScreenEntry> offered = entries();
    const int count = static_cast<int>(offered.size());
    switch (key) {
    case MENU_UP:
    case MENU_DOWN:
        if (count > 0)
            selection = (selection + (key == MENU_UP ? count - 1 : 1)) % count;
        return ACTION_NONE;
    case MENU_CONFIRM:
        // Reached on screens whose row has no entries, such as PLAYING.
        if (count == 0)
            return ACTION_NONE;
        // The same action has two meanings by depth: BACK among a replay's entries closes them,
        // while ACTION_BACK from the list leaves the chooser. On DELETE REPLAY, NO is not caught
        // here and goes to the caller.
        if (current == SCREEN_REPLAYS && offered[selection].action == ACTION_BACK) {
            // Back from the chosen replay's entries to the list.
            acting_on_replay = false;
            return ACTION_NONE;
        }
        return offered[selection].action;
    case MENU_CANCEL:
        // The list's own cancel was dealt with above, so here the entries are open and cancel
        // closes only them.
        if (current == SCREEN_REPLAYS) {
            acting_on_replay = false;
            return ACTION_NONE;
        }
        // ACTION_NONE on the end menus, so a run's end cannot be cancelled away; ACTION_RESUME
        // when paused.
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
// For entries that do nothing, such as REPLAY SAVED.
const RGBAcolour GREYED{0.45f, 0.45f, 0.5f, 1.0f};
// The band under a menu, and its edges.
const RGBAcolour BAND{0.02f, 0.02f, 0.07f, 1.0f};
const RGBAcolour BAND_EDGE{0.3f, 0.45f, 0.7f, 1.0f};
const int BAND_MARGIN = 10;
// Indexed by difficulty, 1 to 3; the empty first name fills the unused 0. Check the range before
// indexing.
const char* const DIFFICULTY_NAMES[] = {"", "EASY", "NORMAL", "HARD"};

// The place as the end menus write it: 1ST, 2ND, 3RD, 4TH, with 11, 12 and 13 taking TH despite
// their last digit.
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
    // At most 25 characters whatever the file says, so that the chooser's
    // line fits the field: a stage of up to two digits, a score of up to
    // eight (the most the shipped hero counts), minutes and seconds, or
    // hours and minutes from 100 minutes on.
    char length[32];
    // Frames are counted at 60 a second, and a negative count is taken as 0. 5999 seconds read
    // "99:59" and 6000 read "1h40"; the hours stop at 99, so the length takes at most five
    // characters.
    const long long seconds = std::max(0LL, replay.frames / 60);
    if (seconds < 100 * 60)
        std::snprintf(length, sizeof length, "%2lld:%02lld", seconds / 60, seconds % 60);
    else
        std::snprintf(length, sizeof length, "%lldh%02lld", std::min(99LL, seconds / 3600),
                      seconds / 60 % 60);
    const std::string stage =
        replay.stage >= 1 && replay.stage <= 99 ? std::to_string(replay.stage) : "?";
    // A negative score shows as "-", a larger one than eight digits as 99999999.
    const std::string score =
        replay.score >= 0 ? std::to_string(std::min(replay.score, 99999999LL)) : "-";
    char line[80];
    // G for the main game, P for practice, and the stage the run started at.
    const std::string run = (replay.practice ? "P" : "G") + stage;
    // The padding lines the columns up from replay to replay. A main game from stage 1 on NORMAL
    // with score 12345 and 2520 frames gives "G1  NORMAL   12345  0:42". The difficulty is checked
    // here because it indexes DIFFICULTY_NAMES.
    std::snprintf(line, sizeof line, "%-3s %-6s %7s %s", run.c_str(),
                  replay.difficulty >= 1 && replay.difficulty <= 3
                      ? DIFFICULTY_NAMES[replay.difficulty]
                      : "?",
                  score.c_str(), length);
    return line;
}

// Works out each line's text, place and colour from the top down, then the band that holds them;
// draw only paints the result. y grows upwards, so each step down subtracts. advance is the
// distance between characters and height a character's height. A screen whose world steps gets an
// empty layout.
CScreenFlow::SLayout CScreenFlow::layout(int advance, int height) const {
    SLayout laid;
    if (row().world_steps)
        return laid;
    auto centred = [&](const std::string& line, int y, const RGBAcolour& colour) {
        const int x = FIELD_WIDTH / 2 - static_cast<int>(line.size()) * advance / 2;
        laid.lines.push_back(SLine{line, x, y, colour});
    };
    // The heading of a menu over a stage, with the band's margin over it,
    // stays under MENU_BAND_TOP.
    int y = MENU_BAND_TOP - BAND_MARGIN - height;
    const bool chooser = current == SCREEN_REPLAYS || current == SCREEN_DELETE_REPLAY;
    switch (current) {
    case SCREEN_PAUSED:
        centred(paused_from == SCREEN_WATCHING ? "REPLAY PAUSED" : "PAUSED", y, HEADING);
        break;
    case SCREEN_GAME_OVER:
    case SCREEN_STAGE_CLEAR:
    case SCREEN_ALL_CLEAR:
    case SCREEN_NAME_ENTRY: {
        centred(current == SCREEN_NAME_ENTRY ? "NEW HIGH SCORE" : row().name, y, HEADING);
        char line[64];
        std::snprintf(line, sizeof line, "SCORE %08lld", end_score);
        std::string text = line;
        if (end_place > 0)
            text += "  " + ordinal(end_place);
        y -= 22;
        centred(text, y, NOTE);
        if (current == SCREEN_NAME_ENTRY) {
            std::string shown = typed_name;
            shown.resize(NAME_LENGTH, '_');
            // y is lowered inside the argument, so each of these calls both moves down and places
            // its line; their order is the order on the screen.
            centred(shown, y -= 28, CHOSEN);
            centred("TYPE A NAME  RETURN ENDS", y -= 28, PLAIN);
            centred("BACKSPACE OR CANCEL RUBS OUT", y -= 18, PLAIN);
            // '\0' covers END and a full name alike, matching the two cases in which take_name
            // ends on fire.
            const char choice = name_choice();
            centred(choice ? std::string("UP DOWN < ") + choice + " >  FIRE ENTERS IT"
                           : std::string("UP DOWN < END >  FIRE ENDS"),
                    y -= 18, PLAIN);
        }
        break;
    }
    case SCREEN_REPLAY_END:
        centred("REPLAY OVER", y, HEADING);
        break;
    case SCREEN_REPLAYS:
    case SCREEN_DELETE_REPLAY: {
        y = 420;
        centred(listed.empty() ? "NO SAVED REPLAYS" : "SAVED REPLAYS", y, HEADING);
        y -= 28;
        const int first = first_shown();
        for (int k = first; k < static_cast<int>(listed.size()) && k < first + SHOWN_REPLAYS; ++k) {
            const SReplayListing& replay = listed[static_cast<size_t>(k)];
            char date[20];
            // Dates are padded to 16 characters so that the details start in one column; the
            // buffer cuts a longer one.
            std::snprintf(date, sizeof date, "%-16s ", replay.date.c_str());
            centred(date + replay_details(replay), y, k == replay_choice ? CHOSEN : PLAIN);
            y -= 20;
        }
        const SReplayListing* chosen = chosen_replay();
        // Waits until the file is read, as practice and from say nothing of the run before that.
        if (chosen && chosen->read && chosen->practice) {
            std::string from = chosen->from.empty() ? std::string("THE START") : chosen->from;
            // The cast matters: toupper is undefined for a negative char.
            for (char& c : from)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            centred("PRACTICE FROM " + from, y - 4, NOTE);
        }
        // A fixed height, so the entries stay put however many replays are listed.
        y = 150;
        if (current == SCREEN_DELETE_REPLAY)
            centred("DELETE THIS REPLAY?", y -= 6, HEADING);
        break;
    }
    default:
        break;
    }
    const std::vector<SScreenEntry> offered = entries();
    // The chosen entry has marks as well as its colour. Grey wins over the chosen colour, so
    // REPLAY SAVED stays grey under the marks.
    for (size_t k = 0; k < offered.size(); ++k) {
        const bool chosen = static_cast<int>(k) == selection;
        const std::string label = offered[k].label;
        y -= k == 0 ? 28 : 20;
        centred(chosen ? "> " + label + " <" : label, y,
                offered[k].action == ACTION_NONE ? GREYED
                : chosen                         ? CHOSEN
                                                 : PLAIN);
    }
    // A message goes under the lowest line.
    for (const SLine& line : laid.lines)
        y = std::min(y, line.y);
    y -= 24;
    for (const std::string& line : message_lines()) {
        centred(line, y, NOTE);
        y -= 18;
    }
    // The chooser is a screen of its own: nothing of the title shows. The
    // other menus' band holds their lines, the field around it dimmed; one
    // that would end amid the labels at the field's foot covers them whole.
    laid.band_bottom = 0;
    laid.band_top = FIELD_HEIGHT;
    if (!chooser && !laid.lines.empty()) {
        // Starts inside out, bottom at the field's top and top at its foot, so that the first line
        // sets both and the others widen the band.
        laid.band_bottom = FIELD_HEIGHT;
        laid.band_top = 0;
        for (const SLine& line : laid.lines) {
            laid.band_bottom = std::min(laid.band_bottom, line.y - BAND_MARGIN);
            laid.band_top = std::max(laid.band_top, line.y + height + BAND_MARGIN);
        }
        // A bottom of 0 also tells draw to leave out the lower edge.
        if (laid.band_bottom < MENU_FOOT)
            laid.band_bottom = 0;
    }
    return laid;
}

namespace {

// A rectangle of the field in one colour, blended by its alpha.
void fill(float left, float bottom, float right, float top, const RGBAcolour& colour) {
    // Sets only the colour; the caller must have turned texturing off and blending on.
    glColor4f(colour.r, colour.g, colour.b, colour.a);
    glBegin(GL_QUADS);
    glVertex2f(left, bottom);
    glVertex2f(right, bottom);
    glVertex2f(right, top);
    glVertex2f(left, top);
    glEnd();
}

} // namespace

// Paints over what is already in the frame, so it has to come after the field. Does nothing
// without a font or on a screen whose world steps.
void CScreenFlow::draw(CSpriteSheet* font) {
    if (row().world_steps || !font)
        return;
    const SLayout laid =
        layout(static_cast<int>(font->get_width()) - 1, static_cast<int>(font->get_height()));
    glViewport(FIELD_X, FIELD_Y, FIELD_WIDTH, FIELD_HEIGHT);
    glEnable(GL_SCISSOR_TEST);
    begin_2d();
    // The frozen playfield dimmed, then the band the menu stands on.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float width = static_cast<float>(FIELD_WIDTH);
    fill(0, 0, width, static_cast<float>(FIELD_HEIGHT), RGBAcolour{0.0f, 0.0f, 0.05f, 0.6f});
    const float bottom = static_cast<float>(laid.band_bottom);
    const float top = static_cast<float>(laid.band_top);
    // BAND is opaque. On the chooser it spans the whole field and hides what is under it.
    fill(0, bottom, width, top, BAND);
    if (laid.band_bottom > 0)
        fill(0, bottom, width, bottom + 1, BAND_EDGE);
    if (laid.band_top < FIELD_HEIGHT)
        fill(0, top - 1, width, top, BAND_EDGE);
    // Puts texturing, blending and colour back before the labels, which need the font's texture.
    glPopAttrib();
    for (const SLine& line : laid.lines)
        CLabel(line.x, line.y, line.text, font, 0).draw(batch, line.colour);
    // The labels are gathered in the batch, so they must be flushed while the 2D view and the
    // scissor test still hold.
    batch.flush();
    end_2d();
    glDisable(GL_SCISSOR_TEST);
}
