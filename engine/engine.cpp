// CEngine: the main loop, the world step, drawing and the hot keys (engine.h).
#include "engine/engine.h"

#include "base/geometry.h"
#include "base/log.h"
#include "base/shown_text.h"
#include "engine/platform.h"
#include "engine/world.h"
#include "gameplay/play_rules.h"
#include "graphics/sprite_sheet.h"
#include "graphics/texture.h"
#include "input/key_map.h"
#include "resources/data_stream.h"
#include "session/game_session.h"
#include "workbench/report.h"

#include <GL/gl.h>
#include <algorithm>
#include <climits>
#include <cstring>

CEngine::CEngine(CWorld& world, IStepScheduler& scheduler, IStepObserver& observer)
    : world(world), session(world.session), scheduler(&scheduler), observer(&observer),
      screens(world.session, world.input, world.play, world.options.headless) {
    started = std::chrono::steady_clock::now();
    totals.seed = world.input.get_seed();
    totals.god = world.input.is_god();
    // An archive beside the data directory wins member by member: an author
    // editing vexal/level1.luc next to a vexal.dat that holds one plays the
    // archive's and would not know it.
    const std::vector<std::string> hidden = files_hidden_by_archive();
    totals.add_warnings(static_cast<long long>(hidden.size()), hidden);
    if (world.options.debug)
        for (const std::string& line : hidden)
            game::log_line("warning: " + shown_name(line) + " (the archive's copy is read)");
    controller = std::make_unique<CController>();
    controller->set_key_map(world.kept.settings.keys);
    text = std::make_unique<CText>();
    try {
        start_up();
    } catch (const game::CFatalError& error) {
        // The loop ends the run at once, as it does for one met in play;
        // nothing waits for a window to upload to.
        start_failure = error.what();
        defer_texture_uploads(false);
    }
}

void CEngine::start_up() {
    // Everything that reads and decodes data comes before the window opens,
    // so that the window shows the game soon after it appears; the textures
    // are uploaded as soon as there is a window to upload them to.
    const bool headless = world.options.headless;
    defer_texture_uploads(!headless);
    load_start_up();
    SDL_Surface* panel = decode_image(data_path("ui.png").c_str());
    if (!panel)
        game::fatal_as_written(); // the loader has told what failed
    if (!headless) {
        try {
            world.window.open();
        } catch (const game::CFatalError&) {
            SDL_FreeSurface(panel);
            throw;
        }
    }
    defer_texture_uploads(false);
    world.level->sheets.upload_textures();
    world.window.set_panel(panel);
    if (!headless && world.kept.settings.full_screen && !world.window.set_full_screen(true))
        game::log_line("Warning: full screen is not available here");
}

CEngine::~CEngine() = default;

int CEngine::end_fatally(const std::string& message) {
    totals.fatal = shortened(message, CScript::KEPT_LINE_LIMIT);
    end_stage_run("fatal");
    world.input.close();
    write_run_report();
    return 1;
}

void CEngine::write_run_report() const {
    write_run_files(world.options, report(), totals);
}

void CEngine::load_start_up() {
    CLevel& level = *world.level;
    level.script.run_script("init");
    level.script.run_script("hero");
    text->font_load(level.sheets, "fontg.png");
    text->text_add(9, 18, "fps:", 0, 0);
    frame_manager = std::make_unique<CFrameManager>(text->text_add(45, 18, "0", 0, 0));
}

void CEngine::new_game() {
    CLevel& level = *world.level;
    level.start_game();
    game_state = STATE_PLAYING;
    active = true;
    screenshot_requested = false;
    world.play = SPlayState{};
    world.play.untouchable = world.input.is_god();
    stage_end = nullptr;
    level.script.set_integer("graze", 0);
    level.script.set_integer("lives", 3);
    const int stage = session.stage();
    world.background.init(session.ground().c_str(), 0.01f);
    level.patterns.set_rank(difficulty_rank(session.difficulty()));
    screens.game_started();
    if (stage == 0) {
        // The title screen has no ship: it stays out of the world, where no
        // bullet of the screen's can touch it.
        level.hero->set_position(-10000.0f, -10000.0f);
        level.threads.init_script("title");
        return;
    }
    level.hero->set_position(192.0f, 100.0f);
    session.stage_started();
    level.threads.init_level(stage);
}

int CEngine::loop() {
    if (!start_failure.empty())
        return end_fatally(start_failure);
    try {
        new_game();
        keep_guard_stops(GUARD_AFTER_STEP);
        if (world.options.frames == 0)
            quit("frames");
        while (game_state != STATE_QUIT) {
            run_pass();
            check_run_end();
            if (CPlatform::interrupt_signal() != 0) {
                totals.interrupted_by = CPlatform::interrupt_signal();
                quit("interrupted");
            }
        }
    } catch (const game::CFatalError& error) {
        // Its line is written; what is left is what the run leaves the
        // author.
        return end_fatally(error.what());
    }
    end_stage_run(quit_reason);
    session.keep_marks();
    // What drawing bullets as points cost in copies of their cells.
    if (world.options.debug && CSpriteSheet::copies_textures() > 0)
        game::log_line(CSpriteSheet::copies_summary());
    if (!world.input.close())
        game::log_line("Could not write the recording " + world.options.record);
    write_run_report();
    if (totals.interrupted_by != 0)
        return 128 + totals.interrupted_by;
    return skip_missed ? 1 : 0;
}

void CEngine::run_pass() {
    handle_events();
    // A saved script is loaded between passes, never under a replay, which
    // plays the scripts it was recorded with.
    if (!world.input.is_replaying() && scheduler->wants_reload())
        restart(true, "reload");
    pass_menu_key = screens.take_menu_key(*controller);
    if (session.take_key_change())
        controller->set_key_map(world.kept.settings.keys);
    if (game_state == STATE_PLAYING && active && !screens.row().world_steps) {
        // The screen's menu takes the key: the step that may follow (after
        // RESUME) must not hand it to a menu of the stage's as well.
        take_outcome(screens.still_pass(pass_menu_key));
        if (session.take_replay_saved())
            end_stage_run("saved", "saved");
        pass_menu_key = MENU_NONE;
    }
    run_steps();
    // Before the chooser is drawn, in the pass that opened it too.
    screens.read_replay_listings();
    // The frame is drawn, then the pacer waits, then the frame is shown:
    // drawing takes more or less time from frame to frame, and showing it
    // only at the pacer's deadline puts frames on screen at even intervals.
    // (A frame's input is taken just before it is drawn either way.)
    if (world.options.debug)
        screens.tell();
    observer->phase(PHASE_DRAWING);
    render();
    observer->phase(PHASE_DRAWN);
    if (!world.options.headless && scheduler->paced())
        frame_manager->wait();
    present();
}

void CEngine::run_steps() {
    fast_replay =
        !world.options.headless && world.input.is_replaying() && controller->held(BUTTON_FIRE);
    const int steps = scheduler->steps_this_pass(fast_replay ? 4 : 1);
    for (int taken = 0; taken < steps; ++taken) {
        if (taken > 0 && !scheduler->another_step())
            break;
        if (game_state != STATE_PLAYING || !active || !screens.row().world_steps)
            break;
        if (taken > 0) {
            // A key press moves a menu once: only the first step of a pass
            // gets it.
            pass_menu_key = MENU_NONE;
            // The steps a fast pass adds stop where the run or the replay
            // ends.
            if (world.input.replay_finished() ||
                (world.options.frames >= 0 && totals.frames >= world.options.frames))
                break;
        }
        // After 2^31 - 1 steps of one game (a year of play, half a day of
        // a headless run) the counter stays where it is rather than wrap.
        if (world.play.frame < INT_MAX)
            ++world.play.frame;
        // The lines the step's scripts cause say which step of the game
        // and mark.
        world.level->script.set_moment(world.play.frame, world.marks.last());
        think(*world.level, step_input());
        keep_guard_stops(GUARD_IN_STEP);
        totals.count_step(*world.level, world.options.hash_every, session.stage(),
                          world.marks.last());
        observer->step_ended(totals.frames,
                             totals.take_marks(world.marks, world.play.frame, world.options.debug));
        if (session.take_replay_saved())
            end_stage_run("saved", "saved");
        if (session.has_request() || world.play.restart_requested) {
            act_on_requests();
            break;
        }
    }
    scheduler->steps_done(screens.row().world_steps);
}

void CEngine::check_run_end() {
    // Headless, nobody can answer a menu under which the world stands
    // still (a replay's passes do, while they last).
    if (world.options.headless && !screens.row().world_steps &&
        (!world.input.is_replaying() || world.input.replay_finished())) {
        quit("still");
        return;
    }
    if (world.options.frames >= 0) {
        if (totals.frames >= world.options.frames)
            quit("frames");
        return;
    }
    if (world.input.replay_finished()) {
        // Watched from the title it ends in its own menu; --replay's run
        // ends with it, and a --skip-to it never reached fails the run.
        if (screens.replay_finished() == OUTCOME_QUIT) {
            const std::string missed = observer->replay_ended(totals.frames);
            skip_missed = !missed.empty();
            if (skip_missed)
                totals.add_warnings(1, {missed});
            quit("replay_end");
        }
        return;
    }
    const CScriptThreads& threads = world.level->threads;
    if (world.options.headless && !world.input.is_replaying() && threads.level_done() &&
        threads.get_threads().empty())
        quit("level_done");
}

void CEngine::quit(const char* why) {
    if (game_state != STATE_QUIT)
        quit_reason = why;
    game_state = STATE_QUIT;
}

void CEngine::push_event(const SDL_Event& event) {
    pending_events.push_back(event);
}

void CEngine::handle_events() {
    controller->save_old();
    pass_key.clear();
    SDL_Event event;
    while (!pending_events.empty()) {
        event = pending_events.front();
        pending_events.pop_front();
        handle_event(event);
    }
    if (world.options.headless)
        return;
    while (SDL_PollEvent(&event))
        handle_event(event);
}

void CEngine::handle_event(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN && screens.take_key(event.key.keysym, pass_key))
        return;
    // While replaying, the recording stands in for the keyboard and the
    // joystick in the world step; the controller still takes their keys for
    // the menus and fast-forward, and the hot keys still work.
    if (event.type == SDL_JOYBUTTONDOWN &&
        event.jbutton.button == world.kept.settings.keys.joystick[JOY_PAUSE]) {
        screens.toggle_pause();
        return;
    }
    if (observer->take_event(event) || controller->handle_event(event))
        return;
    switch (event.type) {
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case SDLK_RETURN:
            if (!world.window.toggle_full_screen())
                game::log_line("Failure!");
            break;
        case SDLK_PAUSE:
            screens.toggle_pause();
            break;
        case SDLK_ESCAPE:
            quit("escape");
            break;
        case SDLK_PRINT:
            screenshot_requested = true;
            break;
        case SDLK_F5:
            // While replaying, the recording says when the level restarts.
            // Shift+F5: at the stage's start, not where the author works.
            if (world.options.debug && !world.input.is_replaying()) {
                world.play.restart_requested = true;
                world.play.restart_from_start = (event.key.keysym.mod & KMOD_SHIFT) != 0;
            }
            break;
        default:
            break;
        }
        break;
    case SDL_QUIT:
        quit("escape");
        break;
    case SDL_ACTIVEEVENT:
        if (event.active.state == SDL_APPACTIVE)
            active = event.active.gain != 0;
        break;
    default:
        break;
    }
}

SControllerState CEngine::step_input() {
    // A restart asked for before the step comes from F5 (scripts ask during
    // the step); it is part of the input, so that replays restart too.
    bool restart = world.play.restart_requested;
    SControllerState live = session.step_begins(controller->get_state());
    live.menu = static_cast<unsigned char>(pass_menu_key);
    SControllerState state = world.input.step(*world.level, live, restart);
    // The step is an interval of the time guard; a replay's record of the
    // step comes with the stops its run made in it.
    world.input.begin_interval(world.time_guard, GUARD_IN_STEP);
    session.set_keys(state.menu, pass_key);
    // A replay restarts where its recording did, and only there: a
    // restart chosen from the pause menu while watching is not the run's.
    world.play.restart_requested = restart;
    return state;
}

void CEngine::think(CLevel& level, const SControllerState& s) {
    observer->phase(PHASE_BEGUN);
    SPlayState& play = world.play;
    level.script.begin_step();
    // The title screen has no ship to steer: its script reads menu_input.
    if (session.stage() > 0)
        take_controls(s, play, *level.hero, level.bullets, level.lasers, level.script);
    level.threads.think();
    observer->phase(PHASE_SCRIPTED);
    level.patterns.think(level.hero->x, level.hero->y, level.script.random_stream(),
                         &level.script.get_time_guard(), level.script.get_time_limit());
    observer->phase(PHASE_PATTERNED);
    text->think();
    world.background.think();
    level.sprites.think();
    level.bullets.think(*level.hero, play, level.script);
    level.lasers.think(*level.hero, play, level.script);
    level.particles.think();
    observer->phase(PHASE_MOVED);
    count_down(play);
    level.script.end_step();
}

void CEngine::keep_guard_stops(EGuardPhase phase) {
    const std::string parted =
        world.input.keep_guard_stops(world.time_guard, phase, world.play.frame);
    if (!parted.empty())
        totals.add_warnings(1, {parted});
}

void CEngine::restart(bool where_working, const char* why) {
    world.play.restart_requested = false;
    ++totals.restarts;
    end_stage_run(why);
    // The run's own steps, played again unseen up to where the author was
    // (the same steps, so the same stops of the time guard, unless the
    // scripts were loaded anew), in its first stage alone, where it starts
    // again; a replay's restart plays its recording on.
    const bool first = session.run_stage() == session.stage();
    const long long point = where_working && first ? scheduler->take_restart_point() : 0;
    const long long rerun = world.input.rerun_stage(point, std::strcmp(why, "reload") != 0);
    build_level(session.run_stage(), session.difficulty(), session.run_seed(), session.watching());
    if (rerun > 0)
        scheduler->skip_to(totals.frames + rerun, "");
}

void CEngine::build_level(int stage, int difficulty, std::uint32_t seed, bool watching) {
    totals.add_level(*world.level);
    // The labels draw with the old level's font sheet.
    frame_manager.reset();
    text = std::make_unique<CText>();
    world.sound.clear();
    // The level's start-up is an interval of the time guard of its own.
    world.input.begin_interval(world.time_guard, GUARD_AFTER_STEP);
    world.level =
        std::make_unique<CLevel>(SLevelSetup::of(world.options, seed, &world.time_guard),
                                 world.background, world.sound, world.play, world.marks, &session);
    session.entered(stage, difficulty, seed, watching);
    load_start_up();
    new_game();
    keep_guard_stops(GUARD_AFTER_STEP);
}

void CEngine::act_on_requests() {
    switch (session.take_request()) {
    case CGameSession::REQUEST_QUIT:
        quit("quit");
        return;
    case CGameSession::REQUEST_STAGE:
        // The main game's next stage goes on with the replay being watched;
        // the stage before it was cleared.
        leave_stage(session.run_goes_on() ? "cleared" : "stage");
        build_level(session.requested_stage(), session.requested_difficulty(), session.next_seed(),
                    session.watching());
        return;
    case CGameSession::REQUEST_WATCH: {
        std::string error;
        if (!world.input.watch(session.requested_replay(), error)) {
            game::log_line("Could not watch the replay: " + shown_name(error));
            return;
        }
        end_stage_run("watch");
        world.play.restart_requested = false;
        // Watched again, a replay that had parted follows its recording
        // afresh.
        world.time_guard.begin_replay();
        const SRecordingInfo& info = world.input.replay_info();
        build_level(static_cast<int>(info.stage), static_cast<int>(info.difficulty), info.seed,
                    true);
        return;
    }
    case CGameSession::REQUEST_TITLE:
        leave_stage(session.has_title() ? "title" : "quit");
        if (session.has_title())
            build_level(0, session.title_difficulty(), session.next_seed(), false);
        else
            quit("quit");
        return;
    case CGameSession::REQUEST_END:
        stage_end = session.ended_cleared() ? "cleared" : "game_over";
        screens.end_of_stage();
        return;
    case CGameSession::REQUEST_REPLAYS:
        screens.open_replays();
        return;
    case CGameSession::REQUEST_NONE:
        break;
    }
    if (world.play.restart_requested)
        restart(world.options.debug && !world.play.restart_from_start, "restart");
}

void CEngine::take_outcome(EScreenOutcome outcome) {
    switch (outcome) {
    case OUTCOME_NONE:
        return;
    case OUTCOME_RESTART:
        restart(false, "restart");
        return;
    case OUTCOME_REQUEST:
        act_on_requests();
        return;
    case OUTCOME_QUIT:
        quit("replay_end");
        return;
    }
}

void CEngine::leave_stage(const char* why) {
    end_stage_run(why);
    session.stop_watching();
    world.input.end_rerun();
    world.play.restart_requested = false;
}

void CEngine::end_stage_run(const char* why, const char* how) {
    const char* run = how ? how : session.watching() ? "watched" : "played";
    if (session.stage() > 0)
        totals.end_stage_run(SStageRun{session.stage(), session.difficulty(), run, world.play.frame,
                                       "", stage_end ? stage_end : why, screens.row().name},
                             *world.level);
}

std::string CEngine::report() const {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return totals.report(*world.level, world.time_guard.stop_count(), session.stage(),
                         session.difficulty(), seconds);
}

void CEngine::render() {
    if (world.options.headless)
        return;
    // While playing, the panel and the playfield cover the whole window;
    // an opaque panel leaves nothing of the clear to see.
    if (game_state != STATE_PLAYING || !world.window.panel_is_opaque())
        glClear(GL_COLOR_BUFFER_BIT);
    if (game_state == STATE_PLAYING) {
        draw_game();
        observer->draw_field(*world.level, world.level->sheets.find_sheet("fontg.png"));
        screens.draw(world.level->sheets.find_sheet("fontg.png"));
        draw_panel_text();
    }
    // The driver may start on the frame while the pacer waits.
    glFlush();
}

void CEngine::present() {
    if (world.options.headless || !active)
        return;
    world.window.present(screenshot_requested);
    screenshot_requested = false;
}

std::vector<std::string> CEngine::panel_lines() const {
    std::vector<std::string> lines = session.panel_lines(world.play.bombs, fast_replay);
    const std::vector<std::string> tools = observer->panel_lines();
    lines.insert(lines.end(), tools.begin(), tools.end());
    return lines;
}

void CEngine::draw_panel_text() {
    CSpriteSheet* font = world.level->sheets.find_sheet("fontg.png");
    if (!font)
        return;
    glViewport(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT);
    begin_2d();
    if (observer->draw_panel(*world.level, totals.frames, font, PANEL_TEXT_X, PANEL_TEXT_TOP + 2)) {
        end_2d();
        return;
    }
    const std::vector<std::string> lines = panel_lines();
    int y = PANEL_TEXT_TOP;
    for (size_t k = 0; k < lines.size(); ++k) {
        CLabel(PANEL_TEXT_X, y, lines[k], font, 0)
            .draw(panel_batch, k == 0 ? PANEL_HEADING : PANEL_TEXT);
        y -= PANEL_LINE;
    }
    panel_batch.flush();
    end_2d();
}

void CEngine::draw_game() {
    CLevel& level = *world.level;
    glViewport(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT);
    glLoadIdentity();
    begin_2d();
    world.window.draw_panel();
    end_2d();

    glViewport(FIELD_X, FIELD_Y, FIELD_WIDTH, FIELD_HEIGHT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // An opaque ground, lit and fogged, keeps its alpha of 1: blending
    // would change nothing.
    if (world.background.opaque)
        glDisable(GL_BLEND);
    world.background.draw();
    glEnable(GL_BLEND);
    begin_2d();
    level.sprites.draw(LAYER_BACKGROUND);
    level.particles.draw();
    // Lasers lie under the bullets of their layer; over them the layer's
    // own sprites, then the bullets, the glowing ones last.
    level.lasers.draw(field_batch, field_glow_batch);
    field_batch.flush();
    field_glow_batch.flush();
    level.sprites.add_layer(LAYER_ENEMY_BULLET, field_batch);
    level.bullets.draw(field_batch, field_glow_batch);
    field_batch.flush();
    field_glow_batch.flush();
    for (int layer = LAYER_ENEMY; layer <= LAYER_EMBLEM; ++layer)
        level.sprites.draw(static_cast<Layer>(layer));
    if (world.kept.settings.show_frame_rate)
        text->draw();
    end_2d();
    glDisable(GL_SCISSOR_TEST);
}
