#include "gameplay/enemy_bullet_manager.h"

#include "base/geometry.h"

#include "gameplay/hero.h"
#include "graphics/particle_manager.h"
#include "graphics/sprite_manager.h"

#include <algorithm>
#include <cmath>

namespace {

float direction_to(float from_x, float from_y, float to_x, float to_y) {
    return static_cast<float>(
        std::atan2(static_cast<double>(to_y) - from_y, static_cast<double>(to_x) - from_x) * 180.0 /
        PI);
}
} // namespace

CEnemyBullet::CEnemyBullet(SHandle sprite, float x, float y, float angle, float speed)
    : sprite(sprite) {
    if (CSprite* shown = game::smanager->get_sprite(sprite)) {
        shown->set_position(x, y, 0);
        shown->set_angle(speed, angle);
    }
}

int CEnemyBullet::graze(bool hero_protected) {
    float hx = game::hero->x;
    float hy = game::hero->y;
    CSprite* shown = game::smanager->get_sprite(sprite);
    if (!shown)
        return -1;
    float bx = shown->get_xpos();
    float by = shown->get_ypos();
    float r = 0.3f * shown->get_width();
    float g = game::hero->get_height() / 2;
    const double dx = static_cast<double>(bx) - hx, dy = static_cast<double>(by) - hy;
    // Most bullets are far from the hero: the squared distance, with a
    // margin far wider than any rounding, settles those without hypot.
    // NaN compares false and takes the exact path.
    const double reach = static_cast<double>(std::max(r + 3, r + g)) * 1.0001 + 1;
    if (hero_protected || dx * dx + dy * dy > reach * reach)
        return 0;
    // NaN takes this path: such a bullet would never leave.
    if (!std::isfinite(bx) || !std::isfinite(by))
        return -1;
    float d = static_cast<float>(std::hypot(dx, dy));
    // The hit test comes first: a bullet inside the hit radius is no graze.
    if (d <= r + 3)
        return 2;
    if (d <= r + g && !grazed) {
        game::pmanager->set_colour(1, 0, 0, 0.5f);
        game::pmanager->create_angle(hx, hy, 30, direction_to(bx, by, hx, hy));
        grazed = true;
        return 1;
    }
    return 0;
}

int CEnemyBullet::lock_on(float tx, float ty, float offset, float speed) {
    CSprite* shown = game::smanager->get_sprite(sprite);
    if (!shown)
        return 1;
    float bx = shown->get_xpos();
    float by = shown->get_ypos();
    if (bx == tx && by == ty)
        return 1;
    shown->set_angle(speed, direction_to(bx, by, tx, ty) + offset);
    return 0;
}

int CEnemyBullet::lock_on_hero(float offset, float speed) {
    return lock_on(game::hero->x, game::hero->y, offset, speed);
}

int CEnemyBullet::stop() {
    CSprite* shown = game::smanager->get_sprite(sprite);
    if (!shown)
        return 1;
    shown->set_speed(0, 0, 0);
    return 0;
}

int CEnemyBullet::stray(float delta) {
    CSprite* shown = game::smanager->get_sprite(sprite);
    if (!shown)
        return 1;
    shown->set_angle(shown->get_speed(), shown->get_direction() + delta);
    return 0;
}

int CEnemyBulletManager::create_proto(std::string sheet, int frame, unsigned char animated,
                                      float scale) {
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
    // Copied: creating the sprite may not touch the table, but a callback
    // could grow it later while this one is still in use.
    const SEnBulletProto prototype = prototypes[proto];
    SHandle sprite = game::smanager->handle_of(
        game::smanager->create_sprite(prototype.sheet, LAYER_ENEMY_BULLET));
    auto bullet = std::make_unique<CEnemyBullet>(sprite, x, y, angle, speed);
    CSprite* shown = game::smanager->get_sprite(sprite);
    if (prototype.animated)
        shown->start_animation(static_cast<unsigned>(prototype.frame), 0);
    else
        shown->set_frame(prototype.frame);
    shown->set_scale(prototype.scale, 0);
    if (in_pass)
        bullet->made_in_pass = passes;
    return bullets.insert(std::move(bullet));
}

unsigned CEnemyBulletManager::create_bullet_aimed(unsigned proto, float x, float y, float speed,
                                                  float tx, float ty, float offset, bool* ok) {
    float angle = 0;
    if (x != tx || y != ty)
        angle = static_cast<float>(
            std::atan2(static_cast<double>(ty) - y, static_cast<double>(tx) - x) * 180.0 / PI +
            offset);
    return create_bullet(proto, x, y, speed, angle, ok);
}

unsigned CEnemyBulletManager::create_bullet_aimed_hero(unsigned proto, float x, float y,
                                                       float speed, float offset, bool* ok) {
    return create_bullet_aimed(proto, x, y, speed, game::hero->x, game::hero->y, offset, ok);
}

void CEnemyBulletManager::destroy_bullet(unsigned id) {
    std::unique_ptr<CEnemyBullet> bullet = bullets.remove(id);
    if (!bullet)
        return;
    if (CSprite* shown = game::smanager->get_sprite(bullet->sprite)) {
        shown->set_speed(0, 0, 0);
        shown->set_scale_speed(0.2f);
        shown->set_alpha_speed(-0.1f);
        shown->set_decay(10);
    }
}

bool CEnemyBulletManager::bullet_destroyed(unsigned id) {
    return bullets.destroyed_query(id);
}

void CEnemyBulletManager::think(const SBulletPassHooks& hooks) {
    // Callbacks may create and destroy bullets, this one included: the walk
    // goes on with the next identifier above the current one, looked up
    // anew. Bullets that callbacks make in this pass wait for the next one.
    // Only the callbacks can change whether the hero is protected, so it is
    // read at the start and again after each of them.
    ++passes;
    in_pass = true;
    bool hero_protected = hooks.hero_protected();
    for (unsigned id = 1; id < bullets.end(); ++id) {
        CEnemyBullet* bullet = bullets.get(id);
        if (!bullet || bullet->made_in_pass == passes)
            continue;
        switch (bullet->graze(hero_protected)) {
        case 1:
            ++grazes;
            hooks.hero_graze();
            hero_protected = hooks.hero_protected();
            break;
        case 2: {
            // "hero_die" may already have destroyed this bullet and handed
            // its identifier to a new one, which must not burst in its place.
            ++hits;
            SHandle hit = bullets.handle(id);
            hooks.hero_die();
            hero_protected = hooks.hero_protected();
            if (bullets.get(hit))
                destroy_bullet(id);
            break;
        }
        case -1:
            destroy_bullet(id);
            break;
        default:
            break;
        }
    }
    in_pass = false;
}
