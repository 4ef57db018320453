// The background_ script functions (bind_background.cpp) through their real
// bindings on a bare host: argument order.
#include "support/script_binding_fixture.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Each call passes values that differ where order matters, so two swapped arguments would fail a
// check.
TEST_F(ScriptEffectsApi, BackgroundFunctionsTakeTheirArgumentsInOrder) {
    CBack ground;
    ground.speed_y = 0.01f;
    // Only the background is handed to the host; the other two places stay null, as these
    // functions are tested alone.
    start(nullptr, &ground, nullptr);

    // An empty string means the script ran without error. ASSERT stops here otherwise, as the
    // checks below would only compare untouched values.
    ASSERT_EQ(run(state(), "background_set_speed(0.5, 0.25)\n"
                           "background_set_rotation(10, 20, 30)\n"
                           "background_set_rotation_speed(0, 0, 1)\n"
                           "background_set_fog_colour(0.1, 0.2, 0.3, 0.4)\n"
                           "background_set_fog_density(0.2, -0.01)"),
              "");
    // The script gives the vertical speed first, then the horizontal one.
    EXPECT_FLOAT_EQ(ground.speed_y, 0.5f);
    EXPECT_FLOAT_EQ(ground.speed_x, 0.25f);
    EXPECT_FLOAT_EQ(ground.rotation_x, 10);
    EXPECT_FLOAT_EQ(ground.rotation_y, 20);
    EXPECT_FLOAT_EQ(ground.rotation_z, 30);
    EXPECT_FLOAT_EQ(ground.rotation_speed_x, 0);
    EXPECT_FLOAT_EQ(ground.rotation_speed_y, 0);
    EXPECT_FLOAT_EQ(ground.rotation_speed_z, 1);
    EXPECT_FLOAT_EQ(ground.fog_colour[0], 0.1f);
    EXPECT_FLOAT_EQ(ground.fog_colour[1], 0.2f);
    EXPECT_FLOAT_EQ(ground.fog_colour[2], 0.3f);
    EXPECT_FLOAT_EQ(ground.fog_colour[3], 0.4f);
    // Read before any think(), so the density has not yet moved by its speed.
    EXPECT_FLOAT_EQ(ground.fog_density, 0.2f);
    EXPECT_FLOAT_EQ(ground.fog_density_speed, -0.01f);

    // The rotation speed turns the ground from where it stands, about z only.
    for (int frame = 0; frame < 3; ++frame)
        ground.think();
    EXPECT_FLOAT_EQ(ground.rotation_x, 10);
    // 30 plus three frames of 1.
    EXPECT_FLOAT_EQ(ground.rotation_z, 33);
}

} // namespace
