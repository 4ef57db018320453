// Keyboard and joystick mapped to logical buttons, edge states and the
// movement vector.
#include "input/controller.h"
#include "input/menu_keys.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const float PI = 3.14159265f;

SDL_Event key_event(Uint8 type, SDLKey key) {
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    return event;
}

SDL_Event joy_button_event(Uint8 type, Uint8 button) {
    SDL_Event event{};
    event.type = type;
    event.jbutton.type = type;
    event.jbutton.which = 3; // not looked at
    event.jbutton.button = button;
    return event;
}

} // namespace

TEST(Controller, PressAndReleaseWithinOnePassLeaveNoTrace) {
    CController controller;
    controller.save_old();
    controller.button(SDLK_z, true);
    controller.button(SDLK_z, false);
    EXPECT_EQ(controller.get_state().fire, 0);
}

TEST(Controller, MappedKeysAndJoystickButtonsAreTakenOthersAreLeftToTheEngine) {
    struct SKeyCase {
        SDLKey key;
        int button; // 0: not mapped
    };
    const SKeyCase keys[] = {
        {SDLK_UP, BUTTON_UP},
        {SDLK_DOWN, BUTTON_DOWN},
        {SDLK_LEFT, BUTTON_LEFT},
        {SDLK_RIGHT, BUTTON_RIGHT},
        {SDLK_z, BUTTON_FIRE},
        {SDLK_x, BUTTON_CANCEL},
        {SDLK_LSHIFT, BUTTON_FOCUS},
        {SDLK_LCTRL, BUTTON_EXTRA},
        {SDLK_RETURN, 0},
        {SDLK_PAUSE, 0},
        {SDLK_ESCAPE, 0},
        {SDLK_PRINT, 0},
        {SDLK_RSHIFT, 0},
        {SDLK_RCTRL, 0},
        {SDLK_c, 0},
    };
    for (const SKeyCase& c : keys) {
        SCOPED_TRACE(c.key);
        CController controller;
        EXPECT_EQ(controller.handle_event(key_event(SDL_KEYDOWN, c.key)), c.button ? 1 : 0);
        for (int b = BUTTON_UP; b <= BUTTON_EXTRA; ++b)
            EXPECT_EQ(controller.held(static_cast<EButton>(b)), b == c.button) << b;
        EXPECT_EQ(controller.handle_event(key_event(SDL_KEYUP, c.key)), c.button ? 1 : 0);
        for (int b = BUTTON_UP; b <= BUTTON_EXTRA; ++b)
            EXPECT_FALSE(controller.held(static_cast<EButton>(b))) << b;
    }

    const int joystick_buttons[] = {BUTTON_FIRE, BUTTON_CANCEL, BUTTON_FOCUS, BUTTON_EXTRA, 0, 0};
    for (Uint8 number = 0; number < 6; ++number) {
        SCOPED_TRACE(static_cast<int>(number));
        int expected = joystick_buttons[number];
        CController controller;
        EXPECT_EQ(controller.handle_event(joy_button_event(SDL_JOYBUTTONDOWN, number)),
                  expected ? 1 : 0);
        for (int b = BUTTON_UP; b <= BUTTON_EXTRA; ++b)
            EXPECT_EQ(controller.held(static_cast<EButton>(b)), b == expected) << b;
        EXPECT_EQ(controller.handle_event(joy_button_event(SDL_JOYBUTTONUP, number)),
                  expected ? 1 : 0);
        EXPECT_FALSE(controller.held(BUTTON_FIRE));
    }

    CController controller;
    SDL_Event axis{};
    axis.type = SDL_JOYAXISMOTION;
    EXPECT_EQ(controller.handle_event(axis), 1);
    SDL_Event other{};
    other.type = SDL_MOUSEBUTTONDOWN;
    EXPECT_EQ(controller.handle_event(other), 0);
    other.type = SDL_QUIT;
    EXPECT_EQ(controller.handle_event(other), 0);
}

TEST(Controller, EdgeStatesCompareWithTheStartOfThePass) {
    CController controller;
    struct SPass {
        const char* events; // D: press, U: release, in order within the pass
        int state;
    };
    // Each pass: save_old, the pass's events, then the state the world step
    // would read.
    const SPass passes[] = {
        {"", 0},   {"D", 2},  {"", 1},   {"", 1},
        {"U", -1}, {"", 0},   {"DU", 0}, // pressed and released within one pass: no trace
        {"D", 2},  {"UD", 1},            // released and pressed again: still held
        {"U", -1},
    };
    for (SDLKey key : {SDLK_z, SDLK_LSHIFT}) {
        int pass_number = 0;
        for (const SPass& pass : passes) {
            SCOPED_TRACE(::testing::Message() << "key " << key << " pass " << pass_number++);
            controller.save_old();
            for (const char* e = pass.events; *e; ++e)
                controller.button(key, *e == 'D');
            SControllerState state = controller.get_state();
            EXPECT_EQ(key == SDLK_z ? state.fire : state.focus, pass.state);
            EXPECT_EQ(key == SDLK_z ? state.focus : state.fire, 0);
        }
    }
    // Extra is a press (a bomb): one let go again within the pass still
    // counts in that pass, and only in that one; held, it stays on.
    controller.save_old();
    controller.button(SDLK_LCTRL, true);
    controller.button(SDLK_LCTRL, false);
    EXPECT_TRUE(controller.get_state().extra);
    controller.save_old();
    EXPECT_FALSE(controller.get_state().extra);
    controller.button(SDLK_LCTRL, true);
    controller.save_old();
    EXPECT_TRUE(controller.get_state().extra);
    controller.button(SDLK_LCTRL, false);
    EXPECT_FALSE(controller.get_state().extra);
}

TEST(Controller, KeyboardAnglesForEveryCombinationOfDirectionKeys) {
    for (int mask = 0; mask < 16; ++mask) {
        bool up = mask & 1, down = mask & 2, left = mask & 4, right = mask & 8;
        SCOPED_TRACE(::testing::Message()
                     << "up " << up << " down " << down << " left " << left << " right " << right);
        CController controller;
        // Press in a fixed order, release nothing: the result depends only on
        // which keys are held.
        if (up)
            controller.button(SDLK_UP, true);
        if (down)
            controller.button(SDLK_DOWN, true);
        if (left)
            controller.button(SDLK_LEFT, true);
        if (right)
            controller.button(SDLK_RIGHT, true);
        int dx = int(right) - int(left);
        int dy = int(up) - int(down);
        SControllerState state = controller.get_state();
        if (dx == 0 && dy == 0) {
            EXPECT_EQ(state.speed, 0.0f);
            EXPECT_EQ(state.angle, 0.0f);
            continue;
        }
        // right 0, up-right pi/4, up pi/2 ... down-right 7pi/4
        const float expected_eighths[3][3] = {
            // dy = -1, 0, 1 by dx = -1, 0, 1
            {5, 4, 3},
            {6, -1, 2},
            {7, 0, 1},
        };
        float expected = expected_eighths[dx + 1][dy + 1] * PI / 4;
        EXPECT_EQ(state.speed, 1.0f);
        EXPECT_NEAR(state.angle, expected, 1e-5);
        EXPECT_GE(state.angle, 0.0f);
        EXPECT_LT(state.angle, 2 * PI);
        EXPECT_NEAR(std::cos(state.angle) * state.speed, dx / std::hypot(float(dx), float(dy)),
                    1e-5);
        EXPECT_NEAR(std::sin(state.angle) * state.speed, dy / std::hypot(float(dx), float(dy)),
                    1e-5);
    }
}

TEST(Controller, ReleasingADirectionKeyRecomputesFromTheKeysStillHeld) {
    CController controller;
    controller.button(SDLK_UP, true);
    controller.button(SDLK_LEFT, true);
    EXPECT_NEAR(controller.get_state().angle, 3 * PI / 4, 1e-5);
    controller.button(SDLK_UP, false);
    EXPECT_NEAR(controller.get_state().angle, PI, 1e-5);
    EXPECT_EQ(controller.get_state().speed, 1.0f);
    controller.button(SDLK_LEFT, false);
    EXPECT_EQ(controller.get_state().speed, 0.0f);
    EXPECT_EQ(controller.get_state().angle, 0.0f);
}

TEST(Controller, StickDeadZoneIsInclusiveOnEachAxis) {
    struct SCase {
        int x, y;
        float angle, speed;
    };
    const float one = 32767.0f / 32768.0f;
    const SCase cases[] = {
        {0, 0, 0, 0},
        {300, -300, 0, 0},
        {-300, 300, 0, 0},
        {301, 0, 0, 301.0f / 32768},
        {-301, 0, PI, 301.0f / 32768},
        {0, 301, -PI / 2, 301.0f / 32768},
        {0, -301, PI / 2, 301.0f / 32768},
        {32767, 300, 0, one},         // the small vertical value is dropped
        {0, 32767, -PI / 2, one},     // straight down: -pi/2, not 3pi/2
        {0, -32768, PI / 2, 1.0f},    // straight up
        {-32768, 0, PI, 1.0f},        // left
        {32767, -32767, PI / 4, one}, // diagonal: about full speed as well
        {-32768, 32767, -3 * PI / 4, 1.0f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        CController controller;
        controller.stick(c.x, c.y);
        SControllerState state = controller.get_state();
        EXPECT_NEAR(state.angle, c.angle, 1e-4);
        EXPECT_NEAR(state.speed, c.speed, 1e-4);
    }
}

TEST(Controller, TheLastInputThatChangedTheVectorWins) {
    CController controller;
    controller.button(SDLK_RIGHT, true);
    controller.stick(0, -32768);
    EXPECT_NEAR(controller.get_state().angle, PI / 2, 1e-5);
    EXPECT_NEAR(controller.get_state().speed, 1.0f, 1e-5);
    // Releasing the key recomputes from the keys alone, although the stick
    // is still deflected.
    controller.button(SDLK_RIGHT, false);
    EXPECT_EQ(controller.get_state().speed, 0.0f);
    controller.stick(-32768, 0);
    EXPECT_NEAR(controller.get_state().angle, PI, 1e-5);
    // Buttons other than directions leave the vector alone.
    controller.button(SDLK_z, true);
    controller.button(SDLK_z, false);
    EXPECT_NEAR(controller.get_state().speed, 1.0f, 1e-5);
}

TEST(Controller, KeyAndJoystickShareOneFireButton) {
    CController controller;
    controller.save_old();
    controller.button(SDLK_z, true);
    controller.jbutton(0, true);
    EXPECT_EQ(controller.get_state().fire, 2);
    controller.save_old();
    controller.jbutton(0, false); // Z is still held, but the set has no counts
    EXPECT_EQ(controller.get_state().fire, -1);
    EXPECT_FALSE(controller.held(BUTTON_FIRE));
}

// Bindings from the settings: the new key works its action and the old one
// no longer does (it still works the menus, below); a held button is let go
// when the map changes; the joystick's pause button is left to the engine;
// names round-trip.
TEST(Controller, ABoundKeyMapReplacesTheDefaults) {
    CController controller;
    controller.button(SDLK_UP, true);
    SKeyMap map;
    map.bind_key(ACTION_FIRE, SDLK_SPACE);
    map.bind_key(ACTION_UP, SDLK_w);
    map.bind_button(JOY_FIRE, 5);
    controller.set_key_map(map);
    EXPECT_FALSE(controller.held(BUTTON_UP));
    EXPECT_EQ(controller.get_state().speed, 0);
    EXPECT_TRUE(controller.handle_event(key_event(SDL_KEYDOWN, SDLK_z)));
    EXPECT_FALSE(controller.held(BUTTON_FIRE));
    EXPECT_TRUE(controller.handle_event(key_event(SDL_KEYDOWN, SDLK_SPACE)));
    EXPECT_TRUE(controller.held(BUTTON_FIRE));
    EXPECT_TRUE(controller.handle_event(key_event(SDL_KEYDOWN, SDLK_UP)));
    EXPECT_FALSE(controller.held(BUTTON_UP));
    EXPECT_TRUE(controller.handle_event(key_event(SDL_KEYDOWN, SDLK_w)));
    EXPECT_TRUE(controller.held(BUTTON_UP));
    EXPECT_FALSE(controller.handle_event(key_event(SDL_KEYDOWN, SDLK_q)));
    EXPECT_TRUE(controller.handle_event(joy_button_event(SDL_JOYBUTTONDOWN, 5)));
    EXPECT_FALSE(controller.handle_event(joy_button_event(SDL_JOYBUTTONDOWN, 0)));
    EXPECT_FALSE(controller.handle_event(joy_button_event(SDL_JOYBUTTONDOWN, 7))); // pause

    for (int key = SDLK_FIRST; key < SDLK_LAST; ++key) {
        const std::string name = key_name(static_cast<SDLKey>(key));
        if (!name.empty()) {
            EXPECT_EQ(key_of_name(name), key) << name;
        }
    }
    EXPECT_EQ(key_name(SDLK_ESCAPE), "");
    EXPECT_EQ(key_name(SDLK_F5), "");
    EXPECT_EQ(key_name(SDLK_LSHIFT), "left shift");
}

// Whatever the bindings, the menus answer to the arrows, Z and X, besides
// the bound keys: a level that binds every action to odd keys cannot lock
// the player out. A default key bound to another menu action works that one.
TEST(Controller, TheMenusAlwaysAnswerToTheDefaultKeys) {
    struct {
        const char* name;
        SDLKey up, fire, cancel; // bindings
        SDLKey pressed;
        EMenuKey key;
    } cases[] = {
        {"odd keys, arrow", SDLK_KP8, SDLK_KP5, SDLK_KP0, SDLK_UP, MENU_UP},
        {"odd keys, Z", SDLK_KP8, SDLK_KP5, SDLK_KP0, SDLK_z, MENU_CONFIRM},
        {"odd keys, X", SDLK_KP8, SDLK_KP5, SDLK_KP0, SDLK_x, MENU_CANCEL},
        {"odd keys, the bound one", SDLK_KP8, SDLK_KP5, SDLK_KP0, SDLK_KP5, MENU_CONFIRM},
        {"fire and cancel swapped, Z", SDLK_UP, SDLK_x, SDLK_z, SDLK_z, MENU_CANCEL},
        {"fire and cancel swapped, X", SDLK_UP, SDLK_x, SDLK_z, SDLK_x, MENU_CONFIRM},
        {"a key of play", SDLK_KP8, SDLK_KP5, SDLK_KP0, SDLK_LSHIFT, MENU_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CController controller;
        SKeyMap map;
        map.bind_key(ACTION_UP, c.up);
        map.bind_key(ACTION_FIRE, c.fire);
        map.bind_key(ACTION_CANCEL, c.cancel);
        controller.set_key_map(map);
        CMenuKeys menu;
        menu.update(controller);
        controller.save_old();
        controller.handle_event(key_event(SDL_KEYDOWN, c.pressed));
        EXPECT_EQ(menu.update(controller), c.key);
    }
}

// Menu keys from a joystick's stick: pushed more than half way it holds the
// direction it points to most; a smaller push holds nothing.
TEST(Controller, TheStickWorksTheMenus) {
    CController controller;
    CMenuKeys menu;
    const struct {
        int x, y;
        EMenuKey key;
    } pushes[] = {
        {0, 0, MENU_NONE},           {0, -30000, MENU_UP},  {0, -30000, MENU_NONE},
        {30000, -10000, MENU_RIGHT}, {-9000, 0, MENU_NONE}, {-30000, 5000, MENU_LEFT},
        {2000, 31000, MENU_DOWN},
    };
    for (const auto& push : pushes) {
        controller.save_old();
        controller.stick(push.x, push.y);
        EXPECT_EQ(menu.update(controller), push.key) << push.x << ", " << push.y;
    }
}

// Presses within one slow pass are not lost: each becomes a menu key of its
// own, in order, one a pass.
TEST(Controller, MenuPressesOfOnePassWaitTheirTurn) {
    CController controller;
    CMenuKeys menu;
    controller.save_old();
    for (SDLKey key : {SDLK_DOWN, SDLK_DOWN, SDLK_z})
        for (Uint8 type : {SDL_KEYDOWN, SDL_KEYUP})
            controller.handle_event(key_event(type, key));
    std::vector<EMenuKey> seen;
    for (int pass = 0; pass < 4; ++pass) {
        seen.push_back(menu.update(controller));
        controller.save_old();
    }
    EXPECT_EQ(seen, (std::vector<EMenuKey>{MENU_DOWN, MENU_DOWN, MENU_CONFIRM, MENU_NONE}));
}
