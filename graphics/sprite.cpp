// CSprite: one sprite's motion, animation and picture (sprite.h).
#include "graphics/sprite.h"

#include "base/geometry.h"
#include "graphics/sprite_sheet.h"

#include <climits>
#include <cmath>

CSprite::CSprite(std::shared_ptr<CSpriteSheet> sheet, Layer layer)
    : sheet(std::move(sheet)), layer(layer) {}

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
    // Off-field bounds are inclusive: a centre exactly one scaled frame
    // beyond an edge stays. A position that is not a number is off every
    // field (the tests are written so that NaN fails them).
    x += x_speed;
    y += y_speed;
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
    return shown;
}

void CSprite::draw(CQuadBatch& batch) const {
    CPictureCache cache;
    draw(batch, cache);
}

void CSprite::draw(CQuadBatch& batch, CPictureCache& cache) const {
    // A picture with a halo is quads, its image and three larger copies
    // whose alphas do not follow the sprite's own.
    if (blur) {
        add_picture_quad(batch, picture(scale, alpha));
        add_picture_quad(batch, picture(scale * 1.05f, 0.5f));
        add_picture_quad(batch, picture(scale * 1.1f, 0.3f));
        add_picture_quad(batch, picture(scale * (animating ? 1.25f : 1.15f), 0.2f));
        return;
    }
    // A sprite's picture faces its travel (set_angle turns it), so it never
    // stands upright as a cell of its own.
    add_picture(batch, picture(scale, alpha), cache);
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
}

void CSprite::set_angle(float speed, float direction) {
    double radians = direction * PI / 180.0;
    x_speed = static_cast<float>(speed * std::cos(radians));
    y_speed = static_cast<float>(speed * std::sin(radians));
    // Images are drawn facing up, so this turns them to face their travel.
    spin = 0;
    angle = direction - 90;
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
