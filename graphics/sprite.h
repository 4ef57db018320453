// One moving, animated picture on the playfield, drawn from a sprite sheet.
// Position is the image's centre in playfield pixels (y up); speeds are per
// frame of play; angles are degrees counter-clockwise. Enemy bullets are not
// sprites: gameplay keeps them as bodies of its own (gameplay/bullet_store.h).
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
    // The same, one of many drawn with the cache.
    void draw(CQuadBatch& batch, CPictureCache& cache) const;

    // Returns false and changes nothing for an animation or next animation
    // that the sheet does not have; next 0 makes the animation loop.
    bool start_animation(unsigned animation, unsigned next);
    void set_frame(int frame);
    void set_position(float x, float y, float angle);
    void set_speed(float x_speed, float y_speed, float spin);
    // Velocity along direction (degrees), spin 0, image turned to face it.
    void set_angle(float speed, float direction);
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
    // The image at a scale and alpha, in its tint.
    SPicture picture(float image_scale, float image_alpha) const;

    // What think() reads every frame comes first, so that a sprite's frame
    // touches as few cache lines as possible.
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
    bool animating = false;
    bool decaying = false;
    unsigned char blur = 0;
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
