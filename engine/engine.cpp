// CEngine: the main loop, the world step, drawing and the hot keys (engine.h).
#include "engine/engine.h"

#include "base/geometry.h"
#include "base/log.h"
#include "engine/platform.h"
#include "engine/report.h"
#include "engine/world.h"
#include "graphics/sprite_sheet.h"
#include "graphics/texture.h"
#include "input/key_map.h"
#include "resources/data_stream.h"

#include <GL/gl.h>
#include <algorithm>
#include <cctype>
#include <climits>

namespace {

// Calls the begin, hold and end callbacks of one button by its edge.
void run_button_callbacks(CScript& script, EButtonEdge edge, const char* begin, const char* hold,
                          const char* end) {
    switch (edge) {
    case EDGE_PRESSED:
        script.run_function(begin);
        script.run_function(hold);
        break;
    case EDGE_HELD:
        script.run_function(hold);
        break;
    case EDGE_RELEASED:
        script.run_function(end);
        break;
    case EDGE_NONE:
        break;
    }
}

// The BulletML rank each difficulty starts its stages with; a script may
// set another.
double rank_of(int difficulty) {
    return difficulty <= 1 ? 0.2 : difficulty == 2 ? 0.5 : 0.85;
}

// The seed of the nth stage started from the menus of the run seeded with
// seed: a mix of the two, so that every start differs and a seeded run
// repeats.
std::uint32_t mixed_seed(std::uint32_t seed, std::uint32_t n) {
    std::uint64_t z = (static_cast<std::uint64_t>(seed) << 32 | n) + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<std::uint32_t>(z ^ (z >> 31));
}

// Whether the data set holds the file.
bool data_exists(const std::string& name) {
    SDL_RWops* stream = open_data_stream(data_path(name).c_str(), "r");
    if (!stream)
        return false;
    SDL_RWclose(stream);
    return true;
}

} // namespace

CEngine::CEngine(CWorld& world) : world(world), session(world.session) {
    // A fatal error (a sheet that does not exist, say) still leaves the
    // author the run's report and recording.
    game::set_fatal_handler(
        [](void* engine, const std::string& message) {
            static_cast<CEngine*>(engine)->end_fatally(message);
        },
        this);
    started = std::chrono::steady_clock::now();
    totals.seed = world.input.get_seed();
    level_seed = totals.seed;
    overlay.shown = world.options.overlay;
    // Headless runs are unseen and as fast as can be already.
    skipping = !world.options.headless &&
               (world.options.skip_frame > 0 || !world.options.skip_mark.empty());
    world.sound.set_muted(skipping);
    // An archive beside the data directory wins member by member: an author
    // editing vexal/level1.luc next to a vexal.dat that holds one plays the
    // archive's and would not know it.
    const std::vector<std::string> hidden = files_hidden_by_archive();
    totals.add_warnings(static_cast<long long>(hidden.size()), hidden);
    if (world.options.debug)
        for (const std::string& line : hidden)
            game::log_line("warning: " + line + " (the archive's copy is read)");
    controller = std::make_unique<CController>();
    controller->set_key_map(world.kept.settings.keys);
    text = std::make_unique<CText>();

    // Everything that reads and decodes data comes before the window opens,
    // so that the window shows the game soon after it appears; the textures
    // are uploaded as soon as there is a window to upload them to.
    const bool headless = world.options.headless;
    defer_texture_uploads(!headless);
    load_start_up();
    SDL_Surface* panel = decode_image(data_path("ui.png").c_str());
    if (!panel)
        game::fatal_exit(); // the loader has reported it and shut SDL down
    if (!headless)
        world.window.open();
    defer_texture_uploads(false);
    world.level->sheets.upload_textures();
    world.window.set_panel(panel);
    if (!headless && world.kept.settings.full_screen && !world.window.toggle_full_screen())
        game::log_line("Warning: full screen is not available here");
}

CEngine::~CEngine() {
    game::set_fatal_handler(nullptr, nullptr);
}

void CEngine::end_fatally(const std::string& message) {
    totals.fatal = message;
    world.input.close();
    if (!world.options.report.empty() && !write_report(world.options.report, report()))
        game::log_line("Could not write the report " + world.options.report);
}

void CEngine::load_start_up() {
    CLevel& level = *world.level;
    level.script.run_script("init");
    level.script.run_script("hero");
    text->font_load(level.sheets, "fontg.png");
    text->text_add(9, 18, "fps:", 0, 0);
    CLabel* rate = text->text_add(45, 18, "0", 0, 0);
    frame_manager = std::make_unique<CFrameManager>(rate);
}

void CEngine::new_game() {
    CLevel& level = *world.level;
    level.start_game();
    game_state = STATE_PLAYING;
    active = true;
    screenshot_requested = false;
    world.play = SPlayState{};
    extra_before = false;
    level.script.set_integer("graze", 0);
    level.script.set_integer("lives", 3);
    // A stage may have a ground of its own, "ground<stage>.jpg"; every
    // other screen has the first.
    const int stage = session.stage();
    const std::string ground = "ground" + std::to_string(stage) + ".jpg";
    world.background.init(
        data_path(stage > 1 && data_exists(ground) ? ground : "grnd03.jpg").c_str(), 0.01f);
    level.patterns.set_rank(rank_of(session.difficulty()));
    menu_keys.reset();
    screens.has_title = session.has_title();
    screens.enter(stage == 0           ? SCREEN_TITLE
                  : session.watching() ? SCREEN_WATCHING
                                       : SCREEN_PLAYING);
    if (stage == 0) {
        // The title screen has no ship: it stays out of the world, where no
        // bullet of the screen's can touch it.
        level.hero->set_position(-10000.0f, -10000.0f);
        level.threads.init_script("title");
        return;
    }
    level.hero->set_position(192.0f, 100.0f);
    if (!session.watching() && !world.input.is_replaying())
        session.stage_started(level_seed);
    level.threads.init_level(stage);
}

int CEngine::loop() {
    new_game();
    keep_guard_stops(GUARD_AFTER_STEP);
    if (world.options.frames == 0)
        game_state = STATE_QUIT;
    while (game_state != STATE_QUIT) {
        run_pass();
        check_run_end();
        if (CPlatform::interrupt_signal() != 0) {
            totals.interrupted_by = CPlatform::interrupt_signal();
            game_state = STATE_QUIT;
        }
    }
    end_stage_run();
    // What drawing turned bullets as points cost in textures, for an
    // author weighing many cells and angles.
    if (world.options.debug && CSpriteSheet::turned_bytes() > 0)
        game::log_line(
            "turned cells: " + std::to_string((CSpriteSheet::turned_bytes() + 1023) / 1024) +
            " KiB of at most " + std::to_string(CSpriteSheet::turned_bytes_limit() / 1024) +
            " KiB");
    if (!world.input.close())
        game::log_line("Could not write the recording " + world.options.record);
    if (!world.options.report.empty() && !write_report(world.options.report, report()))
        game::log_line("Could not write the report " + world.options.report);
    return totals.interrupted_by != 0 ? 128 + totals.interrupted_by : 0;
}

void CEngine::run_pass() {
    handle_events();
    pass_menu_key = menu_keys.update(*controller);
    if (session.take_key_change())
        controller->set_key_map(world.kept.settings.keys);
    if (game_state == STATE_PLAYING && active && !screens.row().world_steps) {
        // The screen's menu takes the key: the step that may follow (after
        // RESUME) must not hand it to a menu of the stage's as well.
        still_pass();
        pass_menu_key = MENU_NONE;
    }
    // A replay watched in a window runs four steps a pass while fire is
    // held.
    fast_replay =
        !world.options.headless && world.input.is_replaying() && controller->held(BUTTON_FIRE);
    // With --debug the time control says how many whole steps the pass
    // runs; a skip runs as many as fit in a thirtieth of a second, then
    // shows how far it has come.
    int steps = world.options.debug ? time_control.steps_this_pass() : 1;
    if (fast_replay)
        steps *= 4;
    if (skipping)
        steps = INT_MAX;
    const auto pass_start = std::chrono::steady_clock::now();
    for (int step = 0; step < steps; ++step) {
        if (game_state != STATE_PLAYING || !active || !screens.row().world_steps)
            break;
        if (skipping && step > 0 &&
            std::chrono::steady_clock::now() - pass_start > std::chrono::milliseconds(33))
            break;
        // A key press moves a menu once: only the first step of a pass
        // gets it.
        if (step > 0)
            pass_menu_key = MENU_NONE;
        // The steps a fast pass adds stop where the run or the replay ends.
        if (step > 0 && (world.input.replay_finished() ||
                         (world.options.frames >= 0 && totals.frames >= world.options.frames)))
            break;
        // After 2^31 - 1 steps of one game (a year of play, half a day of
        // a headless run) the counter stays where it is rather than wrap.
        if (world.play.frame < INT_MAX)
            ++world.play.frame;
        think(*world.level);
        ++totals.frames;
        take_marks();
        totals.peak_bullets = std::max(totals.peak_bullets,
                                       world.level->bullets.count() + world.level->lasers.count());
        if (world.options.hash_every > 0 && totals.frames % world.options.hash_every == 0)
            totals.hash_trail.emplace_back(totals.frames, state_hash(*world.level));
        if (session.take_replay_saved())
            end_stage_run("saved");
        if (session.has_request() || world.play.restart_requested) {
            act_on_requests();
            break;
        }
        if (skipping && skip_reached()) {
            skipping = false;
            world.sound.set_muted(false);
            if (world.options.debug)
                game::log_line("skip: shown from step " + std::to_string(totals.frames));
            break;
        }
    }
    // A skip whose stage ends first (a lost game) shows where it ended.
    if (skipping && !screens.row().world_steps) {
        skipping = false;
        world.sound.set_muted(false);
    }
    // The frame is drawn, then the pacer waits, then the frame is shown:
    // drawing takes more or less time from frame to frame, and showing it
    // only at the pacer's deadline puts frames on screen at even intervals.
    // (A frame's input is taken just before it is drawn either way.)
    if (world.options.debug)
        tell_screen();
    const auto drawing = std::chrono::steady_clock::now();
    render();
    if (overlay.shown)
        overlay.note_drawing(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - drawing)
                .count());
    if (!world.options.headless && !skipping)
        frame_manager->wait();
    present();
}

bool CEngine::skip_reached() const {
    if (world.options.skip_frame > 0)
        return totals.frames >= world.options.skip_frame;
    for (const auto& mark : totals.marks)
        if (mark.second == world.options.skip_mark)
            return true;
    return false;
}

void CEngine::take_marks() {
    for (const std::string& name : world.play.marks) {
        totals.marks.emplace_back(totals.frames, name);
        if (world.options.debug)
            game::log_line("mark: " + name + " at step " + std::to_string(totals.frames));
    }
    world.play.marks.clear();
}

void CEngine::check_run_end() {
    // Headless, nobody can answer a menu under which the world stands
    // still (a replay's passes do, while they last).
    if (world.options.headless && !screens.row().world_steps &&
        (!world.input.is_replaying() || world.input.replay_finished())) {
        game_state = STATE_QUIT;
        return;
    }
    if (world.options.frames >= 0) {
        if (totals.frames >= world.options.frames)
            game_state = STATE_QUIT;
        return;
    }
    if (world.input.replay_finished()) {
        // A replay watched from the title ends in its own menu; --replay's
        // ends the run.
        if (session.watching()) {
            if (screens.screen() != SCREEN_REPLAY_END)
                screens.enter(SCREEN_REPLAY_END);
            world.input.stop_replay();
        } else {
            game_state = STATE_QUIT;
        }
        return;
    }
    const CScriptThreads& threads = world.level->threads;
    if (world.options.headless && !world.input.is_replaying() && threads.level_done() &&
        threads.get_threads().empty())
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
    if (event.type == SDL_KEYDOWN && !key_name(event.key.keysym.sym).empty())
        pass_key = key_name(event.key.keysym.sym);
    // While replaying, the recording stands in for the keyboard and the
    // joystick in the world step; the controller still takes their keys for
    // the menus and fast-forward, and the hot keys still work.
    if (event.type == SDL_JOYBUTTONDOWN &&
        event.jbutton.button == world.kept.settings.keys.joystick[JOY_PAUSE]) {
        toggle_pause();
        return;
    }
    // With --debug these keys are the workbench's: F3 the overlay, F6 to F9
    // the time control.
    if (world.options.debug && event.type == SDL_KEYDOWN) {
        if (event.key.keysym.sym == SDLK_F3) {
            overlay.shown = !overlay.shown;
            return;
        }
        if (time_control.take_key(event.key.keysym.sym))
            return;
    }
    if (world.options.debug && event.type == SDL_KEYUP &&
        (event.key.keysym.sym == SDLK_F3 ||
         (event.key.keysym.sym >= SDLK_F6 && event.key.keysym.sym <= SDLK_F9)))
        return;
    if (controller->handle_event(event))
        return;
    switch (event.type) {
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case SDLK_RETURN:
            if (!world.window.toggle_full_screen())
                game::log_line("Failure!");
            break;
        case SDLK_PAUSE:
            toggle_pause();
            break;
        case SDLK_ESCAPE:
            game_state = STATE_QUIT;
            break;
        case SDLK_PRINT:
            screenshot_requested = true;
            break;
        case SDLK_F5:
            // While replaying, the recording says when the level restarts.
            if (world.options.debug && !world.input.is_replaying())
                world.play.restart_requested = true;
            break;
        default:
            break;
        }
        break;
    case SDL_QUIT:
        game_state = STATE_QUIT;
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
    SControllerState live = controller->get_state();
    live.menu = static_cast<unsigned char>(pass_menu_key);
    SControllerState state = world.input.step(live, restart);
    // The step is an interval of the time guard; a replay's record of the
    // step comes with the stops its run made in it.
    begin_guard_interval(world.input.step_stops());
    session.set_keys(state.menu, pass_key);
    // A replay restarts where its recording did, and only there: a
    // restart chosen from the pause menu while watching is not the run's.
    world.play.restart_requested = restart;
    return state;
}

void CEngine::think(CLevel& level) {
    using clock = std::chrono::steady_clock;
    // The overlay's times of the step's parts, taken only while it shows.
    const bool timed = overlay.shown;
    const clock::time_point begun = timed ? clock::now() : clock::time_point();
    SPlayState& play = world.play;
    level.script.begin_step();
    SControllerState s = step_input();
    // Focus slows the hero also in the step in which it is released.
    float factor = s.focus != EDGE_NONE ? 0.5f : 1.0f;
    // The title screen has no ship to steer: its script reads menu_input.
    if (session.stage() > 0) {
        run_button_callbacks(level.script, s.focus, "hero_focus_begin", "hero_focus",
                             "hero_focus_end");
        if (!play.weapon_lockdown)
            run_button_callbacks(level.script, s.fire, "hero_fire_begin", "hero_fire",
                                 "hero_fire_end");
        level.hero->set_speed_angle(s.speed * factor, s.angle);
        level.hero->think();
        // Extra pressed in this step (its record says held or not), or a
        // script that asked: a bomb.
        const bool pressed = s.extra && !extra_before;
        if (pressed || play.bomb_asked)
            set_off_bomb(level);
        play.bomb_asked = false;
    }
    extra_before = s.extra;
    level.threads.think();
    const clock::time_point scripted = timed ? clock::now() : clock::time_point();
    level.patterns.think(level.hero->x, level.hero->y, level.script.random_stream(),
                         &level.script.get_time_guard(), level.script.get_time_limit());
    const clock::time_point patterned = timed ? clock::now() : clock::time_point();
    text->think();
    world.background.think();
    level.sprites.think();
    level.bullets.think(*level.hero, play, level.script);
    level.lasers.think(*level.hero, play, level.script);
    level.particles.think();
    if (timed) {
        auto ms = [](clock::duration d) {
            return std::chrono::duration<double, std::milli>(d).count();
        };
        overlay.note_step(SStepTimes{ms(scripted - begun), ms(patterned - scripted),
                                     ms(clock::now() - patterned), 0});
    }
    // A negative count moves away from zero and so never runs out; at the
    // bottom of the int range it stays there instead of wrapping.
    if (play.god_mode != 0 && play.god_mode != INT_MIN)
        --play.god_mode;
    if (play.bomb_guard > 0)
        --play.bomb_guard;
    level.script.end_step();
    keep_guard_stops(GUARD_IN_STEP);
}

void CEngine::set_off_bomb(CLevel& level) {
    SPlayState& play = world.play;
    if (play.bombs <= 0 || play.bomb_guard > 0)
        return;
    --play.bombs;
    // A wide ring of the field round the ship, cleared; a moment in which
    // nothing hurts (a longer god mode, and one that never ends, stand).
    const float x = level.hero->x, y = level.hero->y;
    level.bullets.clear(x, y, BOMB_RADIUS, END_BOMB);
    level.lasers.clear(x, y, BOMB_RADIUS);
    play.bomb_guard = BOMB_FRAMES;
    if (play.god_mode >= 0 && play.god_mode < BOMB_FRAMES)
        play.god_mode = BOMB_FRAMES;
    level.script.run_function("hero_bomb");
}

void CEngine::begin_guard_interval(const std::vector<SGuardStop>& replayed) {
    world.time_guard.set_replaying(world.input.is_replaying());
    world.time_guard.begin_interval(replayed);
}

void CEngine::keep_guard_stops(EGuardPhase phase) {
    const std::vector<SGuardStop> stops = world.time_guard.take_stops();
    if (!stops.empty())
        world.input.keep_stops(stops, phase);
}

void CEngine::collect_totals() {
    totals.grazes += world.level->bullets.get_grazes() + world.level->lasers.get_grazes();
    totals.hits += world.level->bullets.get_hits() + world.level->lasers.get_hits();
    totals.script_errors += world.level->script.get_error_count();
    totals.add_warnings(world.level->script.get_warning_count(),
                        world.level->script.get_warnings());
}

void SRunTotals::add_warnings(long long count, const std::vector<std::string>& lines) {
    warning_count += count;
    for (const std::string& line : lines)
        if (warnings.size() < CScript::KEPT_WARNINGS &&
            std::find(warnings.begin(), warnings.end(), line) == warnings.end())
            warnings.push_back(line);
}

void CEngine::restart() {
    world.play.restart_requested = false;
    ++totals.restarts;
    end_stage_run();
    build_level(session.stage(), session.difficulty(), level_seed, session.watching());
}

void CEngine::build_level(int stage, int difficulty, std::uint32_t seed, bool watching) {
    collect_totals();
    // The labels draw with the old level's font sheet.
    frame_manager.reset();
    text = std::make_unique<CText>();
    world.sound.clear();
    // The level's start-up is an interval of the time guard of its own.
    begin_guard_interval(world.input.build_stops());
    world.level = std::make_unique<CLevel>(SLevelSetup::of(world.options, seed, &world.time_guard),
                                           world.background, world.sound, world.play, &session);
    session.entered(stage, difficulty, watching);
    level_seed = seed;
    load_start_up();
    new_game();
    keep_guard_stops(GUARD_AFTER_STEP);
}

void CEngine::act_on_requests() {
    switch (session.take_request()) {
    case CGameSession::REQUEST_QUIT:
        game_state = STATE_QUIT;
        return;
    case CGameSession::REQUEST_STAGE:
        leave_stage();
        build_level(session.requested_stage(), session.requested_difficulty(),
                    mixed_seed(totals.seed, ++stage_starts), false);
        return;
    case CGameSession::REQUEST_WATCH: {
        std::string error;
        if (!world.input.watch(session.requested_replay(), error)) {
            game::log_line("Could not watch the replay: " + error);
            return;
        }
        end_stage_run();
        world.play.restart_requested = false;
        const SRecordingInfo& info = world.input.replay_info();
        build_level(static_cast<int>(info.stage), static_cast<int>(info.difficulty), info.seed,
                    true);
        return;
    }
    case CGameSession::REQUEST_TITLE:
        leave_stage();
        if (session.has_title())
            build_level(0, world.kept.settings.difficulty, mixed_seed(totals.seed, ++stage_starts),
                        false);
        else
            game_state = STATE_QUIT;
        return;
    case CGameSession::REQUEST_END:
        end_of_stage();
        return;
    case CGameSession::REQUEST_REPLAYS:
        screens.set_replays(session.replay_listings());
        screens.enter(SCREEN_REPLAYS);
        return;
    case CGameSession::REQUEST_NONE:
        break;
    }
    if (world.play.restart_requested)
        restart();
}

void CEngine::end_of_stage() {
    const bool cleared = session.ended_cleared();
    const long long score = session.ended_score();
    world.input.note_stage_end(score);
    if (session.watching()) {
        // A saved replay ends where its stage ended.
        screens.enter(SCREEN_REPLAY_END);
        return;
    }
    const bool next = cleared && session.stage() < session.stage_count();
    // A score of nothing is no high score: no place shown, no name asked.
    const int place = score > 0 ? session.place_of(score) : 0;
    screens.set_end(cleared, next, score, place);
    // A replay follows the recorded run's screens, kept pass by pass.
    if (place > 0 && !world.input.is_replaying()) {
        screens.begin_name(world.kept.settings.name);
        screens.enter(SCREEN_NAME_ENTRY);
        return;
    }
    // Nor is it kept in the table.
    if (score > 0) {
        std::string error;
        bool saved = true;
        session.submit_named(score, "", saved, error);
    }
    screens.enter(cleared ? SCREEN_STAGE_CLEAR : SCREEN_GAME_OVER);
}

void CEngine::still_pass() {
    // The pause menu takes live keys alone: what it chooses reaches a
    // recording through the steps (a restart's flag).
    if (screens.screen() == SCREEN_PAUSED) {
        act(screens.take(pass_menu_key, 0));
        return;
    }
    // A letter or digit typed in this pass, for the name entry; a key that
    // works a menu (Z, X, the arrows, as bound) types nothing.
    char typed = 0;
    if (pass_menu_key != MENU_NONE)
        typed = 0;
    else if (pass_key.size() == 1 && std::isalnum(static_cast<unsigned char>(pass_key[0])))
        typed = static_cast<char>(std::toupper(static_cast<unsigned char>(pass_key[0])));
    else if (pass_key == "period" || pass_key == "minus")
        typed = pass_key == "period" ? '.' : '-';
    SMenuPass pass{static_cast<unsigned char>(screens.screen()),
                   static_cast<unsigned char>(pass_menu_key), typed};
    if (!world.input.menu_pass(pass)) {
        // The recorded run went on stepping where this one stands still:
        // the replay has parted from it, and nothing can bring it back.
        if (world.input.is_replaying() && !world.input.replay_finished()) {
            game::log_line("The replay has parted from its recording at frame " +
                           std::to_string(world.play.frame) +
                           ": the recorded run played on "
                           "where this one stands at " +
                           screens.row().name);
            // Watched from the title, it ends in its own menu; --replay's
            // ends the run.
            if (session.watching()) {
                world.input.stop_replay();
                screens.enter(SCREEN_REPLAY_END);
            } else {
                game_state = STATE_QUIT;
            }
        }
        return;
    }
    if (world.input.is_replaying() && pass.screen < SCREEN_COUNT && pass.screen != screens.screen())
        screens.enter(static_cast<EScreen>(pass.screen));
    act(screens.take(pass.key, pass.typed));
}

void CEngine::act(EScreenAction action) {
    std::string error;
    switch (action) {
    case ACTION_NONE:
        return;
    case ACTION_RESUME:
        screens.enter(screens.paused_screen());
        menu_keys.reset();
        return;
    case ACTION_RESTART:
        menu_keys.reset();
        if (screens.screen() == SCREEN_PAUSED) {
            // As F5 does: the next step carries the restart into a
            // recording, and the stage starts again at its end.
            screens.enter(screens.paused_screen());
            world.play.restart_requested = true;
            return;
        }
        restart();
        return;
    case ACTION_NEXT_STAGE:
        if (session.start_stage(session.stage() + 1, session.difficulty(), error))
            act_on_requests();
        return;
    case ACTION_SAVE_REPLAY: {
        const std::string name = session.save_replay(error);
        screens.set_message(name.empty() ? "NOT SAVED: " + error : "SAVED " + name);
        if (session.take_replay_saved())
            end_stage_run("saved");
        return;
    }
    case ACTION_TITLE:
        menu_keys.reset();
        session.go_to_title();
        act_on_requests();
        return;
    case ACTION_WATCH_AGAIN: {
        const std::string& path = session.requested_replay();
        if (session.watch_replay(path.substr(path.rfind('/') + 1), error))
            act_on_requests();
        else
            screens.set_message(error);
        return;
    }
    case ACTION_WATCH:
        if (const SReplayListing* replay = screens.chosen_replay()) {
            if (session.watch_replay(replay->name, error))
                act_on_requests();
            else
                screens.set_message(error);
        }
        return;
    case ACTION_DELETE:
        if (const SReplayListing* replay = screens.chosen_replay()) {
            const std::string name = replay->name;
            const bool deleted = session.delete_replay(name, error);
            screens.set_replays(session.replay_listings());
            screens.enter(SCREEN_REPLAYS);
            screens.set_message(deleted ? "DELETED " + name : error);
        }
        return;
    case ACTION_BACK:
        screens.enter(SCREEN_TITLE);
        menu_keys.reset();
        return;
    case ACTION_NAME_DONE: {
        bool saved = true;
        const std::string name = screens.name().empty() ? world.kept.settings.name : screens.name();
        const int place = session.submit_named(screens.score(), name, saved, error);
        screens.set_end(screens.was_cleared(),
                        screens.was_cleared() && session.stage() < session.stage_count(),
                        screens.score(), place);
        screens.enter(screens.was_cleared() ? SCREEN_STAGE_CLEAR : SCREEN_GAME_OVER);
        if (!saved)
            screens.set_message("NOT KEPT: " + error);
        return;
    }
    }
}

void CEngine::leave_stage() {
    end_stage_run();
    if (session.watching())
        world.input.stop_replay();
    session.entered(session.stage(), session.difficulty(), false);
    world.play.restart_requested = false;
}

void CEngine::end_stage_run(const char* how) {
    if (session.stage() == 0)
        return;
    SStageRun run;
    run.stage = session.stage();
    run.difficulty = session.difficulty();
    run.how = how ? how : session.watching() ? "watched" : "played";
    run.frames = world.play.frame;
    run.state_hash = state_hash(*world.level);
    totals.stage_runs.push_back(run);
}

void CEngine::toggle_pause() {
    // Refused where the screen says (the title, the end of a stage's
    // menus): those menus end play, and a pause over them would be a menu
    // over a menu.
    if (screens.screen() == SCREEN_PAUSED) {
        screens.enter(screens.paused_screen());
        menu_keys.reset();
    } else if (screens.row().pause_opens) {
        screens.enter(SCREEN_PAUSED);
        menu_keys.reset();
    }
}

std::vector<std::string> CEngine::pause_entries() const {
    std::vector<std::string> labels;
    for (const SScreenEntry& entry : screens.entries())
        labels.push_back(entry.label);
    return labels;
}

std::string CEngine::report() const {
    SRunTotals now = totals;
    now.grazes += world.level->bullets.get_grazes() + world.level->lasers.get_grazes();
    now.hits += world.level->bullets.get_hits() + world.level->lasers.get_hits();
    now.script_errors += world.level->script.get_error_count();
    now.add_warnings(world.level->script.get_warning_count(), world.level->script.get_warnings());
    now.time_stops = world.time_guard.stop_count();
    now.stage = session.stage();
    now.difficulty = session.difficulty();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return report_json(now, *world.level, seconds);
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
        if (overlay.shown) {
            glViewport(FIELD_X, FIELD_Y, FIELD_WIDTH, FIELD_HEIGHT);
            glEnable(GL_SCISSOR_TEST);
            begin_2d();
            overlay.draw_field(*world.level);
            end_2d();
            glDisable(GL_SCISSOR_TEST);
        }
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

void CEngine::tell_screen() {
    // The title and its settings speak for themselves, and play that has
    // just begun goes without saying: PLAYING is told on coming back to it.
    if (screens.screen() == SCREEN_TITLE || screens.screen() == SCREEN_SETTINGS)
        return;
    if (screens.screen() == SCREEN_PLAYING && told.empty())
        return;
    std::vector<std::string> lines = {std::string("screen: ") + screens.row().name};
    if (screens.screen() == SCREEN_REPLAYS && screens.chosen_replay())
        lines.push_back("replay: " + screens.chosen_replay()->name);
    if (screens.screen() == SCREEN_NAME_ENTRY)
        lines.push_back("name: " + screens.name());
    const std::vector<SScreenEntry> entries = screens.entries();
    if (screens.choice() < static_cast<int>(entries.size()))
        lines.push_back(std::string("chosen: ") +
                        entries[static_cast<size_t>(screens.choice())].label);
    // A new screen says all its lines, the same screen what changed.
    const bool new_screen = told.empty() || told[0] != lines[0];
    for (const std::string& line : lines)
        if (new_screen || std::find(told.begin(), told.end(), line) == told.end())
            game::log_line(line);
    told = lines;
}

std::vector<std::string> CEngine::panel_lines() const {
    const SKeyMap& keys = world.kept.settings.keys;
    auto named = [&](int action) {
        std::string name = key_name(keys.keys[action]);
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return name.substr(0, 12);
    };
    const bool arrows = keys.keys[ACTION_UP] == SDLK_UP && keys.keys[ACTION_DOWN] == SDLK_DOWN &&
                        keys.keys[ACTION_LEFT] == SDLK_LEFT &&
                        keys.keys[ACTION_RIGHT] == SDLK_RIGHT;
    std::vector<std::string> lines = {
        "CONTROLS",
        "MOVE   " + (arrows ? std::string("ARROWS")
                            : named(ACTION_UP) + " " + named(ACTION_LEFT) + " " +
                                  named(ACTION_DOWN) + " " + named(ACTION_RIGHT)),
        "FIRE   " + named(ACTION_FIRE),
        "FOCUS  " + named(ACTION_FOCUS),
        "BOMB   " + named(ACTION_EXTRA),
        "CANCEL " + named(ACTION_CANCEL),
        "PAUSE  PAUSE",
        "PRINT  SCREENSHOT",
        "RETURN FULL SCREEN",
        "ESC    QUIT",
        "",
    };
    if (session.stage() > 0 && !session.watching())
        lines.push_back(
            "BOMBS  " +
            std::string(static_cast<size_t>(std::min(9, std::max(0, world.play.bombs))), '*'));
    if (session.watching() || world.input.is_replaying())
        lines.push_back(fast_replay ? "REPLAY  X4" : "REPLAY  X1");
    const std::vector<std::string> doing = workbench_lines();
    lines.insert(lines.end(), doing.begin(), doing.end());
    return lines;
}

std::vector<std::string> CEngine::workbench_lines() const {
    std::vector<std::string> lines;
    if (skipping)
        lines.push_back("SKIPPING TO " + (world.options.skip_frame > 0
                                              ? std::to_string(world.options.skip_frame)
                                              : world.options.skip_mark)
                                             .substr(0, 9));
    if (!time_control.label().empty())
        lines.push_back(time_control.label());
    return lines;
}

void CEngine::draw_panel_text() {
    CSpriteSheet* font = world.level->sheets.find_sheet("fontg.png");
    if (!font)
        return;
    glViewport(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT);
    begin_2d();
    if (overlay.shown) {
        overlay.draw_panel(*world.level, totals.frames, workbench_lines(), font, PANEL_TEXT_X,
                           PANEL_TEXT_TOP + 2);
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
    text->draw();
    end_2d();
    glDisable(GL_SCISSOR_TEST);
}
