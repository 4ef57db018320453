// The game around the stages: game_stage, game_stages, game_reached,
// game_difficulty, game_watching, game_new, game_start, game_end,
// game_carried, game_practice, game_marks, game_title, game_quit,
// menu_input, key_pressed, settings_get, settings_set, score_submit,
// scores_get, replay_save, replay_list, replay_watch, data_set_list,
// data_set_play. They reach the engine through IGameServices; scripts never
// touch the kept files.
#include "base/log.h"
#include "bind/bind.h"
#include "bind/game_services.h"
#include "gameplay/play_state.h"
#include "input/menu_keys.h"

#include <string>

namespace bind {

namespace {

// The engine, or null (reported) where no engine runs.
IGameServices* game_of(CCall& call) {
    // After a null the callers return without pushing a result, so the script receives no values
    // instead of an error.
    IGameServices* game = call.bound.game;
    if (!game)
        tell(call.state,
             place(call.state) + call.function.name + ": no game runs here; call ignored");
    return game;
}

// game_stage, game_stages, game_reached, game_difficulty: one number of
// the session.
template <int (IGameServices::*get)() const> void game_number(CCall& call) {
    // The getter is a template argument, so each use in ROWS becomes a separate function with the
    // plain signature a row needs.
    if (IGameServices* game = game_of(call))
        call.results.integer((game->*get)());
}

void game_watching(CCall& call) {
    if (IGameServices* game = game_of(call))
        call.results.boolean(game->watching());
}

void game_new(CCall& call) {
    IGameServices* game = game_of(call);
    if (!game)
        return;
    // The engine fills this in when it refuses, and the refusal becomes a script error that names
    // the function.
    std::string error;
    // given(0) is asked before the argument is read; left out, the difficulty now in force is
    // passed on, so the engine gets an explicit number either way.
    if (!game->start_main_game(call.given(0) ? call.integer(0) : game->difficulty(), error))
        throw CScriptError("game_new: " + error);
}

void game_start(CCall& call) {
    IGameServices* game = game_of(call);
    if (!game)
        return;
    // Settled before the start is asked for, since the current difficulty is the fallback for an
    // argument left out.
    const int difficulty = call.given(1) ? call.integer(1) : game->difficulty();
    std::string error;
    // A mark left out and an empty one reach the engine as the same empty text. A refusal is
    // raised as an error, not returned as a value.
    if (!game->start_stage(call.integer(0), difficulty, call.given(2) ? call.text(2) : "", error))
        throw CScriptError("game_start: " + error);
}

void game_end(CCall& call) {
    if (IGameServices* game = game_of(call)) {
        // Checked before anything is gathered or handed over, so a call from the title screen
        // raises an error and changes nothing.
        if (game->stage() == 0)
            throw CScriptError("game_end: no stage is being played");
        // Lives and graze keep the values SCarried starts with unless the script gives them, so
        // the defaults promised in this function's row must agree with that type.
        SCarried at_end;
        at_end.score = call.integer(1);
        if (call.given(2))
            at_end.lives = call.integer(2);
        if (call.given(3))
            at_end.graze = call.integer(3);
        // The bombs are taken from the play state, not from an argument: the script cannot choose
        // how many go on to the next stage.
        at_end.bombs = call.bound.play->bombs;
        // Any non-zero number counts as cleared, -1 as much as 1; only 0 is game over.
        game->end_stage(call.integer(0) != 0, at_end);
    }
}

void game_carried(CCall& call) {
    IGameServices* game = game_of(call);
    // Filled by carried() when it returns true. On false the script gets no values at all, so its
    // first variable is nil and can be tested.
    SCarried carry;
    if (!game || !game->carried(carry))
        return;
    // The four are pushed in the order the row names them; scripts take them by position.
    call.results.integer(carry.score);
    call.results.integer(carry.lives);
    call.results.integer(carry.graze);
    call.results.integer(carry.bombs);
}

void game_practice(CCall& call) {
    IGameServices* game = game_of(call);
    if (!game)
        return;
    // nil and "" mean different things here: nil on the title screen and in the main game, "" for
    // practice from the stage's start. A script must compare with nil, since an empty string is
    // true in Lua.
    if (game->stage() == 0 || game->main_game())
        call.results.nil();
    else
        call.results.text(game->practice_from());
    // Pushed in either case, so it is the second value even when the first is nil.
    call.results.boolean(game->practice_waiting());
}

void game_marks(CCall& call) {
    IGameServices* game = game_of(call);
    if (!game)
        return;
    // What is pushed between begin_list and end_list goes into one table. With no marks the script
    // gets an empty table, not nil, and can loop over it unchecked.
    call.results.begin_list();
    for (const std::string& name : game->stage_marks(call.integer(0)))
        call.results.text(name);
    call.results.end_list();
}

void replay_choose(CCall& call) {
    if (IGameServices* game = game_of(call))
        game->choose_replay();
}

void game_window_fit(CCall& call) {
    if (IGameServices* game = game_of(call))
        call.results.integer(game->window_fit());
}

void game_title(CCall& call) {
    if (IGameServices* game = game_of(call))
        game->go_to_title();
}

void game_quit(CCall& call) {
    if (IGameServices* game = game_of(call))
        game->quit();
}

void menu_input(CCall& call) {
    IGameServices* game = game_of(call);
    if (!game)
        return;
    // Indexed by the menu key's own number, so the order must follow the constants in
    // input/menu_keys.h, with the unused slot 0 for no key. A key added there needs its name here
    // and a new upper bound in the test below.
    static const char* const NAMES[] = {nullptr, "up",      "down",  "left",
                                        "right", "confirm", "cancel"};
    const int key = game->menu_key();
    // Keeps the index inside NAMES: no key, or a number beyond the last menu key, gives nil and
    // never reaches the array.
    if (key <= MENU_NONE || key > MENU_CANCEL)
        call.results.nil();
    else
        call.results.text(NAMES[key]);
}

void key_pressed(CCall& call) {
    IGameServices* game = game_of(call);
    if (!game)
        return;
    // The engine says "no key" with an empty name. It is turned into nil because an empty string
    // would count as true in a script's condition.
    const std::string key = game->pressed_key();
    if (key.empty())
        call.results.nil();
    else
        call.results.text(key);
}

void settings_get(CCall& call) {
    IGameServices* game = game_of(call);
    if (!game)
        return;
    std::string value;
    // An unknown name is an error rather than nil, so a misspelt setting shows at once. The value
    // is read into a local first and pushed only on success.
    if (!game->get_setting(call.text(0), value))
        throw CScriptError(std::string("settings_get: there is no setting \"") + call.text(0) +
                           "\"");
    call.results.text(value);
}

// Two failures are kept apart. A setting the engine refuses raises an error; one it accepts but
// cannot keep returns false and the reason, so the script can go on and tell the player.
void settings_set(CCall& call) {
    IGameServices* game = game_of(call);
    if (!game)
        return;
    std::string error;
    // Both flags are handed to the engine by reference, and error carries the reason of either
    // failure. Starting from true, a false here comes from the engine.
    bool saved = true;
    if (!game->set_setting(call.text(0), call.text(1), saved, error))
        throw CScriptError("settings_set: " + error);
    call.results.boolean(saved);
    if (!saved)
        call.results.text(error);
}

void score_submit(CCall& call) {
    IGameServices* game = game_of(call);
    if (!game)
        return;
    // The table to enter is that of the stage being played, so on the title screen there is none
    // and the call is an error.
    if (game->stage() == 0)
        throw CScriptError("score_submit: no stage is being played");
    std::string error;
    bool saved = true;
    const int points = call.integer(0);
    // Negative points are raised to 0: -5 is entered as 0, and 120 stays 120. The call also fills
    // saved and error, so it must come before the test below. The place is returned even when the
    // table could not be kept, with the reason as a second value.
    call.results.integer(game->submit_score(points > 0 ? points : 0, saved, error));
    if (!saved)
        call.results.text(error);
}

// The ten best, best first, as {points = ..., date = ...}.
void scores_get(CCall& call) {
    IGameServices* game = game_of(call);
    if (!game)
        return;
    // The outer list holds one inner list for each score, and each begin_list needs its own
    // end_list.
    call.results.begin_list();
    int shown = 0;
    for (const auto& score :
         game->scores(call.integer(0), call.integer(1), call.given(2) ? call.text(2) : "")) {
        // shown is compared before it is raised: the first ten scores meet 0 to 9 and are written,
        // the eleventh meets 10 and ends the loop. The break comes before the inner list is
        // opened, so the lists stay balanced.
        if (shown++ == 10)
            break;
        call.results.begin_list();
        // field names the key under which the next value is stored, so each must be followed at
        // once by exactly one value.
        call.results.field("points");
        // Passed as a double, the form of a Lua number, which holds whole numbers exactly up to
        // 2^53.
        call.results.number(static_cast<double>(score.points));
        call.results.field("date");
        call.results.text(score.date);
        call.results.field("name");
        call.results.text(score.name);
        call.results.end_list();
    }
    call.results.end_list();
}

void replay_save(CCall& call) {
    IGameServices* game = game_of(call);
    if (!game)
        return;
    std::string error;
    // An empty name is the engine's sign of failure, with the reason in error. Success returns one
    // value, failure nil and the reason, so a script can test the first.
    const std::string name = game->save_replay(error);
    if (!name.empty()) {
        call.results.text(name);
        return;
    }
    call.results.nil();
    call.results.text(error);
}

// The newest hundred.
void replay_list(CCall& call) {
    IGameServices* game = game_of(call);
    if (!game)
        return;
    // The names go through in the order and number replays() gives; nothing is sorted or cut here.
    call.results.begin_list();
    for (const std::string& name : game->replays())
        call.results.text(name);
    call.results.end_list();
}

void replay_watch(CCall& call) {
    IGameServices* game = game_of(call);
    if (!game)
        return;
    std::string error;
    // A refusal is returned as false and the reason, not raised as in game_start, so a menu can
    // show why a chosen replay will not play.
    const bool watching = game->watch_replay(call.text(0), error);
    call.results.boolean(watching);
    if (!watching)
        call.results.text(error);
}

// Two lists in the same order: the archives' file names, then their names.
void data_set_list(CCall& call) {
    IGameServices* game = game_of(call);
    if (!game)
        return;
    // Fetched once and walked twice, so both lists come from the same look at the folder and entry
    // n of one belongs to entry n of the other. Two separate calls could disagree if the folder
    // changed between them.
    const std::vector<SDataSetEntry> sets = game->data_sets();
    call.results.begin_list();
    for (const SDataSetEntry& set : sets)
        call.results.text(set.file);
    call.results.end_list();
    call.results.begin_list();
    for (const SDataSetEntry& set : sets)
        call.results.text(set.name);
    call.results.end_list();
}

void data_set_play(CCall& call) {
    IGameServices* game = game_of(call);
    if (!game)
        return;
    std::string error;
    // Answers like replay_watch: true alone, or false with the reason, and no script error for a
    // set that cannot be played.
    const bool switching = game->play_data_set(call.text(0), error);
    call.results.boolean(switching);
    if (!switching)
        call.results.text(error);
}

// Shared by the rows that require a stage. An optional argument is written out in its row instead,
// as it carries the extra true and its own text.
constexpr SArgumentSpec STAGE{"stage", ARGUMENT_INTEGER, "stage, from 1"};
constexpr SArgumentSpec DIFFICULTY{"difficulty", ARGUMENT_INTEGER, "1 easy, 2 normal, 3 hard"};

// Each row must agree with its handler by hand. The place of an argument in the braces is the
// index the handler reads, as with "from" in game_start, which is read as text(2). An argument
// marked true at its end may be missing, so its handler asks given() first. The results text
// follows the order in which the handler pushes.
const SScriptFunction ROWS[] = {
    {"game_stage",
     game_number<&IGameServices::stage>,
     {},
     false,
     "stage: integer",
     "The stage being played, 1 and up; 0 on the title screen."},
    {"game_stages",
     game_number<&IGameServices::stage_count>,
     {},
     false,
     "count: integer",
     "How many stages the data set has."},
    {"game_reached",
     game_number<&IGameServices::stage_reached>,
     {},
     false,
     "stage: integer",
     "The highest stage the player has reached."},
    {"game_difficulty",
     game_number<&IGameServices::difficulty>,
     {},
     false,
     "difficulty: integer",
     "1 easy, 2 normal, 3 hard."},
    {"game_watching",
     game_watching,
     {},
     false,
     "watching: boolean",
     "Whether a saved replay plays."},
    {"game_new",
     game_new,
     {{"difficulty", ARGUMENT_INTEGER, "1 to 3; the current one when left out", true}},
     false,
     "",
     "At the end of this frame the main game starts: every stage from the first in one run."},
    {"game_start",
     game_start,
     {STAGE,
      {"difficulty", ARGUMENT_INTEGER, "1 to 3; the current one when left out", true},
      {"from", ARGUMENT_STRING, "a mark's name; its start when left out or \"\"", true}},
     false,
     "",
     "At the end of this frame the stage starts afresh, alone (practice), from its start or "
     "from the mark."},
    {"game_end",
     game_end,
     {{"cleared", ARGUMENT_INTEGER, "non-zero = the stage was cleared, 0 = game over"},
      {"score", ARGUMENT_INTEGER, "the run's score, from 0"},
      {"lives", ARGUMENT_INTEGER, "the lives the main game carries on with; 3 when left out", true},
      {"graze", ARGUMENT_INTEGER, "the grazes it carries on with; 0 when left out", true}},
     false,
     "",
     "The stage has ended: at the end of this frame the main game goes on to its next stage, "
     "or the field stands still and the end's screens come."},
    {"game_carried",
     game_carried,
     {},
     false,
     "score: integer?, lives: integer?, graze: integer?, bombs: integer?",
     "What the main game carried into this stage from the one before; nothing for a stage "
     "that started afresh."},
    {"game_practice",
     game_practice,
     {},
     false,
     "from: string?, waiting: boolean",
     "The mark a practice run started from (\"\" its start; nil outside practice), and "
     "whether it is still on its way there."},
    {"game_marks",
     game_marks,
     {STAGE},
     false,
     "names: string[]",
     "The marks the stage was seen to make, in their order: where practice may start."},
    {"replay_choose",
     replay_choose,
     {},
     false,
     "",
     "At the end of this frame the replay chooser opens (from the title screen)."},
    {"game_window_fit",
     game_window_fit,
     {},
     false,
     "scale: integer",
     "The largest window scale that fits the screen (1 to 4)."},
    {"game_title",
     game_title,
     {},
     false,
     "",
     "At the end of this frame the title screen comes back."},
    {"game_quit", game_quit, {}, false, "", "The game ends at the end of this frame."},
    {"menu_input",
     menu_input,
     {},
     false,
     "key: string?",
     "The menu key of this frame (\"up\", \"down\", \"left\", \"right\", \"confirm\", "
     "\"cancel\"), or nil."},
    {"key_pressed",
     key_pressed,
     {},
     false,
     "name: string?",
     "The name of a key that can be bound pressed in this frame, or nil."},
    {"settings_get",
     settings_get,
     {{"name", ARGUMENT_STRING, "a setting's name"}},
     false,
     "value: string",
     "A setting's value as text."},
    {"settings_set",
     settings_set,
     {{"name", ARGUMENT_STRING, "a setting's name"}, {"value", ARGUMENT_STRING, "its value"}},
     false,
     "kept: boolean, why: string?",
     "Sets a setting and keeps it; false and why when it was not kept."},
    {"score_submit",
     score_submit,
     {{"points", ARGUMENT_INTEGER, "whole points, from 0"}},
     false,
     "place: integer, why: string?",
     "Enters the score in the table of the run played (the main game's at its difficulty, or "
     "the practice's); its place (0: not in it)."},
    {"scores_get",
     scores_get,
     {{"stage", ARGUMENT_INTEGER, "0 for the main game, else the stage practised"},
      DIFFICULTY,
      {"from", ARGUMENT_STRING, "the mark practice started from; its start when left out", true}},
     false,
     "scores: vexal.score[]",
     "The table, best first, of {points = ..., date = ..., name = ...}."},
    {"replay_save",
     replay_save,
     {},
     false,
     "name: string?, why: string?",
     "Saves this stage's replay so far; its file name, or nil and why."},
    {"replay_list",
     replay_list,
     {},
     false,
     "names: string[]",
     "The saved replays' names, newest first (the 100 newest)."},
    {"replay_watch",
     replay_watch,
     {{"name", ARGUMENT_STRING, "a name from replay_list"}},
     false,
     "watching: boolean, why: string?",
     "At the end of this frame the replay plays; or false and why."},
    {"data_set_list",
     data_set_list,
     {},
     false,
     "files: string[], names: string[]",
     "The data sets of the sets folder: their archives' file names, and the names they give "
     "themselves in the same order."},
    {"data_set_play",
     data_set_play,
     {{"file", ARGUMENT_STRING, "a file name from data_set_list; \"\" for the game's own"}},
     false,
     "switching: boolean, why: string?",
     "At the end of this frame the game starts again with that data set; or false and why."},
};

} // namespace

// The count comes from the array itself, so a new row needs no other change here. ROWS has static
// storage, so a table that refers to it stays valid for the whole run.
STable game_table() {
    return {ROWS, sizeof ROWS / sizeof ROWS[0]};
}

} // namespace bind
