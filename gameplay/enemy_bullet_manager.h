// Enemy bullets: prototypes (sheet, frame or animation, scale) and live
// bullets, each owning the identifier of one sprite on the enemy-bullet
// layer. The per-frame pass tests every bullet against the hero and calls the
// hero script's "hero_graze" and "hero_die", which may create and destroy
// bullets in the middle of the pass.
//
// Identifiers start at 1 and the next one is always the smallest free one, so
// they stay dense: bullets live in a table indexed by identifier, walked in
// ascending order and looked up in constant time.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

struct SEnBulletProto {
    std::string sheet;
    float scale;
    unsigned char animated;
    int frame; // the animation number when animated, else the frame
};

class CEnemyBullet {
  public:
    // Places the sprite and sets its motion; note angle before speed.
    CEnemyBullet(unsigned sprite, float x, float y, float angle, float speed);

    // -1 sprite gone, 0 nothing, 1 graze (first time only), 2 hit.
    int graze();
    // Returns 1 and changes nothing when the sprite is gone or already at
    // the target.
    int lock_on(float tx, float ty, float offset, float speed);
    int lock_on_hero(float offset, float speed);
    int stop();
    int stray(float delta);

    unsigned sprite;
    bool grazed = false;
    bool watched = false;
    // Tells this record from a later one under the same identifier.
    unsigned long long serial = 0;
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
    CEnemyBullet* get_bullet(unsigned id) const {
        return id < bullets.size() ? bullets[id].get() : nullptr;
    }
    // True exactly once after a watched bullet is gone; false while it lives.
    // An identifier that names nothing known answers true.
    bool bullet_destroyed(unsigned id);
    void think();

    size_t count() const { return live; }
    size_t proto_count() const { return prototypes.size(); }

  private:
    unsigned next_identifier = 1;
    std::vector<std::unique_ptr<CEnemyBullet>> bullets; // index 0 is never used
    std::vector<SEnBulletProto> prototypes;
    std::set<unsigned> destroyed;
    size_t live = 0;
    unsigned long long created = 0;
};
