// Keyboard and joystick mapped to logical buttons, edge states and the
// movement vector.
#include "input/controller.h"

#include <gtest/gtest.h>

TEST(Controller, PressAndReleaseWithinOnePassLeaveNoTrace) {
    CController controller;
    controller.save_old();
    controller.button(SDLK_z, true);
    controller.button(SDLK_z, false);
    EXPECT_EQ(controller.get_state().fire, 0);
}
