// CController turns keyboard and joystick events into held logical buttons
// and a movement vector (angle in radians, speed 0..1). Both devices feed the
// same button set and the same vector; the last input that changed the vector
// wins. Edge states compare the set with the flags that save_old() takes at
// the start of every pass, so a press and release within one pass leave no
// trace.
//
// Menus read buttons of their own: the bound keys of the six menu actions
// (the directions, fire and cancel), and besides them the default keys of
// those actions (the arrows, Z and X) wherever those are not bound to
// another menu action, so that no binding can lock the player out of the
// menus.
#pragma once

#include <SDL.h>
#include <set>
#include <vector>

#include "input/key_map.h"

enum EButton {
    BUTTON_UP = 1,
    BUTTON_DOWN = 2,
    BUTTON_LEFT = 3,
    BUTTON_RIGHT = 4,
    BUTTON_FIRE = 5,
    BUTTON_CANCEL = 6,
    BUTTON_FOCUS = 7,
    BUTTON_EXTRA = 9,
};

// How a button changed since the start of the pass. The values are those a
// recording stores (a signed byte each).
enum EButtonEdge : int {
    EDGE_RELEASED = -1, // held before, not now
    EDGE_NONE = 0,      // not held
    EDGE_HELD = 1,      // held before and now
    EDGE_PRESSED = 2,   // held now, not before
};

struct SControllerState {
    float angle;
    float speed;
    EButtonEdge focus;
    EButtonEdge fire;
    bool extra;
    // The menu key of the step (an EMenuKey of input/menu_keys.h), so that
    // menus scripts show during play replay as they were used.
    unsigned char menu = 0;
};

class CController {
  public:
    CController();
    ~CController();
    CController(const CController&) = delete;
    CController& operator=(const CController&) = delete;

    // Remembers which of focus and fire are held at the start of the pass.
    void save_old();
    // Whether the event was one of the controller's own (and taken).
    bool handle_event(const SDL_Event& event);
    bool button(SDLKey key, bool pressed);
    // The keys and joystick buttons from now on; every button is let go.
    void set_key_map(const SKeyMap& new_map);
    bool jbutton(Uint8 number, bool pressed);
    // A button of play (and, for the six menu actions, of the menus).
    void button(EButton button, bool pressed);
    // Recomputes the vector from the open joystick's axes 0 and 1.
    void axismove();
    // The vector from raw stick values (y positive downwards), dead zone
    // +-300 inclusive on each axis.
    void stick(int x, int y);
    // Recomputes the vector from the direction buttons.
    void analog_sync();
    SControllerState get_state() const;

    bool held(EButton button) const { return pressed.count(button) != 0; }
    // The menus' buttons (see above): which are held, and which went down
    // during this pass, in order, even those let go again before the pass
    // looked (quick taps that menus must not miss).
    bool menu_held(EButton button) const { return menu_pressed.count(button) != 0; }
    const std::vector<EButton>& menu_taps() const { return menu_pass_taps; }

  private:
    // One button of play, or of the menus, goes down or up.
    void play_button(EButton button, bool pressed);
    void menu_button(EButton button, bool pressed);

    SDL_Joystick* joystick = nullptr;
    SKeyMap map;
    std::set<EButton> pressed;
    std::set<EButton> menu_pressed;
    std::vector<EButton> menu_pass_taps;
    float angle = 0;
    float speed = 0;
    bool old_fire = false;
    bool old_focus = false;
    // Extra went down during this pass: a bomb is one press, and a tap let
    // go again before the pass looked (a slow frame) still counts.
    bool extra_tapped = false;
};
