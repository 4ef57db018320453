// A simple dodging pilot for the ship (--autopilot), so that an author can
// see where a stage kills, and how often, without playing it. Each step it
// tries each move (standing still, and each of eight directions at full
// and at focused speed) for the next TURN frames, followed by the best
// way on (standing or a direction) to the end of LOOKAHEAD frames. It
// moves the ship as the rules of play would (focus, and the release of
// focus, halve the speed; the ship stays on the field), and the bullets
// and lasers within reach along their present motion (a delayed bullet or
// a warning laser holds off until it can hurt; a straight laser turns
// about its origin), and takes the move that keeps the ship farthest from
// being hit soonest, out of the way a straight laser will sweep in the
// next few seconds, and a little drawn toward a place low in the field.
// Fire is held throughout and the bomb never pressed (the shipped hero
// script spends a bomb on a hit at easy on its own).
//
// It is deterministic: the same world and the same seed give the same
// controller states. The one thing its stream of randomness chooses is
// where low in the field it drifts to while nothing threatens, a new place
// every WANDER_FRAMES, so that aimed patterns do not all meet it at one
// spot. It reads the world and changes nothing; what it steers with is a
// controller state like any other, recorded as any other.
#pragma once

#include <cstdint>
#include <vector>

#include "base/random.h"
#include "input/controller.h"

class CBulletStore;
class CHero;
class CLaserManager;

class CAutopilot {
  public:
    static constexpr int LOOKAHEAD = 12;
    static constexpr int TURN = 4;
    static constexpr int WANDER_FRAMES = 240;

    explicit CAutopilot(std::uint32_t seed);

    // The controller state of the next step for the ship as the step finds
    // it: the bullets of the store and the lasers where the last step left
    // them.
    SControllerState steer(const CHero& hero, const CBulletStore& bullets,
                           const CLaserManager& lasers);

  private:
    // What may hit the ship within the lookahead, hurting within reach of
    // its centre once `holds` frames have passed: a bullet, moving from
    // (x, y) at its velocity (standing while it holds), or a piece of a
    // laser, the segment from a to b in each frame of the lookahead (a
    // straight laser turning about its origin, a moving one flying).
    struct SBulletThreat {
        float x, y, vx, vy;
        float reach;
        int holds;
    };
    struct SBeamThreat {
        float ax[LOOKAHEAD + 1], ay[LOOKAHEAD + 1], bx[LOOKAHEAD + 1], by[LOOKAHEAD + 1];
        float reach;
        int holds;
    };
    // A straight laser that will cover a place the ship may end at, beyond
    // the lookahead too: its origin, length, angle and turn (degrees a
    // frame), reach, and the frames before it hurts and before it is gone.
    struct SSweep {
        float x, y, length, angle, turn, reach;
        int holds, lasts;
    };
    // The ship's positions over the lookahead for a move.
    struct SPath {
        float x[LOOKAHEAD + 1], y[LOOKAHEAD + 1];
    };

    void gather(const CHero& hero, const CBulletStore& bullets, const CLaserManager& lasers);
    // What taking the move would cost: being hit (sooner is worse), coming
    // close, leaving the place it drifts to, hugging an edge.
    double cost(const SPath& path) const;

    CRandom random;
    std::vector<SBulletThreat> bullet_threats;
    std::vector<SBeamThreat> beam_threats;
    std::vector<SSweep> sweeps;
    std::vector<float> shape;
    float home_x = 192;
    long long steps = 0;
    int last_move = 0;
    bool focus_held = false;
    bool fire_held = false;
};
