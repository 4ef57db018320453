// CHero: the player's ship, its sprite and its motion (hero.h).
#include "gameplay/hero.h"

#include "base/geometry.h"

#include "graphics/sprite_manager.h"

#include <cmath>

namespace {

// value inside low..high; the middle when a picture wider than the field
// leaves no room.
float clamped(float value, float low, float high) {
    if (low > high)
        return (low + high) / 2;
    return value < low ? low : (value > high ? high : value);
}

} // namespace

CHero::CHero(CSpriteManager& sprites, const std::string& sheet) : sprites(sprites) {
    sprite = sprites.handle_of(sprites.create_sprite(sheet, LAYER_HERO));
    // The start-up scripts may have made every sprite there may be: the
    // hero then goes without one, as after a script removed it.
    if (CSprite* shown = sprites.get_sprite(sprite)) {
        shown->set_position(192, 100, 0);
        shown->set_scale(0.0625f, 0);
        last_width = shown->get_width();
        last_height = shown->get_height();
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
    // The whole picture stays on the field: a ship half under the frame
    // could still be hit by what the player cannot see.
    const float half_width = get_width() / 2, half_height = get_height() / 2;
    x = clamped(x + velocity_x, half_width, FIELD_WIDTH - half_width);
    y = clamped(y + velocity_y, half_height, FIELD_HEIGHT - half_height);
    set_position(x, y);
}

float CHero::get_width() const {
    if (CSprite* shown = sprites.get_sprite(sprite))
        last_width = shown->get_width();
    return last_width;
}

float CHero::get_height() const {
    if (CSprite* shown = sprites.get_sprite(sprite))
        last_height = shown->get_height();
    return last_height;
}
