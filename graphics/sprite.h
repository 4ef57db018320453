// One moving, animated picture on the playfield, drawn from a sprite sheet.
// Position is the image's centre in playfield pixels (y up); speeds are per
// frame of play; angles are degrees counter-clockwise.
//
// Besides a fixed velocity a sprite may steer: its speed moves toward a
// limit by an acceleration each frame, and its direction turns by a fixed
// number of degrees each frame (the velocity is turned by a rotation taken
// once, not by sine and cosine each frame). A delayed sprite holds still and
// fades in, growing down to its size, until its delay runs out.
#pragma once

#include <memory>

#include "base/identifier_table.h"
#include "base/layer.h"
#include "graphics/picture.h"

class CQuadBatch;
class CSpriteSheet;

class CSprite {
  public:
    CSprite(std::shared_ptr<CSpriteSheet> sheet, Layer layer);

    // Advances one frame; returns whether the sprite is finished.
    bool think();
    // Adds the sprite's quads to the batch: its image in its tint and alpha,
    // then, with blur on, the three larger halo copies.
    void draw(CQuadBatch& batch) const;

    // Returns false and changes nothing for an animation or next animation
    // that the sheet does not have; next 0 makes the animation loop.
    bool start_animation(unsigned animation, unsigned next);
    void set_frame(int frame);
    void set_position(float x, float y, float angle);
    void set_speed(float x_speed, float y_speed, float spin);
    // Velocity along direction (degrees), spin 0, image turned to face it
    // (unless the sprite keeps its own rotation, see set_facing).
    void set_angle(float speed, float direction);
    // Sets the velocity as given; a facing picture turns to the direction
    // (degrees), an upright one keeps its spin.
    void set_motion(float new_x_speed, float new_y_speed, float direction) {
        x_speed = new_x_speed;
        y_speed = new_y_speed;
        if (facing) {
            spin = 0;
            angle = direction - 90;
        }
        if (acceleration != 0 || turn != 0)
            resume_steering();
    }
    // Each frame the speed moves toward limit by |acceleration|, then stays.
    void set_acceleration(float acceleration, float limit);
    // Each frame the direction of travel turns by degrees (counter-clockwise
    // when positive); a facing image turns with it.
    void set_turn(float degrees);
    // For frames, the sprite holds still and appears (see the top).
    void set_delay(unsigned frames);
    // Whether it holds still and appears in this frame (it touches
    // nothing then).
    bool is_delayed() const { return appearing || delay_left > 0; }
    // Whether the image turns to face the direction of travel (the default)
    // or keeps its own rotation.
    void set_facing(bool faces) { facing = faces; }
    bool is_facing() const { return facing; }
    // Drawn normally or added to what lies under it (a glow).
    void set_blend(EBlend value) { blend = value; }
    EBlend get_blend() const { return blend; }
    float get_direction() const;
    float get_speed() const;
    float get_xpos() const { return x; }
    float get_ypos() const { return y; }
    float get_width() const;
    float get_height() const;
    void set_tint(float red, float green, float blue);
    void clear_tint();
    void set_alpha(float value) { alpha = value; }
    void set_alpha_speed(float speed) { alpha_speed = speed; }
    void set_alpha_limit(float minimum, float maximum);
    // The scale is taken only when greater than 0; the speed always.
    void set_scale(float value, float speed);
    void set_scale_speed(float speed) { scale_speed = speed; }
    void set_scale_limit(float minimum, float maximum);
    void set_blur(unsigned char on) { blur = on ? 1 : 0; }
    void set_decay(unsigned frames);
    // Sticks to the leader's position each frame until the leader goes; a
    // handle, so a newer sprite under the leader's number is never followed.
    void set_follow(SHandle leader) { follow = leader; }

    // Read by the sprite manager and by tests.
    float get_angle() const { return angle; }
    float get_alpha() const { return alpha; }
    float get_alpha_speed() const { return alpha_speed; }
    float get_scale() const { return scale; }
    float get_scale_speed() const { return scale_speed; }
    float get_x_speed() const { return x_speed; }
    float get_y_speed() const { return y_speed; }
    float get_spin() const { return spin; }
    float get_red() const { return red; }
    float get_green() const { return green; }
    float get_blue() const { return blue; }
    int get_frame() const { return frame; }
    unsigned get_animation() const { return animation; }
    unsigned get_step() const { return step; }
    bool is_animating() const { return animating; }
    bool get_blur() const { return blur != 0; }
    Layer get_layer() const { return layer; }
    unsigned get_follow() const { return follow.id; }
    CSpriteSheet* get_sheet() const { return sheet.get(); }

  private:
    friend class CSpriteManager;
    // The image at a scale and alpha, in its tint and blend.
    SPicture picture(float image_scale, float image_alpha) const;
    // Applies acceleration and turn to the velocity.
    void steer();
    // Takes the speed and direction of steering from the velocity.
    void resume_steering();

    // What think() reads every frame comes first, steering next, so that a
    // sprite's frame touches as few cache lines as possible.
    std::shared_ptr<CSpriteSheet> sheet;
    float x = 0, y = 0;
    float x_speed = 0, y_speed = 0;
    float angle = 0;
    float spin = 0;
    float alpha = 1;
    float alpha_speed = 0;
    float alpha_minimum = 0, alpha_maximum = 1;
    float scale = 1;
    float scale_speed = 0;
    float scale_minimum = 0, scale_maximum = 1000;
    unsigned delay_left = 0, delay_frames = 0;
    // Steering: on while accelerating toward a limit not reached or turning.
    bool steering = false;
    bool facing = true;
    bool appearing = false;
    bool animating = false;
    bool decaying = false;
    unsigned char blur = 0;
    EBlend blend = BLEND_NORMAL;
    float steer_speed = 0;          // the speed while steering
    float steer_x = 1, steer_y = 0; // the unit direction while steering
    float turn = 0, turn_cos = 1, turn_sin = 0;
    float acceleration = 0, speed_limit = 0;
    int pause_left = 0;
    unsigned decay_left = 0;
    unsigned animation = 0;
    unsigned step = 0;
    unsigned next_animation = 0;
    int frame = 0;
    float red = 1, green = 1, blue = 1;
    Layer layer;
    SHandle follow;
};
