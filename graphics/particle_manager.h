// Particles: coloured 2-pixel points that fly straight at constant speed for
// a fixed number of frames, travelling 30 to 59 pixels in their lifetime.
// The manager keeps them in creation order, which is also the drawing order,
// and draws them all in one batch of points.
#pragma once

#include <list>
#include <memory>

#include "base/colour.h"
#include "base/random.h"
#include "graphics/quad_batch.h"

class CParticle {
  public:
    CParticle(RGBAcolour colour, float x, float y, float x_speed, float y_speed, unsigned lifetime);
    // Returns whether the particle is finished.
    bool think();
    // Adds the particle's point to the batch.
    void draw(CQuadBatch& batch) const;

    RGBAcolour colour;
    float x_speed, y_speed;
    float x, y;
    unsigned lifetime;
};

class CParticleManager {
  public:
    // Particles that may fly at once; past it the creators make none.
    static constexpr size_t LIMIT = 100000;

    // Directions and distances come from the effects' own stream of
    // randomness, seeded with the run's seed.
    explicit CParticleManager(std::uint64_t seed = 0);
    CParticleManager(const CParticleManager&) = delete;
    CParticleManager& operator=(const CParticleManager&) = delete;

    void set_colour(RGBAcolour colour) { this->colour = colour; }
    void set_colour(float red, float green, float blue, float alpha) {
        colour = RGBAcolour{red, green, blue, alpha};
    }
    RGBAcolour get_colour() const { return colour; }
    // A lifetime of 0 makes no particle: it would have no time to fly.
    // false when none was made because LIMIT particles fly.
    bool create_from(float x, float y, unsigned lifetime);
    bool create_angle(float x, float y, unsigned lifetime, float angle);
    bool create_to(float x, float y, unsigned lifetime);
    bool full() const { return particles.size() >= LIMIT; }
    void think();
    void draw() const;

    const std::list<std::unique_ptr<CParticle>>& get_particles() const { return particles; }

  private:
    void emit(float x, float y, unsigned lifetime, float degrees, bool inwards);

    RGBAcolour colour{1, 1, 1, 1};
    CRandom random;
    std::list<std::unique_ptr<CParticle>> particles;
    mutable CQuadBatch batch;
};
