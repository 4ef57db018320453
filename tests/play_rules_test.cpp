// The rules of play around the scripts: when a bomb goes off and what it
// does, and how god mode and a bomb's cover count down.
#include "gameplay/play_rules.h"

#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/hero.h"
#include "gameplay/laser_manager.h"
#include "gameplay/play_state.h"
#include "script/script.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>

#include <climits>

using testing_support::CTestWorld;

namespace {

// Each row sets up the state before one call of take_bomb. Extra counts only when it goes from not
// held to held, and a script's ask stands in for that press; either way a bomb must be in stock
// and the guard must be 0.
TEST(PlayRules, ABombGoesOffOnExtrasPressOrAScriptsAskWithOneInStockAndNoCover) {
    struct SCase {
        const char* what;
        bool held_before, held_now, asked;
        int bombs, guard, god_mode;
        bool goes_off;
        int god_mode_after; // when it goes off
    };
    // The god_mode_after of a row that does not go off is never compared. A bomb raises god mode
    // to BOMB_FRAMES but does not shorten it: 500 stays 500, and a negative value, which means no
    // end, stays -1.
    const SCase cases[] = {
        {"Extra pressed", false, true, false, 2, 0, 0, true, BOMB_FRAMES},
        {"Extra held on", true, true, false, 2, 0, 0, false, 0},
        {"Extra released", true, false, false, 2, 0, 0, false, 0},
        {"a script asks", false, false, true, 1, 0, 0, true, BOMB_FRAMES},
        {"none in stock", false, true, true, 0, 0, 0, false, 0},
        {"the last one still covers", false, true, false, 2, 1, 0, false, 0},
        {"a longer god mode stands", false, true, false, 2, 0, 500, true, 500},
        {"god mode for ever stands", false, true, false, 2, 0, -1, true, -1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTestWorld world;
        // The script's hero_bomb counts its own calls, and near and far stay global so that the
        // checks below can ask for them by name. An empty result means the script ran without an
        // error.
        ASSERT_EQ(world.run("bombs_gone = 0 function hero_bomb() bombs_gone = bombs_gone + 1 end\n"
                            "p = enbullet_create_proto('bullet.png', 0, 0, 1)\n"
                            "near = enbullet_create(p, 192, 200, 0, 0)\n"
                            "far = enbullet_create(p, 192, 300, 0, 0)"),
                  "");
        SPlayState& play = the::play();
        play.bombs = c.bombs;
        play.bomb_guard = c.guard;
        play.god_mode = c.god_mode;
        play.extra_held = c.held_before;
        play.bomb_asked = c.asked;
        take_bomb(play, c.held_now, the::hero(), the::bullets(), the::lasers(), the::script());
        // The ask is used up even when refused, as with none in stock; otherwise it would set off
        // a bomb in some later step.
        EXPECT_FALSE(play.bomb_asked);
        EXPECT_EQ(play.extra_held, c.held_now);
        EXPECT_EQ(world.number("bombs_gone"), c.goes_off ? 1 : 0);
        EXPECT_EQ(play.bombs, c.goes_off ? c.bombs - 1 : c.bombs);
        // A refused bomb leaves the guard as it was: 1 stays 1, since counting down is left to
        // count_down.
        EXPECT_EQ(play.bomb_guard, c.goes_off ? BOMB_FRAMES : c.guard);
        EXPECT_EQ(play.god_mode, c.goes_off ? c.god_mode_after : c.god_mode);
        // The hero stands at (192, 100): 100 pixels to the near bullet,
        // 200 to the far one.
        EXPECT_EQ(world.text("enbullet_destroyed(near)"), c.goes_off ? "true" : "false");
        EXPECT_EQ(world.text("enbullet_destroyed(far)"), "false");
    }
}

// God mode must stop at 0, because -1 would make it endless. Negative values keep falling, -1 to
// -2, but INT_MIN has to stay put: one less would overflow a signed int, which is undefined.
TEST(PlayRules, GodModeAndTheCoverCountDownAndStopWhereTheyMust) {
    const struct {
        int god_mode, guard;
        int god_mode_after, guard_after;
    } cases[] = {
        {3, 2, 2, 1}, {1, 1, 0, 0}, {0, 0, 0, 0}, {-1, 0, -2, 0}, {INT_MIN, 0, INT_MIN, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.god_mode);
        SPlayState play;
        play.god_mode = c.god_mode;
        play.bomb_guard = c.guard;
        count_down(play);
        EXPECT_EQ(play.god_mode, c.god_mode_after);
        EXPECT_EQ(play.bomb_guard, c.guard_after);
    }
}

} // namespace
