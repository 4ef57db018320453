// CScreenController plays the game's screens around the world step: the
// table's menus (screens.h) with the menu key of each pass, what each entry
// and cancel leads to, the passes of a screen under which the world stands
// still (recorded, or the recorded run's while a recording plays), the end
// of a run (the name entry for a new high score, then the end menus: GAME
// OVER, a practised stage's STAGE CLEAR, the main game's ALL CLEAR), the
// end of a replay, the pause menu, and with --debug what the screens say.
//
// It acts on the game session, the run's input and the state of play
// itself; what only the engine can do (build a level, restart the stage at
// once, end the run) it hands back as an EScreenOutcome. Replays it follows
// through the session and the run's input: the engine asks it nothing
// about them.
#pragma once

#include <SDL.h>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "input/menu_keys.h"
#include "session/screens.h"

class CController;
class CGameSession;
class CRunInput;
class CSpriteSheet;
struct SPlayState;

// What the engine does after a screen acted.
enum EScreenOutcome : unsigned char {
    OUTCOME_NONE,
    OUTCOME_RESTART, // the run again from its start, now
    OUTCOME_REQUEST, // the session was asked for a stage, the title, a replay, the end
    OUTCOME_QUIT,    // the run ends
};

class CScreenController {
  public:
    // Headless, nobody sees an entry chosen before a recording's key comes.
    CScreenController(CGameSession& session, CRunInput& input, SPlayState& play, bool headless);
    CScreenController(const CScreenController&) = delete;
    CScreenController& operator=(const CScreenController&) = delete;

    EScreen screen() const { return flow.screen(); }
    const SScreenRow& row() const { return flow.row(); }
    // The entries offered now, and the one chosen.
    std::vector<std::string> entry_labels() const;
    int choice() const { return flow.choice(); }

    // The menu key of this pass (input/menu_keys.h), from the buttons.
    EMenuKey take_menu_key(const CController& controller) { return menu_keys.update(controller); }
    // A game starts on the session's stage: the title (stage 0), the stage
    // played, or a replay watched.
    void game_started();
    // Pause (the key or the joystick's button): the pause menu opens or
    // closes, where the screen lets it.
    void toggle_pause();
    // A key pressed: its name, where it has one that can be bound, is the
    // pass's (what key_pressed and the settings see). On the name entry a
    // key that types (a letter, a digit, ".", "-", "!", Backspace, Return)
    // is the name's alone: it waits for its pass and true says that no
    // button and no hot key takes it.
    bool take_key(const SDL_keysym& key, std::string& name);
    // A pass of a screen under which the world stands still, with the
    // pass's menu key (and, on the name entry, the next key typed): the
    // pause menu takes live keys alone (what it chooses reaches a recording
    // through the steps); every other screen's pass is recorded, or, while
    // a recording plays, the recorded run's is played.
    EScreenOutcome still_pass(int menu_key);
    // What the session's requests that are screens lead to: the end of a
    // stage (REQUEST_END), the replay chooser (REQUEST_REPLAYS).
    void end_of_stage();
    void open_replays();
    // The replay has played its last step: watched from the title it ends
    // in its own menu; --replay's run ends.
    EScreenOutcome replay_finished();
    // Under the replay chooser, before it is drawn: it reads its replays'
    // headers and ends for at most LISTING_TIME a pass (one at least),
    // those shown first, so that a folder of large replays never stalls a
    // frame.
    void read_replay_listings();
    static constexpr std::chrono::milliseconds LISTING_TIME{4};

    // With --debug, the screens say where they are, as the title script's
    // do: "screen: GAME OVER", "chosen: PLAY AGAIN", "replay: NAME S1
    // NORMAL 12345 0:42", "name: ACE", "message: SAVED" (a line for each
    // line drawn; a new screen all its lines, the same one what changed);
    // headless, "chosen:" only once a recorded key has reached the screen.
    void tell();
    // Draws the screen's menu over the frozen field (screens.h).
    void draw(CSpriteSheet* font) { flow.draw(font); }

  private:
    EScreenOutcome act(EScreenAction action);
    // The end of a replay being played: watched, its own menu; --replay's,
    // the run's end.
    EScreenOutcome end_replay();

    CGameSession& session;
    CRunInput& input;
    SPlayState& play;
    CScreenFlow flow;
    CMenuKeys menu_keys;
    // What was typed on the name entry, a character a pass; a backlog past
    // a name's length is dropped.
    std::deque<char> typed;
    std::vector<std::string> told; // what tell last said
    const bool headless;
    // The screen a recorded or live key last reached (SCREEN_COUNT: none
    // since the game started).
    EScreen keyed = SCREEN_COUNT;
};
