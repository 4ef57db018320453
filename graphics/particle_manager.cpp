// CParticleManager: the particles and their stream of randomness
// (particle_manager.h).
#include "graphics/particle_manager.h"

#include "base/geometry.h"

#include <GL/gl.h>
#include <cmath>

namespace {
const float PI_F = static_cast<float>(PI);
// A particle stays while its centre is no more than 2 pixels (its size)
// beyond an edge of the field.
const float MARGIN = 2;
} // namespace

CParticle::CParticle(RGBAcolour colour, float x, float y, float x_speed, float y_speed,
                     unsigned lifetime)
    : colour(colour), x_speed(x_speed), y_speed(y_speed), x(x), y(y), lifetime(lifetime) {}

bool CParticle::think() {
    x += x_speed;
    // A particle that leaves sideways is finished at once, before its y or lifetime changes.
    if (x < -MARGIN || x > FIELD_WIDTH + MARGIN)
        return true;
    y += y_speed;
    if (y < -MARGIN || y > FIELD_HEIGHT + MARGIN)
        return true;
    // The lifetime is unsigned, so 0 would wrap to a huge count here; the create functions turn 0
    // away.
    --lifetime;
    return lifetime == 0;
}

void CParticle::draw(CQuadBatch& batch) const {
    batch.add_point(x, y, colour);
}

CParticleManager::CParticleManager(std::uint64_t seed) : random(seed, RANDOM_EFFECTS) {}

void CParticleManager::emit(float x, float y, unsigned lifetime, float degrees, bool inwards) {
    float direction = degrees / 180.0f * PI_F;
    // The distance is spread evenly over the lifetime: 45 pixels in 15 frames make a speed of 3.
    int distance = 30 + static_cast<int>(random.below(30));
    float speed = static_cast<float>(distance) / static_cast<float>(lifetime);
    float dx = std::cos(direction);
    float dy = std::sin(direction);
    // An inward particle starts the full distance away and flies back, reaching (x, y) as its
    // lifetime runs out.
    if (inwards) {
        particles.push_back(std::make_unique<CParticle>(
            colour, x + dx * distance, y + dy * distance, -dx * speed, -dy * speed, lifetime));
    } else {
        particles.push_back(
            std::make_unique<CParticle>(colour, x, y, dx * speed, dy * speed, lifetime));
    }
}

// A full manager draws no numbers either: what it refuses leaves the
// effects' stream as it was.
bool CParticleManager::create_from(float x, float y, unsigned lifetime) {
    if (full())
        return false;
    if (lifetime == 0)
        return true;
    float degrees = static_cast<float>(random.below(360));
    emit(x, y, lifetime, degrees, false);
    return true;
}

bool CParticleManager::create_angle(float x, float y, unsigned lifetime, float angle) {
    if (full())
        return false;
    if (lifetime == 0)
        return true;
    emit(x, y, lifetime, angle, false);
    return true;
}

bool CParticleManager::create_to(float x, float y, unsigned lifetime) {
    if (full())
        return false;
    if (lifetime == 0)
        return true;
    float degrees = static_cast<float>(random.below(360));
    emit(x, y, lifetime, degrees, true);
    return true;
}

void CParticleManager::think() {
    for (auto it = particles.begin(); it != particles.end();) {
        // erase returns the next element, so the iterator advances in only one of the two
        // branches.
        if ((*it)->think())
            it = particles.erase(it);
        else
            ++it;
    }
}

void CParticleManager::draw() const {
    // The point size stays 2 afterwards; lighting stays off (the 2D bracket
    // that surrounds this restores it); the batch leaves texture 0 bound.
    glPointSize(2);
    glDisable(GL_LIGHTING);
    glBindTexture(GL_TEXTURE_2D, 0);
    for (const auto& particle : particles)
        particle->draw(batch);
    batch.flush();
}
