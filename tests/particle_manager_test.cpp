// Particles: the field bounds, lifetimes, the three emitters and the colour
// that new particles take.
#include "graphics/particle_manager.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace {

// Each case makes a single step, and think() returns true once the particle is finished. The edges
// lie at -2 and 386 across, -2 and 450 down: 385 + 1 = 386 stays while 385 + 1.5 = 386.5 goes, so
// the test is made on the moved position and the edge itself still counts as inside.
TEST(Particle, FieldBoundsAreInclusiveAfterTheMove) {
    struct {
        float x, y, x_speed, y_speed;
        bool stays;
    } cases[] = {
        {385, 100, 1, 0, true},     {385, 100, 1.5f, 0, false}, {-1, 100, -1, 0, true},
        {-1, 100, -1.5f, 0, false}, {100, 449, 0, 1, true},     {100, 449, 0, 1.5f, false},
        {100, -1, 0, -1, true},     {100, -1, 0, -1.5f, false},
    };
    for (const auto& c : cases) {
        // A lifetime of 10 cannot run out in one step, which leaves the bounds as the sole reason
        // to finish.
        CParticle p({1, 1, 1, 1}, c.x, c.y, c.x_speed, c.y_speed, 10);
        EXPECT_EQ(!p.think(), c.stays)
            << "from (" << c.x << ", " << c.y << ") by (" << c.x_speed << ", " << c.y_speed << ")";
    }
}

TEST(Particle, FinishesWhenItsLifetimeReachesZero) {
    CParticle p({1, 1, 1, 1}, 100, 100, 0, 0, 3);
    EXPECT_FALSE(p.think());
    EXPECT_FALSE(p.think());
    EXPECT_TRUE(p.think());
}

class ParticleManagerTest : public testing::Test {
  protected:
    // Restarts std::rand from one seed before each test, so that whatever is drawn from it repeats
    // from run to run.
    void SetUp() override { std::srand(12345); }
    const CParticle& particle(size_t index) const {
        // The first * reads the iterator, the second the pointer it holds. The index must be below
        // count(), as nothing checks it here.
        return **std::next(manager.get_particles().begin(), static_cast<long>(index));
    }
    size_t count() const { return manager.get_particles().size(); }

    CParticleManager manager;
};

// Speed is the distance divided by the lifetime: 30 / 30 = 1 up to 59 / 30, about 1.97 pixels a
// step. From the middle of the field 59 pixels reach no edge, so all 200 go together on the 30th
// step.
TEST_F(ParticleManagerTest, CreateFromFliesThirtyToFiftyNinePixelsInItsLifetime) {
    for (int i = 0; i < 200; ++i)
        manager.create_from(192, 224, 30);
    ASSERT_EQ(count(), 200u);
    for (const auto& p : manager.get_particles()) {
        float speed = std::hypot(p->x_speed, p->y_speed);
        EXPECT_GE(speed, 1.0f - 1e-5f);
        EXPECT_LE(speed, 59.0f / 30 + 1e-5f);
        EXPECT_EQ(p->x, 192);
        EXPECT_EQ(p->y, 224);
    }
    for (int i = 0; i < 29; ++i)
        manager.think();
    EXPECT_EQ(count(), 200u);
    manager.think();
    EXPECT_EQ(count(), 0u);
}

TEST_F(ParticleManagerTest, CreateToArrivesOnItsLastStep) {
    for (int i = 0; i < 50; ++i)
        manager.create_to(192, 224, 10);
    for (const auto& p : manager.get_particles()) {
        // Before any step, each particle stands 30 to 59 pixels from the point it will fly to.
        float d = std::hypot(p->x - 192, p->y - 224);
        EXPECT_GE(d, 30 - 1e-3f);
        EXPECT_LE(d, 59 + 1e-3f);
    }
    for (int i = 0; i < 9; ++i)
        manager.think();
    ASSERT_EQ(count(), 50u);
    // Last drawn one step short of the point; the 10th step reaches it.
    for (const auto& p : manager.get_particles()) {
        EXPECT_NEAR(p->x + p->x_speed, 192, 1e-3);
        EXPECT_NEAR(p->y + p->y_speed, 224, 1e-3);
    }
    manager.think();
    EXPECT_EQ(count(), 0u);
}

// Angles are in degrees: 90 flies towards greater y, 180 towards smaller x. The other component is
// only near zero, because the sine and cosine are rounded.
TEST_F(ParticleManagerTest, CreateAngleFliesInTheGivenDirection) {
    manager.create_angle(100, 100, 20, 90);
    manager.create_angle(100, 100, 20, 180);
    ASSERT_EQ(count(), 2u);
    EXPECT_NEAR(particle(0).x_speed, 0, 1e-5);
    EXPECT_GT(particle(0).y_speed, 0);
    EXPECT_LT(particle(1).x_speed, 0);
    EXPECT_NEAR(particle(1).y_speed, 0, 1e-5);
}

TEST_F(ParticleManagerTest, LifetimeZeroMakesNoParticle) {
    manager.create_from(100, 100, 0);
    manager.create_angle(100, 100, 0, 45);
    manager.create_to(100, 100, 0);
    EXPECT_EQ(count(), 0u);
}

TEST_F(ParticleManagerTest, NewParticlesTakeTheCurrentColourAndKeepIt) {
    EXPECT_EQ(manager.get_colour().a, 1);
    manager.create_angle(100, 100, 20, 0);
    manager.set_colour(1, 0, 0, 0.5f);
    manager.create_angle(100, 100, 20, 0);
    manager.set_colour({0, 0, 1, 1});
    // A step taken after the last colour change shows that moving does not recolour particles
    // either.
    manager.think();
    ASSERT_EQ(count(), 2u);
    const RGBAcolour& white = particle(0).colour;
    const RGBAcolour& red = particle(1).colour;
    EXPECT_EQ(std::vector<float>({white.r, white.g, white.b, white.a}),
              std::vector<float>({1, 1, 1, 1}));
    EXPECT_EQ(std::vector<float>({red.r, red.g, red.b, red.a}),
              std::vector<float>({1, 0, 0, 0.5f}));
}

// Guards the loop that removes while it walks the container: stepping past the neighbour of a
// removed particle would leave a 1 behind or keep a 5 from moving. Runs of two and three and a
// removal at the very end are covered.
TEST_F(ParticleManagerTest, ConsecutiveRemovalsInOneStepSkipNoOther) {
    // Lifetimes 1, 1, 5, 1, 1, 1, 5, 1: every 1 goes in the first step.
    for (unsigned lifetime : {1u, 1u, 5u, 1u, 1u, 1u, 5u, 1u})
        manager.create_angle(100, 100, lifetime, 0);
    manager.think();
    ASSERT_EQ(count(), 2u);
    // Both survivors moved exactly once (speed = distance / 5 each).
    for (size_t i = 0; i < 2; ++i)
        EXPECT_FLOAT_EQ(particle(i).x, 100 + particle(i).x_speed);
    // The survivors have 4 of their 5 steps left, so these four calls end them.
    manager.think();
    manager.think();
    manager.think();
    manager.think();
    EXPECT_EQ(count(), 0u);
}

} // namespace
