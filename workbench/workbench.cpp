// The author's tools around the world step (workbench.h).
#include "workbench/workbench.h"

#include "audio/boom_box.h"
#include "base/geometry.h"
#include "base/log.h"
#include "graphics/texture.h"
#include "session/game_session.h"
#include "session/options.h"

#include <GL/gl.h>
#include <climits>

CWorkbench::CWorkbench(const SOptions& options, CBoomBox& sound, const CGameSession& session)
    : options(options), sound(sound), session(session) {
    overlay.shown = options.overlay;
    skip_open = options.skip_frame > 0 || !options.skip_mark.empty();
    skipping = !options.headless && skip_open;
    sound.set_muted(skipping);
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
        // The game shows, and sounds, from the frame of the step it came in.
        skip_shown = false;
        end_skip();
        if (options.debug)
            game::log_line("skip: shown from step " + std::to_string(steps_seen));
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

bool CWorkbench::skip_reached() const {
    return options.skip_frame > 0 ? steps_seen >= options.skip_frame : mark_reached;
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
    for (const std::string& mark : marks)
        if (mark == options.skip_mark)
            mark_reached = true;
    if (skip_open && skip_reached()) {
        skip_open = false;
        skip_shown = skipping;
    }
}

std::string CWorkbench::replay_ended(long long step) {
    if (!skip_open)
        return "";
    skip_open = false;
    skipping = false;
    const std::string target =
        options.skip_frame > 0 ? std::to_string(options.skip_frame) : options.skip_mark;
    const std::string message =
        "--skip-to " + target + ": the replay ended at step " + std::to_string(step) +
        (options.skip_frame > 0 ? ", before step " + target
                                : " without a step that made the mark " + target);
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

void CWorkbench::draw_field(const CLevel& level) {
    if (!overlay.shown)
        return;
    glViewport(FIELD_X, FIELD_Y, FIELD_WIDTH, FIELD_HEIGHT);
    glEnable(GL_SCISSOR_TEST);
    begin_2d();
    overlay.draw_field(level);
    end_2d();
    glDisable(GL_SCISSOR_TEST);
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
        lines.push_back("SKIPPING TO " + (options.skip_frame > 0
                                              ? std::to_string(options.skip_frame)
                                              : options.skip_mark)
                                             .substr(0, 9));
    if (!time_control.label().empty())
        lines.push_back(time_control.label());
    return lines;
}
