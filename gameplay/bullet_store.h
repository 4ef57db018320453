// Enemy bullets as bodies: one contiguous store of plain records that
// gameplay owns, moves, tests against the hero and ends. A bullet's whole
// life is here: it is made from a kind (its prototype with the sheet it
// draws from), moves and steers each frame, touches the hero or not, and
// ends once, for a reason, most reasons leaving a burst behind.
//
// Identifiers: the smallest free number from 1; the record of bullet n is
// slot n of the store, so the walks in ascending order (the pass, the
// drawing) read the records one after another. Trailing free slots are
// dropped. A handle (number and generation) never reaches a newer bullet
// under the same number. The gone-query: the first question about a live
// bullet watches it; once a watched bullet has ended its number answers
// true exactly once.
//
// One frame of a bullet (move):
//  - an upright picture spins by its spin;
//  - a delayed bullet holds still, touches nothing and appears (drawn from
//    twice its size, transparent, growing to its size and opacity) until
//    its delay has run out; otherwise it steers (its speed moves toward a
//    limit by an acceleration, its direction turns by a rotation taken
//    once, a facing picture turning with it) and moves by its velocity;
//  - a centre more than one scaled cell beyond an edge (or not a number)
//    has left the field: the bullet's end is then filed by the bullet pass
//    of that step, at its place among the identifiers, so that numbers
//    handed out by the pass's callbacks come as they always have. Until
//    then nothing reaches it (find() is null) but its number is held. One
//    made beyond that margin that leaves so at its first move is also
//    listed as left at birth (a mistake its maker is told of);
//  - an animation steps on.
//
// Ends: left the field and the level's end take the bullet away; the
// others (cleared, destroyed by a script, vanished by its pattern, hit the
// hero, a bomb) leave a burst of BURST_FRAMES frames where the bullet was:
// its picture standing still, growing and fading (its animation and
// appearing go on), touching nothing, reached by no number.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "base/identifier_table.h"
#include "graphics/picture.h"

class CQuadBatch;
class CSpriteSheet;

// Why a bullet ended.
enum EBulletEnd : unsigned char {
    END_NONE = 0,   // it has not
    END_LEFT_FIELD, // its centre went more than one scaled cell beyond an edge
    END_CLEARED,    // a clear took it (enbullet_clear)
    END_DESTROYED,  // a script destroyed it (enbullet_destroy)
    END_VANISHED,   // its BulletML actions vanished it
    END_HIT,        // it touched the hero
    END_BOMB,       // a bomb cleared it
    END_LEVEL,      // the level it belonged to was thrown away
    END_REASONS
};

// What a bullet does to the hero in one pass.
enum EBulletContact {
    CONTACT_GONE,  // its position is not finite (it is leaving)
    CONTACT_NONE,  // nothing
    CONTACT_GRAZE, // it passed within the graze radius (once per bullet)
    CONTACT_HIT,   // it touched the hero
};

// What the bullet pass tests bullets against: the hero's centre, half its
// sprite's width (the graze share of the radius), whether it is protected
// (god mode: nothing touches it) and whether it is untouchable (--god:
// what would hit it grazes it instead).
struct SHeroReach {
    float x, y;
    float half_width;
    bool hero_protected;
    bool untouchable = false;
};

// What bullets of a prototype are made as.
struct SBulletKind {
    std::shared_ptr<CSpriteSheet> sheet;
    int frame = 0; // the animation number when animated, else the cell
    bool animated = false;
    float scale = 1; // 0 or less (or not a number): 1
    EBlend blend = BLEND_NORMAL;
    // The bullet's own radii in pixels; negative for 0.3 times its scaled
    // cell width.
    float hit_radius = -1;
    float graze_radius = -1;
    // Whether the picture turns with the direction of travel; if not, it
    // stands upright and turns spin degrees a frame.
    bool facing = true;
    float spin = 0;
    unsigned proto = 0;
};

struct SBulletBody {
    // The slot's generation: 0 while no bullet holds it.
    std::uint64_t generation = 0;
    // Motion and steering, read every frame.
    float x = 0, y = 0;
    float x_speed = 0, y_speed = 0;
    float angle = 0; // of the picture, degrees counter-clockwise
    float spin = 0;
    float steer_speed = 0;          // the speed while steering
    float steer_x = 1, steer_y = 0; // the unit direction while steering
    float turn = 0, turn_cos = 1, turn_sin = 0;
    float acceleration = 0, speed_limit = 0;
    unsigned delay_left = 0, delay_frames = 0;
    // The scaled cell, for leaving the field and the radii's default.
    float width = 0, height = 0;
    float hit_radius = -1, graze_radius = -1;
    // The picture: the sheet (kept by the store), the cell or the
    // animation's step, scale and alpha (which only a burst changes).
    const CSpriteSheet* sheet = nullptr;
    float scale = 1;
    float alpha = 1;
    int frame = 0;
    unsigned animation = 0, step = 0, next_animation = 0;
    int pause_left = 0;
    unsigned burst_left = 0; // frames of burst left, in a burst
    unsigned proto = 0;
    // Where it was made, for the warning when it was made beyond the
    // field's margin and leaves at its first move (off_field_births.h).
    unsigned birth_place = 0;
    // The bullet pass that made it (in a callback), or 0: a bullet is first
    // tested in the pass after the one that made it, so callbacks cannot
    // feed the pass that called them.
    unsigned long long made_in_pass = 0;
    // How many bullets the store made before this one: the order of making,
    // which identifiers (the smallest free first) do not keep.
    unsigned long long serial = 0;
    EBlend blend = BLEND_NORMAL;
    EBulletEnd end = END_NONE; // set on leaving the field, until the pass files it
    bool facing = true;
    bool animating = false;
    bool steering = false; // accelerating toward a limit not reached, or turning
    bool appearing = false;
    bool grazed = false;
    bool watched = false;
    // Made beyond the field's margin, until its first move.
    bool born_beyond = false;

    // Whether it holds still and appears in this frame (it touches nothing
    // then).
    bool delayed() const { return appearing || delay_left > 0; }
    float speed() const;
    float direction() const; // of travel, degrees
    // Velocity along direction (degrees); a facing picture turns to face it,
    // spin 0. The direction is kept for steering even at speed 0.
    void set_angle(float speed, float direction);
    // The velocity as given; a facing picture turns to the direction, an
    // upright one keeps its spin.
    void set_motion(float new_x_speed, float new_y_speed, float direction);
    // The velocity and the spin; steering goes on from it.
    void set_speed(float new_x_speed, float new_y_speed, float new_spin);
    // Each frame the speed moves toward limit by |acceleration|, then stays.
    void set_acceleration(float acceleration, float limit);
    // Each frame the direction of travel turns by degrees (counter-clockwise
    // when positive); a facing picture turns with it.
    void set_turn(float degrees);
    // For frames, the bullet holds still and appears.
    void set_delay(unsigned frames);
    // Stopped: no speed, no spin, no acceleration, no turn.
    void stop();
    // The picture of this frame.
    SPicture picture() const;
    // Whether its centre lies within one scaled cell of the field (a
    // centre that is not a number does not).
    bool on_field() const;
    // One frame of motion and animation; false once it has left the field.
    bool advance();
    // A burst's frame; false once it is over.
    bool advance_burst();

  private:
    void steer();
    void resume_steering();
    void step_animation();
};

// What the bullet pass asks of its owner: the hero's reach (at the start and
// after each callback, which alone can change it) and the callbacks.
class IBulletContacts {
  public:
    virtual SHeroReach reach() = 0;
    // A first graze of the bullet at (x, y) of the hero as the contact saw
    // it.
    virtual void grazed(float x, float y, const SHeroReach& hero) = 0;
    // The bullet touched the hero: the store keeps it filed while this
    // runs, and ends it after unless this ended it.
    virtual void hit() = 0;

  protected:
    ~IBulletContacts() = default;
};

class CBulletStore {
  public:
    static constexpr unsigned BURST_FRAMES = 10;

    CBulletStore() = default;
    // Ends the level (end_level).
    ~CBulletStore();
    CBulletStore(const CBulletStore&) = delete;
    CBulletStore& operator=(const CBulletStore&) = delete;

    // Makes a bullet of the kind at (x, y) going at speed along angle
    // (degrees); its identifier.
    unsigned create(const SBulletKind& kind, float x, float y, float speed, float angle);
    // The live bullet, or null: for a number no bullet holds, and for one
    // that has left the field this step.
    SBulletBody* find(unsigned id) {
        return filed(id) && bodies[id].end == END_NONE ? &bodies[id] : nullptr;
    }
    const SBulletBody* find(unsigned id) const {
        return filed(id) && bodies[id].end == END_NONE ? &bodies[id] : nullptr;
    }
    SBulletBody* find(SHandle handle) {
        return handle.id < bodies.size() && bodies[handle.id].generation == handle.generation &&
                       handle.generation != 0
                   ? find(handle.id)
                   : nullptr;
    }
    // A handle to the bullet that holds the number (none if none does).
    SHandle handle_of(unsigned id) const {
        return filed(id) ? SHandle{id, bodies[id].generation} : SHandle{};
    }
    // Whether a bullet holds the number (live, or leaving this step).
    bool filed(unsigned id) const { return id < bodies.size() && bodies[id].generation != 0; }
    // Ends the bullet that holds the number (nothing if none does); a
    // bullet that was leaving the field ends as having left it.
    void end(unsigned id, EBulletEnd why);
    // The level's end: every bullet ends (END_LEVEL) and the bursts go.
    void end_level();
    // The gone-query (see the top).
    bool gone_query(unsigned id);

    // One frame: the bursts, then every bullet (see the top).
    void move();
    // The pass: every bullet filed before it (and not made by one of its
    // callbacks) against the hero, in the order of identifiers; leaving
    // ones end. Callbacks may make and end bullets.
    void pass(IBulletContacts& contacts);
    // What the bullet does to the hero, alone (no callback): nothing while
    // it is delayed or the hero protected; a first graze marks it grazed.
    static EBulletContact contact(SBulletBody& body, const SHeroReach& hero);

    // Ends every live bullet whose centre lies within radius of (x, y)
    // (every one for a negative radius), calling each(x, y) just before;
    // how many ended.
    template <class Each> int clear(float x, float y, float radius, EBulletEnd why, Each&& each);

    // The bullets' pictures into the batches, in the order of identifiers,
    // bursts first (under the bullets): normal ones, glowing ones.
    void draw(CQuadBatch& normal, CQuadBatch& glow) const;

    size_t count() const { return live; }
    // One past the highest identifier in use: walks go from 1 up to it.
    unsigned id_end() const { return static_cast<unsigned>(bodies.size()); }
    // The record in slot id (see filed()), for walks.
    const SBulletBody& slot(unsigned id) const { return bodies[id]; }
    const std::vector<SBulletBody>& bursts() const { return bursting; }
    // The bullets made beyond the field's margin that left it at their
    // first move in the last move(): filed until the pass, so their
    // records are still there.
    const std::vector<unsigned>& left_at_birth() const { return born_off_field; }
    unsigned long long made_count() const { return made; }
    // How many bullets ended for the reason.
    unsigned long long ended(EBulletEnd why) const { return ends[why]; }
    // How many sheets the store keeps for its bullets and bursts.
    size_t sheet_count() const { return sheet_uses.size(); }

  private:
    void keep_sheet(const std::shared_ptr<CSpriteSheet>& sheet);
    void release_sheet(const CSpriteSheet* sheet);
    // Frees the slot and files its number among the ended ones if watched.
    void free_slot(unsigned id);

    // Slot 0 is never used.
    std::vector<SBulletBody> bodies = std::vector<SBulletBody>(1);
    std::vector<SBulletBody> bursting;
    std::set<unsigned> destroyed;
    std::vector<unsigned> born_off_field;
    // The sheets bullets and bursts draw from, each with how many use it:
    // a sheet loaded anew goes once nothing draws with the old one.
    struct SSheetUse {
        std::shared_ptr<CSpriteSheet> sheet;
        size_t uses = 0;
    };
    std::unordered_map<const CSpriteSheet*, SSheetUse> sheet_uses;
    unsigned next_free = 1;
    size_t live = 0;
    std::uint64_t generations = 0;
    unsigned long long made = 0;
    unsigned long long ends[END_REASONS] = {};
    // Counts the passes; in_pass while one runs.
    unsigned long long passes = 0;
    bool in_pass = false;
};

template <class Each>
int CBulletStore::clear(float x, float y, float radius, EBulletEnd why, Each&& each) {
    int cleared = 0;
    const double reach = static_cast<double>(radius) * radius;
    for (unsigned id = 1; id < bodies.size(); ++id) {
        const SBulletBody* body = find(id);
        if (!body)
            continue;
        const double dx = static_cast<double>(body->x) - x;
        const double dy = static_cast<double>(body->y) - y;
        if (radius >= 0 && !(dx * dx + dy * dy <= reach))
            continue;
        each(body->x, body->y);
        end(id, why);
        ++cleared;
    }
    return cleared;
}
