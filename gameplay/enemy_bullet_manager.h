// Enemy bullets: prototypes (sheet, frame or animation, scale) and live
// bullets, each owning the identifier of one sprite on the enemy-bullet
// layer. The per-frame pass tests every bullet against the hero and has the
// script host run the hero script's "hero_graze" and "hero_die", which may
// create and destroy bullets in the middle of the pass.
//
// Bullets are filed in an identifier table (smallest free identifier first,
// ascending walks, constant-time look-up, gone-queries). A bullet holds a
// handle to its sprite, so a sprite that went and whose number a new sprite
// took in the same pass is never steered or burst in its place.
#pragma once

#include <string>
#include <vector>

#include "base/identifier_table.h"
#include "gameplay/hero.h"
#include "graphics/quad_batch.h"

class CHero;
class CParticleManager;
class CScript;
class CSprite;
class CSpriteManager;
struct SPlayState;

struct SEnBulletProto {
    std::string sheet;
    float scale;
    unsigned char animated;
    int frame; // the animation number when animated, else the frame
    EBlend blend = BLEND_NORMAL;
    // The bullet's own radii in pixels: a hit within hit_radius + 3 of the
    // hero's centre, a graze within graze_radius + half the hero's width.
    // Negative: 0.3 times the sprite's scaled cell width, as bullets always
    // had (and following the sprite's scale).
    float hit_radius = -1;
    float graze_radius = -1;
    // Whether the picture turns with the direction of travel; if not, it
    // stands upright and turns spin degrees a frame.
    bool facing = true;
    float spin = 0;
};

// What a bullet does to the hero in one pass.
enum EBulletContact {
    CONTACT_GONE,  // its sprite is gone (or its position is not finite)
    CONTACT_NONE,  // nothing
    CONTACT_GRAZE, // it passed within the graze radius (once per bullet)
    CONTACT_HIT,   // it touched the hero
};

// What the bullet pass tests bullets against: the hero's centre, half its
// sprite's width (the graze share of the radius) and whether it is
// protected (god mode). Taken at the start of a pass and again after each
// callback, which alone can change it.
struct SHeroReach {
    float x, y;
    float half_width;
    bool hero_protected;
};

struct CEnemyBullet {
    SHandle sprite;
    bool grazed = false;
    // From its prototype; negative for 0.3 times the sprite's width.
    float hit_radius = -1;
    float graze_radius = -1;
    // The bullet pass that made it (in a callback), or 0: a bullet is first
    // tested in the pass after the one that made it, so callbacks cannot
    // feed the pass that called them.
    unsigned long long made_in_pass = 0;
    // How many bullets the level made before this one: the order of making,
    // which identifiers (the smallest free first) do not keep.
    unsigned long long serial = 0;
};

class CEnemyBulletManager {
  public:
    // Bullets that may live at once (their sprites count among the
    // sprites' too).
    static constexpr size_t LIMIT = 100000;
    // Prototypes a level may make, and the longest sheet name one keeps
    // (a file name's most).
    static constexpr size_t PROTO_LIMIT = 10000;
    static constexpr size_t SHEET_NAME_LIMIT = 4096;

    // Bullets are sprites of sprites; grazes throw sparks of particles.
    CEnemyBulletManager(CSpriteManager& sprites, CParticleManager& particles)
        : sprites(sprites), particles(particles) {}
    CEnemyBulletManager(const CEnemyBulletManager&) = delete;
    CEnemyBulletManager& operator=(const CEnemyBulletManager&) = delete;

    // The new prototype's number, or -1 (nothing made) once PROTO_LIMIT are
    // made or for a sheet name past SHEET_NAME_LIMIT bytes.
    int create_proto(std::string sheet, int frame, unsigned char animated, float scale);
    // The prototype, to change its properties, or null for a number that
    // names none; bullets made afterwards take the change.
    SEnBulletProto* edit_proto(unsigned proto) {
        return proto < prototypes.size() ? &prototypes[proto] : nullptr;
    }
    // The three creators return 0 and set ok to false for a prototype that
    // does not exist ("incorrect proto"); they return 0 with ok true, and
    // make nothing, while LIMIT bullets or CSpriteManager::LIMIT sprites
    // live.
    unsigned create_bullet(unsigned proto, float x, float y, float speed, float angle,
                           bool* ok = nullptr);
    unsigned create_bullet_aimed(unsigned proto, float x, float y, float speed, float tx, float ty,
                                 float offset, bool* ok = nullptr);
    unsigned create_bullet_aimed_hero(unsigned proto, float x, float y, float speed, float offset,
                                      const CHero& hero, bool* ok = nullptr);
    // Takes the bullet out and lets its sprite burst over 10 frames.
    void destroy_bullet(unsigned id);
    // Destroys every bullet whose centre lies within radius of (x, y) (every
    // bullet for a negative radius), each bursting and throwing a spark;
    // returns how many went.
    int clear(float x, float y, float radius);
    CEnemyBullet* get_bullet(unsigned id) const { return bullets.get(id); }
    // A handle to the live bullet id, which never names a newer bullet
    // under the same number.
    SHandle handle_of(unsigned id) const { return bullets.handle(id); }
    // The sprite of the bullet the handle names, or null when either is gone.
    CSprite* sprite_of(SHandle bullet) const;
    // The bullet's sprite, or null when the bullet or its sprite is gone.
    CSprite* sprite_of(unsigned id) const;
    // True exactly once after a watched bullet is gone; false while it lives.
    // An identifier that names nothing known answers true.
    bool bullet_destroyed(unsigned id);

    // Steering: each returns whether it steered, and does nothing for a
    // bullet or sprite that is gone. Turns the bullet towards the point plus
    // offset degrees at speed; nothing when it stands on the point.
    bool lock_on(unsigned id, float tx, float ty, float offset, float speed);
    bool lock_on_hero(unsigned id, const CHero& hero, float offset, float speed);
    bool stop(unsigned id);
    // Turns its direction by delta degrees, keeping its speed.
    bool stray(unsigned id, float delta);

    // What the bullet does to the hero; while the hero is protected (god
    // mode), nothing hits or grazes. A first graze throws a red spark.
    EBulletContact contact(CEnemyBullet& bullet, const SHeroReach& hero);
    EBulletContact contact(CEnemyBullet& bullet, const CHero& hero, bool hero_protected) {
        return contact(bullet, SHeroReach{hero.x, hero.y, hero.get_width() / 2, hero_protected});
    }
    // The bullet pass: every bullet against the hero, "hero_graze" and
    // "hero_die" run by the host; god mode read anew after each of them.
    void think(const CHero& hero, const SPlayState& play, CScript& host);

    size_t count() const { return bullets.count(); }
    // Whether a bullet made now would be refused.
    bool full() const;
    // How many bullets the level has made.
    unsigned long long made_count() const { return made; }
    size_t proto_count() const { return prototypes.size(); }
    // The prototype, or null for a number that names none.
    const SEnBulletProto* get_proto(unsigned proto) const {
        return proto < prototypes.size() ? &prototypes[proto] : nullptr;
    }
    // One past the highest identifier in use: walks go from 1 up to it.
    unsigned id_end() const { return bullets.end(); }
    // How often the pass has called "hero_graze" and "hero_die".
    long long get_grazes() const { return grazes; }
    long long get_hits() const { return hits; }

  private:
    CSpriteManager& sprites;
    CParticleManager& particles;
    CIdentifierTable<CEnemyBullet> bullets;
    std::vector<SEnBulletProto> prototypes;
    // Counts the bullet passes; in_pass while one runs.
    unsigned long long passes = 0;
    unsigned long long made = 0;
    bool in_pass = false;
    long long grazes = 0;
    long long hits = 0;
};
