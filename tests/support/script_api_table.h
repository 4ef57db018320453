// Every script function with its argument format ("i" integer, "f" number,
// "s" string; "" for the functions that take no arguments or ignore them),
// in the order of registration. Tests check this table against the engine,
// so the fuzzers and the hostile-argument tests that walk it cannot drift
// from what the engine registers.
#pragma once

namespace testing_support {

struct SScriptFunction {
    const char* name;
    const char* format;
    bool waits; // suspends the caller: only from a coroutine
};

inline const SScriptFunction SCRIPT_FUNCTIONS[] = {
    {"wait_time", "i", true},
    {"wait_cond", "s", true},
    {"wait_time_cond", "is", true},
    {"log", "s", false},
    {"thread_start", "", false}, // checks its own arguments
    {"engine_get_frame", "", false},
    {"engine_god_mode", "i", false},
    {"engine_weapon_lockdown", "i", false},
    {"engine_restart", "", false},
    {"spritesheet_load", "s", false},
    {"hero_x", "", false},
    {"hero_y", "", false},
    {"hero_sprite", "", false},
    {"enbullet_create_proto", "siif", false},
    {"enbullet_create", "iffff", false},
    {"enbullet_create_target", "iffffff", false},
    {"enbullet_create_hero", "iffff", false},
    {"enbullet_destroy", "i", false},
    {"enbullet_destroyed", "i", false},
    {"enbullet_lock_on", "iffff", false},
    {"enbullet_lock_on_hero", "iff", false},
    {"enbullet_stray", "if", false},
    {"enbullet_stop", "i", false},
    {"enbullet_get_position", "i", false},
    {"enbullet_get_vector", "i", false},
    {"sprite_create", "si", false},
    {"sprite_destroy", "i", false},
    {"sprite_destroyed", "i", false},
    {"sprite_get_position", "i", false},
    {"sprite_get_vector", "i", false},
    {"sprite_get_angle", "i", false},
    {"sprite_set_position", "ifff", false},
    {"sprite_set_speed", "ifff", false},
    {"sprite_set_angle", "iff", false},
    {"sprite_set_tint", "ifff", false},
    {"sprite_set_alpha", "if", false},
    {"sprite_set_alpha_speed", "if", false},
    {"sprite_set_alpha_limit", "iff", false},
    {"sprite_set_scale", "if", false},
    {"sprite_set_scale_speed", "if", false},
    {"sprite_set_scale_limit", "iff", false},
    {"sprite_set_decay", "ii", false},
    {"sprite_set_blur", "ii", false},
    {"sprite_set_frame", "ii", false},
    {"sprite_set_follow", "ii", false},
    {"sprite_start_animation", "iii", false},
    {"particle_set_colour", "ffff", false},
    {"particle_create_from", "ffi", false},
    {"particle_create_to", "ffi", false},
    {"particle_create_angle", "ffif", false},
    {"background_set_speed", "ff", false},
    {"background_set_rotation", "fff", false},
    {"background_set_rotation_speed", "fff", false},
    {"background_set_fog_colour", "ffff", false},
    {"background_set_fog_density", "ff", false},
    {"sound_create", "s", false},
    {"sound_destroy", "i", false},
    {"sound_play", "i", false},
    {"music_play", "s", false},
};

} // namespace testing_support
