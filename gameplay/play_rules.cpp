// The ship's controls, the bomb, the countdowns and the ranks
// (play_rules.h).
#include "gameplay/play_rules.h"

#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/hero.h"
#include "gameplay/laser_manager.h"
#include "gameplay/play_state.h"
#include "script/script.h"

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

void take_controls(const SControllerState& input, SPlayState& play, CHero& hero,
                   CEnemyBulletManager& bullets, CLaserManager& lasers, CScript& script) {
    run_button_callbacks(script, input.focus, "hero_focus_begin", "hero_focus", "hero_focus_end");
    if (!play.weapon_lockdown)
        run_button_callbacks(script, input.fire, "hero_fire_begin", "hero_fire", "hero_fire_end");
    const float factor = input.focus != EDGE_NONE ? 0.5f : 1.0f;
    hero.set_speed_angle(input.speed * factor, input.angle);
    hero.think();
    take_bomb(play, input.extra, hero, bullets, lasers, script);
}

void take_bomb(SPlayState& play, bool extra_held, const CHero& hero, CEnemyBulletManager& bullets,
               CLaserManager& lasers, CScript& script) {
    // Extra's record in a step says held or not: a press is its edge.
    const bool pressed = extra_held && !play.extra_held;
    play.extra_held = extra_held;
    const bool asked = pressed || play.bomb_asked;
    play.bomb_asked = false;
    if (!asked || play.bombs <= 0 || play.bomb_guard > 0)
        return;
    --play.bombs;
    // A wide ring of the field round the ship, cleared; a moment in which
    // nothing hurts (a longer god mode, and one that never ends, stand).
    bullets.clear(hero.x, hero.y, BOMB_RADIUS, END_BOMB);
    lasers.clear(hero.x, hero.y, BOMB_RADIUS);
    play.bomb_guard = BOMB_FRAMES;
    if (play.god_mode >= 0 && play.god_mode < BOMB_FRAMES)
        play.god_mode = BOMB_FRAMES;
    script.run_function("hero_bomb");
}

void count_down(SPlayState& play) {
    // A negative count moves away from zero and so never runs out; at the
    // bottom of the int range it stays there instead of wrapping.
    if (play.god_mode != 0 && play.god_mode != INT_MIN)
        --play.god_mode;
    if (play.bomb_guard > 0)
        --play.bomb_guard;
}

double difficulty_rank(int difficulty) {
    return difficulty <= 1 ? 0.2 : difficulty == 2 ? 0.5 : 0.85;
}
