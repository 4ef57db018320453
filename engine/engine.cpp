#include "engine/engine.h"

#include "base/geometry.h"
#include "base/log.h"
#include "engine/platform.h"
#include "engine/report.h"
#include "engine/world.h"
#include "graphics/texture.h"
#include "resources/data_stream.h"

#include <GL/gl.h>
#include <algorithm>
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

} // namespace

CEngine::CEngine(CWorld& world) : world(world) {
    started = std::chrono::steady_clock::now();
    totals.seed = world.input.get_seed();
    controller = std::make_unique<CController>();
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
}

CEngine::~CEngine() = default;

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
    paused = false;
    world.play = SPlayState{};
    level.script.set_integer("graze", 0);
    level.script.set_integer("lives", 3);
    world.background.init(data_path("grnd03.jpg").c_str(), 0.01f);
    level.hero->set_position(192.0f, 100.0f);
    level.threads.init_level(1);
}

int CEngine::loop() {
    new_game();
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
    if (!world.input.close())
        game::log_line("Could not write the recording " + world.options.record);
    if (!world.options.report.empty() && !write_report(world.options.report, report()))
        game::log_line("Could not write the report " + world.options.report);
    return totals.interrupted_by != 0 ? 128 + totals.interrupted_by : 0;
}

void CEngine::run_pass() {
    handle_events();
    if (game_state == STATE_PLAYING && active && !paused) {
        // After 2^31 - 1 steps of one game (a year of play, half a day of
        // a headless run) the counter stays where it is rather than wrap.
        if (world.play.frame < INT_MAX)
            ++world.play.frame;
        think(*world.level);
        ++totals.frames;
        totals.peak_bullets = std::max(totals.peak_bullets,
                                       world.level->bullets.count() + world.level->lasers.count());
        if (world.options.hash_every > 0 && totals.frames % world.options.hash_every == 0)
            totals.hash_trail.emplace_back(totals.frames, state_hash(*world.level));
        if (world.play.restart_requested)
            restart();
    }
    // The frame is drawn, then the pacer waits, then the frame is shown:
    // drawing takes more or less time from frame to frame, and showing it
    // only at the pacer's deadline puts frames on screen at even intervals.
    // (A frame's input is taken just before it is drawn either way.)
    render();
    if (!world.options.headless)
        frame_manager->wait();
    present();
}

void CEngine::check_run_end() {
    if (world.options.frames >= 0) {
        if (totals.frames >= world.options.frames)
            game_state = STATE_QUIT;
        return;
    }
    if (world.input.replay_finished()) {
        game_state = STATE_QUIT;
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
    // While replaying, the recording stands in for the keyboard and the
    // joystick; the hot keys still work.
    if (world.input.is_replaying()) {
        if (event.type == SDL_JOYAXISMOTION || event.type == SDL_JOYBUTTONDOWN ||
            event.type == SDL_JOYBUTTONUP)
            return;
        if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) &&
            controller->maps_key(event.key.keysym.sym))
            return;
    } else if (controller->handle_event(event)) {
        return;
    }
    switch (event.type) {
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case SDLK_RETURN:
            if (!world.window.toggle_full_screen())
                game::log_line("Failure!");
            break;
        case SDLK_PAUSE:
            paused = !paused;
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
    SControllerState state = world.input.step(controller->get_state(), restart);
    if (restart)
        world.play.restart_requested = true;
    return state;
}

void CEngine::think(CLevel& level) {
    SPlayState& play = world.play;
    level.script.begin_step();
    SControllerState s = step_input();
    // Focus slows the hero also in the step in which it is released.
    float factor = s.focus != EDGE_NONE ? 0.5f : 1.0f;
    run_button_callbacks(level.script, s.focus, "hero_focus_begin", "hero_focus", "hero_focus_end");
    if (!play.weapon_lockdown)
        run_button_callbacks(level.script, s.fire, "hero_fire_begin", "hero_fire", "hero_fire_end");
    level.hero->set_speed_angle(s.speed * factor, s.angle);
    level.hero->think();
    level.threads.think();
    level.patterns.think(level.hero->x, level.hero->y, level.script.random_stream());
    text->think();
    world.background.think();
    level.sprites.think();
    level.bullets.think(*level.hero, play, level.script);
    level.lasers.think(*level.hero, play, level.script);
    level.particles.think();
    // A negative count moves away from zero and so never runs out; at the
    // bottom of the int range it stays there instead of wrapping.
    if (play.god_mode != 0 && play.god_mode != INT_MIN)
        --play.god_mode;
    level.script.end_step();
}

void CEngine::collect_totals() {
    totals.grazes += world.level->bullets.get_grazes() + world.level->lasers.get_grazes();
    totals.hits += world.level->bullets.get_hits() + world.level->lasers.get_hits();
    totals.script_errors += world.level->script.get_error_count();
}

void CEngine::restart() {
    world.play.restart_requested = false;
    collect_totals();
    ++totals.restarts;
    // The labels draw with the old level's font sheet.
    frame_manager.reset();
    text = std::make_unique<CText>();
    world.sound.clear();
    world.level = std::make_unique<CLevel>(SLevelSetup::of(world.options, totals.seed),
                                           world.background, world.sound, world.play);
    load_start_up();
    new_game();
}

std::string CEngine::report() const {
    SRunTotals now = totals;
    now.grazes += world.level->bullets.get_grazes() + world.level->lasers.get_grazes();
    now.hits += world.level->bullets.get_hits() + world.level->lasers.get_hits();
    now.script_errors += world.level->script.get_error_count();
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
    if (game_state == STATE_PLAYING)
        draw_game();
    // The driver may start on the frame while the pacer waits.
    glFlush();
}

void CEngine::present() {
    if (world.options.headless || !active)
        return;
    world.window.present(screenshot_requested);
    screenshot_requested = false;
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
    // Lasers lie under the bullets of their layer.
    level.lasers.draw(laser_batch, laser_glow_batch);
    laser_batch.flush();
    laser_glow_batch.flush();
    for (int layer = LAYER_ENEMY_BULLET; layer <= LAYER_EMBLEM; ++layer)
        level.sprites.draw(static_cast<Layer>(layer));
    text->draw();
    end_2d();
    glDisable(GL_SCISSOR_TEST);
}
