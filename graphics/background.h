// The moving ground behind the playfield: one textured plane in perspective,
// lit by light 1 and fogged, whose texture scrolls and which turns at speeds
// that level scripts set. It has no texture until a game starts (init).
#pragma once

class CBack {
  public:
    CBack() = default;
    ~CBack();
    CBack(const CBack&) = delete;
    CBack& operator=(const CBack&) = delete;

    // Sets every field to its starting value and loads the ground texture
    // (replacing the last one), repeating in both directions. A ground that
    // cannot be loaded is a fatal error with the loader's message.
    void init(const char* file, float speed);
    void think();
    void draw() const;
    void set_rotation(float x, float y, float z);
    // along is the speed init takes; across moves the image sideways.
    void set_speed(float along, float across);
    void set_rotation_speed(float x, float y, float z);
    void set_fog_colour(float red, float green, float blue, float alpha);
    void set_fog_density(float density, float change);

    float scroll_y = 0;
    float scroll_x = 0;
    unsigned texture = 0;
    float speed_x = 0;
    float speed_y = 0;
    float rotation_x = -45;
    float rotation_y = 0;
    float rotation_z = 0;
    float rotation_speed_x = 0;
    float rotation_speed_y = 0;
    float rotation_speed_z = 0;
    float fog_density = 0.1f;
    float fog_colour[4] = {0.3867f, 0.3867f, 0.2578f, 1};
    float fog_density_speed = 0;
    // The ground image has no transparent pixel: it may be drawn without
    // blending, which looks the same and costs less.
    bool opaque = false;
};
