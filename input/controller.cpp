// CController: keys and joystick as buttons and a movement vector
// (controller.h).
#include "input/controller.h"

#include <cmath>
#include <cstdlib>

// Input comes in through handle_event, which sends keys to button, joystick buttons to jbutton and
// axis motion to axismove. From there it ends up in two sets, pressed for play and menu_pressed
// for menus, and in one angle and speed pair that the direction buttons and the stick both
// overwrite. get_state combines these with the flags save_old took, so a pass runs save_old first,
// then its events, then get_state. A joystick is looked for once, at construction.
CController::CController() {
    if (SDL_NumJoysticks() > 0)
        joystick = SDL_JoystickOpen(0);
}

CController::~CController() {
    if (joystick)
        SDL_JoystickClose(joystick);
}

void CController::save_old() {
    // Taps live until the next call, so menus have to read them before it. Called after the pass's
    // events, it would lose them and turn a new press into EDGE_HELD.
    menu_pass_taps.clear();
    extra_tapped = false;
    old_focus = held(BUTTON_FOCUS);
    old_fire = held(BUTTON_FIRE);
}

bool CController::handle_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
        return button(event.key.keysym.sym, true);
    case SDL_KEYUP:
        return button(event.key.keysym.sym, false);
    case SDL_JOYAXISMOTION:
        axismove();
        return true;
    case SDL_JOYBUTTONDOWN:
        return jbutton(event.jbutton.button, true);
    case SDL_JOYBUTTONUP:
        return jbutton(event.jbutton.button, false);
    default:
        return false;
    }
}

namespace {

// Indexed by EAction, so the order must follow that enum. A cast would not do: ACTION_EXTRA is 7
// but BUTTON_EXTRA is 9.
const EButton ACTION_BUTTONS[ACTION_COUNT] = {BUTTON_UP,    BUTTON_DOWN, BUTTON_LEFT,
                                              BUTTON_RIGHT, BUTTON_FIRE, BUTTON_CANCEL,
                                              BUTTON_FOCUS, BUTTON_EXTRA};
// JOY_PAUSE has no entry, so jbutton must turn it away before indexing.
const EButton JOY_BUTTONS[JOY_PAUSE] = {BUTTON_FIRE, BUTTON_CANCEL, BUTTON_FOCUS, BUTTON_EXTRA};

} // namespace

bool CController::button(SDLKey key, bool is_pressed) {
    int action = map.action_of_key(key);
    // A key bound to a menu action works it in menus; a default key of a
    // menu action that no menu action is bound to works its default one.
    int menu_action = action >= ACTION_UP && action <= ACTION_CANCEL ? action : -1;
    // With fire moved from Z to A, Z has no action but still confirms in menus. With Z bound to
    // focus, it focuses in play and confirms in menus.
    if (menu_action < 0) {
        const int by_default = SKeyMap{}.action_of_key(key);
        if (by_default >= ACTION_UP && by_default <= ACTION_CANCEL)
            menu_action = by_default;
    }
    if (menu_action >= 0)
        menu_button(ACTION_BUTTONS[menu_action], is_pressed);
    if (action >= 0)
        play_button(ACTION_BUTTONS[action], is_pressed);
    return action >= 0 || menu_action >= 0;
}

void CController::menu_button(EButton which, bool is_pressed) {
    // Tested before the insert, so a repeated key-down of a held button adds no second tap.
    if (is_pressed && !menu_held(which))
        menu_pass_taps.push_back(which);
    if (is_pressed)
        menu_pressed.insert(which);
    else
        menu_pressed.erase(which);
}

void CController::set_key_map(const SKeyMap& new_map) {
    map = new_map;
    // A key let go after its binding changed never sends its release to
    // the button it worked: nothing stays held across a change.
    pressed.clear();
    menu_pressed.clear();
    // With no direction held this zeroes the vector, a stick's push included, until the next axis
    // event.
    analog_sync();
}

bool CController::jbutton(Uint8 number, bool is_pressed) {
    int action = map.action_of_button(number);
    // Returning false for pause leaves that event to the caller.
    if (action < 0 || action == JOY_PAUSE)
        return false;
    play_button(JOY_BUTTONS[action], is_pressed);
    if (action == JOY_FIRE || action == JOY_CANCEL)
        menu_button(JOY_BUTTONS[action], is_pressed);
    return true;
}

void CController::button(EButton which, bool is_pressed) {
    play_button(which, is_pressed);
    if (which >= BUTTON_UP && which <= BUTTON_CANCEL)
        menu_button(which, is_pressed);
}

void CController::play_button(EButton which, bool is_pressed) {
    // Outlasts the release, so get_state reports the tap until save_old clears it.
    if (is_pressed && which == BUTTON_EXTRA)
        extra_tapped = true;
    if (is_pressed)
        pressed.insert(which);
    else
        pressed.erase(which);
    // Other buttons must not sync, or pressing fire would wipe out the stick's vector.
    if (which >= BUTTON_UP && which <= BUTTON_RIGHT)
        analog_sync();
}

void CController::axismove() {
    // Both axes are read whichever one the event was about.
    int x = joystick ? SDL_JoystickGetAxis(joystick, 0) : 0;
    int y = joystick ? SDL_JoystickGetAxis(joystick, 1) : 0;
    stick(x, y);
}

void CController::stick(int x, int y) {
    if (std::abs(x) <= 300)
        x = 0;
    if (std::abs(y) <= 300)
        y = 0;
    // The stick's vertical axis points down; up is positive here.
    angle = static_cast<float>(std::atan2(static_cast<double>(-y), static_cast<double>(x)));
    // Computed in double because two axes at -32768 sum to 2^31, more than a 32-bit int holds.
    double r = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
    double a = angle;
    // The divisor evens out the square range of the axes: at 32767 on both, r / 32768 is about
    // 1.414 and so is the divisor, giving speed 1. It is at least 1, so it cannot divide by zero.
    speed = static_cast<float>((r / 32768.0) / (std::fabs(std::sin(a)) + std::fabs(std::cos(a))));
}

void CController::analog_sync() {
    // Opposite directions held together cancel out.
    int dx = (held(BUTTON_RIGHT) ? 1 : 0) - (held(BUTTON_LEFT) ? 1 : 0);
    int dy = (held(BUTTON_UP) ? 1 : 0) - (held(BUTTON_DOWN) ? 1 : 0);
    if (dx == 0 && dy == 0) {
        speed = 0;
        angle = 0;
        return;
    }
    speed = 1;
    angle = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
    // Brings the angle into 0 to 2 pi: down is -1.571 from atan2 and becomes 4.712.
    if (angle < 0)
        angle += 6.2831855f;
}

static EButtonEdge edge(bool now, bool before) {
    if (now)
        return before ? EDGE_HELD : EDGE_PRESSED;
    return before ? EDGE_RELEASED : EDGE_NONE;
}

SControllerState CController::get_state() const {
    SControllerState state;
    state.angle = angle;
    state.speed = speed;
    state.focus = edge(held(BUTTON_FOCUS), old_focus);
    state.fire = edge(held(BUTTON_FIRE), old_fire);
    state.extra = held(BUTTON_EXTRA) || extra_tapped;
    return state;
}
