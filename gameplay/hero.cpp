// CHero: the player's ship, its sprite and its motion (hero.h).
#include "gameplay/hero.h"

#include "base/geometry.h"

#include "graphics/sprite_manager.h"

#include <cmath>

CHero::CHero(CSpriteManager& sprites, const std::string& sheet) : sprites(sprites) {
    sprite = sprites.handle_of(sprites.create_sprite(sheet, LAYER_HERO));
    // The start-up scripts may have made every sprite there may be: the
    // hero then goes without one, as after a script removed it.
    if (CSprite* shown = sprites.get_sprite(sprite)) {
        shown->set_position(192, 100, 0);
        shown->set_scale(0.0625f, 0);
        last_width = shown->get_width();
    }
}

void CHero::set_position(float new_x, float new_y) {
    x = new_x;
    y = new_y;
    if (CSprite* shown = sprites.get_sprite(sprite))
        shown->set_position(x, y, 0);
}

void CHero::set_speed_angle(float magnitude, float angle) {
    velocity_x = static_cast<float>(std::cos(static_cast<double>(angle)) * magnitude * base_speed);
    velocity_y = static_cast<float>(std::sin(static_cast<double>(angle)) * magnitude * base_speed);
}

void CHero::think() {
    float nx = x + velocity_x;
    const float right = FIELD_WIDTH, top = FIELD_HEIGHT;
    x = nx < 0 ? 0 : (nx > right ? right : nx);
    float ny = y + velocity_y;
    y = ny < 0 ? 0 : (ny > top ? top : ny);
    set_position(x, y);
    get_width(); // remembers the width for when a script removes the sprite
}

float CHero::get_width() const {
    if (CSprite* shown = sprites.get_sprite(sprite))
        last_width = shown->get_width();
    return last_width;
}
