// Enemy bullets in the game: prototypes (sheet, frame or animation, scale,
// blend, radii, facing) and the bullets made of them, bodies in a store of
// their own (gameplay/bullet_store.h). The per-frame pass moves every bullet
// and tests it against the hero, the script host running the hero script's
// "hero_graze" and "hero_die", which may create and destroy bullets in the
// middle of the pass; grazes and clears throw sparks of particles.
#pragma once

#include <string>
#include <vector>

#include "gameplay/bullet_store.h"
#include "gameplay/hero.h"
#include "gameplay/off_field_births.h"

class CHero;
class CParticleManager;
class CQuadBatch;
class CScript;
class CSpriteSheetManager;
struct SPlayState;

struct SEnBulletProto {
    std::string sheet;
    float scale;
    unsigned char animated;
    int frame; // the animation number when animated, else the frame
    EBlend blend = BLEND_NORMAL;
    // The bullet's own radii in pixels: a hit within hit_radius + 3 of the
    // hero's centre, a graze within graze_radius + half the hero's width.
    // Negative: 0.3 times the bullet's scaled cell width, as bullets always
    // had.
    float hit_radius = -1;
    float graze_radius = -1;
    // Whether the picture turns with the direction of travel; if not, it
    // stands upright and turns spin degrees a frame.
    bool facing = true;
    float spin = 0;
};

class CEnemyBulletManager {
  public:
    // Bullets that may live at once, their bursts counted with them.
    static constexpr size_t LIMIT = 100000;
    // Prototypes a level may make, and the longest sheet name one keeps
    // (a file name's most).
    static constexpr size_t PROTO_LIMIT = 10000;
    static constexpr size_t SHEET_NAME_LIMIT = 4096;

    // Bullets draw from the sheets; grazes and clears throw particles.
    CEnemyBulletManager(CSpriteSheetManager& sheets, CParticleManager& particles)
        : sheets(sheets), particles(particles) {}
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
    // make nothing, while LIMIT bullets and bursts are there. A prototype
    // whose sheet is not loaded ends the process (the sheet manager
    // reports it).
    unsigned create_bullet(unsigned proto, float x, float y, float speed, float angle,
                           bool* ok = nullptr);
    unsigned create_bullet_aimed(unsigned proto, float x, float y, float speed, float tx, float ty,
                                 float offset, bool* ok = nullptr);
    unsigned create_bullet_aimed_hero(unsigned proto, float x, float y, float speed, float offset,
                                      const CHero& hero, bool* ok = nullptr);
    // Ends the bullet (a script destroyed it, or why): it bursts.
    void destroy_bullet(unsigned id, EBulletEnd why = END_DESTROYED) { store.end(id, why); }
    // Ends every bullet whose centre lies within radius of (x, y) (every
    // bullet for a negative radius), each bursting and throwing a spark;
    // returns how many went.
    int clear(float x, float y, float radius, EBulletEnd why = END_CLEARED);
    // The live bullet, or null (also for one that has left the field this
    // step and is not yet filed as gone).
    SBulletBody* get_bullet(unsigned id) { return store.find(id); }
    const SBulletBody* get_bullet(unsigned id) const { return store.find(id); }
    SBulletBody* get_bullet(SHandle handle) { return store.find(handle); }
    // Where a live bullet made beyond the field's margin was made, for its
    // maker to fill in (a script's line, a pattern's file); null for any
    // other bullet. One that leaves at its first move is told once per
    // place and counted (off_field()).
    unsigned* off_field_place(unsigned id) {
        SBulletBody* body = store.find(id);
        return body && body->born_beyond ? &body->birth_place : nullptr;
    }
    COffFieldBirths& off_field() { return births; }
    const COffFieldBirths& off_field() const { return births; }
    // A handle to the bullet id, which never names a newer bullet under the
    // same number.
    SHandle handle_of(unsigned id) const { return store.handle_of(id); }
    // True exactly once after a watched bullet is gone; false while it lives.
    // An identifier that names nothing known answers true.
    bool bullet_destroyed(unsigned id) { return store.gone_query(id); }

    // Steering: each returns whether it steered, and does nothing for a
    // bullet that is gone. Turns the bullet towards the point plus offset
    // degrees at speed; nothing when it stands on the point.
    bool lock_on(unsigned id, float tx, float ty, float offset, float speed);
    bool lock_on_hero(unsigned id, const CHero& hero, float offset, float speed);
    bool stop(unsigned id);
    // Turns its direction by delta degrees, keeping its speed.
    bool stray(unsigned id, float delta);

    // What the bullet does to the hero; while the hero is protected (god
    // mode), nothing hits or grazes, and an untouchable one (--god) is
    // grazed where it would be hit. A first graze throws a red spark.
    EBulletContact contact(SBulletBody& bullet, const SHeroReach& hero);
    EBulletContact contact(SBulletBody& bullet, const CHero& hero, bool hero_protected) {
        return contact(bullet, SHeroReach{hero.x, hero.y, hero.get_width() / 2, hero_protected});
    }
    // The bullet pass: every bullet moves (those made beyond the margin
    // that leave at once are warned of by the host), then every bullet is
    // tested against the hero, "hero_graze" and "hero_die" run by the
    // host; god mode read anew after each of them.
    void think(const CHero& hero, const SPlayState& play, CScript& host);
    // The bullets' pictures into the batches: normal ones, glowing ones.
    void draw(CQuadBatch& normal, CQuadBatch& glow) const { store.draw(normal, glow); }

    size_t count() const { return store.count(); }
    // Whether a bullet made now would be refused.
    bool full() const;
    // How many bullets the level has made.
    unsigned long long made_count() const { return store.made_count(); }
    size_t proto_count() const { return prototypes.size(); }
    // The prototype, or null for a number that names none.
    const SEnBulletProto* get_proto(unsigned proto) const {
        return proto < prototypes.size() ? &prototypes[proto] : nullptr;
    }
    // One past the highest identifier in use: walks go from 1 up to it.
    unsigned id_end() const { return store.id_end(); }
    const CBulletStore& bodies() const { return store; }
    // How often the pass has called "hero_graze" and "hero_die".
    long long get_grazes() const { return grazes; }
    long long get_hits() const { return hits; }

  private:
    // What the pass asks of the game.
    class CContacts;

    CSpriteSheetManager& sheets;
    CParticleManager& particles;
    std::vector<SEnBulletProto> prototypes;
    CBulletStore store;
    COffFieldBirths births;
    long long grazes = 0;
    long long hits = 0;
};
