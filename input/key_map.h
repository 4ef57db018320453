// Which keys and joystick buttons work the controller's buttons: the eight
// actions a player can bind, their defaults, and the names keys are stored
// and shown under ("up", "z", "left shift", "keypad 5" ...). Names are the
// game's own, fixed, so a settings file means the same on every machine.
#pragma once

#include <SDL.h>
#include <array>
#include <string>

enum EAction {
    ACTION_UP,
    ACTION_DOWN,
    ACTION_LEFT,
    ACTION_RIGHT,
    ACTION_FIRE,
    ACTION_CANCEL,
    ACTION_FOCUS,
    ACTION_EXTRA,
    ACTION_COUNT,
};

// The joystick buttons that can be bound: the four buttons of play and the
// one that opens the pause menu.
enum EJoyAction {
    JOY_FIRE,
    JOY_CANCEL,
    JOY_FOCUS,
    JOY_EXTRA,
    JOY_PAUSE,
    JOY_ACTION_COUNT,
};

struct SKeyMap {
    std::array<SDLKey, ACTION_COUNT> keys{SDLK_UP, SDLK_DOWN, SDLK_LEFT,   SDLK_RIGHT,
                                          SDLK_z,  SDLK_x,    SDLK_LSHIFT, SDLK_LCTRL};
    std::array<int, JOY_ACTION_COUNT> joystick{0, 1, 2, 3, 7};

    // The action a key works, or -1.
    int action_of_key(SDLKey key) const;
    // The joystick action a button works, or -1.
    int action_of_button(int button) const;
    // Binds key to action. A key that worked another action swaps with it,
    // so that no action is left without a key and no key works two.
    void bind_key(int action, SDLKey key);
    void bind_button(int joy_action, int button);
};

// "up", "fire" ... ; the joystick's "fire", "cancel", "focus", "extra",
// "pause".
const char* action_name(int action);
const char* joy_action_name(int joy_action);

// The name of a key, or "" for a key that cannot be bound.
std::string key_name(SDLKey key);
// The key of a name, or SDLK_UNKNOWN.
SDLKey key_of_name(const std::string& name);
// Keys the engine keeps for itself (Escape, Pause, Return, Print Screen,
// F5): they cannot be bound.
bool reserved_key(SDLKey key);
