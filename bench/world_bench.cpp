// One world step's logic without drawing (sprite motion and the enemy-bullet
// pass, which moves the bullets and tests them) with many live bullets,
// straight or steering; the laser pass with
// curving lasers among bullets; and the script pass with many waiting
// threads.
#include "support/world_fixture.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "gameplay/laser_manager.h"
#include "graphics/sprite.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The headless world the game builds, with the tests' small data set; the
// hero 32 pixels wide and one animated bullet prototype.
struct SBenchWorld {
    SBenchWorld() {
        the::sprites().get_sprite(the::hero().sprite)->set_scale(0.5f, 0);
        the::bullets().create_proto("bullet.png", 1, 1, 1);
    }
    testing_support::CTestWorld world;
};

// Bullets spread over the field at speed 1; one in fifty starts 15 pixels
// from the hero and grazes it, the others at least 30 pixels away.
void spread_bullets(int count) {
    std::srand(1);
    for (int k = 0; k < count; ++k) {
        float x = 192 + 15, y = 100;
        while (k % 50 != 0 && std::hypot(x - 192, y - 100) < 30) {
            x = 20 + static_cast<float>(std::rand() % 344);
            y = 20 + static_cast<float>(std::rand() % 408);
        }
        the::bullets().create_bullet(0, x, y, 1, static_cast<float>(std::rand() % 360));
    }
}

// One step of sprite motion and the bullet pass over the spread bullets,
// each turned back every 8 frames so they stay on the field. Steering, every
// bullet also turns 2 degrees a frame and accelerates by 0.02 towards a
// limit that swings between 0.5 and 1 every 50 frames, so its speed is
// always changing. Bullets that hit are made anew outside the timed region,
// so the population stays.
void world_step(benchmark::State& state, bool steering) {
    SBenchWorld world;
    const int count = static_cast<int>(state.range(0));
    spread_bullets(count);
    const size_t live = the::bullets().count();
    float limit = 1;
    auto steer = [&](unsigned id) {
        if (SBulletBody* body = the::bullets().get_bullet(id); body && steering) {
            body->set_turn(2);
            body->set_acceleration(0.02f, limit);
        }
    };
    for (unsigned id = 1; id <= static_cast<unsigned>(count); ++id)
        steer(id);
    int frame = 0;
    for (auto _ : state) {
        the::sprites().think();
        the::bullets().think(the::hero(), the::play(), the::script());
        // Turn every bullet back so none leaves the field, outside the
        // timed region.
        state.PauseTiming();
        if (++frame % 8 == 0) {
            for (unsigned id = 1; id <= static_cast<unsigned>(count); ++id)
                the::bullets().stray(id, 180);
        }
        if (frame % 50 == 0) {
            limit = limit == 1 ? 0.5f : 1;
            for (unsigned id = 1; id <= static_cast<unsigned>(count); ++id)
                steer(id);
        }
        the::particles().think();
        while (the::bullets().count() < live)
            steer(the::bullets().create_bullet(0, 300, 400, 1, 0));
        state.ResumeTiming();
    }
    if (the::bullets().bodies().bursts().size() > 100)
        state.SkipWithError("bursts piled up");
    state.counters["ns_per_bullet"] = benchmark::Counter(
        static_cast<double>(count),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["hits"] = static_cast<double>(the::bullets().get_hits());
}

void BM_WorldStep(benchmark::State& state) {
    world_step(state, false);
}
BENCHMARK(BM_WorldStep)->Arg(1000)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_WorldStepSteering(benchmark::State& state) {
    world_step(state, true);
}
BENCHMARK(BM_WorldStepSteering)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The laser pass (motion, trails and contact with the hero) of 100 curving
// lasers of 64 nodes circling over the field (speed 3, turning 3 degrees a
// frame), among 2,000 bullets whose own pass is not timed. Some lasers
// sweep over the hero and graze or hit it.
void BM_LaserPass(benchmark::State& state) {
    SBenchWorld world;
    spread_bullets(2000);
    SEnBulletProto proto{"bullet.png", 1, 0, 0};
    std::srand(2);
    for (int k = 0; k < 100; ++k) {
        const float x = 60 + static_cast<float>(std::rand() % 264);
        const float y = 60 + static_cast<float>(std::rand() % 328);
        const unsigned id = the::lasers().create_curving(
            proto, x, y, 3, static_cast<float>(std::rand() % 360), 64, 8);
        the::lasers().get_laser(id)->turn = 3;
    }
    // Trails grown to their length before timing.
    for (int frame = 0; frame < 64; ++frame)
        the::lasers().think(the::hero(), the::play(), the::script());
    for (auto _ : state) {
        the::lasers().think(the::hero(), the::play(), the::script());
        state.PauseTiming();
        the::sprites().think();
        the::bullets().think(the::hero(), the::play(), the::script());
        the::particles().think();
        state.ResumeTiming();
    }
    if (the::lasers().count() != 100)
        state.SkipWithError("lasers left the field");
    state.counters["grazes"] = static_cast<double>(the::lasers().get_grazes());
}
BENCHMARK(BM_LaserPass)->Unit(benchmark::kMicrosecond);

// 1,000 threads waiting on frames (long waits, so they stay) and 100 on a
// condition that does not hold.
void BM_ScriptPass(benchmark::State& state) {
    SBenchWorld world;
    const int count = static_cast<int>(state.range(0));
    std::string code = "for k = 1, " + std::to_string(count) +
                       " do thread_start(function() while true do wait_time(1000000) end end, '') "
                       "end for k = 1, " +
                       std::to_string(count / 10) +
                       " do thread_start(function() while true do wait_time_cond(1000000, "
                       "'released') end end, '') end";
    std::string error = world.world.run(code);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    // As the engine runs it: inside a world step.
    for (auto _ : state) {
        the::script().begin_step();
        the::level().threads.think();
        the::script().end_step();
    }
    if (the::level().threads.get_threads().size() != static_cast<size_t>(count + count / 10))
        state.SkipWithError("threads were lost");
}
BENCHMARK(BM_ScriptPass)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
