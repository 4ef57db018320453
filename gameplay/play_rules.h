// The rules of play that a world step applies around the scripts: the
// ship's controls (the focus and fire callbacks by their buttons' edges,
// the steering, the bomb: Extra pressed, or a script's bomb_fire), the
// countdowns of god mode and of a bomb's cover, and the BulletML rank each
// difficulty starts its stages with. What they change is the state of play
// (play_state.h), the ship, and the bullets and lasers round it.
#pragma once

#include "input/controller.h"

class CEnemyBulletManager;
class CHero;
class CLaserManager;
class CScript;
struct SPlayState;

// A bomb clears this far round the ship (pixels) and covers it for so many
// frames.
constexpr float BOMB_RADIUS = 130.0f;
constexpr int BOMB_FRAMES = 90;

// Once a step of a stage, with the step's controller state: the focus
// callbacks ("hero_focus_begin", "hero_focus", "hero_focus_end") and, but
// under the weapon lockdown, the fire callbacks, by their buttons' edges;
// the ship steered (focus halves its speed, also in the step in which it
// is released) and moved; then the bomb (take_bomb).
void take_controls(const SControllerState& input, SPlayState& play, CHero& hero,
                   CEnemyBulletManager& bullets, CLaserManager& lasers, CScript& script);

// Once a step of a stage: Extra pressed in this step (held now, not in the
// last step) or a script that asked sets off a bomb, if one is in stock and
// none covers the ship: the bullets and lasers round the ship go, it
// cannot be hit for a moment, and "hero_bomb" runs. The ask is taken
// either way.
void take_bomb(SPlayState& play, bool extra_held, const CHero& hero, CEnemyBulletManager& bullets,
               CLaserManager& lasers, CScript& script);

// At the end of a step: god mode and a bomb's cover count down by one.
void count_down(SPlayState& play);

// The BulletML rank a stage of the difficulty (1 to 3) starts with; a
// script may set another.
double difficulty_rank(int difficulty);
