// Feeds arbitrary bytes to the BulletML loader and plays what loads for two
// seconds of frames: an emitter and the bullets it fires, each with its own
// runner, at most a few hundred of them. Besides the sanitizers' checks it
// traps when a shot leaves with a direction outside [-180, 360] (every
// direction is brought into [0, 360], an aim lies within +-180) or when an
// ended runner fires again.
#include "gameplay/bulletml_runner.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::uint32_t state = 1;

double draw(void*) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) * (1.0 / 16777216.0);
}

struct SBullet {
    bulletml::SMotion motion;
    bulletml::CActionRunner runner;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<const bulletml::CPattern> pattern = bulletml::CPattern::parse(text, error);
    if (!pattern) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    state = 1;
    std::vector<bulletml::CActionRunner> tops;
    for (const int& top : pattern->top_actions())
        tops.emplace_back(pattern.get(), &top, 1, nullptr);
    bulletml::SMotion emitter;
    std::vector<SBullet> bullets;
    std::vector<bulletml::SShot> shots;
    bulletml::SFrame frame;
    frame.draw = draw;
    frame.shots = &shots;
    frame.rank = 0.5;
    frame.steps_left = 5000;
    auto take = [&](bool ended_before) {
        for (const bulletml::SShot& shot : shots) {
            if (ended_before)
                __builtin_trap();
            if (shot.direction < -180 || shot.direction > 360)
                __builtin_trap();
            const std::vector<int>& actions = pattern->node(shot.bullet).actions;
            if (!actions.empty() && bullets.size() < 300) {
                bulletml::SMotion motion;
                motion.direction = shot.direction;
                motion.speed = shot.speed;
                bullets.push_back(
                    SBullet{motion, bulletml::CActionRunner(pattern.get(), actions.data(),
                                                            actions.size(), shot.parameters)});
            }
        }
        shots.clear();
    };
    for (long long turn = 1; turn <= 120; ++turn) {
        frame.turn = turn;
        frame.steps_left = 5000;
        frame.target_x = static_cast<double>(turn % 360) - 180;
        frame.target_y = static_cast<double>(turn % 7) - 3;
        for (bulletml::CActionRunner& runner : tops) {
            const bool ended = runner.ended();
            runner.run(emitter, frame);
            take(ended);
        }
        const size_t before = bullets.size();
        for (size_t i = 0; i < before; ++i) {
            const bool ended = bullets[i].runner.ended();
            bullets[i].runner.run(bullets[i].motion, frame);
            take(ended);
        }
    }
    return 0;
}
