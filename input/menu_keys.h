// Menu navigation from the controller's buttons: one key a pass, each press
// counted (a tap shorter than a pass, and several presses within one slow
// pass, which wait their turn in order), or repeated while a direction is
// held (after a short delay, then a few times a second), as menus of the
// genre do. A joystick's stick pushed more than half way holds a direction
// too.
#pragma once

#include <cstddef>
#include <deque>

class CController;

enum EMenuKey {
    MENU_NONE,
    MENU_UP,
    MENU_DOWN,
    MENU_LEFT,
    MENU_RIGHT,
    MENU_CONFIRM, // fire
    MENU_CANCEL,  // cancel
};

class CMenuKeys {
  public:
    // Passes a held direction waits before it repeats, and between repeats.
    static constexpr int REPEAT_DELAY = 18;
    static constexpr int REPEAT_EVERY = 5;

    // Looks at the buttons once a pass; returns this pass's menu key.
    EMenuKey update(const CController& controller);
    // Forgets what was held, so that a button held now counts only once it
    // is pressed again (after a menu opens, say).
    void reset();

  private:
    // Presses waiting their turn; a backlog past this is dropped.
    static constexpr std::size_t QUEUE_LIMIT = 8;
    std::deque<EMenuKey> queue;
    unsigned held_before = 0; // bit per EMenuKey
    bool fresh = true;        // nothing seen yet: what is held is old
    int held_passes = 0;
};
