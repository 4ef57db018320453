// Time control's keys and steps (time_control.h).
#include "workbench/time_control.h"

bool CTimeControl::take_key(SDLKey key) {
    switch (key) {
    case SDLK_F6:
        paused = !paused;
        step_asked = false;
        return true;
    case SDLK_F7:
        if (paused)
            step_asked = true;
        return true;
    case SDLK_F8:
        slowness = slowness >= 4 ? 1 : slowness * 2;
        fast = false;
        return true;
    case SDLK_F9:
        fast = !fast;
        slowness = 1;
        return true;
    default:
        return false;
    }
}

int CTimeControl::steps_this_pass() {
    if (paused) {
        const bool step = step_asked;
        step_asked = false;
        return step ? 1 : 0;
    }
    if (slowness > 1)
        return ++passes % static_cast<unsigned>(slowness) == 0 ? 1 : 0;
    return fast ? 4 : 1;
}

std::string CTimeControl::label() const {
    if (paused)
        return "PAUSED  F7 STEPS";
    if (slowness > 1)
        return "SLOW  1/" + std::to_string(slowness);
    if (fast)
        return "FAST  X4";
    return "";
}
