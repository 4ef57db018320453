// The screens' actions around the world step (screen_controller.h).
#include "session/screen_controller.h"

#include "base/log.h"
#include "base/shown_text.h"
#include "gameplay/play_state.h"
#include "input/key_map.h"
#include "session/game_session.h"
#include "session/run_input.h"

#include <algorithm>

namespace {

// The character a key types on the name entry, or 0: letters as capitals
// (a name has no others), digits from either row, ".", "-", "!" (shift
// and 1), Backspace and Return.
char typed_character(const SDL_keysym& key) {
    const SDLKey sym = key.sym;
    if (sym >= SDLK_a && sym <= SDLK_z)
        return static_cast<char>('A' + (sym - SDLK_a));
    if (sym == SDLK_1 && (key.mod & KMOD_SHIFT))
        return '!';
    if (sym >= SDLK_0 && sym <= SDLK_9)
        return static_cast<char>('0' + (sym - SDLK_0));
    if (sym >= SDLK_KP0 && sym <= SDLK_KP9)
        return static_cast<char>('0' + (sym - SDLK_KP0));
    switch (sym) {
    case SDLK_PERIOD:
    case SDLK_KP_PERIOD:
        return '.';
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
        return '-';
    case SDLK_EXCLAIM:
        return '!';
    case SDLK_BACKSPACE:
        return NAME_RUB_OUT;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return NAME_END;
    default:
        return 0;
    }
}

} // namespace

CScreenController::CScreenController(CGameSession& session, CRunInput& input, SPlayState& play,
                                     bool headless)
    : session(session), input(input), play(play), headless(headless) {}

std::vector<std::string> CScreenController::entry_labels() const {
    std::vector<std::string> labels;
    for (const SScreenEntry& entry : flow.entries())
        labels.push_back(entry.label);
    return labels;
}

void CScreenController::game_started() {
    menu_keys.reset();
    keyed = SCREEN_COUNT;
    flow.has_title = session.has_title();
    flow.main_game = session.main_game();
    flow.enter(session.stage() == 0 ? SCREEN_TITLE
               : session.watching() ? SCREEN_WATCHING
                                    : SCREEN_PLAYING);
}

void CScreenController::toggle_pause() {
    // Refused where the screen says (the title, the end of a stage's
    // menus): those menus end play, and a pause over them would be a menu
    // over a menu.
    if (flow.screen() == SCREEN_PAUSED) {
        flow.enter(flow.paused_screen());
        menu_keys.reset();
    } else if (flow.row().pause_opens) {
        flow.enter(SCREEN_PAUSED);
        menu_keys.reset();
    }
}

bool CScreenController::take_key(const SDL_keysym& key, std::string& name) {
    if (!key_name(key.sym).empty())
        name = key_name(key.sym);
    // A replay's name entry plays the recorded run's keys.
    if (flow.screen() != SCREEN_NAME_ENTRY || input.is_replaying())
        return false;
    const char character = typed_character(key);
    if (!character)
        return false;
    if (typed.size() < NAME_LENGTH + 1)
        typed.push_back(character);
    return true;
}

EScreenOutcome CScreenController::still_pass(int menu_key) {
    if (flow.screen() == SCREEN_PAUSED)
        return act(flow.take(menu_key, 0));
    char next = 0;
    if (flow.screen() == SCREEN_NAME_ENTRY && !typed.empty()) {
        next = typed.front();
        typed.pop_front();
    }
    SMenuPass pass{static_cast<unsigned char>(flow.screen()), static_cast<unsigned char>(menu_key),
                   next};
    if (!input.menu_pass(pass)) {
        // The recorded run went on stepping where this one stands still:
        // the replay has parted from it, and nothing can bring it back.
        if (input.is_replaying() && !input.replay_finished()) {
            game::log_line("The replay has parted from its recording at frame " +
                           std::to_string(play.frame) +
                           ": the recorded run played on "
                           "where this one stands at " +
                           flow.row().name);
            return end_replay();
        }
        return OUTCOME_NONE;
    }
    if (input.is_replaying() && pass.screen < SCREEN_COUNT && pass.screen != flow.screen())
        flow.enter(static_cast<EScreen>(pass.screen));
    if (pass.key != MENU_NONE || pass.typed != 0)
        keyed = flow.screen();
    return act(flow.take(pass.key, pass.typed));
}

EScreenOutcome CScreenController::act(EScreenAction action) {
    std::string error;
    switch (action) {
    case ACTION_NONE:
        return OUTCOME_NONE;
    case ACTION_RESUME:
        flow.enter(flow.paused_screen());
        menu_keys.reset();
        return OUTCOME_NONE;
    case ACTION_RESTART:
        menu_keys.reset();
        if (flow.screen() == SCREEN_PAUSED) {
            // As Shift+F5 does: the next step carries the restart into a
            // recording, and the stage starts again from its start at its
            // end.
            flow.enter(flow.paused_screen());
            play.restart_requested = true;
            play.restart_from_start = true;
            return OUTCOME_NONE;
        }
        return OUTCOME_RESTART;
    case ACTION_NEXT_STAGE:
        return session.start_stage(session.stage() + 1, session.difficulty(), "", error)
                   ? OUTCOME_REQUEST
                   : OUTCOME_NONE;
    case ACTION_SAVE_REPLAY: {
        // The engine notes the stage run as saved (take_replay_saved).
        const std::string name = session.save_replay(error);
        flow.set_message(name.empty() ? "NOT SAVED: " + error : "SAVED " + name);
        if (!name.empty())
            flow.set_replay_saved();
        return OUTCOME_NONE;
    }
    case ACTION_TITLE:
        menu_keys.reset();
        session.go_to_title();
        return OUTCOME_REQUEST;
    case ACTION_WATCH_AGAIN: {
        const std::string& path = session.requested_replay();
        if (session.watch_replay(path.substr(path.rfind('/') + 1), error))
            return OUTCOME_REQUEST;
        flow.set_message(error);
        return OUTCOME_NONE;
    }
    case ACTION_WATCH:
        if (const SReplayListing* replay = flow.chosen_replay()) {
            if (session.watch_replay(replay->name, error))
                return OUTCOME_REQUEST;
            flow.set_message(error);
        }
        return OUTCOME_NONE;
    case ACTION_ASK_DELETE:
        if (flow.chosen_replay())
            flow.enter(SCREEN_DELETE_REPLAY);
        return OUTCOME_NONE;
    case ACTION_DELETE:
        if (const SReplayListing* replay = flow.chosen_replay()) {
            const std::string name = replay->name;
            const bool deleted = session.delete_replay(name, error);
            flow.set_replays(session.replay_listings());
            flow.enter(SCREEN_REPLAYS);
            flow.set_message(deleted ? "DELETED " + name : error);
        }
        return OUTCOME_NONE;
    case ACTION_BACK:
        // The question goes back to the list, the list to the title.
        flow.enter(flow.screen() == SCREEN_DELETE_REPLAY ? SCREEN_REPLAYS : SCREEN_TITLE);
        menu_keys.reset();
        return OUTCOME_NONE;
    case ACTION_NAME_DONE: {
        bool saved = true;
        const std::string name = flow.name().empty() ? session.kept_name() : flow.name();
        const int place = session.submit_named(flow.score(), name, saved, error);
        flow.set_end(flow.ending(), session.next_stage_offered(), flow.score(), place);
        flow.enter(flow.ending());
        if (!saved)
            flow.set_message("NOT KEPT: " + error);
        return OUTCOME_NONE;
    }
    }
    return OUTCOME_NONE;
}

void CScreenController::end_of_stage() {
    const bool cleared = session.ended_cleared();
    const long long score = session.ended_score();
    input.note_stage_end(score);
    if (session.watching()) {
        // A saved replay ends where its stage ended.
        flow.enter(SCREEN_REPLAY_END);
        return;
    }
    // The main game's last stage cleared is the whole game's.
    const EScreen ending = !cleared              ? SCREEN_GAME_OVER
                           : session.main_game() ? SCREEN_ALL_CLEAR
                                                 : SCREEN_STAGE_CLEAR;
    const bool next = cleared && session.next_stage_offered();
    // A score of nothing is no high score: no place shown, no name asked.
    const int place = score > 0 ? session.place_of(score) : 0;
    flow.set_end(ending, next, score, place);
    // A replay follows the recorded run's screens, kept pass by pass; and
    // nobody types a name headless, where no score is kept.
    if (place > 0 && !input.is_replaying() && !headless) {
        flow.begin_name(session.kept_name());
        flow.enter(SCREEN_NAME_ENTRY);
        typed.clear();
        return;
    }
    // Nor is it kept in the table.
    if (score > 0) {
        std::string error;
        bool saved = true;
        session.submit_named(score, "", saved, error);
    }
    flow.enter(ending);
}

void CScreenController::open_replays() {
    flow.set_replays(session.replay_listings());
    flow.enter(SCREEN_REPLAYS);
}

EScreenOutcome CScreenController::replay_finished() {
    return end_replay();
}

void CScreenController::read_replay_listings() {
    if (flow.screen() != SCREEN_REPLAYS && flow.screen() != SCREEN_DELETE_REPLAY)
        return;
    const auto start = std::chrono::steady_clock::now();
    while (SReplayListing* listing = flow.unread_replay()) {
        session.read_listing(*listing);
        if (std::chrono::steady_clock::now() - start >= LISTING_TIME)
            return;
    }
}

EScreenOutcome CScreenController::end_replay() {
    if (!session.watching())
        return OUTCOME_QUIT;
    if (flow.screen() != SCREEN_REPLAY_END)
        flow.enter(SCREEN_REPLAY_END);
    input.stop_replay();
    return OUTCOME_NONE;
}

void CScreenController::tell() {
    // The title and its settings speak for themselves, and play that has
    // just begun goes without saying: PLAYING is told on coming back to it.
    if (flow.screen() == SCREEN_TITLE || flow.screen() == SCREEN_SETTINGS)
        return;
    if (flow.screen() == SCREEN_PLAYING && told.empty())
        return;
    std::vector<std::string> lines = {std::string("screen: ") + flow.row().name};
    const bool listed = flow.screen() == SCREEN_REPLAYS || flow.screen() == SCREEN_DELETE_REPLAY;
    if (const SReplayListing* replay = listed ? flow.chosen_replay() : nullptr)
        lines.push_back("replay: " + shown_name(replay->name) + " " + replay_details(*replay) +
                        (replay->from.empty() ? "" : " FROM " + replay->from));
    if (flow.screen() == SCREEN_NAME_ENTRY)
        lines.push_back("name: " + flow.name());
    const std::vector<SScreenEntry> entries = flow.entries();
    // Headless, an entry is chosen only by a recording's keys: until one
    // comes, the screen has chosen nothing.
    if (flow.choice() < static_cast<int>(entries.size()) && (!headless || keyed == flow.screen()))
        lines.push_back(std::string("chosen: ") +
                        entries[static_cast<size_t>(flow.choice())].label);
    for (const std::string& line : flow.message_lines())
        lines.push_back("message: " + shown_name(line));
    // A new screen says all its lines, the same screen what changed.
    const bool new_screen = told.empty() || told[0] != lines[0];
    for (const std::string& line : lines)
        if (new_screen || std::find(told.begin(), told.end(), line) == told.end())
            game::log_line(line);
    told = lines;
}
