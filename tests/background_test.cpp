// The background's per-frame advance and its setters; drawing is checked in
// tests/gl.
#include "graphics/background.h"

#include <gtest/gtest.h>

namespace {

// A new ground holds the values init sets, but the speed init is given.
TEST(Background, HundredStepsAtOneHundredthScrollOneRepeat) {
    CBack back;
    back.speed_y = 0.01f;
    for (int i = 0; i < 100; ++i)
        back.think();
    EXPECT_NEAR(back.scroll_y, 1.0f, 1e-5);
    EXPECT_EQ(back.scroll_x, 0);
    EXPECT_EQ(back.rotation_x, -45);
}

TEST(Background, SettersFeedTheAdvance) {
    CBack back;
    back.speed_y = 0.01f;
    back.set_speed(0, 0.02f);
    back.set_rotation_speed(0, 0, 1);
    back.set_fog_density(0.1f, -0.01f);
    for (int i = 0; i < 10; ++i)
        back.think();
    EXPECT_EQ(back.scroll_y, 0);
    EXPECT_NEAR(back.scroll_x, 0.2f, 1e-6);
    EXPECT_EQ(back.rotation_z, 10);
    EXPECT_NEAR(back.fog_density, 0, 1e-6);
    // Nothing is clamped: the fog thins on below zero.
    back.think();
    EXPECT_LT(back.fog_density, 0);
    for (int i = 0; i < 400; ++i)
        back.think();
    EXPECT_EQ(back.rotation_z, 411); // turns on without wrapping

    back.set_rotation(-45, 0, 0);
    EXPECT_EQ(back.rotation_x, -45);
    EXPECT_EQ(back.rotation_z, 0);
    back.set_fog_colour(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(back.fog_colour[2], 0.3f);
    EXPECT_EQ(back.fog_colour[3], 0.4f);
}

} // namespace
