// BulletML: the world step with 20 runners and 2,000 live pattern bullets
// that each play actions of their own, beside the same step with 2,000
// plain bullets (BM_WorldStep/2000 in world_bench.cpp); and loading every
// BulletML file of the installed shooters' data packages.
#include "support/bulletml_corpus.h"
#include "support/world_fixture.h"

#include "base/random.h"
#include "gameplay/bulletml_runner.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/pattern_manager.h"
#include "script/script.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each runner fires a ring of 100 bullets, then waits: the bullets circle
// for good, turning 3 degrees a frame in changes of 20 frames while their
// speed swings between 0.8 and 1.2 (a change of direction and one of speed
// every 20 frames, a wait between), so that their motion changes every
// frame. Arcs of alternate speeds every 60 degrees close the circle.
const char* const CIRCLING = R"(<?xml version="1.0" ?>
<bulletml>
<action label="top">
  <repeat><times>100</times><action>
    <fire><direction type="sequence">3.6</direction><speed>1</speed><bulletRef label="circle"/></fire>
  </action></repeat>
  <wait>99999999</wait>
</action>
<bullet label="circle"><action>
  <repeat><times>999999</times><action>
    <changeDirection><direction type="sequence">3</direction><term>20</term></changeDirection>
    <changeSpeed><speed>0.8</speed><term>20</term></changeSpeed>
    <wait>20</wait>
    <changeDirection><direction type="sequence">3</direction><term>20</term></changeDirection>
    <changeSpeed><speed>1.2</speed><term>20</term></changeSpeed>
    <wait>20</wait>
  </action></repeat>
</action></bullet>
</bulletml>
)";

void BM_WorldStepPatterns(benchmark::State& state) {
    testing_support::CTestWorld world;
    the::bullets().create_proto("bullet.png", 1, 1, 1);
    CPatternManager& patterns = the::patterns();
    std::string error;
    const int pattern = patterns.load("circling.xml", CIRCLING, error);
    if (pattern < 0) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Twenty emitters over the middle of the field, away from the hero.
    for (int k = 0; k < 20; ++k)
        patterns.run(pattern, 0, 60 + static_cast<float>(k % 5) * 66,
                     200 + static_cast<float>(k / 5) * 50);
    CRandom& random = the::script().random_stream();
    auto step = [&] {
        patterns.think(the::hero().x, the::hero().y, random);
        the::sprites().think();
        the::bullets().think(the::hero(), the::play(), the::script());
    };
    step(); // the rings are fired
    for (auto _ : state)
        step();
    if (patterns.runner_count() != 20 || patterns.acting_bullet_count() != 2000)
        state.SkipWithError(
            ("runners or bullets were lost: " + std::to_string(patterns.runner_count()) + " " +
             std::to_string(patterns.acting_bullet_count()) + " " +
             std::to_string(the::bullets().count()))
                .c_str());
    state.counters["bullets"] = static_cast<double>(the::bullets().count());
    state.counters["hits"] = static_cast<double>(the::bullets().get_hits());
}
BENCHMARK(BM_WorldStepPatterns)->Unit(benchmark::kMicrosecond);

// Parses every installed BulletML file (read into memory first: the disk is
// not timed); reports the slowest file's time.
void BM_LoadCorpus(benchmark::State& state) {
    std::vector<std::string> files;
    for (const char* folder : testing_support::BULLETML_FOLDERS)
        testing_support::find_bulletml_files(folder, files);
    if (files.empty()) {
        state.SkipWithError("no BulletML files installed: run tools/setup.sh");
        return;
    }
    std::vector<std::string> texts;
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        texts.push_back(bytes.str());
    }
    double slowest = 0;
    for (auto _ : state) {
        for (const std::string& text : texts) {
            const auto start = std::chrono::steady_clock::now();
            std::string error;
            auto pattern = bulletml::CPattern::parse(text, error);
            benchmark::DoNotOptimize(pattern);
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            slowest = std::max(slowest, took.count());
            if (!pattern)
                state.SkipWithError(error.c_str());
        }
    }
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["slowest_ms"] = slowest;
}
BENCHMARK(BM_LoadCorpus)->Unit(benchmark::kMillisecond);

} // namespace
