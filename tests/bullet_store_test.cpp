// The bullet store alone, without a window, a sprite manager or a script:
// a bullet from its making to each kind of end, identifiers and
// gone-queries, a leaving bullet's number held until the pass files its
// end, the pass with its callbacks, steering and delay, bursts, and the
// sheets the bullets keep.
#include "gameplay/bullet_store.h"
#include "graphics/quad_batch.h"
#include "graphics/sheet_description.h"
#include "graphics/sprite_sheet.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The hero at (192, 100), 32 pixels wide: a 10-pixel bullet (r = 3) hits
// within 6 and grazes within 19.
struct SFakeContacts final : IBulletContacts {
    SHeroReach hero{192, 100, 16, false};
    std::vector<std::pair<float, float>> grazes;
    int hits = 0;
    std::function<void()> on_hit;
    SHeroReach reach() override { return hero; }
    void grazed(float x, float y, const SHeroReach&) override { grazes.emplace_back(x, y); }
    void hit() override {
        ++hits;
        if (on_hit)
            on_hit();
    }
};

std::shared_ptr<CSpriteSheet> bullet_sheet();

class BulletStore : public testing::Test {
  protected:
    BulletStore() {
        sheet = bullet_sheet();
        kind.sheet = sheet;
        kind.frame = 3;
    }
    unsigned make(float x, float y, float speed = 0, float angle = 0) {
        return store.create(kind, x, y, speed, angle);
    }
    SBulletBody& body(unsigned id) {
        SBulletBody* found = store.find(id);
        EXPECT_NE(found, nullptr) << "bullet " << id;
        static SBulletBody none;
        return found ? *found : none;
    }
    // A frame as the game steps it: motion, then the pass.
    void frame() {
        store.move();
        store.pass(contacts);
    }

    std::shared_ptr<CSpriteSheet> sheet;
    SBulletKind kind;
    SFakeContacts contacts;
    CBulletStore store;
};

std::shared_ptr<CSpriteSheet> bullet_sheet() {
    // 10 x 10 cells in a 40 x 10 image; animation 1 shows cells 0 and 1 for
    // 2 and 3 frames.
    SSheetDescription d = parse_sheet_description("10x10;\n0 2 1 3;");
    return std::make_shared<CSpriteSheet>(d.frame_width, d.frame_height, 40, 10,
                                          std::move(d.animations));
}

// Every way a bullet ends: what ends it, that its number is free and the
// gone-query tells it once, the reason counted, and the burst it leaves (or
// not), which touches nothing, lasts its frames, and holds the sheet until
// it is over.
TEST(BulletStoreAlone, ABulletLivesFromItsMakingToEachKindOfEnd) {
    using FEnd = std::function<void(CBulletStore&, SFakeContacts&, unsigned)>;
    struct SCase {
        const char* name;
        EBulletEnd why;
        bool bursts;
        FEnd end;
    };
    const SCase cases[] = {
        {"left the field", END_LEFT_FIELD, false,
         [](CBulletStore& store, SFakeContacts& contacts, unsigned id) {
             store.find(id)->set_angle(30, 0); // 400: more than a cell past 384
             store.move();
             // Gone from every question but its number, until the pass.
             EXPECT_EQ(store.find(id), nullptr);
             EXPECT_TRUE(store.filed(id));
             EXPECT_EQ(store.count(), 2u);
             EXPECT_FALSE(store.gone_query(id));
             store.pass(contacts);
         }},
        {"cleared", END_CLEARED, true,
         [](CBulletStore& store, SFakeContacts&, unsigned) {
             std::vector<std::pair<float, float>> sparks;
             EXPECT_EQ(store.clear(370, 250, 5, END_CLEARED,
                                   [&](float x, float y) { sparks.emplace_back(x, y); }),
                       1);
             ASSERT_EQ(sparks.size(), 1u);
             EXPECT_EQ(sparks[0].first, 370);
         }},
        {"destroyed by a script", END_DESTROYED, true,
         [](CBulletStore& store, SFakeContacts&, unsigned id) { store.end(id, END_DESTROYED); }},
        {"vanished by its pattern", END_VANISHED, true,
         [](CBulletStore& store, SFakeContacts&, unsigned id) { store.end(id, END_VANISHED); }},
        {"hit the hero", END_HIT, true,
         [](CBulletStore& store, SFakeContacts& contacts, unsigned id) {
             contacts.hero.x = 370;
             contacts.hero.y = 250;
             contacts.on_hit = [&store, id] {
                 EXPECT_NE(store.find(id), nullptr) << "ended before its callback";
             };
             store.pass(contacts);
             EXPECT_EQ(contacts.hits, 1);
         }},
        {"a bomb", END_BOMB, true,
         [](CBulletStore& store, SFakeContacts&, unsigned) {
             EXPECT_EQ(store.clear(360, 240, 20, END_BOMB, [](float, float) {}), 1);
         }},
        {"the level's end", END_LEVEL, false,
         [](CBulletStore& store, SFakeContacts&, unsigned) { store.end_level(); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CBulletStore store;
        SFakeContacts contacts;
        std::weak_ptr<CSpriteSheet> sheet;
        unsigned id = 0, other = 0;
        {
            SBulletKind kind;
            kind.sheet = bullet_sheet();
            sheet = kind.sheet;
            id = store.create(kind, 370, 250, 0, 0);
            // A bullet far off, to show what ends the one and not the other.
            other = store.create(kind, 30, 400, 0, 0);
        }
        ASSERT_EQ(id, 1u);
        EXPECT_FALSE(store.gone_query(id));
        c.end(store, contacts, id);
        EXPECT_EQ(store.find(id), nullptr);
        EXPECT_FALSE(store.filed(id));
        EXPECT_EQ(store.find(other) != nullptr, c.why != END_LEVEL);
        EXPECT_TRUE(store.gone_query(id));
        EXPECT_TRUE(store.gone_query(id)); // told once; then it names nothing
        EXPECT_EQ(store.ended(c.why), c.why == END_LEVEL ? 2u : 1u);
        for (int why = END_LEFT_FIELD; why < END_REASONS; ++why) {
            if (why != c.why) {
                EXPECT_EQ(store.ended(static_cast<EBulletEnd>(why)), 0u) << why;
            }
        }
        ASSERT_EQ(store.bursts().size(), c.bursts ? 1u : 0u);
        if (c.bursts) {
            // Where the bullet ended; its number is free at once.
            EXPECT_EQ(store.bursts()[0].end, c.why);
            EXPECT_EQ(store.bursts()[0].x, 370);
            EXPECT_EQ(store.bursts()[0].y, 250);
            SBulletKind kind;
            kind.sheet = sheet.lock();
            EXPECT_EQ(store.create(kind, 100, 100, 0, 0), id);
            store.end(id, END_LEFT_FIELD);
            for (unsigned k = 0; k < CBulletStore::BURST_FRAMES; ++k)
                store.move();
            EXPECT_EQ(store.bursts().size(), 0u);
            EXPECT_EQ(contacts.hits, c.why == END_HIT ? 1 : 0); // the burst touches nothing
        }
        EXPECT_EQ(store.count(), c.why == END_LEVEL ? 0u : 1u);
        store.end(other, END_DESTROYED);
        store.end_level();
        EXPECT_EQ(store.sheet_count(), 0u);
        EXPECT_TRUE(sheet.expired()) << "the store still holds the sheet";
    }
}

// The burst: the picture where the bullet ended, growing by 0.2 of its scale
// and fading by 0.1 of its alpha a frame, for 10 frames; it stands still
// even where the bullet was accelerating, and touches nothing.
TEST_F(BulletStore, ABurstGrowsFadesStandsAndGoesAfterTenFrames) {
    const unsigned id = make(192 + 4, 100, 1, 0);
    body(id).set_acceleration(0.5f, 4);
    body(id).set_turn(3);
    frame(); // 197: a hit
    ASSERT_EQ(contacts.hits, 1);
    ASSERT_EQ(store.bursts().size(), 1u);
    const float angle = store.bursts()[0].angle;
    const float x = store.bursts()[0].x, y = store.bursts()[0].y;
    for (unsigned k = 1; k < CBulletStore::BURST_FRAMES; ++k) {
        frame();
        ASSERT_EQ(store.bursts().size(), 1u) << "frame " << k;
        const SBulletBody& burst = store.bursts()[0];
        EXPECT_NEAR(burst.scale, 1 + 0.2f * k, 1e-5);
        EXPECT_NEAR(burst.alpha, 1 - 0.1f * k, 1e-5);
        EXPECT_EQ(burst.x, x);
        EXPECT_EQ(burst.y, y);
        EXPECT_EQ(burst.angle, angle);
        EXPECT_FLOAT_EQ(burst.picture().colour.a, burst.alpha);
    }
    frame();
    EXPECT_EQ(store.bursts().size(), 0u);
    EXPECT_EQ(contacts.hits, 1);
    EXPECT_EQ(store.sheet_count(), 0u);
}

TEST_F(BulletStore, IdentifiersAreTheSmallestFreeAndHandlesNeverReachANewerBullet) {
    EXPECT_EQ(make(10, 10), 1u);
    EXPECT_EQ(make(20, 10), 2u);
    EXPECT_EQ(make(30, 10), 3u);
    const SHandle first = store.handle_of(1);
    store.end(1, END_DESTROYED);
    store.end(77, END_DESTROYED); // names nothing
    EXPECT_EQ(store.find(first), nullptr);
    EXPECT_EQ(make(40, 10), 1u);
    EXPECT_EQ(store.find(first), nullptr); // the old one's handle
    EXPECT_NE(store.find(store.handle_of(1)), nullptr);
    EXPECT_EQ(make(50, 10), 4u);
    store.end(4, END_DESTROYED);
    store.end(3, END_DESTROYED);
    EXPECT_EQ(store.id_end(), 3u); // trailing free slots go
    EXPECT_EQ(store.count(), 2u);
    EXPECT_TRUE(store.gone_query(99)); // never made: gone, and nothing is made
    EXPECT_EQ(store.count(), 2u);
}

// A bullet that left the field keeps its number until the pass reaches it:
// a callback earlier in the pass gets the numbers it always got, and finds
// the leaving bullet neither live nor gone.
TEST_F(BulletStore, ALeavingBulletsNumberIsHeldUntilThePassFilesItsEnd) {
    const unsigned hitting = make(192, 100);
    const unsigned leaving = make(380, 200, 20, 0);
    unsigned made_in_callback = 0;
    contacts.on_hit = [&] {
        if (made_in_callback != 0)
            return; // the next frame's hit
        EXPECT_EQ(store.find(leaving), nullptr);
        EXPECT_FALSE(store.gone_query(leaving));
        EXPECT_EQ(store.count(), 2u);
        made_in_callback = make(192, 100);
    };
    frame();
    EXPECT_EQ(made_in_callback, 3u);
    EXPECT_FALSE(store.filed(hitting));
    EXPECT_FALSE(store.filed(leaving));
    EXPECT_TRUE(store.gone_query(leaving));
    EXPECT_EQ(store.ended(END_LEFT_FIELD), 1u);
    // Made by a callback: not tested by the pass that made it, hits in the
    // next.
    EXPECT_EQ(contacts.hits, 1);
    frame();
    EXPECT_EQ(contacts.hits, 2);
}

// Contact: boundaries included, Euclidean, a graze once per bullet, the hit
// first, nothing while delayed or while the hero is protected.
TEST_F(BulletStore, ContactRadiiIncludeTheirBoundaries) {
    struct {
        float distance;
        EBulletContact result;
    } cases[] = {{0, CONTACT_HIT},
                 {6, CONTACT_HIT},
                 {6.1f, CONTACT_GRAZE},
                 {19, CONTACT_GRAZE},
                 {19.1f, CONTACT_NONE}};
    for (const auto& c : cases) {
        const unsigned id = make(192 + c.distance, 100);
        EXPECT_EQ(CBulletStore::contact(body(id), contacts.hero), c.result) << c.distance;
        store.end(id, END_DESTROYED);
    }
    const unsigned diagonal = make(204, 115); // 19.2 away
    EXPECT_EQ(CBulletStore::contact(body(diagonal), contacts.hero), CONTACT_NONE);
    const unsigned grazing = make(204, 100);
    EXPECT_EQ(CBulletStore::contact(body(grazing), contacts.hero), CONTACT_GRAZE);
    EXPECT_TRUE(body(grazing).grazed);
    EXPECT_EQ(CBulletStore::contact(body(grazing), contacts.hero), CONTACT_NONE);
    const unsigned delayed = make(192, 100);
    body(delayed).set_delay(1);
    store.move();
    EXPECT_EQ(CBulletStore::contact(body(delayed), contacts.hero), CONTACT_NONE);
    SHeroReach protected_hero = contacts.hero;
    protected_hero.hero_protected = true;
    EXPECT_EQ(CBulletStore::contact(body(make(192, 100)), protected_hero), CONTACT_NONE);
    // Its own radii replace the width's share.
    kind.hit_radius = 1;
    kind.graze_radius = 4;
    EXPECT_EQ(CBulletStore::contact(body(make(196, 100)), contacts.hero), CONTACT_HIT);
    EXPECT_EQ(CBulletStore::contact(body(make(196.5f, 100)), contacts.hero), CONTACT_GRAZE);
    EXPECT_EQ(CBulletStore::contact(body(make(212.5f, 100)), contacts.hero), CONTACT_NONE);
}

TEST_F(BulletStore, APassGrazesOnceAndPassesTheBulletsPlace) {
    make(204, 100);
    for (int k = 0; k < 5; ++k)
        frame();
    ASSERT_EQ(contacts.grazes.size(), 1u);
    EXPECT_EQ(contacts.grazes[0].first, 204);
    EXPECT_EQ(contacts.grazes[0].second, 100);
}

// What a bullet is made as: the cell or the animation of its kind, its
// scale, and a picture that faces its travel unless it keeps its own
// rotation and spins.
TEST_F(BulletStore, ABulletIsMadeAsItsKindSays) {
    const SBulletBody& framed = body(make(100, 200, 2, 90));
    EXPECT_EQ(framed.frame, 3);
    EXPECT_FALSE(framed.animating);
    EXPECT_NEAR(framed.x_speed, 0, 1e-6);
    EXPECT_FLOAT_EQ(framed.y_speed, 2);
    EXPECT_EQ(framed.angle, 0); // facing its travel: 90 - 90
    EXPECT_EQ(framed.picture().cell, 3);
    kind.animated = true;
    kind.frame = 1;
    kind.scale = 0.5f;
    kind.facing = false;
    kind.spin = 7;
    const unsigned animated = make(100, 200, 2, 45);
    EXPECT_TRUE(body(animated).animating);
    EXPECT_FLOAT_EQ(body(animated).width, 5);
    EXPECT_EQ(body(animated).angle, 0);
    EXPECT_TRUE(body(animated).picture().upright);
    // Cell 0 for two frames, cell 1 for three, and round again.
    const int cells[] = {0, 0, 1, 1, 1, 0, 0};
    for (int expected : cells) {
        EXPECT_EQ(body(animated).picture().cell, expected);
        store.move();
    }
    EXPECT_FLOAT_EQ(body(animated).angle, 7 * 7);
    EXPECT_FALSE(body(animated).picture().upright);
    // An animation the sheet lacks shows cell 0, still.
    kind.frame = 2;
    EXPECT_FALSE(body(make(100, 200)).animating);
    EXPECT_EQ(body(make(100, 200)).picture().cell, 0);
}

// Acceleration moves the speed toward its limit by the acceleration each
// frame, from either side, and stops there; the direction stays.
TEST_F(BulletStore, AccelerationBringsTheSpeedToItsLimit) {
    struct {
        float speed, acceleration, limit;
        std::vector<float> speeds; // after each frame
    } cases[] = {
        {1, 0.5f, 2.2f, {1.5f, 2, 2.2f, 2.2f}},
        {3, 1, 1.5f, {2, 1.5f, 1.5f}},
        {0, -0.25f, 0.5f, {0.25f, 0.5f, 0.5f}}, // the sign of the acceleration plays no part
        {2, 0.5f, 2, {2, 2}},
    };
    for (const auto& c : cases) {
        const unsigned id = make(100, 100, c.speed, 30);
        body(id).set_acceleration(c.acceleration, c.limit);
        float x = 100;
        for (float expected : c.speeds) {
            store.move();
            EXPECT_NEAR(body(id).speed(), expected, 1e-5) << c.speed << " toward " << c.limit;
            EXPECT_NEAR(body(id).direction(), 30, 1e-3);
            x += expected * std::cos(30 * 3.14159265f / 180);
            EXPECT_NEAR(body(id).x, x, 1e-3);
        }
        store.end(id, END_DESTROYED);
    }
}

// A turn rotates the direction of travel by its degrees every frame at the
// same speed; a facing picture turns with it, an upright one does not. A
// stopped bullet that accelerates starts along the direction it was given.
TEST_F(BulletStore, ATurnRotatesTheDirectionEveryFrame) {
    const unsigned facing = make(200, 200, 3, 0);
    body(facing).set_turn(2.5f);
    kind.facing = false;
    const unsigned upright = make(200, 200, 3, 0);
    body(upright).set_turn(-4);
    kind.facing = true;
    for (int frame = 1; frame <= 100; ++frame) {
        store.move();
        EXPECT_NEAR(body(facing).direction(), std::remainder(2.5f * frame, 360.0f), 1e-2) << frame;
        EXPECT_NEAR(body(facing).speed(), 3, 1e-4);
        EXPECT_NEAR(body(facing).angle, -90 + 2.5f * frame, 1e-3);
        EXPECT_NEAR(body(upright).direction(), std::remainder(-4.0f * frame, 360.0f), 1e-2);
        EXPECT_EQ(body(upright).angle, 0);
    }
    // Turning a full circle brings the bullet back near where it started.
    const unsigned circling = make(150, 150, 1, 90);
    body(circling).set_turn(3.6f);
    for (int frame = 0; frame < 100; ++frame)
        body(circling).advance();
    EXPECT_NEAR(body(circling).x, 150, 0.05);
    EXPECT_NEAR(body(circling).y, 150, 0.05);
    // Circling for an hour (a small circle, so it stays) it keeps its speed:
    // the rounding of a rotation a frame does not pile up.
    body(circling).set_turn(7);
    for (int frame = 0; frame < 216000; ++frame)
        body(circling).advance();
    EXPECT_NEAR(body(circling).speed(), 1, 1e-5);

    const unsigned standing = make(100, 100, 0, -90);
    body(standing).set_acceleration(0.5f, 4);
    body(standing).advance();
    body(standing).advance();
    EXPECT_NEAR(body(standing).y, 100 - 0.5f - 1, 1e-4);
    EXPECT_NEAR(body(standing).x, 100, 1e-4);
}

// Stopped is stopped: no speed, spin, acceleration or turn afterwards.
TEST_F(BulletStore, AStoppedBulletStaysWhereItIs) {
    kind.facing = false;
    kind.spin = 5;
    const unsigned id = make(100, 100, 2, 30);
    body(id).set_acceleration(0.5f, 4);
    body(id).set_turn(3);
    store.move();
    body(id).stop();
    const float x = body(id).x, y = body(id).y, angle = body(id).angle;
    for (int k = 0; k < 3; ++k)
        store.move();
    EXPECT_EQ(body(id).speed(), 0);
    EXPECT_EQ(body(id).x, x);
    EXPECT_EQ(body(id).y, y);
    EXPECT_EQ(body(id).angle, angle);
}

// A delayed bullet holds still for its frames, touches nothing, and appears:
// drawn from twice its size and transparent, growing to its size and
// opacity; then it moves and steers, and touches.
TEST_F(BulletStore, ADelayHoldsTheBulletStillAndItAppears) {
    const unsigned on_hero = make(192, 100);
    body(on_hero).set_delay(4);
    const unsigned id = make(100, 300, 2, 90);
    body(id).set_acceleration(1, 5);
    body(id).set_delay(4);
    EXPECT_FLOAT_EQ(body(id).picture().scale, 2);
    EXPECT_FLOAT_EQ(body(id).picture().colour.a, 0);
    for (int k = 1; k <= 4; ++k) {
        frame();
        EXPECT_TRUE(body(id).delayed()) << k;
        EXPECT_EQ(body(id).y, 300);
        EXPECT_FLOAT_EQ(body(id).picture().scale, 1 + (4 - k) / 4.0f);
        EXPECT_FLOAT_EQ(body(id).picture().colour.a, k / 4.0f);
    }
    EXPECT_EQ(contacts.hits, 0);
    frame();
    EXPECT_FALSE(body(id).delayed());
    EXPECT_FLOAT_EQ(body(id).y, 303);
    EXPECT_EQ(contacts.hits, 1);
    EXPECT_FALSE(store.filed(on_hero));
}

// A bullet drawn from a sheet loaded anew keeps the old sheet until it and
// its burst are gone; the store lets each sheet go with its last user.
TEST_F(BulletStore, TheStoreKeepsASheetWhileABulletOrBurstDrawsWithIt) {
    std::weak_ptr<CSpriteSheet> old_sheet = sheet;
    const unsigned old_bullet = make(100, 100);
    sheet = std::make_shared<CSpriteSheet>(8, 8, 16, 8, SAnimationTable{});
    kind.sheet = sheet;
    const unsigned new_bullet = make(200, 100);
    EXPECT_EQ(store.sheet_count(), 2u);
    EXPECT_FALSE(old_sheet.expired());
    store.end(old_bullet, END_DESTROYED);
    for (unsigned k = 0; k + 1 < CBulletStore::BURST_FRAMES; ++k)
        store.move();
    EXPECT_FALSE(old_sheet.expired()) << "its burst still draws with it";
    store.move();
    EXPECT_TRUE(old_sheet.expired());
    EXPECT_EQ(store.sheet_count(), 1u);
    EXPECT_NE(store.find(new_bullet), nullptr);
}

// Without a driver every picture is a quad: normal pictures and bursts into
// the one batch, glowing ones into the other, nothing of a leaving bullet.
TEST_F(BulletStore, DrawingPutsEachPictureIntoTheBatchOfItsBlend) {
    make(100, 100);
    const unsigned bursting = make(150, 100);
    kind.blend = BLEND_ADDITIVE;
    make(200, 100);
    make(380, 100, 20, 0); // leaves in the next move
    store.end(bursting, END_DESTROYED);
    store.move();
    CQuadBatch normal, glow;
    store.draw(normal, glow);
    EXPECT_EQ(normal.vertex_count(), 8u);
    EXPECT_EQ(glow.vertex_count(), 4u);
}

} // namespace
