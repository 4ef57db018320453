// BulletML patterns in play. A runner plays a pattern's top actions from an
// emitter: a point, or a sprite that it follows until the sprite is gone.
// What the pattern fires are ordinary enemy bullets of the runner's
// prototype; those with actions of their own keep a runner here, played in
// the pattern pass (without Lua) until the bullet is gone.
//
// Units: one BulletML speed unit is one pixel a frame; BulletML's 0 degrees
// (straight up, clockwise) is vexal's 90 (counter-clockwise), so a vexal
// angle is 90 minus the BulletML direction; a vertical acceleration points
// down. An emitter starts pointing down (direction 180) at speed 0: a point
// emitter moves only when its pattern gives it a speed or an acceleration.
//
// Each pass: emitters in the order they were made, then the bullets that
// were there before the pass, in the order they were fired; bullets fired in
// a pass start their actions in the next. The pass comes before the sprites
// move, so what it fires moves in the frame it was fired.
//
// What a pass may cost is bounded: steps (commands and the operations of
// their formulas) per runner and per pass (bulletml::SFrame), and the
// processor time of the pass, which is a slice of the time guard like a
// script's (and so is kept in recordings where it stops the pass). At most
// MAX_RUNNERS emitters play at once, each with at most
// CPattern::MAX_TOP_ACTIONS top actions; an ended emitter's memory goes at
// once.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/identifier_table.h"
#include "gameplay/bulletml_runner.h"

class CEnemyBulletManager;
class CRandom;
class CTimeGuard;
class CSprite;
class CSpriteManager;

// A BulletML motion as a vexal velocity: x and y speeds (y up) and the
// direction of travel in vexal degrees.
struct SPatternVelocity {
    float x, y;
    float direction;
};
SPatternVelocity pattern_velocity(const bulletml::SMotion& motion);

class CPatternManager {
  public:
    // While the level holds this many enemy bullets, patterns fire no more.
    static constexpr size_t MAX_BULLETS = 20000;
    // Emitters that may play at once; starting another one is refused.
    static constexpr size_t MAX_RUNNERS = 1000;
    // Patterns a level may load, and the bytes of their files together
    // (names that reach the same file count anew); past either, loading
    // is refused.
    static constexpr size_t MAX_PATTERNS = 1000;
    static constexpr size_t MAX_PATTERN_BYTES = size_t{16} << 20;

    CPatternManager(CSpriteManager& sprites, CEnemyBulletManager& bullets)
        : sprites(sprites), bullets(bullets) {}
    CPatternManager(const CPatternManager&) = delete;
    CPatternManager& operator=(const CPatternManager&) = delete;

    // Parses a pattern; its number (from 0), or -1 and the message (also
    // past MAX_PATTERNS or MAX_PATTERN_BYTES). A name loaded before gives
    // its number again without parsing.
    int load(const std::string& name, const std::string& text, std::string& error);
    // The number of a pattern loaded under the name, or -1.
    int find_pattern(const std::string& name) const;
    size_t pattern_count() const { return patterns.size(); }

    // Starts the pattern from a point, or from a sprite (a handle: a newer
    // sprite under the same number is not followed); the runner's number,
    // from 1, never handed out again. 0 for a pattern that does not exist,
    // or while MAX_RUNNERS play.
    unsigned run(int pattern, unsigned proto, float x, float y);
    unsigned run_from(int pattern, unsigned proto, SHandle sprite);
    // Stops the runner: its emitter fires no more (its bullets keep their
    // own actions).
    void stop(unsigned runner);
    // Whether the runner has ended (its actions played, stopped, vanished,
    // or its sprite gone); true for a number that names no runner.
    bool finished(unsigned runner) const;

    // The rank of $rank, held within 0 to 1.
    void set_rank(double value);

    // The pattern pass; aim is the point bullets aim at (the hero), random
    // the stream of $rand. With a time guard, the pass is one of its slices
    // and stops taking steps once it has run limit seconds of processor
    // time (or where a replay's recording says).
    void think(float aim_x, float aim_y, CRandom& random, CTimeGuard* guard = nullptr,
               double limit = 0);

    size_t runner_count() const { return emitters.size(); }
    // Bullets whose own actions are still played.
    size_t acting_bullet_count() const { return acting.size(); }
    // Whether some runner met a repeat of fewer than one time (which the
    // reference library would play once).
    bool met_empty_repeat() const { return empty_repeat; }
    // Plays such repeats once, as the reference library does: only for
    // comparing with it.
    void set_library_repeats(bool once) { library_repeats = once; }

  private:
    struct SEmitter {
        const bulletml::CPattern* pattern;
        unsigned proto;
        bulletml::SMotion motion;
        float x, y;
        bool attached;
        SHandle sprite;
        std::vector<bulletml::CActionRunner> runners;
    };
    struct SActingBullet {
        SHandle bullet;
        unsigned proto;
        const bulletml::CPattern* pattern;
        bulletml::SMotion motion;
        bulletml::CActionRunner runner;
        // Its own count of frames played: a delayed bullet's waits and
        // changes stand still with it.
        long long turn = 0;
    };

    unsigned start(int pattern, unsigned proto, float x, float y, bool attached, SHandle sprite);
    // The place a pattern's bullets fired beyond the field's margin are
    // told of: its file, once for the pattern (off_field_births.h).
    unsigned off_field_place(const bulletml::CPattern* pattern);
    // Makes the bullets of the shots at the point.
    void fire(const bulletml::CPattern* pattern, unsigned proto, float x, float y);
    // Plays one frame of the acting bullet at index i; false once it is gone
    // or its actions are over.
    bool play_bullet(size_t i, bulletml::SFrame& frame);

    CSpriteManager& sprites;
    CEnemyBulletManager& bullets;
    std::vector<std::shared_ptr<const bulletml::CPattern>> patterns;
    std::vector<std::string> names;
    std::map<const bulletml::CPattern*, unsigned> off_field_places;
    size_t pattern_bytes = 0; // of the files parsed
    // The emitters that play, by runner number: the order they were made.
    std::map<unsigned, std::unique_ptr<SEmitter>> emitters;
    unsigned runners_started = 0;
    std::vector<SActingBullet> acting;
    std::vector<bulletml::SShot> shots;
    double rank = 0;
    long long turn = 0;
    bool empty_repeat = false;
    bool library_repeats = false;
};
