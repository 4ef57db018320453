// CGameSession is the game around the stages, what the script functions of
// the game table reach (bind/game_services.h): which stage is played at
// which difficulty, whether a saved replay is being watched, what a script
// asked for next (a stage, the title, a replay, quitting), the player's
// settings and high scores, saved replays, and the panel's text. It builds
// nothing: the engine asks it after each step what was asked for, builds
// the level and tells it what is now played; the screens' actions
// (screen_controller.h) ask it for the rest.
//
// Settings and scores are kept through kept files (session/settings.h,
// session/scores.h); headless runs keep nothing.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bind/game_services.h"
#include "session/screens.h"

class CBoomBox;
class CRunInput;
class CWindow;
struct SKept;
struct SOptions;

// How many stages the data set has: level1.luc, level2.luc ... up to the
// first that is missing (99 at most).
int count_stages();

class CGameSession : public IGameServices {
  public:
    enum ERequest {
        REQUEST_NONE,
        REQUEST_STAGE,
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
                 CBoomBox& sound);
    CGameSession(const CGameSession&) = delete;
    CGameSession& operator=(const CGameSession&) = delete;

    int stage() const override { return current_stage; }
    int stage_count() const override { return stages; }
    int stage_reached() const override;
    int difficulty() const override { return current_difficulty; }
    bool watching() const override { return watching_replay; }
    bool start_stage(int stage, int difficulty, std::string& error) override;
    void go_to_title() override { request = REQUEST_TITLE; }
    void quit() override { request = REQUEST_QUIT; }
    void end_stage(bool cleared, long long score) override;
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
    std::vector<SScoreEntry> scores(int stage, int difficulty) const override;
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
    const std::string& requested_replay() const { return asked_replay; }
    bool ended_cleared() const { return end_cleared; }
    long long ended_score() const { return end_score; }
    // The place the score would take in the table of the stage played.
    int place_of(long long points) const;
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
    // The stage (0: the title) now played at the difficulty, and whether
    // it is a saved replay being watched.
    void entered(int stage, int difficulty, bool watching);
    // A saved replay being watched stops: the devices play again.
    void stop_watching();
    // A stage starts: played (neither watched nor replayed), its steps are
    // kept for a saved replay and a restart where the author works, and the
    // title offers it first next time. Starting does not reach it: clearing
    // the stage before it does, when that one was reached and the run did
    // not start with --stage or --skip-to, or has been to the title since
    // (end_stage).
    void stage_started(std::uint32_t seed);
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
    // The seed of the next stage (or title) started from the menus: the
    // nth start of a run mixes the run's seed with n, so that every start
    // differs and a seeded run repeats.
    std::uint32_t next_seed();
    // The name the last high score was kept under.
    const std::string& kept_name() const;
    // Whether the run ended to start again with another data set, and the
    // path of that one ("" for the game's own).
    bool switches_data_set(std::string& path) const;
    // The lines of the panel's text beside the field: the keys as bound,
    // the bombs in stock while a stage is played, REPLAY with its speed
    // while one plays (four times as fast: fast).
    std::vector<std::string> panel_lines(int bombs, bool fast) const;

  private:
    // The folder saved replays go to; "" without one.
    std::string replay_folder() const;
    // Notes stage as reached in the kept scores.
    void reach(int stage);

    const SOptions& options;
    SKept& kept;
    CRunInput& input;
    CWindow& window;
    CBoomBox& sound;
    bool title_screen = false;
    int stages = 1;
    int current_stage = 1;
    int current_difficulty = 2;
    int title_choice = 2;
    // Whether a stage cleared now may reach the next (end_stage).
    bool reaching = true;
    bool watching_replay = false;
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
