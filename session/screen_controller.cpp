// The screens' actions around the world step (screen_controller.h).
#include "session/screen_controller.h"

#include "base/log.h"
#include "base/shown_text.h"
#include "gameplay/play_state.h"
#include "session/game_session.h"
#include "session/run_input.h"

#include <algorithm>
#include <cctype>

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

EScreenOutcome CScreenController::still_pass(int menu_key, const std::string& pressed) {
    if (flow.screen() == SCREEN_PAUSED)
        return act(flow.take(menu_key, 0));
    // A letter or digit typed in this pass, for the name entry; a key that
    // works a menu (Z, X, the arrows, as bound) types nothing.
    char typed = 0;
    if (menu_key != MENU_NONE)
        typed = 0;
    else if (pressed.size() == 1 && std::isalnum(static_cast<unsigned char>(pressed[0])))
        typed = static_cast<char>(std::toupper(static_cast<unsigned char>(pressed[0])));
    else if (pressed == "period" || pressed == "minus")
        typed = pressed == "period" ? '.' : '-';
    SMenuPass pass{static_cast<unsigned char>(flow.screen()), static_cast<unsigned char>(menu_key),
                   typed};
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
        return session.start_stage(session.stage() + 1, session.difficulty(), error)
                   ? OUTCOME_REQUEST
                   : OUTCOME_NONE;
    case ACTION_SAVE_REPLAY: {
        // The engine notes the stage run as saved (take_replay_saved).
        const std::string name = session.save_replay(error);
        flow.set_message(name.empty() ? "NOT SAVED: " + error : "SAVED " + name);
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
        flow.enter(SCREEN_TITLE);
        menu_keys.reset();
        return OUTCOME_NONE;
    case ACTION_NAME_DONE: {
        bool saved = true;
        const std::string name = flow.name().empty() ? session.kept_name() : flow.name();
        const int place = session.submit_named(flow.score(), name, saved, error);
        flow.set_end(flow.was_cleared(),
                     flow.was_cleared() && session.stage() < session.stage_count(), flow.score(),
                     place);
        flow.enter(flow.was_cleared() ? SCREEN_STAGE_CLEAR : SCREEN_GAME_OVER);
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
    const bool next = cleared && session.stage() < session.stage_count();
    // A score of nothing is no high score: no place shown, no name asked.
    const int place = score > 0 ? session.place_of(score) : 0;
    flow.set_end(cleared, next, score, place);
    // A replay follows the recorded run's screens, kept pass by pass; and
    // nobody types a name headless, where no score is kept.
    if (place > 0 && !input.is_replaying() && !headless) {
        flow.begin_name(session.kept_name());
        flow.enter(SCREEN_NAME_ENTRY);
        return;
    }
    // Nor is it kept in the table.
    if (score > 0) {
        std::string error;
        bool saved = true;
        session.submit_named(score, "", saved, error);
    }
    flow.enter(cleared ? SCREEN_STAGE_CLEAR : SCREEN_GAME_OVER);
}

void CScreenController::open_replays() {
    flow.set_replays(session.replay_listings());
    flow.enter(SCREEN_REPLAYS);
}

EScreenOutcome CScreenController::replay_finished() {
    return end_replay();
}

void CScreenController::read_replay_listings() {
    if (flow.screen() != SCREEN_REPLAYS)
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
    if (flow.screen() == SCREEN_REPLAYS && flow.chosen_replay())
        lines.push_back("replay: " + shown_name(flow.chosen_replay()->name) + " " +
                        replay_details(*flow.chosen_replay()));
    if (flow.screen() == SCREEN_NAME_ENTRY)
        lines.push_back("name: " + flow.name());
    const std::vector<SScreenEntry> entries = flow.entries();
    // Headless, an entry is chosen only by a recording's keys: until one
    // comes, the screen has chosen nothing.
    if (flow.choice() < static_cast<int>(entries.size()) && (!headless || keyed == flow.screen()))
        lines.push_back(std::string("chosen: ") +
                        entries[static_cast<size_t>(flow.choice())].label);
    // A new screen says all its lines, the same screen what changed.
    const bool new_screen = told.empty() || told[0] != lines[0];
    for (const std::string& line : lines)
        if (new_screen || std::find(told.begin(), told.end(), line) == told.end())
            game::log_line(line);
    told = lines;
}
