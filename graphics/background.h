// The moving ground behind the playfield: one textured plane in perspective,
// lit by light 1 and fogged, whose texture scrolls and which turns at speeds
// that level scripts set. A plain record: the world reserves its storage and
// init() sets every field before first use.
#pragma once

struct CBack {
    // Sets every field to its starting value and loads the ground texture,
    // repeating in both directions. A ground that cannot be loaded ends the
    // process after the loader's message.
    void init(const char* file, float speed);
    void think();
    void draw() const;
    void set_rotation(float x, float y, float z);
    // along is the speed init takes; across moves the image sideways.
    void set_speed(float along, float across);
    void set_rotation_speed(float x, float y, float z);
    void set_fog_colour(float red, float green, float blue, float alpha);
    void set_fog_density(float density, float change);

    float scroll_y;
    float scroll_x;
    unsigned texture;
    float speed_x;
    float speed_y;
    float rotation_x;
    float rotation_y;
    float rotation_z;
    float rotation_speed_x;
    float rotation_speed_y;
    float rotation_speed_z;
    float fog_density;
    float fog_colour[4];
    float fog_density_speed;
    // The ground image has no transparent pixel: it may be drawn without
    // blending, which looks the same and costs less.
    bool opaque;
};

namespace game {
// The ground behind the playfield (storage only until CEngine::new_game initialises it). A world
// object: defined, built and destroyed in engine/world.cpp (in the fixed order given there), null
// before it is built.
extern CBack* background;
} // namespace game
