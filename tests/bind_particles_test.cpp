// The particle_ script functions (bind_particles.cpp) through their real
// bindings on a bare host: argument order.
#include "support/script_binding_fixture.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Runs one Lua chunk that calls the three particle creators, then walks the manager's list in
// creation order to see where each argument ended up. The numbers within a call all differ, so two
// swapped arguments show as a wrong value.
TEST_F(ScriptEffectsApi, ParticleFunctionsTakeTheirArgumentsInOrder) {
    CParticleManager particles;
    start(&particles, nullptr, nullptr);
    ASSERT_EQ(run(state(), "particle_set_colour(0.25, 0.5, 0.75, 0.125)\n"
                           "particle_create_angle(100, 200, 20, 90)\n"
                           "particle_create_to(50, 60, 10)\n"
                           "for i = 1, 8 do particle_create_from(192, 224, 30) end"),
              "");
    const auto& list = particles.get_particles();
    // One angled, one converging and eight outgoing particles; a shorter list must stop the test,
    // since the iterator is dereferenced below without an end check.
    ASSERT_EQ(list.size(), 10u);
    auto it = list.begin();

    const CParticle& up = **it++;
    EXPECT_FLOAT_EQ(up.x, 100);
    EXPECT_FLOAT_EQ(up.y, 200);
    EXPECT_EQ(up.lifetime, 20u);
    EXPECT_NEAR(up.x_speed, 0, 1e-5);
    // At 90 the whole speed lies in y: a distance of 30 to 59 over lifetime 20 gives 1.5 to 2.95.
    EXPECT_GE(up.y_speed, 30.0f / 20 - 1e-5);
    EXPECT_LE(up.y_speed, 59.0f / 20 + 1e-5);
    EXPECT_FLOAT_EQ(up.colour.r, 0.25f);
    EXPECT_FLOAT_EQ(up.colour.g, 0.5f);
    EXPECT_FLOAT_EQ(up.colour.b, 0.75f);
    EXPECT_FLOAT_EQ(up.colour.a, 0.125f);

    // A converging particle arrives at its point when its lifetime ends.
    const CParticle& in = **it++;
    EXPECT_EQ(in.lifetime, 10u);
    EXPECT_NEAR(in.x + 10 * in.x_speed, 50, 1e-3);
    EXPECT_NEAR(in.y + 10 * in.y_speed, 60, 1e-3);

    for (; it != list.end(); ++it) {
        const CParticle& out = **it;
        EXPECT_FLOAT_EQ(out.x, 192);
        EXPECT_FLOAT_EQ(out.y, 224);
        EXPECT_EQ(out.lifetime, 30u);
        // The direction is left open, so only the velocity's length is bounded.
        float speed = std::hypot(out.x_speed, out.y_speed);
        EXPECT_GE(speed, 1.0f - 1e-5f);
        EXPECT_LE(speed, 59.0f / 30 + 1e-5f);
    }
}

} // namespace
