// Key and button bindings and the names of keys (key_map.h).
#include "input/key_map.h"

#include <utility>

namespace {

// Looks up and changes the bindings held in SKeyMap, and translates keys to their stored names and
// back. Binding swaps rather than overwrites, so a map whose entries are distinct stays that way.
// key_name alone decides which keys have a name, and key_of_name searches through it, so the two
// directions cannot disagree. The name tables are indexed by the enums in key_map.h and must keep
// their order.
const char* const ACTION_NAMES[ACTION_COUNT] = {"up",   "down",   "left",  "right",
                                                "fire", "cancel", "focus", "extra"};
// Numbered apart from the keyboard actions: fire is 0 here but 4 in ACTION_NAMES.
const char* const JOY_ACTION_NAMES[JOY_ACTION_COUNT] = {"fire", "cancel", "focus", "extra",
                                                        "pause"};

// Keys other than letters, digits and function keys that can be bound.
const std::pair<SDLKey, const char*> NAMED_KEYS[] = {
    {SDLK_UP, "up"},
    {SDLK_DOWN, "down"},
    {SDLK_LEFT, "left"},
    {SDLK_RIGHT, "right"},
    {SDLK_SPACE, "space"},
    {SDLK_TAB, "tab"},
    {SDLK_BACKSPACE, "backspace"},
    {SDLK_LSHIFT, "left shift"},
    {SDLK_RSHIFT, "right shift"},
    {SDLK_LCTRL, "left ctrl"},
    {SDLK_RCTRL, "right ctrl"},
    {SDLK_LALT, "left alt"},
    {SDLK_RALT, "right alt"},
    {SDLK_INSERT, "insert"},
    {SDLK_DELETE, "delete"},
    {SDLK_HOME, "home"},
    {SDLK_END, "end"},
    {SDLK_PAGEUP, "page up"},
    {SDLK_PAGEDOWN, "page down"},
    {SDLK_COMMA, ","},
    {SDLK_PERIOD, "."},
    {SDLK_SLASH, "/"},
    {SDLK_SEMICOLON, ";"},
    {SDLK_QUOTE, "'"},
    {SDLK_LEFTBRACKET, "["},
    {SDLK_RIGHTBRACKET, "]"},
    {SDLK_MINUS, "-"},
    {SDLK_EQUALS, "="},
    {SDLK_BACKSLASH, "\\"},
    {SDLK_BACKQUOTE, "`"},
    {SDLK_KP_ENTER, "keypad enter"},
    {SDLK_KP_PLUS, "keypad +"},
    {SDLK_KP_MINUS, "keypad -"},
    {SDLK_KP_MULTIPLY, "keypad *"},
    {SDLK_KP_DIVIDE, "keypad /"},
    {SDLK_KP_PERIOD, "keypad ."},
};

} // namespace

// If two actions held the same key, the lower-numbered one would win.
int SKeyMap::action_of_key(SDLKey key) const {
    for (int action = 0; action < ACTION_COUNT; ++action)
        if (keys[action] == key)
            return action;
    return -1;
}

int SKeyMap::action_of_button(int button) const {
    for (int action = 0; action < JOY_ACTION_COUNT; ++action)
        if (joystick[action] == button)
            return action;
    return -1;
}

// An action out of range changes nothing. The key itself is not checked against reserved_key here,
// so that is up to the caller.
void SKeyMap::bind_key(int action, SDLKey key) {
    if (action < 0 || action >= ACTION_COUNT)
        return;
    // Found before anything is written, as the swap needs the old key. From the defaults, binding
    // X to fire gives cancel Z and fire X. Binding an action's own key again finds that action and
    // changes nothing.
    const int other = action_of_key(key);
    if (other >= 0)
        keys[other] = keys[action];
    keys[action] = key;
}

void SKeyMap::bind_button(int joy_action, int button) {
    if (joy_action < 0 || joy_action >= JOY_ACTION_COUNT)
        return;
    // The same swap: from the defaults, binding button 7 to fire leaves pause on button 0.
    const int other = action_of_button(button);
    if (other >= 0)
        joystick[other] = joystick[joy_action];
    joystick[joy_action] = button;
}

const char* action_name(int action) {
    // An index out of range gives an empty string, not a null pointer.
    return action >= 0 && action < ACTION_COUNT ? ACTION_NAMES[action] : "";
}

const char* joy_action_name(int joy_action) {
    return joy_action >= 0 && joy_action < JOY_ACTION_COUNT ? JOY_ACTION_NAMES[joy_action] : "";
}

std::string key_name(SDLKey key) {
    // SDL's codes for these keys are their ASCII characters, so the code is the name.
    if ((key >= SDLK_a && key <= SDLK_z) || (key >= SDLK_0 && key <= SDLK_9))
        return std::string(1, static_cast<char>(key));
    // The prefix keeps keypad 5 apart from the digit key "5", as a name must lead back to one key.
    if (key >= SDLK_KP0 && key <= SDLK_KP9)
        return "keypad " + std::to_string(key - SDLK_KP0);
    // F5 restarts the level under --debug.
    if (key >= SDLK_F1 && key <= SDLK_F12 && key != SDLK_F5)
        return "f" + std::to_string(key - SDLK_F1 + 1);
    for (const auto& named : NAMED_KEYS)
        if (named.first == key)
            return named.second;
    return "";
}

SDLKey key_of_name(const std::string& name) {
    // key_name gives "" for keys it cannot name, so searching for it would match the first of
    // those.
    if (name.empty())
        return SDLK_UNKNOWN;
    // Tries key codes in turn until key_name gives exactly this name; case counts, so "Z" finds
    // nothing.
    for (int key = SDLK_FIRST; key < SDLK_LAST; ++key)
        if (key_name(static_cast<SDLKey>(key)) == name)
            return static_cast<SDLKey>(key);
    return SDLK_UNKNOWN;
}

bool reserved_key(SDLKey key) {
    // key_name has no name for these keys either; a key added here must also stay out of its
    // ranges and NAMED_KEYS.
    return key == SDLK_ESCAPE || key == SDLK_PAUSE || key == SDLK_RETURN || key == SDLK_PRINT ||
           key == SDLK_F5;
}
