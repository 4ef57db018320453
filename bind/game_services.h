// What the script functions of the game table (bind_game.cpp) reach besides
// the world: the stages and the difficulty, the kept settings and high
// scores, saved replays, the menu keys and the other data sets. The game session
// (session/game_session.h) provides it; the level's bindings hold it from
// before any script runs (null where no game runs, as in tests that build a
// level alone, and the functions then report the call and do nothing).
//
// Starting a stage or the main game, going to the title and watching a
// replay take effect at the end of the world step that asked for them, as
// engine_restart does.
//
// The main game plays every stage from the first in one run: the hero
// script hands what the run carries (score, lives, graze; the bombs are the
// state of play's) to the stage's end, and the next stage's hero script
// takes it back (carried). A practice run plays one stage alone, from its
// start or from one of its marks: up to the mark it plays unseen, the ship
// idle and protected, and the hero script starts the score afresh there.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// One high score as scripts see it.
struct SScoreEntry {
    long long points = 0;
    std::string date; // YYYY-MM-DD
    std::string name; // "" for one kept without a name
};

// What the main game carries from a cleared stage into the next.
struct SCarried {
    long long score = 0;
    int lives = 3;
    int graze = 0;
    int bombs = 0;
};

// A data set of the sets folder as scripts see it.
struct SDataSetEntry {
    std::string file; // its archive's file name there, "jade.dat"
    std::string name; // the name it gives itself, "Jade Set"
};

class IGameServices {
  public:
    virtual ~IGameServices() = default;

    virtual int stage() const = 0;       // 0 on the title screen
    virtual int stage_count() const = 0; // the data set's stages: level1, level2 ...
    virtual int stage_reached() const = 0;
    virtual int difficulty() const = 0; // 1 easy, 2 normal, 3 hard
    virtual bool watching() const = 0;  // a saved replay plays
    // Practice: the stage alone, from its start (from "") or from the mark
    // from; false with error set for a stage, difficulty or mark name out
    // of range.
    virtual bool start_stage(int stage, int difficulty, const std::string& from,
                             std::string& error) = 0;
    // The main game from the first stage; false with error set for a
    // difficulty out of range.
    virtual bool start_main_game(int difficulty, std::string& error) = 0;
    // Whether the stage played is part of the main game (else practice).
    virtual bool main_game() const = 0;
    // What the stage played started with, carried from the stage before;
    // false when it started afresh.
    virtual bool carried(SCarried& carry) const = 0;
    // The mark a practice run started from ("" its start); while it is on
    // its way there, waiting is true.
    virtual const std::string& practice_from() const = 0;
    virtual bool practice_waiting() const = 0;
    // The marks practice offers for the stage: those it was seen to make,
    // in their order.
    virtual std::vector<std::string> stage_marks(int stage) const = 0;
    virtual void go_to_title() = 0;
    virtual void quit() = 0;
    // The stage played has ended (the last life lost, or cleared) with the
    // score and what the run would carry on with: at the end of this step
    // the main game goes on to its next stage, or the world stands still
    // and the end's screens come (name entry for a new high score, then the
    // menu).
    virtual void end_stage(bool cleared, const SCarried& at_end) = 0;
    // At the end of this step the replay chooser opens over the title.
    virtual void choose_replay() = 0;
    // The largest window scale that fits the screen (1 to 4).
    virtual int window_fit() const = 0;

    // The menu key pressed in this step: an EMenuKey (input/menu_keys.h).
    virtual int menu_key() const = 0;
    // The name of a key that can be bound, pressed in this step, or "".
    virtual std::string pressed_key() const = 0;

    virtual bool get_setting(const std::string& name, std::string& value) const = 0;
    // Applies the setting at once and keeps it; false with error set for an
    // unknown name or a bad value (nothing changes) or, with saved false,
    // when the file could not be written (the setting still applies).
    virtual bool set_setting(const std::string& name, const std::string& value, bool& saved,
                             std::string& error) = 0;

    // Enters the score of the run being played into its table (the main
    // game's, or the practice's of its stage and mark); its place (1 the
    // best), or 0 when it did not make the table. false with error set when
    // it could not be kept.
    virtual int submit_score(long long points, bool& saved, std::string& error) = 0;
    // Best first: the main game's table at the difficulty (stage 0), or a
    // stage's practised from its start (from "") or from the mark.
    virtual std::vector<SScoreEntry> scores(int stage, int difficulty,
                                            const std::string& from) const = 0;

    // Saves the stage played so far as a replay; its name, or "" with error.
    virtual std::string save_replay(std::string& error) = 0;
    // Names of the saved replays, newest first: the LISTED_REPLAYS newest
    // (a folder may hold any number).
    virtual std::vector<std::string> replays() const = 0;
    static constexpr std::size_t LISTED_REPLAYS = 100;
    // false with error set when the replay cannot be played (missing,
    // damaged, from another version of the game or another data set).
    virtual bool watch_replay(const std::string& name, std::string& error) = 0;

    // The data sets of the sets folder, by file name.
    virtual std::vector<SDataSetEntry> data_sets() const = 0;
    // At the end of this step the game ends and starts again playing the
    // data set of the sets folder named file ("" for the game's own); false
    // with error set when there is none of that name, or a recording is
    // being made or played (a recording holds one data set).
    virtual bool play_data_set(const std::string& file, std::string& error) = 0;
};
