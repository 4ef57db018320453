// CGameSession is the game around the stages, what the script functions of
// the game table reach (bind/game_services.h): which stage is played at
// which difficulty, in which run (the main game, every stage in one run
// with what it carries from stage to stage; or practice, a stage alone from
// its start or a mark), whether a saved replay is being watched, what a
// script asked for next (a stage, the title, a replay, quitting), the
// player's settings and high scores, saved replays, and the panel's text.
// It builds nothing: the engine asks it after each step what was asked for,
// builds the level and tells it what is now played; the screens' actions
// (screen_controller.h) ask it for the rest.
//
// A practice run from a mark plays its stage from the start up to the step
// that makes the mark with the ship idle and protected (step_begins), the
// same in every run and its replays; the workbench plays those steps unseen.
//
// Settings and scores are kept through kept files (session/settings.h,
// session/scores.h), and so are the marks each played stage made, which
// practice offers; headless runs keep nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bind/game_services.h"
#include "input/controller.h"
#include "session/screens.h"

class CBoomBox;
class CMarkBook;
class CRunInput;
class CWindow;
struct SKept;
struct SOptions;
struct SPlayState;
struct STableKey;

// How many stages the data set has: level1.luc, level2.luc ... up to the
// first that is missing (99 at most).
int count_stages();

class CGameSession : public IGameServices {
  public:
    enum ERequest {
        REQUEST_NONE,
        REQUEST_STAGE, // a stage: a run's first, or the main game's next (run_goes_on)
        REQUEST_TITLE,
        REQUEST_WATCH,
        REQUEST_QUIT,
        REQUEST_END,     // the stage ended: ended_cleared(), ended_score()
        REQUEST_REPLAYS, // the replay chooser
    };

    // Counts the data set's stages and decides whether there is a title
    // screen (a window, no recording to make or play, and a data set with a
    // "title" script) and whether it comes first (no --stage).
    CGameSession(const SOptions& options, SKept& kept, CRunInput& input, CWindow& window,
                 CBoomBox& sound, SPlayState& play, const CMarkBook& marks);
    CGameSession(const CGameSession&) = delete;
    CGameSession& operator=(const CGameSession&) = delete;

    int stage() const override { return current_stage; }
    int stage_count() const override { return stages; }
    int stage_reached() const override;
    int difficulty() const override { return current_difficulty; }
    bool watching() const override { return watching_replay; }
    bool start_stage(int stage, int difficulty, const std::string& from,
                     std::string& error) override;
    bool start_main_game(int difficulty, std::string& error) override;
    bool main_game() const override { return current_stage > 0 && run.kind == RUN_MAIN; }
    bool carried(SCarried& carry) const override;
    const std::string& practice_from() const override { return run.from; }
    bool practice_waiting() const override;
    std::vector<std::string> stage_marks(int stage) const override;
    void go_to_title() override { request = REQUEST_TITLE; }
    void quit() override { request = REQUEST_QUIT; }
    void end_stage(bool cleared, const SCarried& at_end) override;
    void choose_replay() override { request = REQUEST_REPLAYS; }
    int window_fit() const override;
    // The menu key is in the step's record, so a replay's menus see what
    // the recorded run's did; pressed keys are not, and while a recording
    // plays there are none.
    int menu_key() const override { return step_menu_key; }
    std::string pressed_key() const override;
    bool get_setting(const std::string& name, std::string& value) const override;
    bool set_setting(const std::string& name, const std::string& value, bool& saved,
                     std::string& error) override;
    int submit_score(long long points, bool& saved, std::string& error) override;
    std::vector<SScoreEntry> scores(int stage, int difficulty,
                                    const std::string& from) const override;
    std::string save_replay(std::string& error) override;
    std::vector<std::string> replays() const override;
    bool watch_replay(const std::string& name, std::string& error) override;
    std::vector<SDataSetEntry> data_sets() const override;
    bool play_data_set(const std::string& file, std::string& error) override;

    // For the engine. Whether the data set shows a title screen first.
    bool has_title() const { return title_screen; }
    // What the last step asked for, once (then REQUEST_NONE again), and
    // its stage, difficulty or replay.
    ERequest take_request();
    bool has_request() const { return request != REQUEST_NONE; }
    int requested_stage() const { return asked_stage; }
    int requested_difficulty() const { return asked_difficulty; }
    // Whether the stage asked for is the main game's next, which goes on
    // with the run (and with the replay being watched).
    bool run_goes_on() const { return asked && asked->goes_on; }
    const std::string& requested_replay() const { return asked_replay; }
    bool ended_cleared() const { return end_cleared; }
    long long ended_score() const { return end_score; }
    // The place the score would take in the table of the run played.
    int place_of(long long points) const;
    // Whether a cleared practice stage offers the next: there is one, and
    // the main game has reached it (or the run began with --stage).
    bool next_stage_offered() const;
    // Enters the score with the name (kept as the next name entry's start).
    int submit_named(long long points, const std::string& name, bool& saved, std::string& error);
    // The saved replays for the chooser, newest first (the LISTED_REPLAYS
    // newest): their names and dates, nothing read from the files yet.
    std::vector<SReplayListing> replay_listings() const;
    // Reads what the chooser shows of a listed replay from the file's
    // header and its end.
    void read_listing(SReplayListing& listing) const;
    // Deletes a saved replay; false with error set when it cannot be.
    bool delete_replay(const std::string& name, std::string& error);
    // The stage (0: the title) now played at the difficulty, built from
    // seed, and whether it is a saved replay being watched: it starts the
    // run that was asked for (a watched replay's as its recording says),
    // or goes on with the main game. The marks of the stage left are kept.
    void entered(int stage, int difficulty, std::uint32_t seed, bool watching);
    // Where the run started: its first stage and that stage's seed, which a
    // restart builds again (a level built without a start asked for starts
    // the run played again).
    int run_stage() const { return run_first_stage; }
    std::uint32_t run_seed() const { return run_first_seed; }
    // Before each step of play: the controller state it takes. While a
    // practice run is on its way to its mark the ship stands idle and
    // cannot be hit (the state of play says so), whatever is held.
    SControllerState step_begins(const SControllerState& live);
    // Keeps the marks the stage played has made so far (the engine calls
    // it when the run ends; the session itself when a stage ends or is
    // left).
    void keep_marks(bool whole = false);
    // A saved replay being watched stops: the devices play again. The main
    // game going on to its next stage goes on with it.
    void stop_watching();
    // A stage starts: played (neither watched nor replayed), a practised
    // one counts as the stage practised last, and the steps from the run's
    // start are kept for a saved replay and a restart where the author
    // works. Starting does not reach it: clearing the stage before it does,
    // when that one was reached and the run did not start with --stage or
    // --skip-to, or has been to the title since (end_stage).
    void stage_started();
    // The difficulty the title offers first: --difficulty's, else the kept
    // one, then whichever the title last chose.
    int title_difficulty() const { return title_choice; }
    // The menu key of this step and the key pressed in this pass.
    void set_keys(int menu_key, const std::string& pressed);
    // Whether the bindings changed since the last call (the controller
    // takes them then).
    bool take_key_change();
    // Whether a replay was saved in the last step (its state is noted).
    bool take_replay_saved();
    // The image of the ground the stage played has, for the data set's
    // loader: "ground<stage>.jpg" where it has one of its own, else the
    // first stage's (the title's too).
    std::string ground() const;
    // The seed of the stage (or title) asked for: the nth start from the
    // menus mixes the run's seed with n, so that every start differs and a
    // seeded run repeats; the main game's next stage mixes the seed of the
    // run's first stage with its number, so that a replay of the run plays
    // it alike whatever was started before.
    std::uint32_t next_seed();
    // The name the last high score was kept under.
    const std::string& kept_name() const;
    // Whether the run ended to start again with another data set, and the
    // path of that one ("" for the game's own).
    bool switches_data_set(std::string& path) const;
    // The lines of the panel's text beside the field: the keys as bound,
    // the bombs in stock while a stage is played, SKIPPING TO and the mark
    // while a practice run is on its way to it, REPLAY with its speed while
    // one plays (four times as fast: fast).
    std::vector<std::string> panel_lines(int bombs, bool fast) const;

  private:
    enum ERunKind : unsigned char { RUN_MAIN, RUN_PRACTICE };
    // How a stage is entered: the run it starts (or goes on with) and what
    // it carries.
    struct SRun {
        ERunKind kind = RUN_MAIN;
        std::string from;     // practice: the mark it starts from, "" its start
        bool goes_on = false; // the main game's next stage, carrying
        SCarried carry;
    };

    // The folder saved replays go to; "" without one.
    std::string replay_folder() const;
    // The table the run played enters its score into.
    STableKey table() const;
    bool check_difficulty(int difficulty, std::string& error) const;
    // Notes stage as reached in the kept scores.
    void reach(int stage);

    const SOptions& options;
    SKept& kept;
    CRunInput& input;
    CWindow& window;
    CBoomBox& sound;
    SPlayState& play;
    const CMarkBook& marks;
    // The run of the stage played, and the start asked for with the
    // request for a stage.
    SRun run;
    std::optional<SRun> asked;
    int run_first_stage = 1;
    std::uint32_t run_first_seed = 0;
    // The stage played is the first of its run (its recording begins).
    bool run_starts = true;
    // The stage played has ended (game_end).
    bool stage_over = false;
    bool title_screen = false;
    int stages = 1;
    int current_stage = 1;
    int current_difficulty = 2;
    int title_choice = 2;
    // Whether a stage cleared now may reach the next (end_stage).
    bool reaching = true;
    bool watching_replay = false;
    // The stage played was entered to be watched: it stays so after the
    // replay stops, until the next is entered.
    bool stage_watched = false;
    ERequest request = REQUEST_NONE;
    int asked_stage = 1;
    int asked_difficulty = 2;
    std::string asked_replay;
    bool replay_saved = false;
    bool end_cleared = false;
    long long end_score = 0;
    bool keys_changed = false;
    std::uint32_t stage_starts = 0;
    int step_menu_key = 0;
    std::string pass_key;
    bool switching = false;
    std::string next_data_set;
};
