// Sprites and the sprite manager: identifiers, motion and its limits,
// animation timing, decay, followers and the gone-queries. Sheets are
// headless (grid and animations only), so nothing here draws.
#include "graphics/sheet_description.h"
#include "graphics/sprite.h"
#include "graphics/sprite_manager.h"
#include "graphics/sprite_sheet_manager.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The fixture gives each test its own sheet manager and sprite manager, so identifiers start again
// at 1 and no sprite is left over from another test.
class SpriteManagerTest : public testing::Test {
  protected:
    void SetUp() override {
        // The description gives 32x32 frames and three animations written as pairs of frame and
        // pause: frame 0 for 2 steps then frame 1 for 3, frame 4 for 1, and frames 5 and 6 for 1
        // each. The timing tests below count on these numbers.
        SSheetDescription d = parse_sheet_description("32x32;\n0 2 1 3;4 1;5 1 6 1;");
        // The sheet is registered under the name that create() asks for. At 128x64 it holds 4 by 2
        // frames of 32x32, so the highest frame used, 6, lies within it.
        sheets.adopt("ship.png", std::make_unique<CSpriteSheet>(d.frame_width, d.frame_height, 128,
                                                                64, std::move(d.animations)));
    }
    unsigned create(Layer layer = LAYER_ENEMY) { return manager.create_sprite("ship.png", layer); }
    // Looks the sprite up by identifier at each call, so a test that expects a removal asks
    // get_sprite() itself instead of coming through here.
    CSprite& sprite(unsigned id) {
        CSprite* s = manager.get_sprite(id);
        EXPECT_NE(s, nullptr) << "sprite " << id;
        return *s;
    }

    CSpriteSheetManager sheets;
    // Must stay declared after the sheets: members are built in order of declaration and destroyed
    // in reverse, so the sheet manager passed in here exists before this one and outlives it.
    CSpriteManager manager{sheets};
};

TEST_F(SpriteManagerTest, IdentifiersAreTheSmallestFreeOnes) {
    EXPECT_EQ(create(), 1u);
    EXPECT_EQ(create(), 2u);
    EXPECT_EQ(create(), 3u);
    manager.destroy_sprite(2);
    EXPECT_EQ(manager.get_sprite(2), nullptr);
    EXPECT_EQ(create(), 2u);
    EXPECT_EQ(create(), 4u);
    // Freeing a low and a high one: the low one comes back first.
    manager.destroy_sprite(4);
    manager.destroy_sprite(1);
    EXPECT_EQ(create(), 1u);
    EXPECT_EQ(create(), 4u);
    EXPECT_EQ(create(), 5u);
    // Identifiers that name nothing are ignored.
    manager.destroy_sprite(0);
    manager.destroy_sprite(99);
    EXPECT_EQ(manager.count(), 5u);
}

TEST_F(SpriteManagerTest, NewSpriteHasStartingValues) {
    // LAYER_HERO differs from the default of create(), so the layer check below proves that the
    // argument reaches the sprite.
    CSprite& s = sprite(create(LAYER_HERO));
    EXPECT_EQ(s.get_xpos(), 0);
    EXPECT_EQ(s.get_ypos(), 0);
    EXPECT_EQ(s.get_alpha(), 1);
    EXPECT_EQ(s.get_scale(), 1);
    EXPECT_EQ(s.get_frame(), 0);
    EXPECT_FALSE(s.is_animating());
    EXPECT_EQ(s.get_layer(), LAYER_HERO);
    EXPECT_EQ(s.get_width(), 32);
}

// Bounds are inclusive: one scaled frame beyond the edge still stays.
TEST_F(SpriteManagerTest, OffFieldBoundsAfterTheMove) {
    // For a 32 pixel frame at scale 1, x may lie from -32 to 416 and y from -32 to 480 after the
    // move. 415 + 1 = 416 stays, while 416 + 0.5 = 416.5 goes. The last case moves inward, but 499
    // is still outside, so the direction of travel does not matter.
    struct {
        float x, y, x_speed, y_speed;
        bool stays;
    } cases[] = {
        {415, 100, 1, 0, true},      {416, 100, 0.5f, 0, false},  {-31, 100, -1, 0, true},
        {-32, 100, -0.5f, 0, false}, {100, 479, 0, 1, true},      {100, 480, 0, 0.5f, false},
        {100, -31, 0, -1, true},     {100, -32, 0, -0.5f, false}, {500, 100, -1, 0, false},
    };
    for (const auto& c : cases) {
        unsigned id = create();
        sprite(id).set_position(c.x, c.y, 0);
        sprite(id).set_speed(c.x_speed, c.y_speed, 0);
        manager.think();
        EXPECT_EQ(manager.get_sprite(id) != nullptr, c.stays)
            << "from (" << c.x << ", " << c.y << ") by (" << c.x_speed << ", " << c.y_speed << ")";
        manager.destroy_sprite(id);
    }
}

TEST_F(SpriteManagerTest, BoundsFollowTheScale) {
    unsigned id = create();
    sprite(id).set_scale(2, 0);
    // At rest exactly on the limit for the doubled frame, the sprite stays; the later move to
    // 448.5 takes it out.
    sprite(id).set_position(448, 100, 0); // 384 + 2 * 32
    manager.think();
    ASSERT_NE(manager.get_sprite(id), nullptr);
    sprite(id).set_speed(0.5f, 0, 0);
    manager.think();
    EXPECT_EQ(manager.get_sprite(id), nullptr);
}

TEST_F(SpriteManagerTest, FadeStopsAtItsLimitAndKeepsTheSprite) {
    CSprite& s = sprite(create());
    s.set_position(100, 100, 0);
    s.set_alpha_speed(-0.1f);
    // Ten steps of 0.1 would bring alpha from 1 to 0 in exact arithmetic; the spare ones allow for
    // float rounding and show that alpha goes no lower.
    for (int i = 0; i < 12; ++i)
        manager.think();
    EXPECT_EQ(s.get_alpha(), 0);
    EXPECT_EQ(s.get_alpha_speed(), 0);

    s.set_alpha_limit(0.2f, 0.6f);
    s.set_alpha_speed(0.25f);
    manager.think(); // 0.25
    manager.think(); // 0.5
    EXPECT_FLOAT_EQ(s.get_alpha(), 0.5f);
    manager.think(); // passes 0.6
    EXPECT_FLOAT_EQ(s.get_alpha(), 0.6f);
    EXPECT_EQ(s.get_alpha_speed(), 0);
    // Setting alpha does not clamp it; only the next step does.
    s.set_alpha(0.1f);
    EXPECT_FLOAT_EQ(s.get_alpha(), 0.1f);
    // The speed is 0 since the limit was reached, so this step shows that the clamp works on a
    // sprite that is not fading: 0.1 is raised to the lower limit of 0.2.
    manager.think();
    EXPECT_FLOAT_EQ(s.get_alpha(), 0.2f);
}

TEST_F(SpriteManagerTest, ScaleStopsAtItsLimit) {
    CSprite& s = sprite(create());
    s.set_position(100, 100, 0);
    s.set_scale_limit(0.5f, 2);
    s.set_scale_speed(-0.1f);
    // Scale falls from 1 to 0.5 in five steps; the other three show that it stays there.
    for (int i = 0; i < 8; ++i)
        manager.think();
    EXPECT_FLOAT_EQ(s.get_scale(), 0.5f);
    EXPECT_EQ(s.get_scale_speed(), 0);
    // From 0.5 the steps give 1.5, then 2.5, which is cut to the upper limit of 2 and clears the
    // speed.
    s.set_scale_speed(1);
    manager.think();
    manager.think();
    EXPECT_FLOAT_EQ(s.get_scale(), 2);
    EXPECT_EQ(s.get_scale_speed(), 0);
}

TEST_F(SpriteManagerTest, ScaleReachingZeroRemovesTheSpriteInThatStep) {
    unsigned id = create();
    CSprite& s = sprite(id);
    s.set_position(100, 100, 0);
    s.set_scale(0.15f, -0.1f);
    // Asking while the sprite lives makes the manager remember its removal for the question at the
    // end.
    manager.sprite_destroyed(id);
    manager.think(); // 0.05
    ASSERT_NE(manager.get_sprite(id), nullptr);
    // 0.05 - 0.1 falls below zero. The sprite is gone after this call, so the reference s must not
    // be used from here on.
    manager.think(); // clamped to 0: removed now
    EXPECT_EQ(manager.get_sprite(id), nullptr);
    EXPECT_TRUE(manager.sprite_destroyed(id));
}

TEST_F(SpriteManagerTest, SetScaleKeepsScaleThatIsNotPositive) {
    CSprite& s = sprite(create());
    s.set_scale(1.5f, 0);
    for (float value : {0.0f, -1.0f}) {
        // The refused scale does not void the whole call: the speed given with it is still taken.
        s.set_scale(value, 0.2f);
        EXPECT_EQ(s.get_scale(), 1.5f);
        EXPECT_EQ(s.get_scale_speed(), 0.2f);
    }
}

TEST_F(SpriteManagerTest, StartAnimationRefusesNumbersTheSheetLacks) {
    CSprite& s = sprite(create());
    // An unusual fixed frame serves as a marker: if a refused start touched the frame, the checks
    // in the loop would no longer find -3.
    s.set_frame(-3);
    const unsigned n = 3; // animations of ship.png
    // Animations count from 1, so 0 and n + 1 are both refused as the one to start. The third case
    // has a valid animation but a next one past the end, which refuses the call as well. A next of
    // 0 is allowed and means looping, as the following test uses it.
    for (auto [animation, next] : {std::pair{0u, 0u}, {n + 1, 0u}, {1u, n + 1}}) {
        EXPECT_FALSE(s.start_animation(animation, next)) << animation << " then " << next;
        EXPECT_FALSE(s.is_animating());
        EXPECT_EQ(s.get_frame(), -3);
    }
    EXPECT_TRUE(s.start_animation(n, n));
    EXPECT_TRUE(s.is_animating());
}

// Animation 1 has two steps with pauses 2 and 3 and loops.
TEST_F(SpriteManagerTest, LoopingAnimationShowsEachStepForItsPause) {
    CSprite& s = sprite(create());
    s.set_position(100, 100, 0);
    ASSERT_TRUE(s.start_animation(1, 0));
    std::vector<unsigned> steps;
    // Each step is read after think(), so the showing before the first call counts towards the
    // pause of 2. The step therefore changes at calls 2, 5, 7 and 10, a cycle of 2 + 3 = 5 calls.
    for (int i = 0; i < 10; ++i) {
        manager.think();
        steps.push_back(s.get_step());
    }
    EXPECT_EQ(steps, (std::vector<unsigned>{0, 1, 1, 1, 0, 0, 1, 1, 1, 0}));
    EXPECT_EQ(s.get_animation(), 1u);
}

TEST_F(SpriteManagerTest, AnimationMovesOnToItsNext) {
    CSprite& s = sprite(create());
    s.set_position(100, 100, 0);
    ASSERT_TRUE(s.start_animation(2, 3)); // one step of pause 1, then animation 3
    manager.think();
    EXPECT_EQ(s.get_animation(), 3u);
    EXPECT_EQ(s.get_step(), 0u);
    manager.think();
    EXPECT_EQ(s.get_step(), 1u);
    manager.think();
    EXPECT_EQ(s.get_animation(), 3u); // the named next stays the next
    EXPECT_EQ(s.get_step(), 0u);
    // A fixed frame stops the animation.
    s.set_frame(-2);
    EXPECT_FALSE(s.is_animating());
}

TEST_F(SpriteManagerTest, StepWithoutPositivePauseIsHeld) {
    // The two animations begin with pauses of 0 and -2. Each has a second step with a pause of 1,
    // so wrongly moving on would show as a step other than 0.
    SSheetDescription d = parse_sheet_description("8x8;\n0 0 1 1;0 -2 1 1;");
    sheets.adopt("held.png", std::make_unique<CSpriteSheet>(8, 8, 16, 8, std::move(d.animations)));
    for (unsigned animation : {1u, 2u}) {
        CSprite& s = sprite(manager.create_sprite("held.png", LAYER_ENEMY));
        s.set_position(100, 100, 0);
        ASSERT_TRUE(s.start_animation(animation, 0));
        for (int i = 0; i < 5; ++i)
            manager.think();
        EXPECT_EQ(s.get_step(), 0u) << "animation " << animation;
    }
}

TEST_F(SpriteManagerTest, DecayCountsDownToRemoval) {
    unsigned one = create();
    unsigned zero = create();
    unsigned three = create();
    for (unsigned id : {one, zero, three})
        sprite(id).set_position(100, 100, 0);
    sprite(one).set_decay(1);
    // A decay of 0 means no countdown at all, not removal at once; the hundred extra steps at the
    // end confirm it.
    sprite(zero).set_decay(0);
    sprite(three).set_decay(3);
    manager.think();
    EXPECT_EQ(manager.get_sprite(one), nullptr);
    EXPECT_NE(manager.get_sprite(zero), nullptr);
    manager.think();
    EXPECT_NE(manager.get_sprite(three), nullptr);
    manager.think();
    EXPECT_EQ(manager.get_sprite(three), nullptr);
    for (int i = 0; i < 100; ++i)
        manager.think();
    EXPECT_NE(manager.get_sprite(zero), nullptr);
}

TEST_F(SpriteManagerTest, MotionSpinAndDirection) {
    CSprite& s = sprite(create());
    s.set_position(100, 100, 10);
    // Sets a speed of 2 in direction 90 degrees, which is down the field as y grows downward, and
    // puts the angle of 10 given above back to 0. The x speed is compared with a tolerance because
    // the cosine of 90 degrees is not exactly zero in floats.
    s.set_angle(2, 90);
    EXPECT_FLOAT_EQ(s.get_angle(), 0);
    EXPECT_NEAR(s.get_x_speed(), 0, 1e-6);
    EXPECT_FLOAT_EQ(s.get_y_speed(), 2);
    EXPECT_FLOAT_EQ(s.get_direction(), 90);
    EXPECT_FLOAT_EQ(s.get_speed(), 2);
    manager.think();
    EXPECT_NEAR(s.get_xpos(), 100, 1e-4);
    EXPECT_FLOAT_EQ(s.get_ypos(), 102);
    // The speed is the length of (-3, 4), which is 5, and the direction is atan2(4, -3), about
    // 126.87 degrees. The third value is the spin, added to the angle at each step.
    s.set_speed(-3, 4, 5);
    EXPECT_FLOAT_EQ(s.get_speed(), 5);
    EXPECT_NEAR(s.get_direction(), 126.8699, 1e-3);
    manager.think();
    EXPECT_FLOAT_EQ(s.get_angle(), 5);
    EXPECT_NEAR(s.get_xpos(), 97, 1e-4);
}

TEST_F(SpriteManagerTest, FollowerSticksToItsLeaderUntilTheLeaderGoes) {
    unsigned follower = create(); // thinks before its leader
    unsigned leader = create();
    sprite(leader).set_position(50, 60, 0);
    sprite(leader).set_speed(1, 1, 0);
    sprite(follower).set_position(200, 200, 30);
    sprite(follower).set_speed(0, 2, 0);
    // Following goes by handle and not by identifier, because identifiers are reused and a handle
    // still tells the old leader from a later sprite.
    sprite(follower).set_follow(manager.handle_of(leader));
    manager.think();
    // The leader moves from (50, 60) to (51, 61) in this same step, and the follower is already
    // there although it thinks first. It would lag a step behind if it were placed during its own
    // turn. Its angle remains its own.
    EXPECT_EQ(sprite(follower).get_xpos(), 51);
    EXPECT_EQ(sprite(follower).get_ypos(), 61);
    EXPECT_EQ(sprite(follower).get_angle(), 30);

    manager.destroy_sprite(leader);
    manager.think();
    EXPECT_EQ(sprite(follower).get_follow(), 0u);
    // It kept its last place and moves on by its own speed.
    EXPECT_EQ(sprite(follower).get_xpos(), 51);
    EXPECT_EQ(sprite(follower).get_ypos(), 63);
    // A new sprite under the old leader's identifier is not followed.
    EXPECT_EQ(create(), leader);
    // The newcomer is put far away, so a follower that mistook it for its old leader would jump to
    // x = 300.
    sprite(leader).set_position(300, 300, 0);
    manager.think();
    EXPECT_EQ(sprite(follower).get_xpos(), 51);
}

TEST_F(SpriteManagerTest, FollowerOffFieldTestUsesItsOwnMove) {
    unsigned leader = create();
    unsigned follower = create();
    sprite(leader).set_position(100, 100, 0);
    sprite(follower).set_follow(manager.handle_of(leader));
    manager.think();
    ASSERT_EQ(sprite(follower).get_xpos(), 100);
    // Moved on its own it is beyond the left edge before it is glued back.
    sprite(follower).set_speed(-140, 0, 0);
    manager.think();
    EXPECT_EQ(manager.get_sprite(follower), nullptr);
}

TEST_F(SpriteManagerTest, SpriteOutsideTheDrawLayersStillMovesAndLeaves) {
    unsigned id = create(static_cast<Layer>(7));
    sprite(id).set_position(383, 100, 0);
    sprite(id).set_speed(16, 0, 0);
    manager.think();
    EXPECT_EQ(sprite(id).get_xpos(), 399);
    // This step reaches 415, still inside the limit of 416; the next reaches 431 and removes the
    // sprite.
    manager.think();
    manager.think();
    EXPECT_EQ(manager.get_sprite(id), nullptr);
}

TEST_F(SpriteManagerTest, SpriteDestroyedAnswersTrueExactlyOnceAfterRemoval) {
    unsigned walker = create();
    unsigned shot = create();
    sprite(walker).set_position(100, 100, 0);
    sprite(shot).set_position(100, 100, 0);
    sprite(walker).set_speed(0, -200, 0); // leaves the field in the first step
    // The first question puts the sprite under watch, and repeating it changes nothing. One
    // watched sprite then leaves by the field's edge and the other by destroy_sprite(), so both
    // ways of removal are covered.
    EXPECT_FALSE(manager.sprite_destroyed(walker));
    EXPECT_FALSE(manager.sprite_destroyed(walker));
    EXPECT_FALSE(manager.sprite_destroyed(shot));
    manager.think();
    manager.destroy_sprite(shot);
    EXPECT_TRUE(manager.sprite_destroyed(walker));
    EXPECT_TRUE(manager.sprite_destroyed(shot));
    // The identifiers are collected: further questions concern whatever
    // holds them then.
    EXPECT_EQ(create(), walker);
    sprite(walker).set_position(100, 100, 0);
    EXPECT_FALSE(manager.sprite_destroyed(walker));
    EXPECT_EQ(manager.count(), 1u);
}

TEST_F(SpriteManagerTest, SpriteDestroyedForUnknownIdentifierAnswersTrueAndCreatesNothing) {
    unsigned unwatched = create();
    manager.destroy_sprite(unwatched); // never asked about: not remembered
    // One identifier was used and freed, the others never named a sprite. Afterwards the count is
    // 0 and the next identifier is 1, so asking reserves nothing.
    for (unsigned id : {unwatched, 0u, 7u, 100000u}) {
        EXPECT_TRUE(manager.sprite_destroyed(id)) << id;
        EXPECT_EQ(manager.get_sprite(id), nullptr);
    }
    EXPECT_EQ(manager.count(), 0u);
    EXPECT_EQ(create(), 1u);
}

TEST_F(SpriteManagerTest, RemovalsDuringThinkSkipNoOther) {
    std::vector<unsigned> ids;
    for (int i = 0; i < 6; ++i) {
        ids.push_back(create());
        sprite(ids.back()).set_position(100, 100, 0);
        sprite(ids.back()).set_speed(0, 1, 0);
    }
    // 2, 3 and 6 (the last) go in the same step.
    for (unsigned id : {2u, 3u, 6u})
        sprite(id).set_decay(1);
    manager.think();
    for (unsigned id : {1u, 4u, 5u})
        EXPECT_EQ(sprite(id).get_ypos(), 101) << id;
    for (unsigned id : {2u, 3u, 6u})
        EXPECT_EQ(manager.get_sprite(id), nullptr) << id;
    EXPECT_EQ(create(), 2u);
    EXPECT_EQ(create(), 3u);
    EXPECT_EQ(create(), 6u);
}

TEST_F(SpriteManagerTest, SpriteSizeFollowsScale) {
    CSprite& s = sprite(create());
    // 32 * 1.5 = 48: the size reported is that of the scaled frame, not the one in the sheet.
    s.set_scale(1.5f, 0);
    EXPECT_EQ(s.get_width(), 48);
    EXPECT_EQ(s.get_height(), 48);
}

} // namespace
