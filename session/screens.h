// The game's screens as one table (SCREENS): for each, what is drawn, what
// the world does under it, whether Pause opens the pause menu from it, its
// menu entries and where each leads. CScreenFlow holds the current screen
// and plays the table's menus: it takes the menu keys while a screen with
// entries is up and tells the engine what was chosen, and the engine acts
// on it (builds a level, saves a replay, quits).
//
// The title screen and its settings are the title script's own menus (it
// reads menu_input); every other screen with entries is the engine's, drawn
// over the frozen, dimmed field: the world does not step under it, so a
// game that is over stays as it ended and its score stops. A menu stands
// on an opaque band across the field (the replay chooser on the whole
// field), so no text of the field shows through it, and every line it
// draws fits inside the field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/colour.h"
#include "graphics/quad_batch.h"

class CSpriteSheet;

enum EScreen : std::uint8_t {
    SCREEN_TITLE,
    SCREEN_SETTINGS,
    SCREEN_PRACTICE,
    SCREEN_PLAYING,
    SCREEN_PAUSED,
    SCREEN_GAME_OVER,
    SCREEN_STAGE_CLEAR,
    SCREEN_ALL_CLEAR,
    SCREEN_NAME_ENTRY,
    SCREEN_WATCHING,
    SCREEN_REPLAY_END,
    SCREEN_REPLAYS,
    SCREEN_DELETE_REPLAY,
    SCREEN_COUNT,
};

// What an entry (or cancel) does.
enum EScreenAction : std::uint8_t {
    ACTION_NONE,
    ACTION_RESUME,      // back to where the pause menu was opened
    ACTION_RESTART,     // the run again from its start (its first stage)
    ACTION_NEXT_STAGE,  // the stage after this one
    ACTION_SAVE_REPLAY, // the stage played so far, as a saved replay
    ACTION_TITLE,       // the title screen (or the end of the run without one)
    ACTION_WATCH_AGAIN, // the replay just watched, from its start
    ACTION_WATCH,       // the chosen saved replay
    ACTION_ASK_DELETE,  // asks whether to delete the chosen saved replay
    ACTION_DELETE,      // the chosen saved replay is deleted
    ACTION_BACK,        // the screen this one was opened from
    ACTION_NAME_DONE,   // the name is entered: the score goes into the table
};

// When an entry is offered: bits that must all hold (0: always).
enum EScreenNeed : std::uint8_t {
    NEED_NEXT = 1,      // a practised stage was cleared and the next may be practised
    NEED_TITLE = 2,     // the data set has a title screen
    NEED_NO_TITLE = 4,  // it has none
    NEED_PLAYING = 8,   // a stage is played, not watched
    NEED_WATCHING = 16, // a saved replay is watched
    NEED_MAIN = 32,     // the run is the main game
    NEED_PRACTICE = 64, // the run is practice
};

struct SScreenEntry {
    const char* label;
    EScreenAction action;
    unsigned when;
};

struct SScreenRow {
    EScreen screen;
    const char* name;  // as the guide and the --debug lines show it
    const char* drawn; // what is on the screen, in words
    bool world_steps;  // the world steps under it (else it stands still)
    bool pause_opens;  // Pause opens the pause menu from it
    const char* keys;  // the keys it takes, in words
    SScreenEntry entries[6];
    EScreenAction cancel; // what cancel does (ACTION_NONE: nothing)
    const char* leads;    // where it leads, in words
};

extern const SScreenRow SCREENS[SCREEN_COUNT];
const SScreenRow& screen_row(EScreen screen);

// One saved replay as the chooser lists it: its name and date, then what
// its file says once read.
struct SReplayListing {
    std::string name;
    std::string date;      // "2027-01-02 03:36"
    bool read = false;     // what follows has been read from the file
    bool readable = false; // it is a replay this game plays
    int stage = 0;
    int difficulty = 0;
    bool practice = false; // else the main game, from stage
    std::string from;      // the mark a practice started from, "" its start
    long long score = -1;  // -1: not kept in the file
    long long frames = 0;
};

// What the chooser shows of a replay beside its date: the run (G for the
// main game, P for practice, and the stage it started at), difficulty,
// score and length,
// or that it is not read yet or cannot be.
std::string replay_details(const SReplayListing& replay);

class CScreenFlow {
  public:
    EScreen screen() const { return current; }
    // Where the pause menu was opened (PLAYING or WATCHING).
    EScreen paused_screen() const { return paused_from; }
    const SScreenRow& row() const { return screen_row(current); }
    // Enters the screen, its first entry chosen.
    void enter(EScreen screen);

    // What the end menus show and the engine needs: the screen the end
    // comes to (GAME OVER, STAGE CLEAR or ALL CLEAR, after a name entry).
    void set_end(EScreen ending, bool next_stage, long long score, int place);
    EScreen ending() const { return end_screen; }
    long long score() const { return end_score; }
    bool has_title = false;
    bool main_game = false; // the run played is the main game (else practice)
    // A message under the entries (a replay saved, why not), wrapped to
    // lines that fit the field.
    void set_message(const std::string& text) { message = text; }
    std::vector<std::string> message_lines() const;
    // The stage's replay is saved: SAVE REPLAY reads REPLAY SAVED and does
    // nothing more until the next end of a stage (set_end).
    void set_replay_saved() { replay_saved = true; }

    // The name being entered; starts as the kept one, with the first
    // character chosen for up and down.
    void begin_name(const std::string& kept);
    const std::string& name() const { return typed_name; }
    // The character up and down have chosen; 0 for END, which fire takes
    // as the end of the name (so does fire on a full name).
    char name_choice() const;

    // The chooser's replays, newest first; those listed before keep what
    // was read of them.
    void set_replays(std::vector<SReplayListing> replays);
    const SReplayListing* chosen_replay() const;
    // A listed replay not read yet, those shown first; null when all are.
    SReplayListing* unread_replay();

    // The entries offered now.
    std::vector<SScreenEntry> entries() const;
    int choice() const { return selection; }
    // A menu key (input/menu_keys.h) and a typed character (0 for none)
    // while this screen has entries or a name: moves the choice, or says
    // what was chosen.
    EScreenAction take(int key, char typed);

    // Where the screen's lines go on the field, for a font whose glyphs
    // advance by advance pixels and are height high: each line's text,
    // corner and colour, and the band they stand on (all of the field for
    // the chooser). Empty for the screens the world steps under.
    struct SLine {
        std::string text;
        int x, y; // the first glyph's lower-left corner in the field
        RGBAcolour colour;
    };
    struct SLayout {
        std::vector<SLine> lines;
        int band_bottom = 0, band_top = 0;
    };
    SLayout layout(int advance, int height) const;
    // Draws the screen's menu over the frozen playfield (nothing for the
    // screens without one, or without a font).
    void draw(CSpriteSheet* font);

  private:
    EScreen current = SCREEN_PLAYING;
    EScreen paused_from = SCREEN_PLAYING;
    int selection = 0;
    EScreen end_screen = SCREEN_GAME_OVER;
    bool next_stage = false;
    long long end_score = 0;
    int end_place = 0;
    std::string message;
    bool replay_saved = false;
    std::string typed_name;
    int name_index = 0; // into NAME_CHARACTERS; its length for END
    // What the name entry does with a typed character or a menu key.
    EScreenAction take_name(int key, char typed);
    std::vector<SReplayListing> listed;
    int replay_choice = 0;
    // The chooser shows this many replays at once, the chosen one amid them.
    static constexpr int SHOWN_REPLAYS = 9;
    int first_shown() const;
    // The chooser's entries act on this replay: WATCH, DELETE, BACK.
    bool acting_on_replay = false;
    CQuadBatch batch; // kept between frames so its storage is reused
};

// The characters a name may hold, in the order up and down go through them
// (END follows the last).
extern const char* const NAME_CHARACTERS;
constexpr std::size_t NAME_LENGTH = 10;
// What the name entry takes as typed besides those characters: Backspace
// rubs one out, Return ends the name (so a recording holds them too).
constexpr char NAME_RUB_OUT = '\b';
constexpr char NAME_END = '\r';
// The longest line a menu draws, in characters: 40 glyphs of 9 pixels and
// the band's margins fit the field's 384.
constexpr std::size_t MENU_LINE = 40;
// Where the band of a menu over a stage may reach, in the field's pixels
// from its foot: no higher than MENU_BAND_TOP, under the captions stages
// show at the field's middle (the shipped GAME OVER and its dark band,
// STAGE CLEAR's summary); and not into the labels at the field's foot (the
// score, the frame rate), which end under MENU_FOOT: a band that would
// goes down to the foot and covers them whole.
constexpr int MENU_BAND_TOP = 204;
constexpr int MENU_FOOT = 36;
// Text cut into lines of at most width characters: at spaces, and a word
// longer than a line after a "_" or "-" (a replay's name) where it can.
std::vector<std::string> wrapped(const std::string& text, std::size_t width);
