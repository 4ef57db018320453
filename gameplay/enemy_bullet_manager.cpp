// CEnemyBulletManager: prototypes, bullets, graze and hit tests, clears
// (enemy_bullet_manager.h).
#include "gameplay/enemy_bullet_manager.h"

#include "base/geometry.h"
#include "gameplay/hero.h"
#include "gameplay/play_state.h"
#include "graphics/particle_manager.h"
#include "graphics/sprite_manager.h"
#include "script/script.h"

#include <algorithm>
#include <cmath>

CSprite* CEnemyBulletManager::sprite_of(unsigned id) const {
    const CEnemyBullet* bullet = bullets.get(id);
    return bullet ? sprites.get_sprite(bullet->sprite) : nullptr;
}

CSprite* CEnemyBulletManager::sprite_of(SHandle bullet) const {
    const CEnemyBullet* held = bullets.get(bullet);
    return held ? sprites.get_sprite(held->sprite) : nullptr;
}

EBulletContact CEnemyBulletManager::contact(CEnemyBullet& bullet, const SHeroReach& hero) {
    const float hx = hero.x;
    const float hy = hero.y;
    CSprite* shown = sprites.get_sprite(bullet.sprite);
    if (!shown)
        return CONTACT_GONE;
    if (shown->is_delayed())
        return CONTACT_NONE;
    const float bx = shown->get_xpos();
    const float by = shown->get_ypos();
    const float width_share = 0.3f * shown->get_width();
    const float r = bullet.hit_radius >= 0 ? bullet.hit_radius : width_share;
    const float graze = bullet.graze_radius >= 0 ? bullet.graze_radius : width_share;
    const float g = hero.half_width;
    const double dx = static_cast<double>(bx) - hx, dy = static_cast<double>(by) - hy;
    // Most bullets are far from the hero: the squared distance, with a
    // margin far wider than any rounding, settles those without hypot.
    // NaN compares false and takes the exact path.
    const double reach = static_cast<double>(std::max(r + 3, graze + g)) * 1.0001 + 1;
    if (hero.hero_protected || dx * dx + dy * dy > reach * reach)
        return CONTACT_NONE;
    // NaN takes this path: such a bullet would never leave.
    if (!std::isfinite(bx) || !std::isfinite(by))
        return CONTACT_GONE;
    const float d = static_cast<float>(std::hypot(dx, dy));
    // The hit test comes first: a bullet inside the hit radius is no graze.
    if (d <= r + 3)
        return CONTACT_HIT;
    if (d <= graze + g && !bullet.grazed) {
        particles.set_colour(1, 0, 0, 0.5f);
        particles.create_angle(hx, hy, 30, static_cast<float>(direction_degrees(-dx, -dy)));
        bullet.grazed = true;
        return CONTACT_GRAZE;
    }
    return CONTACT_NONE;
}

bool CEnemyBulletManager::lock_on(unsigned id, float tx, float ty, float offset, float speed) {
    CSprite* shown = sprite_of(id);
    if (!shown)
        return false;
    const float bx = shown->get_xpos();
    const float by = shown->get_ypos();
    if (bx == tx && by == ty)
        return false;
    shown->set_angle(speed, static_cast<float>(direction_degrees(static_cast<double>(tx) - bx,
                                                                 static_cast<double>(ty) - by)) +
                                offset);
    return true;
}

bool CEnemyBulletManager::lock_on_hero(unsigned id, const CHero& hero, float offset, float speed) {
    return lock_on(id, hero.x, hero.y, offset, speed);
}

bool CEnemyBulletManager::stop(unsigned id) {
    CSprite* shown = sprite_of(id);
    if (shown) {
        // Stopped means stopped: an acceleration would set it going again.
        shown->set_acceleration(0, 0);
        shown->set_turn(0);
        shown->set_speed(0, 0, 0);
    }
    return shown != nullptr;
}

bool CEnemyBulletManager::stray(unsigned id, float delta) {
    CSprite* shown = sprite_of(id);
    if (shown)
        shown->set_angle(shown->get_speed(), shown->get_direction() + delta);
    return shown != nullptr;
}

int CEnemyBulletManager::create_proto(std::string sheet, int frame, unsigned char animated,
                                      float scale) {
    if (prototypes.size() >= PROTO_LIMIT || sheet.size() > SHEET_NAME_LIMIT)
        return -1;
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
    if (ok)
        *ok = true;
    if (full())
        return 0;
    // Copied: creating the sprite may not touch the table, but a callback
    // could grow it later while this one is still in use.
    const SEnBulletProto prototype = prototypes[proto];
    auto bullet = std::make_unique<CEnemyBullet>();
    bullet->sprite = sprites.handle_of(sprites.create_sprite(prototype.sheet, LAYER_ENEMY_BULLET));
    bullet->hit_radius = prototype.hit_radius;
    bullet->graze_radius = prototype.graze_radius;
    CSprite* shown = sprites.get_sprite(bullet->sprite);
    // Angle before speed: the position's rotation is replaced by the
    // direction of travel, unless the picture keeps its own.
    shown->set_facing(prototype.facing);
    shown->set_position(x, y, 0);
    shown->set_angle(speed, angle);
    if (!prototype.facing)
        shown->set_speed(shown->get_x_speed(), shown->get_y_speed(), prototype.spin);
    shown->set_blend(prototype.blend);
    if (prototype.animated)
        shown->start_animation(static_cast<unsigned>(prototype.frame), 0);
    else
        shown->set_frame(prototype.frame);
    shown->set_scale(prototype.scale, 0);
    if (in_pass)
        bullet->made_in_pass = passes;
    bullet->serial = made++;
    return bullets.insert(std::move(bullet));
}

unsigned CEnemyBulletManager::create_bullet_aimed(unsigned proto, float x, float y, float speed,
                                                  float tx, float ty, float offset, bool* ok) {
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

void CEnemyBulletManager::destroy_bullet(unsigned id) {
    std::unique_ptr<CEnemyBullet> bullet = bullets.remove(id);
    if (!bullet)
        return;
    if (CSprite* shown = sprites.get_sprite(bullet->sprite)) {
        shown->set_speed(0, 0, 0);
        shown->set_scale_speed(0.2f);
        shown->set_alpha_speed(-0.1f);
        shown->set_decay(10);
    }
}

int CEnemyBulletManager::clear(float x, float y, float radius) {
    int cleared = 0;
    const double reach = static_cast<double>(radius) * radius;
    // The sparks are pale; the colour scripts set stays theirs.
    const RGBAcolour colour = particles.get_colour();
    particles.set_colour(1, 1, 0.85f, 0.8f);
    for (unsigned id = 1; id < bullets.end(); ++id) {
        CSprite* shown = sprite_of(id);
        if (!shown)
            continue;
        const double dx = static_cast<double>(shown->get_xpos()) - x;
        const double dy = static_cast<double>(shown->get_ypos()) - y;
        if (radius >= 0 && !(dx * dx + dy * dy <= reach))
            continue;
        particles.create_from(shown->get_xpos(), shown->get_ypos(), 12);
        destroy_bullet(id);
        ++cleared;
    }
    particles.set_colour(colour);
    return cleared;
}

bool CEnemyBulletManager::full() const {
    return bullets.count() >= LIMIT || sprites.full();
}

bool CEnemyBulletManager::bullet_destroyed(unsigned id) {
    return bullets.destroyed_query(id);
}

void CEnemyBulletManager::think(const CHero& hero, const SPlayState& play, CScript& host) {
    // Callbacks may create and destroy bullets, this one included: the walk
    // goes on with the next identifier above the current one, looked up
    // anew. Bullets that callbacks make in this pass wait for the next one.
    // Only the callbacks can change the hero's reach (god mode, a script
    // that scales its sprite), so it is taken at the start and again after
    // each of them.
    ++passes;
    in_pass = true;
    auto reach_of = [&] {
        return SHeroReach{hero.x, hero.y, hero.get_width() / 2, play.god_mode != 0};
    };
    SHeroReach reach = reach_of();
    for (unsigned id = 1; id < bullets.end(); ++id) {
        CEnemyBullet* bullet = bullets.get(id);
        if (!bullet || bullet->made_in_pass == passes)
            continue;
        switch (contact(*bullet, reach)) {
        case CONTACT_GRAZE:
            ++grazes;
            host.run_function("hero_graze");
            reach = reach_of();
            break;
        case CONTACT_HIT: {
            // "hero_die" may already have destroyed this bullet and handed
            // its identifier to a new one, which must not burst in its place.
            ++hits;
            SHandle hit = bullets.handle(id);
            host.run_function("hero_die");
            reach = reach_of();
            if (bullets.get(hit))
                destroy_bullet(id);
            break;
        }
        case CONTACT_GONE:
            destroy_bullet(id);
            break;
        case CONTACT_NONE:
            break;
        }
    }
    in_pass = false;
}
