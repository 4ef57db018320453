// The game's randomness: small seeded generators (PCG32, O'Neill 2014), one
// per consumer, so that what one consumer draws never shifts what another
// gets. The level scripts draw from RANDOM_SCRIPTS (math.random), the
// engine's visual effects from RANDOM_EFFECTS (particles), the pilot of
// --autopilot from RANDOM_PILOT; all are seeded from the run's seed, so a
// run is repeated exactly by its seed and input, and a change to a
// particle effect leaves the level's patterns alone.
//
// Nothing in the game uses the C library's rand(): libraries in the same
// process (drivers, X) may call it at any time.
#pragma once

#include <cstdint>

enum ERandomStream : std::uint64_t {
    RANDOM_SCRIPTS = 1,
    RANDOM_EFFECTS = 2,
    RANDOM_PILOT = 3,
};

class CRandom {
  public:
    explicit CRandom(std::uint64_t seed = 0, std::uint64_t stream = 0) { reseed(seed, stream); }

    // Starts the sequence of (seed, stream) from its beginning.
    void reseed(std::uint64_t seed, std::uint64_t stream) {
        state = 0;
        increment = (stream << 1u) | 1u;
        next();
        state += seed;
        next();
        drawn = 0;
    }

    std::uint32_t next() {
        std::uint64_t old = state;
        state = old * 6364136223846793005ULL + increment;
        auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        auto rotation = static_cast<std::uint32_t>(old >> 59u);
        ++drawn;
        return (xorshifted >> rotation) | (xorshifted << ((~rotation + 1u) & 31u));
    }

    // A number in [0, 1) with 32 random bits.
    double uniform() { return next() * (1.0 / 4294967296.0); }

    // A whole number in [0, bound); 0 for a bound of 0.
    std::uint32_t below(std::uint32_t bound) {
        return bound == 0 ? 0 : static_cast<std::uint32_t>(uniform() * bound);
    }

    // How many numbers were drawn since the last reseed (for state digests).
    std::uint64_t draws() const { return drawn; }

  private:
    std::uint64_t state = 0;
    std::uint64_t increment = 1;
    std::uint64_t drawn = 0;
};
