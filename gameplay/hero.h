// The player's ship. It keeps its own position and velocity and shows itself
// through one sprite of the sprite manager (layer LAYER_HERO), which it
// refers to by handle and never destroys. After every think the whole
// picture lies inside the playfield and the sprite stands on its centre,
// unrotated.
#pragma once

#include <string>

#include "base/identifier_table.h"

class CSpriteManager;

class CHero {
  public:
    // Makes the hero's sprite of the sheet in sprites.
    CHero(CSpriteManager& sprites, const std::string& sheet);

    // Moves the hero and its sprite; also resets the sprite's rotation.
    void set_position(float new_x, float new_y);
    // angle in radians from the controller; magnitude 0..1.
    void set_speed_angle(float magnitude, float angle);
    // Moves by the velocity and clamps the centre so that the sprite's
    // picture stays inside the playfield; the velocity is kept.
    void think();
    // The scaled frame width of the hero's sprite; twice the distance
    // within which a bullet grazes beyond its hit radius. While a script has
    // removed the sprite, the width it had when the hero last saw it: at its
    // last step or the last call of this.
    float get_width() const;
    // The scaled frame height, remembered in the same way.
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
    CSpriteManager& sprites;
    mutable float last_width = 0;
    mutable float last_height = 0;
};
