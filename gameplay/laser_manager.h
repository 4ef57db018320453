// Enemy lasers: long shapes drawn with a bullet prototype's picture,
// identified and destroyed like bullets (smallest free identifier from 1,
// gone-queries), tested against the hero by the same rules.
//
//  - A straight laser reaches from its origin along its angle for its
//    length. It first shows a warning (a thin line that cannot hurt) for a
//    number of frames, then is active, for a number of frames or until it
//    is destroyed. It may turn at a rate, and its origin may follow a
//    sprite (by handle: a newer sprite under the same number is not
//    followed).
//  - A moving laser is a segment that flies like a bullet: its head moves
//    at its speed and angle, and it grows from its origin to its length.
//  - A curving laser's head moves like a bullet (speed, angle, turn,
//    acceleration) and leaves a trail of a number of nodes, the laser being
//    the line through them, drawn as a textured strip.
//
// Contact: a laser touches the hero where the hero's centre comes within
// 0.3 times the laser's width plus 3 pixels of its shape (a capsule around
// the segment, or around the polyline of a curving laser); it grazes within
// 0.3 times its width plus half the hero's width. A laser grazes once each
// time the hero comes within that distance, not once a frame: after the
// hero has left it, it may graze again. Hits call "hero_die" and leave the
// laser in place. While the hero is protected (god mode) nothing touches;
// an untouchable one (--god) is grazed where it would be hit.
// Lasers that callbacks make in a pass are first tested in the next one.
//
// A laser leaves when its whole shape is more than its width beyond the
// field, or when a straight laser's active frames run out; a destroyed or
// cleared laser fades out over a few frames, touching nothing. One made
// that far beyond the field that leaves so at its first move is told once
// for the place that made it and counted (off_field_births.h).
#pragma once

#include <memory>
#include <vector>

#include "base/colour.h"
#include "base/identifier_table.h"
#include "gameplay/off_field_births.h"
#include "graphics/quad_batch.h"

class CHero;
class CParticleManager;
class CScript;
class CSpriteManager;
class CSpriteSheet;
struct SEnBulletProto;
struct SHeroReach;
struct SPlayState;

enum ELaserKind {
    LASER_STRAIGHT,
    LASER_MOVING,
    LASER_CURVING,
};

struct CLaser {
    ELaserKind kind = LASER_STRAIGHT;
    std::shared_ptr<CSpriteSheet> sheet;
    int frame = 0;
    EBlend blend = BLEND_NORMAL;
    // The origin of a straight laser, the head of the others.
    float x = 0, y = 0;
    // The laser's direction in degrees: from its origin, or of travel.
    float angle = 0;
    float speed = 0;
    float acceleration = 0, speed_limit = 0;
    float turn = 0;
    float length = 0;
    float grown = 0; // of a moving laser, up to its length
    float width = 0;
    unsigned warning = 0; // frames of warning left
    // How the warning line looks: its width (negative: 0.15 of the laser's,
    // 1.5 pixels at least) and the tint of the laser's picture.
    float warning_width = -1;
    RGBAcolour warning_colour{1, 1, 1, 0.6f};
    int active_left = -1;     // frames active left; -1 until destroyed
    std::vector<float> trail; // a curving laser's nodes, x and y, newest first
    unsigned nodes = 0;       // how many nodes its trail holds at most
    SHandle follow;
    bool grazing = false; // the hero was within graze distance last time
    unsigned long long made_in_pass = 0;
    int fade_left = 0; // frames of fading, once destroyed
    // Made beyond the field's margin, until its first move, and where
    // (off_field_births.h).
    bool born_beyond = false;
    unsigned birth_place = 0;

    // The points of its shape, x and y, from the tail to the head (the
    // origin to the tip of a straight laser): two for a segment, the trail
    // for a curving laser.
    void shape(std::vector<float>& points) const;
};

class CLaserManager {
  public:
    static constexpr int FADE_FRAMES = 12;
    // Lasers that may be at once, fading ones included (a curving laser's
    // trail holds up to 4096 nodes).
    static constexpr size_t LIMIT = 4096;

    CLaserManager(CSpriteManager& sprites, CParticleManager& particles)
        : sprites(sprites), particles(particles) {}
    CLaserManager(const CLaserManager&) = delete;
    CLaserManager& operator=(const CLaserManager&) = delete;

    // The creators return the laser's identifier, or 0 (nothing made) while
    // LIMIT lasers are; the picture is the prototype's cell (an animated
    // prototype's first), stretched.
    unsigned create_straight(const SEnBulletProto& proto, float x, float y, float angle,
                             float length, float width, unsigned warning, unsigned frames);
    unsigned create_moving(const SEnBulletProto& proto, float x, float y, float speed, float angle,
                           float length, float width);
    unsigned create_curving(const SEnBulletProto& proto, float x, float y, float speed, float angle,
                            unsigned nodes, float width);

    CLaser* get_laser(unsigned id) const { return lasers.get(id); }
    // Takes the laser out; it fades away, touching nothing.
    void destroy_laser(unsigned id);
    // As for bullets: true exactly once after a watched laser is gone.
    bool laser_destroyed(unsigned id) { return lasers.destroyed_query(id); }
    // Destroys every laser whose shape comes within radius of (x, y) (all
    // for a negative radius), each throwing a spark; returns how many.
    int clear(float x, float y, float radius);

    // The pass: motion, warnings and lifetimes, leaving the field, then
    // every active laser against the hero, "hero_graze" and "hero_die" run
    // by the host.
    void think(const CHero& hero, const SPlayState& play, CScript& host);
    // Adds the lasers' strips to the batches: normal ones, glowing ones.
    void draw(CQuadBatch& normal, CQuadBatch& glow) const;

    size_t count() const { return lasers.count(); }
    bool full() const { return lasers.count() + fading.size() >= LIMIT; }
    unsigned id_end() const { return lasers.end(); }
    long long get_grazes() const { return grazes; }
    long long get_hits() const { return hits; }
    // Where a live laser made beyond the field's margin was made, for its
    // maker to fill in; null for any other laser.
    unsigned* off_field_place(unsigned id) const {
        CLaser* laser = lasers.get(id);
        return laser && laser->born_beyond ? &laser->birth_place : nullptr;
    }
    COffFieldBirths& off_field() { return births; }
    const COffFieldBirths& off_field() const { return births; }

  private:
    unsigned file(std::unique_ptr<CLaser> laser, const SEnBulletProto& proto);
    // Moves one laser by a frame; false when it has left.
    bool advance(CLaser& laser);
    // Whether its whole shape lies beyond the field by its width, so that
    // it leaves.
    bool off_field(const CLaser& laser) const;
    // The nearest distance from the point to the laser's shape.
    double distance(const CLaser& laser, double px, double py) const;
    void draw_laser(const CLaser& laser, CQuadBatch& batch, float alpha) const;

    CSpriteManager& sprites;
    CParticleManager& particles;
    CIdentifierTable<CLaser> lasers;
    std::vector<std::unique_ptr<CLaser>> fading;
    unsigned long long passes = 0;
    bool in_pass = false;
    long long grazes = 0;
    long long hits = 0;
    COffFieldBirths births;
    // Kept between frames so their storage is reused: the shape's points,
    // and which of them a drawn strip keeps.
    mutable std::vector<float> points;
    mutable std::vector<unsigned> kept;
};
