// The author's tools around the world step (workbench.h).
#include "workbench/workbench.h"

#include "audio/boom_box.h"
#include "base/geometry.h"
#include "base/log.h"
#include "gameplay/play_state.h"
#include "graphics/texture.h"
#include "resources/data_stream.h"
#include "script/script.h"
#include "session/game_session.h"
#include "session/level.h"
#include "session/options.h"
#include "workbench/checker.h"

#include <GL/gl.h>
#include <algorithm>
#include <climits>
#include <utility>

CWorkbench::CWorkbench(const SOptions& options, CBoomBox& sound, const SPlayState& play,
                       const CGameSession& session)
    : options(options), sound(sound), play(play), session(session) {
    overlay.shown = options.overlay;
    if (options.skip_frame > 0 || !options.skip_mark.empty())
        skip_to(options.skip_frame, options.skip_mark);
    std::string why;
    if (options.watch && !watch.start(data_set_directory(), why))
        game::log_line("vexal: --watch: " + why + "; nothing is watched");
}

int CWorkbench::steps_this_pass(int steps) {
    pass_start = clock::now();
    practise(!options.headless && session.practice_waiting());
    // Time control says how many whole steps the pass runs; a skip runs as
    // many as fit in a thirtieth of a second, then shows how far it has
    // come.
    const int timed = options.debug ? time_control.steps_this_pass() * steps : steps;
    return skipping || practice_skip ? INT_MAX : timed;
}

void CWorkbench::practise(bool unseen) {
    if (unseen == practice_skip)
        return;
    practice_skip = unseen;
    sound.set_muted(skipping || practice_skip);
    if (!unseen && options.debug)
        game::log_line("practice: shown from step " + std::to_string(steps_seen));
}

bool CWorkbench::another_step() {
    if (practice_skip) {
        // The game shows, and sounds, from the frame of the step that made
        // the mark (or ended the stage).
        if (!session.practice_waiting()) {
            practise(false);
            return false;
        }
        return clock::now() - pass_start <= std::chrono::milliseconds(33);
    }
    if (!skipping)
        return true;
    if (skip_shown) {
        // The game shows, and sounds, from the frame of the step it came in
        // (the step of its game, as the marks count).
        skip_shown = false;
        end_skip();
        if (options.debug)
            game::log_line("skip: shown from step " + std::to_string(play.frame));
        return false;
    }
    return clock::now() - pass_start <= std::chrono::milliseconds(33);
}

void CWorkbench::steps_done(bool world_steps) {
    // A skip whose stage ends first (a lost game) shows where it ended.
    if (skipping && !world_steps)
        end_skip();
    if (!world_steps)
        practise(false);
}

void CWorkbench::skip_to(long long step, const std::string& mark) {
    skip_step = step > 0 ? step : -1;
    skip_mark = step > 0 ? "" : mark;
    // The goal as the game counts it: a restart's skip starts a game.
    skip_goal = step > 0 ? std::to_string(step - steps_seen + play.frame) : mark;
    skip_open = true;
    skip_shown = mark_reached = false;
    skipping = !options.headless;
    sound.set_muted(skipping);
}

long long CWorkbench::take_restart_point() {
    keep_point = restart_point > 0;
    return restart_point;
}

bool CWorkbench::wants_reload() {
    std::string saved;
    if (!watch.take_change(saved))
        return false;
    const std::vector<std::string> failures = load_failures(options);
    if (failures.empty()) {
        refused.clear();
        if (options.debug)
            game::log_line("watch: " + saved + " saved: the stage is loaded again");
        return true;
    }
    // What the author saved last is not what runs: said on standard error
    // and on the field until a save loads.
    for (const std::string& failure : failures)
        game::log_line("vexal: --watch: " + failure +
                       " (not loaded again: the run goes on as it was)");
    refused = failures.front();
    return false;
}

bool CWorkbench::skip_reached() const {
    return skip_step > 0 ? steps_seen >= skip_step : mark_reached;
}

void CWorkbench::end_skip() {
    skipping = false;
    sound.set_muted(false);
}

void CWorkbench::phase(EStepPhase phase) {
    auto ms = [](clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    switch (phase) {
    case PHASE_BEGUN:
        timing = overlay.shown;
        if (timing)
            begun = clock::now();
        break;
    case PHASE_SCRIPTED:
        if (timing)
            scripted = clock::now();
        break;
    case PHASE_PATTERNED:
        if (timing)
            patterned = clock::now();
        break;
    case PHASE_MOVED:
        if (timing)
            overlay.note_step(SStepTimes{ms(scripted - begun), ms(patterned - scripted),
                                         ms(clock::now() - patterned), 0});
        break;
    case PHASE_DRAWING:
        drawing = clock::now();
        break;
    case PHASE_DRAWN:
        if (overlay.shown)
            overlay.note_drawing(ms(clock::now() - drawing));
        break;
    }
}

void CWorkbench::step_ended(long long step, const std::vector<std::string>& marks) {
    steps_seen = step;
    // A game's first step: only a restart where the author works keeps the
    // point the last game had; the marks of this game move it on from there.
    if (play.frame == 1 && !std::exchange(keep_point, false))
        restart_point = 0;
    for (const std::string& mark : marks)
        if (!skip_mark.empty() && mark == skip_mark)
            mark_reached = true;
    if (!marks.empty())
        restart_point = std::max<long long>(restart_point, play.frame);
    if (skip_open && skip_reached()) {
        skip_open = false;
        skip_shown = skipping;
        restart_point = std::max<long long>(restart_point, play.frame);
    }
}

std::string CWorkbench::replay_ended(long long step) {
    if (!skip_open)
        return "";
    skip_open = false;
    skipping = false;
    const std::string message = "--skip-to " + skip_goal + ": the replay ended at step " +
                                std::to_string(step) +
                                (skip_step > 0 ? ", before step " + skip_goal
                                               : " without a step that made the mark " + skip_goal);
    game::log_line("vexal: " + message);
    return message;
}

bool CWorkbench::take_event(const SDL_Event& event) {
    // With --debug these keys are the workbench's: F3 the overlay, F6 to
    // F9 the time control; their releases are nobody else's either.
    if (!options.debug)
        return false;
    if (event.type == SDL_KEYDOWN) {
        if (event.key.keysym.sym == SDLK_F3) {
            overlay.shown = !overlay.shown;
            return true;
        }
        return time_control.take_key(event.key.keysym.sym);
    }
    return event.type == SDL_KEYUP &&
           (event.key.keysym.sym == SDLK_F3 ||
            (event.key.keysym.sym >= SDLK_F6 && event.key.keysym.sym <= SDLK_F9));
}

void CWorkbench::draw_field(const CLevel& level, CSpriteSheet* font) {
    if (overlay.shown) {
        glViewport(FIELD_X, FIELD_Y, FIELD_WIDTH, FIELD_HEIGHT);
        glEnable(GL_SCISSOR_TEST);
        begin_2d();
        overlay.draw_field(level);
        end_2d();
        glDisable(GL_SCISSOR_TEST);
    }
    const std::string line = banner(level);
    if (line.empty() || !font)
        return;
    glViewport(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT);
    begin_2d();
    overlay.draw_banner(line, font);
    end_2d();
}

std::string CWorkbench::banner(const CLevel& level) const {
    if (!refused.empty())
        return "NOT RELOADED: " + refused;
    // The overlay lists the errors itself.
    if (!options.debug || overlay.shown || level.script.get_error_count() == 0)
        return "";
    return error_summary(level.script.get_error_count(), level.script.get_last_error());
}

bool CWorkbench::draw_panel(const CLevel& level, long long step, CSpriteSheet* font, int x, int y) {
    if (!overlay.shown)
        return false;
    overlay.draw_panel(level, step, panel_lines(), font, x, y);
    return true;
}

std::vector<std::string> CWorkbench::panel_lines() const {
    std::vector<std::string> lines;
    if (skipping)
        lines.push_back("SKIPPING TO " + skip_goal.substr(0, 9));
    if (!time_control.label().empty())
        lines.push_back(time_control.label());
    return lines;
}
