// CEnemyBulletManager: prototypes, bullets made of them, the pass with its
// callbacks, clears (enemy_bullet_manager.h).
#include "gameplay/enemy_bullet_manager.h"

#include "base/geometry.h"
#include "gameplay/hero.h"
#include "gameplay/play_state.h"
#include "graphics/particle_manager.h"
#include "graphics/sprite_sheet_manager.h"
#include "script/script.h"

#include <cmath>

namespace {

// A first graze throws a red spark from the hero towards the bullet's side.
void graze_spark(CParticleManager& particles, float x, float y, const SHeroReach& hero) {
    const double dx = static_cast<double>(x) - hero.x, dy = static_cast<double>(y) - hero.y;
    particles.set_colour(1, 0, 0, 0.5f);
    particles.create_angle(hero.x, hero.y, 30, static_cast<float>(direction_degrees(-dx, -dy)));
}

} // namespace

// The pass's questions, answered from the hero, god mode and the host.
class CEnemyBulletManager::CContacts final : public IBulletContacts {
  public:
    CContacts(CEnemyBulletManager& owner, const CHero& hero, const SPlayState& play, CScript& host)
        : owner(owner), hero(hero), play(play), host(host) {}
    // Built afresh from the hero and play state at each call, so what a script callback has
    // changed shows in the next answer.
    SHeroReach reach() override {
        return SHeroReach{hero.x, hero.y, hero.get_width() / 2, hero_protected(play),
                          play.untouchable};
    }
    // The spark starts from the reach passed in, not from the hero's present place; the count goes
    // up before the script runs, so a script that reads it finds this graze included.
    void grazed(float x, float y, const SHeroReach& at) override {
        graze_spark(owner.particles, x, y, at);
        ++owner.grazes;
        host.run_function("hero_graze");
    }
    void hit() override {
        ++owner.hits;
        host.run_function("hero_die");
    }

  private:
    CEnemyBulletManager& owner;
    const CHero& hero;
    const SPlayState& play;
    CScript& host;
};

// For callers that test one bullet outside the pass: a graze throws its spark here, but neither
// counter moves and no script runs, as those belong to CContacts.
EBulletContact CEnemyBulletManager::contact(SBulletBody& bullet, const SHeroReach& hero) {
    const EBulletContact result = CBulletStore::contact(bullet, hero);
    if (result == CONTACT_GRAZE)
        graze_spark(particles, bullet.x, bullet.y, hero);
    return result;
}

bool CEnemyBulletManager::lock_on(unsigned id, float tx, float ty, float offset, float speed) {
    SBulletBody* body = store.find(id);
    if (!body)
        return false;
    const float bx = body->x;
    const float by = body->y;
    // A bullet exactly on the point has no direction to it, so it keeps its course and speed and
    // the caller gets false.
    if (bx == tx && by == ty)
        return false;
    body->set_angle(speed, static_cast<float>(direction_degrees(static_cast<double>(tx) - bx,
                                                                static_cast<double>(ty) - by)) +
                               offset);
    return true;
}

bool CEnemyBulletManager::lock_on_hero(unsigned id, const CHero& hero, float offset, float speed) {
    return lock_on(id, hero.x, hero.y, offset, speed);
}

bool CEnemyBulletManager::stop(unsigned id) {
    SBulletBody* body = store.find(id);
    if (body)
        body->stop();
    return body != nullptr;
}

bool CEnemyBulletManager::stray(unsigned id, float delta) {
    SBulletBody* body = store.find(id);
    // set_angle takes speed and direction together, so the present speed is handed back to keep
    // it.
    if (body)
        body->set_angle(body->speed(), body->direction() + delta);
    return body != nullptr;
}

int CEnemyBulletManager::create_proto(std::string sheet, int frame, unsigned char animated,
                                      float scale) {
    if (prototypes.size() >= PROTO_LIMIT || sheet.size() > SHEET_NAME_LIMIT)
        return -1;
    // The number is the index, from 0 to PROTO_LIMIT - 1, and stays good because prototypes are
    // only appended. Appending may move them in memory, so a pointer from edit_proto or get_proto
    // must not be kept across this call. Blend, radii, facing and spin start at their defaults.
    prototypes.push_back(SEnBulletProto{std::move(sheet), scale, animated, frame});
    return static_cast<int>(prototypes.size()) - 1;
}

unsigned CEnemyBulletManager::create_bullet(unsigned proto, float x, float y, float speed,
                                            float angle, bool* ok) {
    if (proto >= prototypes.size()) {
        if (ok)
            *ok = false;
        return 0;
    }
    // Set before the limit is tested: 0 with ok true means no room, 0 with ok false a wrong
    // prototype.
    if (ok)
        *ok = true;
    if (full())
        return 0;
    // The prototype's values are copied into a new kind for each bullet, which is why a later edit
    // reaches only bullets made after it.
    const SEnBulletProto& prototype = prototypes[proto];
    SBulletKind kind;
    kind.sheet = sheets.sheet(prototype.sheet);
    kind.frame = prototype.frame;
    kind.animated = prototype.animated != 0;
    kind.scale = prototype.scale;
    kind.blend = prototype.blend;
    kind.hit_radius = prototype.hit_radius;
    kind.graze_radius = prototype.graze_radius;
    kind.facing = prototype.facing;
    kind.spin = prototype.spin;
    kind.proto = proto;
    return store.create(kind, x, y, speed, angle);
}

unsigned CEnemyBulletManager::create_bullet_aimed(unsigned proto, float x, float y, float speed,
                                                  float tx, float ty, float offset, bool* ok) {
    // On the target itself the bullet is still made, unlike lock_on, which refuses: its angle is
    // then plain 0 and the offset is not added, so an offset of 15 gives 0, not 15.
    float angle = 0;
    if (x != tx || y != ty)
        angle = static_cast<float>(
            direction_degrees(static_cast<double>(tx) - x, static_cast<double>(ty) - y) + offset);
    return create_bullet(proto, x, y, speed, angle, ok);
}

unsigned CEnemyBulletManager::create_bullet_aimed_hero(unsigned proto, float x, float y,
                                                       float speed, float offset, const CHero& hero,
                                                       bool* ok) {
    return create_bullet_aimed(proto, x, y, speed, hero.x, hero.y, offset, ok);
}

int CEnemyBulletManager::clear(float x, float y, float radius, EBulletEnd why) {
    // The sparks are pale; the colour scripts set stays theirs.
    const RGBAcolour colour = particles.get_colour();
    particles.set_colour(1, 1, 0.85f, 0.8f);
    // The store calls back for each bullet it clears, so the pale colour must be set before this
    // and restored only after.
    const int cleared = store.clear(x, y, radius, why,
                                    [&](float bx, float by) { particles.create_from(bx, by, 12); });
    particles.set_colour(colour);
    return cleared;
}

bool CEnemyBulletManager::full() const {
    // A destroyed bullet goes on taking room while its burst lasts: 99990 bullets with 10 bursts
    // are full.
    return store.count() + store.bursts().size() >= LIMIT;
}

void CEnemyBulletManager::think(const CHero& hero, const SPlayState& play, CScript& host) {
    // Moving comes first: it settles which new bullets left at once, and the contacts are then
    // tested at the new positions.
    store.move();
    for (unsigned id : store.left_at_birth()) {
        // Read by slot because find already answers null for a bullet that has left the field in
        // this step.
        const SBulletBody& body = store.slot(id);
        births.removed(body.birth_place, body.x, body.y, host);
    }
    CContacts contacts(*this, hero, play, host);
    store.pass(contacts);
}
