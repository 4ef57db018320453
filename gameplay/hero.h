// The player's ship. It keeps its own position and velocity and shows itself
// through one sprite of the sprite manager (layer LAYER_HERO), which it
// refers to by identifier only and never destroys. After every think the
// centre lies inside the playfield and the sprite stands on it, unrotated.
#pragma once

#include <string>

#include "base/identifier_table.h"

class CHero {
  public:
    explicit CHero(const char* sheet);
    explicit CHero(std::string sheet);

    // Moves the hero and its sprite; also resets the sprite's rotation.
    void set_position(float new_x, float new_y);
    // angle in radians from the controller; magnitude 0..1.
    void set_speed_angle(float magnitude, float angle);
    // Moves by the velocity and clamps the centre to the playfield; the
    // velocity is kept.
    void think();
    // The scaled frame width of the hero's sprite (its width, not its
    // height). While a script has removed the sprite, the width it had when
    // the hero last saw it: at its last step or the last call of this.
    float get_height() const;

    float velocity_x = 0;
    float velocity_y = 0;
    float x = 192;
    float y = 100;
    float base_speed = 8;
    // A handle: a script that removes the hero's sprite and makes another
    // under the same number does not hand that one to the hero.
    SHandle sprite;

  private:
    mutable float last_width = 0;
};

namespace game {
// The player's ship, made by CEngine::new_game and deleted by the engine. A world object: defined,
// built and destroyed in engine/world.cpp (in the fixed order given there), null before it is
// built.
extern CHero* hero;
} // namespace game
