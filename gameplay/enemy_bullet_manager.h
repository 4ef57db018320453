// Enemy bullets: prototypes (sheet, frame or animation, scale) and live
// bullets, each owning the identifier of one sprite on the enemy-bullet
// layer. The per-frame pass tests every bullet against the hero and calls the
// hero script's "hero_graze" and "hero_die", which may create and destroy
// bullets in the middle of the pass.
//
// Bullets are filed in an identifier table (smallest free identifier first,
// ascending walks, constant-time look-up, gone-queries). A bullet holds a
// handle to its sprite, so a sprite that went and whose number a new sprite
// took in the same pass is never steered or burst in its place.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/identifier_table.h"

// What the bullet pass needs from the game above it: whether the hero is
// protected now (read again after every callback, so a "hero_die" that
// starts god mode protects it from the rest of the pass), and the hero script's
// "hero_graze" and "hero_die".
struct SBulletPassHooks {
    std::function<bool()> hero_protected;
    std::function<void()> hero_graze;
    std::function<void()> hero_die;
};

struct SEnBulletProto {
    std::string sheet;
    float scale;
    unsigned char animated;
    int frame; // the animation number when animated, else the frame
};

class CEnemyBullet {
  public:
    // Places the sprite and sets its motion; note angle before speed.
    CEnemyBullet(SHandle sprite, float x, float y, float angle, float speed);

    // -1 sprite gone (or off every field: a position that is not finite),
    // 0 nothing, 1 graze (first time only), 2 hit; while the hero is
    // protected (god mode), nothing hits or grazes.
    int graze(bool hero_protected = false);
    // Returns 1 and changes nothing when the sprite is gone or already at
    // the target.
    int lock_on(float tx, float ty, float offset, float speed);
    int lock_on_hero(float offset, float speed);
    int stop();
    int stray(float delta);

    SHandle sprite;
    bool grazed = false;
    // The bullet pass that made it (in a callback), or 0: a bullet is first
    // tested in the pass after the one that made it, so callbacks cannot
    // feed the pass that called them.
    unsigned long long made_in_pass = 0;
};

class CEnemyBulletManager {
  public:
    CEnemyBulletManager() = default;
    CEnemyBulletManager(const CEnemyBulletManager&) = delete;
    CEnemyBulletManager& operator=(const CEnemyBulletManager&) = delete;

    int create_proto(std::string sheet, int frame, unsigned char animated, float scale);
    // The three creators return 0 and set ok to false for a prototype that
    // does not exist ("incorrect proto").
    unsigned create_bullet(unsigned proto, float x, float y, float speed, float angle,
                           bool* ok = nullptr);
    unsigned create_bullet_aimed(unsigned proto, float x, float y, float speed, float tx, float ty,
                                 float offset, bool* ok = nullptr);
    unsigned create_bullet_aimed_hero(unsigned proto, float x, float y, float speed, float offset,
                                      bool* ok = nullptr);
    // Takes the bullet out and lets its sprite burst over 10 frames.
    void destroy_bullet(unsigned id);
    CEnemyBullet* get_bullet(unsigned id) const { return bullets.get(id); }
    // True exactly once after a watched bullet is gone; false while it lives.
    // An identifier that names nothing known answers true.
    bool bullet_destroyed(unsigned id);
    void think(const SBulletPassHooks& hooks);

    size_t count() const { return bullets.count(); }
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
    CIdentifierTable<CEnemyBullet> bullets;
    std::vector<SEnBulletProto> prototypes;
    // Counts the bullet passes; in_pass while one runs.
    unsigned long long passes = 0;
    bool in_pass = false;
    long long grazes = 0;
    long long hits = 0;
};

namespace game {
// The enemy bullets and their prototypes. A world object: defined, built and destroyed in
// engine/world.cpp (in the fixed order given there), null before it is built.
extern CEnemyBulletManager* ebmanager;
} // namespace game
