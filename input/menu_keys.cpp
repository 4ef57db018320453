// CMenuKeys: one menu key a pass from the controller (menu_keys.h).
#include "input/menu_keys.h"

#include "input/controller.h"

#include <cmath>

namespace {

unsigned bit(EMenuKey key) {
    return 1u << key;
}

} // namespace

EMenuKey CMenuKeys::update(const CController& controller) {
    static const struct {
        EMenuKey key;
        EButton button;
    } keys[] = {{MENU_CONFIRM, BUTTON_FIRE}, {MENU_CANCEL, BUTTON_CANCEL},
                {MENU_UP, BUTTON_UP},        {MENU_DOWN, BUTTON_DOWN},
                {MENU_LEFT, BUTTON_LEFT},    {MENU_RIGHT, BUTTON_RIGHT}};
    unsigned held_now = 0;
    for (const auto& entry : keys)
        if (controller.menu_held(entry.button))
            held_now |= bit(entry.key);
    // A joystick's stick moves the vector, not the direction buttons: pushed
    // more than half way, it holds the direction it points to most.
    const SControllerState state = controller.get_state();
    if (!(held_now & (bit(MENU_UP) | bit(MENU_DOWN) | bit(MENU_LEFT) | bit(MENU_RIGHT))) &&
        state.speed >= 0.5f) {
        const float x = std::cos(state.angle), y = std::sin(state.angle);
        if (std::fabs(x) > std::fabs(y))
            held_now |= bit(x > 0 ? MENU_RIGHT : MENU_LEFT);
        else
            held_now |= bit(y > 0 ? MENU_UP : MENU_DOWN);
    }
    const unsigned before = fresh ? held_now : held_before;
    fresh = false;
    held_before = held_now;
    // Every press of this pass, in the order it came, waits its turn: two
    // taps within one slow pass are two menu keys, one a pass.
    unsigned queued_now = 0;
    for (EButton tap : controller.menu_taps()) {
        for (const auto& entry : keys)
            if (entry.button == tap && queue.size() < QUEUE_LIMIT) {
                queue.push_back(entry.key);
                queued_now |= bit(entry.key);
            }
    }
    // A direction the stick pushed into holds without a tap.
    for (const auto& entry : keys)
        if ((held_now & bit(entry.key)) && !(before & bit(entry.key)) &&
            !(queued_now & bit(entry.key)) && queue.size() < QUEUE_LIMIT)
            queue.push_back(entry.key);
    if (!queue.empty()) {
        const EMenuKey next = queue.front();
        queue.pop_front();
        held_passes = 0;
        return next;
    }
    // Only the directions repeat: confirming or going back twice by holding
    // a button would skip a screen.
    for (const auto& entry : keys) {
        if (entry.key < MENU_UP || entry.key > MENU_RIGHT || !(held_now & bit(entry.key)))
            continue;
        ++held_passes;
        if (held_passes >= REPEAT_DELAY && (held_passes - REPEAT_DELAY) % REPEAT_EVERY == 0)
            return entry.key;
        return MENU_NONE;
    }
    held_passes = 0;
    return MENU_NONE;
}

void CMenuKeys::reset() {
    fresh = true;
    held_passes = 0;
    queue.clear();
}
