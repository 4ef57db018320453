// One world step's logic without drawing (sprite motion and the enemy-bullet
// pass) with many live bullets, and the script pass with many waiting
// threads.
#include "support/world_fixture.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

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

// Bullets spread over the field, turning back every 8 frames so they stay on
// it; one in fifty starts 15 pixels from the hero and grazes it. Bullets
// that hit are made anew outside the timed region, so the population stays.
void BM_WorldStep(benchmark::State& state) {
    SBenchWorld world;
    const int count = static_cast<int>(state.range(0));
    std::srand(1);
    for (int k = 0; k < count; ++k) {
        float x = 192 + 15, y = 100;
        while (k % 50 != 0 && std::hypot(x - 192, y - 100) < 30) {
            x = 20 + static_cast<float>(std::rand() % 344);
            y = 20 + static_cast<float>(std::rand() % 408);
        }
        the::bullets().create_bullet(0, x, y, 1, static_cast<float>(std::rand() % 360));
    }
    const size_t live = the::bullets().count();
    int frame = 0;
    for (auto _ : state) {
        the::sprites().think();
        the::bullets().think(the::hero(), the::play(), the::script());
        // Turn every bullet a little so none leaves the field, outside the
        // timed region.
        state.PauseTiming();
        if (++frame % 8 == 0) {
            for (unsigned id = 1; id <= static_cast<unsigned>(count); ++id)
                the::bullets().stray(id, 180);
        }
        the::particles().think();
        while (the::bullets().count() < live)
            the::bullets().create_bullet(0, 300, 400, 1, 0);
        state.ResumeTiming();
    }
    if (the::sprites().count() > static_cast<size_t>(count) + 100)
        state.SkipWithError("bursting sprites piled up");
    state.counters["ns_per_bullet"] = benchmark::Counter(
        static_cast<double>(count),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WorldStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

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
