#include "engine/engine.h"

#include "base/geometry.h"
#include "base/log.h"
#include "engine/report.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/hero.h"
#include "graphics/background.h"
#include "graphics/particle_manager.h"
#include "graphics/sprite_manager.h"
#include "graphics/sprite_sheet_manager.h"
#include "graphics/texture.h"
#include "script/script.h"

#include <GL/gl.h>
#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Screenshots are always the 640 x 480 frame.
const int SHOT_W = WINDOW_WIDTH;
const int SHOT_H = WINDOW_HEIGHT;
// The texture a scaled window's frame is copied into: the smallest powers
// of two that hold 640 x 480.
const int SCALED_TEXTURE_W = 1024;
const int SCALED_TEXTURE_H = 512;

const char* const WINDOW_CAPTION = "vexal";
const char* const ICON_CAPTION = "vexal";

void run_callback(const char* name) {
    game::script->run_function(name);
}

// Calls the begin, hold and end callbacks of one button by its edge state.
void run_button_callbacks(int state, const char* begin, const char* hold, const char* end) {
    if (state == 2) {
        run_callback(begin);
        run_callback(hold);
    } else if (state == 1) {
        run_callback(hold);
    } else if (state == -1) {
        run_callback(end);
    }
}

// The signal (SIGINT, SIGTERM) that asks the run to end, or 0. The pass in
// progress finishes, then the run ends as Escape would, writing its
// recording and report. A second signal ends the process at once, for a run
// stuck in a library call.
volatile std::sig_atomic_t interrupt_signal = 0;

extern "C" void on_interrupt(int signal) {
    if (interrupt_signal != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    interrupt_signal = signal;
}

// A seed for a run that was given none: the clock's seconds and
// nanoseconds.
std::uint32_t clock_seed() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint32_t>(now.tv_sec) ^ static_cast<std::uint32_t>(now.tv_nsec);
}

// Ends the process for an option that cannot be honoured, as a failed start
// does: one line on standard error, exit status 1.
[[noreturn]] void refuse(const std::string& message) {
    game::log_line(message);
    game::fatal_exit();
}

} // namespace

CEngine::CEngine(const SOptions& given) : options(given), owns_sdl(true) {
    make_hooks();
    screenshot_requested = false;
    read_config();
    started = std::chrono::steady_clock::now();

    // Every run has a seed, which seeds the scripts' and the effects'
    // streams of randomness before any script runs: given, the recorded one
    // of a replay, or one from the clock (written into a recording).
    std::string error;
    if (!options.replay.empty()) {
        replay = std::make_unique<CInputReplay>();
        if (!replay->open(options.replay, error))
            refuse("Could not replay: " + error);
        if (!error.empty())
            game::log_line("warning: " + error);
        if (!options.seeded) {
            options.seeded = true;
            options.seed = replay->get_seed();
        }
    }
    if (!options.seeded) {
        options.seeded = true;
        options.seed = clock_seed();
    }
    totals.seed = options.seed;
    if (!options.record.empty()) {
        recorder = std::make_unique<CInputRecorder>();
        if (!recorder->open(options.record, options.seed, error))
            refuse("Could not record: " + error);
    }

    if (options.headless) {
        // No parachute: signals keep their default meaning, so a headless
        // run can be ended like any command.
        if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_NOPARACHUTE) != 0)
            game::log_line(std::string("Init error: ") + SDL_GetError() + "!");
    } else if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) != 0) {
        game::log_line(std::string("Init error: ") + SDL_GetError() + "!");
    }

    // After SDL's start, which puts handlers of its own on these signals
    // in a window (they would end the run without its report).
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);
    interrupt_signal = 0;

    controller = std::make_unique<CController>();
    text = std::make_unique<CText>();
    configure_script();

    // Everything that reads and decodes data comes before the window opens,
    // so that the window shows the game soon after it appears; the textures
    // are uploaded as soon as there is a window to upload them to.
    DeferTextureUploads(!options.headless);
    load_start_up();
    SDL_Surface* panel = DecodeImage("vexal/ui.png");
    if (!panel)
        game::fatal_exit(); // the loader has reported it and shut SDL down
    panel_opaque = ImageIsOpaque(panel);

    if (!options.headless)
        open_window();
    DeferTextureUploads(false);
    game::ssmanager->upload_textures();
    ui_texture = UploadTexture(panel);
    SDL_FreeSurface(panel);
    // Scripts reach the engine only once it exists: not while "init" and
    // "hero" load.
    game::script->set_controls(controls);
}

void CEngine::open_window() {
    // SDL 1.2 dereferences its video device in SDL_GL_SetAttribute without
    // checking it, so a failed video start must not get that far.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        screen = SDL_SetVideoMode(width * options.scale, height * options.scale, depth,
                                  SDL_OPENGL | (fullscreen == 1 ? SDL_FULLSCREEN : 0));
    }
    if (!screen) {
        // Without a window there is nothing to play and no way to quit.
        game::log_line(std::string("Could not open the window: ") + SDL_GetError());
        game::fatal_exit();
    }
    SDL_ShowCursor(SDL_DISABLE);

    glViewport(0, 0, SHOT_W, SHOT_H);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glScissor(FIELD_X, FIELD_Y, FIELD_WIDTH, FIELD_HEIGHT);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_LIGHTING);
    glEnable(GL_POINT_SMOOTH);

    SDL_WM_SetCaption(WINDOW_CAPTION, ICON_CAPTION);

    if (options.scale > 1) {
        // The frame is drawn at 640 x 480 in the window's lower-left corner
        // as always, then copied into this texture and drawn over the whole
        // window, each pixel a square of scale x scale (nearest, for crisp
        // pixels).
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, SCALED_TEXTURE_W, SCALED_TEXTURE_H, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, nullptr);
        scaled_texture = id;
    }
}

void CEngine::draw_scaled() const {
    glBindTexture(GL_TEXTURE_2D, scaled_texture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, SHOT_W, SHOT_H);
    glViewport(0, 0, SHOT_W * options.scale, SHOT_H * options.scale);
    glEnable2D();
    glDisable(GL_BLEND);
    const float s = static_cast<float>(SHOT_W) / SCALED_TEXTURE_W;
    const float t = static_cast<float>(SHOT_H) / SCALED_TEXTURE_H;
    const float w = static_cast<float>(SHOT_W * options.scale);
    const float h = static_cast<float>(SHOT_H * options.scale);
    // The copy has the window's bottom row first.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(s, 0);
    glVertex2f(w, 0);
    glTexCoord2f(s, t);
    glVertex2f(w, h);
    glTexCoord2f(0, t);
    glVertex2f(0, h);
    glEnd();
    glEnable(GL_BLEND);
    glDisable2D();
    glViewport(0, 0, SHOT_W, SHOT_H);
}

CEngine::~CEngine() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    delete game::hero;
    frame_manager.reset();
    text.reset();
    controller.reset();
    if (owns_sdl)
        SDL_Quit();
}

void CEngine::make_hooks() {
    bullet_hooks.hero_protected = [this] { return god_mode != 0; };
    bullet_hooks.hero_graze = [] { game::script->run_function("hero_graze"); };
    bullet_hooks.hero_die = [] { game::script->run_function("hero_die"); };
    controls.frame = [this] { return frame; };
    controls.set_god_mode = [this](int frames) { god_mode = frames; };
    controls.set_weapon_lockdown = [this](bool on) { weapon_lockdown = on; };
    controls.restart = [this] { request_restart(); };
}

void CEngine::configure_script() {
    game::script->set_debug(options.debug);
    game::script->set_memory_limit(static_cast<std::size_t>(options.lua_memory) << 20);
}

void CEngine::load_start_up() {
    game::script->seed_random(totals.seed);
    game::script->run_script("init");
    game::script->run_script("hero");

    text->font_load("fontg.png");
    text->text_add(9, 18, "fps:", 0, 0);
    CLabel* rate = text->text_add(45, 18, "0", 0, 0);
    frame_manager = std::make_unique<CFrameManager>(rate);
}

int CEngine::read_config() {
    width = 640;
    height = 480;
    depth = 32;
    fullscreen = 0;
    return 0;
}

int CEngine::write_config() {
    return 0;
}

int CEngine::new_game() {
    game::hero = new CHero(std::string("kel_2.png"));
    game_state = STATE_PLAYING;
    active = true;
    weapon_lockdown = false;
    screenshot_requested = false;
    paused = false;
    god_mode = 0;
    game::script->set_integer("graze", 0);
    game::script->set_integer("lives", 3);
    frame = 0;
    game::background->init("vexal/grnd03.jpg", 0.01f);
    game::hero->set_position(192.0f, 100.0f);
    return game::script->init_level(1);
}

int CEngine::loop() {
    new_game();
    if (options.frames == 0)
        game_state = STATE_QUIT;
    while (game_state != STATE_QUIT) {
        run_pass();
        check_run_end();
        if (interrupt_signal != 0) {
            totals.interrupted_by = interrupt_signal;
            game_state = STATE_QUIT;
        }
    }
    if (recorder && !recorder->close())
        game::log_line("Could not write the recording " + options.record);
    if (!options.report.empty() && !write_report(options.report, report()))
        game::log_line("Could not write the report " + options.report);
    write_config();
    return totals.interrupted_by != 0 ? 128 + totals.interrupted_by : 0;
}

void CEngine::run_pass() {
    handle_events();
    if (game_state == STATE_PLAYING && active && !paused) {
        // After 2^31 - 1 steps of one game (a year of play, half a day of
        // a headless run) the counter stays where it is rather than wrap.
        if (frame < INT_MAX)
            ++frame;
        think();
        ++totals.frames;
        totals.peak_bullets = std::max(totals.peak_bullets, game::ebmanager->count());
        if (options.hash_every > 0 && totals.frames % options.hash_every == 0)
            totals.hash_trail.emplace_back(totals.frames, state_hash());
        if (restart_requested)
            restart();
    }
    // The frame is drawn, then the pacer waits, then the frame is shown:
    // drawing takes more or less time from frame to frame, and showing it
    // only at the pacer's deadline puts frames on screen at even intervals.
    // (A frame's input is taken just before it is drawn either way.)
    render();
    if (!options.headless)
        frame_manager->wait();
    present();
}

void CEngine::check_run_end() {
    if (options.frames >= 0) {
        if (totals.frames >= options.frames)
            game_state = STATE_QUIT;
        return;
    }
    if (replay && replay->finished()) {
        game_state = STATE_QUIT;
        return;
    }
    if (options.headless && !replay && game::script->level_done() &&
        game::script->get_threads().empty())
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
    if (options.headless)
        return;
    while (SDL_PollEvent(&event))
        handle_event(event);
}

void CEngine::handle_event(const SDL_Event& event) {
    // While replaying, the recording stands in for the keyboard and the
    // joystick; the hot keys still work.
    if (replay) {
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
            // SDL 1.2 crashes here without video: headless, it is refused.
            if (!screen || SDL_WM_ToggleFullScreen(screen) == 0)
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
            if (options.debug && !replay)
                request_restart();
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
    SControllerState s{};
    // A restart asked for before the step comes from F5 (scripts ask during
    // the step); it is part of the input, so that replays restart too.
    bool restart = restart_requested;
    if (replay) {
        // Past the end of a recording (--frames asked for more) the
        // controller stands still with nothing held.
        if (!replay->next(s, restart))
            s = SControllerState{0, 0, 0, 0, false};
        if (restart)
            request_restart();
    } else {
        s = controller->get_state();
    }
    if (recorder)
        recorder->write(s, restart);
    return s;
}

void CEngine::think() {
    game::script->begin_step();
    SControllerState s = step_input();
    // Focus slows the hero also in the step in which it is released.
    float factor = s.focus != 0 ? 0.5f : 1.0f;
    run_button_callbacks(s.focus, "hero_focus_begin", "hero_focus", "hero_focus_end");
    if (!weapon_lockdown)
        run_button_callbacks(s.fire, "hero_fire_begin", "hero_fire", "hero_fire_end");
    game::hero->set_speed_angle(s.speed * factor, s.angle);
    game::hero->think();
    game::script->think();
    text->think();
    game::background->think();
    game::smanager->think();
    game::ebmanager->think(bullet_hooks);
    game::pmanager->think();
    // A negative count moves away from zero and so never runs out; at the
    // bottom of the int range it stays there instead of wrapping.
    if (god_mode != 0 && god_mode != INT_MIN)
        --god_mode;
    game::script->end_step();
}

void CEngine::collect_totals() {
    totals.grazes += game::ebmanager->get_grazes();
    totals.hits += game::ebmanager->get_hits();
    totals.script_errors += game::script->get_error_count();
}

void CEngine::restart() {
    restart_requested = false;
    collect_totals();
    ++totals.restarts;
    delete game::hero;
    game::hero = nullptr;
    // The labels draw with the old font sheet, which goes with the old
    // sheet manager.
    frame_manager.reset();
    text = std::make_unique<CText>();
    rebuild_level();
    configure_script();
    load_start_up();
    game::script->set_controls(controls);
    new_game();
}

std::string CEngine::report() const {
    SRunTotals now = totals;
    now.grazes += game::ebmanager ? game::ebmanager->get_grazes() : 0;
    now.hits += game::ebmanager ? game::ebmanager->get_hits() : 0;
    now.script_errors += game::script ? game::script->get_error_count() : 0;
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return report_json(now, seconds);
}

void CEngine::draw() {
    render();
    present();
}

void CEngine::render() {
    if (options.headless)
        return;
    // While playing, the panel and the playfield cover the whole window;
    // an opaque panel leaves nothing of the clear to see.
    if (game_state != STATE_PLAYING || !panel_opaque)
        glClear(GL_COLOR_BUFFER_BIT);
    if (game_state == STATE_PLAYING)
        draw_game();
    // The driver may start on the frame while the pacer waits.
    glFlush();
}

void CEngine::present() {
    if (options.headless || !active)
        return;
    if (screenshot_requested) {
        // The back buffer is read before the swap: after it, what the back
        // buffer holds is up to the driver and the front buffer may read as
        // black (Mesa under Xvfb does that).
        screenshot_pixels = std::make_unique<unsigned char[]>(SHOT_W * SHOT_H * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, SHOT_W, SHOT_H, GL_RGBA, GL_UNSIGNED_BYTE, screenshot_pixels.get());
    }
    // Screenshots stay 640 x 480: the scaled picture is drawn after the read.
    if (options.scale > 1)
        draw_scaled();
    SDL_GL_SwapBuffers();
    if (screenshot_requested) {
        screenshot_requested = false;
        save_screenshot();
    }
}

void CEngine::draw_panel() const {
    // The panel is the image stretched over the whole window, its first row
    // at the top; the playfield is cleared and drawn over its middle, so
    // only the frame around the playfield is drawn: four strips, each with
    // the texture coordinates the whole quad would give it.
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float strips[4][4] = {
        {0, 0, w, FIELD_Y},                                          // below the playfield
        {0, FIELD_Y + FIELD_HEIGHT, w, h},                           // above it
        {0, FIELD_Y, FIELD_X, FIELD_Y + FIELD_HEIGHT},               // left of it
        {FIELD_X + FIELD_WIDTH, FIELD_Y, w, FIELD_Y + FIELD_HEIGHT}, // right of it
    };
    glBindTexture(GL_TEXTURE_2D, ui_texture);
    // An opaque panel drawn over the cleared window looks the same without
    // blending.
    if (panel_opaque)
        glDisable(GL_BLEND);
    glBegin(GL_QUADS);
    for (const auto& strip : strips) {
        const float corners[4][2] = {
            {strip[0], strip[1]}, {strip[2], strip[1]}, {strip[2], strip[3]}, {strip[0], strip[3]}};
        for (const auto& corner : corners) {
            glTexCoord2f(corner[0] / w, 1 - corner[1] / h);
            glVertex2f(corner[0], corner[1]);
        }
    }
    glEnd();
    if (panel_opaque)
        glEnable(GL_BLEND);
}

void CEngine::draw_game() {
    glViewport(0, 0, SHOT_W, SHOT_H);
    glLoadIdentity();
    glEnable2D();
    draw_panel();
    glDisable2D();

    glViewport(FIELD_X, FIELD_Y, FIELD_WIDTH, FIELD_HEIGHT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // An opaque ground, lit and fogged, keeps its alpha of 1: blending
    // would change nothing.
    if (game::background->opaque)
        glDisable(GL_BLEND);
    game::background->draw();
    glEnable(GL_BLEND);
    glEnable2D();
    game::smanager->draw(LAYER_BACKGROUND);
    game::pmanager->draw();
    for (int layer = LAYER_ENEMY_BULLET; layer <= LAYER_EMBLEM; ++layer)
        game::smanager->draw(static_cast<Layer>(layer));
    text->draw();
    glDisable2D();
    glDisable(GL_SCISSOR_TEST);
}

int CEngine::save_screenshot() {
    if (!screenshot_pixels) {
        screenshot_pixels = std::make_unique<unsigned char[]>(SHOT_W * SHOT_H * 4);
        glReadPixels(0, 0, SHOT_W, SHOT_H, GL_RGBA, GL_UNSIGNED_BYTE, screenshot_pixels.get());
    }
    const int pitch = SHOT_W * 4;
    std::unique_ptr<unsigned char[]> flipped(new unsigned char[SHOT_W * SHOT_H * 4]);
    for (int row = 0; row < SHOT_H; ++row) {
        const unsigned char* from = screenshot_pixels.get() + row * pitch;
        std::copy(from, from + pitch, flipped.get() + (SHOT_H - 1 - row) * pitch);
    }
    screenshot_pixels.reset();
    SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(flipped.get(), SHOT_W, SHOT_H, 32, pitch,
                                                    0x000000FF, 0x0000FF00, 0x00FF0000, 0);
    if (!surface)
        return 0;
    std::string name = std::to_string(static_cast<long long>(std::time(nullptr))) + ".bmp";
    SDL_RWops* file = SDL_RWFromFile(name.c_str(), "wb");
    if (file)
        SDL_SaveBMP_RW(surface, file, 1);
    SDL_FreeSurface(surface);
    return 0;
}
