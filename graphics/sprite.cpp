// CSprite: one sprite's motion, steering, animation and picture (sprite.h).
#include "graphics/sprite.h"

#include "base/geometry.h"
#include "graphics/sprite_sheet.h"

#include <climits>
#include <cmath>

CSprite::CSprite(std::shared_ptr<CSpriteSheet> sheet, Layer layer)
    : sheet(std::move(sheet)), layer(layer) {}

void CSprite::resume_steering() {
    const double length = std::hypot(static_cast<double>(x_speed), static_cast<double>(y_speed));
    steer_speed = static_cast<float>(length);
    // A sprite standing still keeps the direction it had.
    if (length > 0) {
        steer_x = static_cast<float>(x_speed / length);
        steer_y = static_cast<float>(y_speed / length);
    }
    steering = turn != 0 || (acceleration != 0 && steer_speed != speed_limit);
}

inline void CSprite::steer() {
    if (turn != 0) {
        const float rotated_x = steer_x * turn_cos - steer_y * turn_sin;
        const float rotated_y = steer_x * turn_sin + steer_y * turn_cos;
        // Rotations in float lengthen or shorten the direction by a few
        // parts in ten million each; one Newton step back to unit length
        // keeps a bullet that circles for hours at its speed.
        const float restore = 1.5f - 0.5f * (rotated_x * rotated_x + rotated_y * rotated_y);
        steer_x = rotated_x * restore;
        steer_y = rotated_y * restore;
        if (facing)
            angle += turn;
    }
    if (acceleration != 0) {
        if (steer_speed < speed_limit)
            steer_speed = std::min(steer_speed + acceleration, speed_limit);
        else if (steer_speed > speed_limit)
            steer_speed = std::max(steer_speed - acceleration, speed_limit);
        else if (turn == 0)
            steering = false; // the limit is reached and nothing turns
    }
    x_speed = steer_x * steer_speed;
    y_speed = steer_y * steer_speed;
}

bool CSprite::think() {
    if (spin != 0)
        angle += spin;
    if (alpha_speed != 0)
        alpha += alpha_speed;
    // Limits act only when a value passes them, and stop its change.
    if (alpha > alpha_maximum) {
        alpha_speed = 0;
        alpha = alpha_maximum;
    } else if (alpha < alpha_minimum) {
        alpha_speed = 0;
        alpha = alpha_minimum;
    }
    if (scale_speed != 0)
        scale += scale_speed;
    if (scale > scale_maximum) {
        scale_speed = 0;
        scale = scale_maximum;
    } else if (scale < scale_minimum) {
        scale_speed = 0;
        scale = scale_minimum;
    }
    if (scale <= 0)
        return true;
    // A delayed sprite holds still; steering starts when it moves.
    appearing = delay_left > 0;
    if (appearing) {
        --delay_left;
    } else {
        if (steering)
            steer();
        // Off-field bounds are inclusive: a centre exactly one scaled frame
        // beyond an edge stays. A position that is not a number is off every
        // field (the tests are written so that NaN fails them).
        x += x_speed;
        y += y_speed;
    }
    if (!(x >= -get_width() && x <= get_width() + FIELD_WIDTH))
        return true;
    if (!(y >= -get_height() && y <= get_height() + FIELD_HEIGHT))
        return true;
    if (animating) {
        // Only a countdown that reaches exactly 0 moves on, so a step with
        // a pause of 0 or less is held for good (and the countdown stops at
        // the bottom of the int range instead of wrapping).
        if (pause_left != INT_MIN)
            --pause_left;
        if (pause_left == 0) {
            ++step;
            if (step == sheet->get_frames(animation)) {
                animation = next_animation;
                step = 0;
            }
            pause_left = sheet->get_pause(animation, step);
        }
    }
    if (decaying) {
        --decay_left;
        if (decay_left == 0)
            return true;
    }
    return false;
}

SPicture CSprite::picture(float image_scale, float image_alpha) const {
    SPicture shown;
    shown.sheet = sheet.get();
    shown.cell = animating ? sheet->step_frame(animation, step) : frame;
    shown.x = x;
    shown.y = y;
    shown.angle = angle;
    shown.scale = image_scale;
    shown.colour = RGBAcolour{red, green, blue, image_alpha};
    shown.blend = blend;
    shown.upright = !facing && angle == 0;
    return shown;
}

void CSprite::draw(CQuadBatch& batch) const {
    float image_scale = scale, image_alpha = alpha;
    if (delay_left > 0) {
        // Appearing: from twice its size and transparent to itself.
        const float left = static_cast<float>(delay_left) / static_cast<float>(delay_frames);
        image_scale *= 1 + left;
        image_alpha *= 1 - left;
    }
    // A picture with a halo is quads, its image and three larger copies
    // whose alphas do not follow the sprite's own.
    if (blur) {
        add_picture_quad(batch, picture(image_scale, image_alpha));
        add_picture_quad(batch, picture(scale * 1.05f, 0.5f));
        add_picture_quad(batch, picture(scale * 1.1f, 0.3f));
        add_picture_quad(batch, picture(scale * (animating ? 1.25f : 1.15f), 0.2f));
        return;
    }
    add_picture(batch, picture(image_scale, image_alpha));
}

bool CSprite::start_animation(unsigned new_animation, unsigned next) {
    unsigned count = sheet->get_animations();
    if (new_animation == 0 || new_animation > count || next > count)
        return false;
    animation = new_animation;
    animating = true;
    step = 0;
    pause_left = sheet->get_pause(animation, 0);
    next_animation = next == 0 ? new_animation : next;
    return true;
}

void CSprite::set_frame(int new_frame) {
    frame = new_frame;
    animating = false;
}

void CSprite::set_position(float new_x, float new_y, float new_angle) {
    x = new_x;
    y = new_y;
    angle = new_angle;
}

void CSprite::set_speed(float new_x_speed, float new_y_speed, float new_spin) {
    x_speed = new_x_speed;
    y_speed = new_y_speed;
    spin = new_spin;
    if (acceleration != 0 || turn != 0)
        resume_steering();
}

void CSprite::set_angle(float speed, float direction) {
    double radians = direction * PI / 180.0;
    x_speed = static_cast<float>(speed * std::cos(radians));
    y_speed = static_cast<float>(speed * std::sin(radians));
    // Images are drawn facing up, so this turns them to face their travel.
    if (facing) {
        spin = 0;
        angle = direction - 90;
    }
    // The direction as given, kept: a sprite set going at speed 0 still
    // knows where to go once it accelerates.
    steer_x = static_cast<float>(std::cos(radians));
    steer_y = static_cast<float>(std::sin(radians));
    steer_speed = speed;
    if (speed < 0) {
        steer_x = -steer_x;
        steer_y = -steer_y;
        steer_speed = -speed;
    }
    steering = turn != 0 || (acceleration != 0 && steer_speed != speed_limit);
}

void CSprite::set_acceleration(float new_acceleration, float limit) {
    acceleration = std::fabs(new_acceleration);
    speed_limit = std::fabs(limit);
    if (!(acceleration > 0))
        acceleration = 0; // NaN or nothing: no acceleration
    resume_steering();
}

void CSprite::set_turn(float degrees) {
    turn = std::isfinite(degrees) ? degrees : 0;
    const double radians = static_cast<double>(turn) * PI / 180.0;
    turn_cos = static_cast<float>(std::cos(radians));
    turn_sin = static_cast<float>(std::sin(radians));
    resume_steering();
}

void CSprite::set_delay(unsigned frames) {
    delay_left = delay_frames = frames;
}

float CSprite::get_direction() const {
    return static_cast<float>(direction_degrees(x_speed, y_speed));
}

float CSprite::get_speed() const {
    return static_cast<float>(
        std::hypot(static_cast<double>(x_speed), static_cast<double>(y_speed)));
}

float CSprite::get_width() const {
    return static_cast<float>(sheet->get_width()) * scale;
}

float CSprite::get_height() const {
    return static_cast<float>(sheet->get_height()) * scale;
}

void CSprite::set_tint(float new_red, float new_green, float new_blue) {
    red = new_red;
    green = new_green;
    blue = new_blue;
}

void CSprite::clear_tint() {
    set_tint(1, 1, 1);
}

void CSprite::set_alpha_limit(float minimum, float maximum) {
    alpha_minimum = minimum;
    alpha_maximum = maximum;
}

void CSprite::set_scale(float value, float speed) {
    if (value > 0)
        scale = value;
    scale_speed = speed;
}

void CSprite::set_scale_limit(float minimum, float maximum) {
    scale_minimum = minimum;
    scale_maximum = maximum;
}

void CSprite::set_decay(unsigned frames) {
    decaying = true;
    decay_left = frames;
}
