// The frame pacer on a clock the test controls: deadlines from the start of
// the measuring period, resets on late passes, and the rate it shows.
#include "engine/frame_manager.h"
#include "graphics/text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A millisecond clock that only moves when the pacer sleeps or the test says
// a pass took time.
struct SFakeClock {
    Uint32 now = 0;
    std::vector<Uint32> delays;

    SFrameClock clock() {
        return SFrameClock{[this] { return now; },
                           [this](Uint32 ms) {
                               delays.push_back(ms);
                               now += ms;
                           }};
    }
};

} // namespace

TEST(FrameManager, DeadlinesFollowTheStartOfThePeriod) {
    SFakeClock time;
    time.now = 5000;
    CFrameManager pacer(nullptr, time.clock());
    const Uint32 deadlines[] = {16, 33, 49, 66, 83, 99};
    for (Uint32 deadline : deadlines) {
        time.now += 3; // the pass's own work
        pacer.wait();
        EXPECT_EQ(time.now, 5000 + deadline);
    }
    for (int pass = 7; pass <= 60; ++pass)
        pacer.wait();
    EXPECT_EQ(time.now, 5999u); // 60 passes: no accumulated rounding
    EXPECT_GT(pacer.get_FPS(), 60.0f);
}

TEST(FrameManager, SteadyPeriodShowsRatesAboveSixtyFallingTowardsIt) {
    SFakeClock time;
    CLabel label(45, 18, "0", nullptr, 0);
    CFrameManager pacer(&label, time.clock());
    const char* expected[] = {"125.000000", "90.909088", "81.632652"};
    for (const char* text : expected) {
        pacer.wait();
        EXPECT_EQ(label.get_text(), text);
    }
    for (int pass = 4; pass <= 60; ++pass)
        pacer.wait();
    // 999 ms over 61: about 61
    EXPECT_NEAR(pacer.get_FPS(), 61.06f, 0.01f);
    EXPECT_NEAR(std::stof(label.get_text()), pacer.get_FPS(), 1e-4);
}

TEST(FrameManager, PassExactlyOnItsDeadlineNeitherSleepsNorResets) {
    SFakeClock time;
    time.now = 100;
    CFrameManager pacer(nullptr, time.clock());
    time.now = 116;
    pacer.wait();
    for (Uint32 delay : time.delays)
        EXPECT_EQ(delay, 0u);
    EXPECT_EQ(time.now, 116u);
    EXPECT_FLOAT_EQ(pacer.get_FPS(), 125.0f);
    // Still the same period: the next deadline is 133, not 132.
    time.now = 133;
    pacer.wait();
    EXPECT_EQ(time.now, 133u);
    EXPECT_NEAR(pacer.get_FPS(), 90.909f, 1e-3);
}

TEST(FrameManager, LatePassShowsZeroAndStartsANewPeriod) {
    SFakeClock time;
    time.now = 100;
    CLabel label(45, 18, "0", nullptr, 0);
    CFrameManager pacer(&label, time.clock());
    pacer.wait();
    pacer.wait();   // now 133
    time.now = 150; // deadline of the third pass was 149
    pacer.wait();
    EXPECT_EQ(pacer.get_FPS(), 0.0f);
    EXPECT_EQ(label.get_text(), "0.000000");
    EXPECT_EQ(time.delays.size(), 2u); // no sleep in the late pass
    // The new period starts at 150.
    pacer.wait();
    EXPECT_EQ(time.now, 166u);
    EXPECT_EQ(label.get_text(), "125.000000");
}

TEST(FrameManager, SlowStartUpMakesTheFirstPassLate) {
    SFakeClock time;
    CLabel label(45, 18, "0", nullptr, 0);
    CFrameManager pacer(&label, time.clock());
    time.now = 400; // loading images, scripts and audio
    pacer.wait();
    EXPECT_EQ(label.get_text(), "0.000000");
    EXPECT_TRUE(time.delays.empty());
}

// The game's clock wakes at the turn of the millisecond it waits for, never
// before it: a delay that came back early would let a pass end before its
// deadline.
TEST(FrameManager, GameClockNeverWakesBeforeTheTickItWaitsFor) {
    SFrameClock steady = steady_frame_clock();
    Uint32 previous = steady.ticks();
    for (Uint32 ms : {1u, 2u, 1u, 3u, 5u}) {
        const Uint32 before = steady.ticks();
        EXPECT_GE(before, previous);
        steady.delay(ms);
        const Uint32 after = steady.ticks();
        EXPECT_GE(after, before + ms);
        previous = after;
    }
}
