// CPatternManager: BulletML runners and pattern bullets in play
// (pattern_manager.h).
#include "gameplay/pattern_manager.h"

#include "base/cpu_ticks.h"
#include "base/geometry.h"
#include "base/numbers.h"
#include "base/random.h"
#include "gameplay/enemy_bullet_manager.h"
#include "graphics/sprite.h"
#include "graphics/sprite_manager.h"
#include "script/time_guard.h"

#include <algorithm>
#include <cmath>

namespace {

// A double as a float, clamped as script numbers are, except that NaN stays
// NaN: a bullet whose speed is not a number leaves the field.
float to_float(double value) {
    // Clamping is skipped for NaN so that it reaches the bullet unchanged; the cast keeps it NaN.
    return std::isnan(value) ? static_cast<float>(value) : clamp_to_float(value);
}

// The frame carries its random source as an untyped pointer, so source must be the CRandom that
// think stores in frame.source; any other type would make this cast undefined.
double draw_uniform(void* source) {
    return static_cast<CRandom*>(source)->uniform();
}

} // namespace

// Pattern directions run from the y axis towards x, hence sine for x and cosine for y, and accel_y
// counts against y. Direction 90 at speed 2 without acceleration gives the velocity (2, 0) and the
// picture direction 90 - 90 = 0.
SPatternVelocity pattern_velocity(const bulletml::SMotion& motion) {
    const double radians = motion.direction * PI / 180.0;
    const double x = motion.speed * std::sin(radians) + motion.accel_x;
    const double y = motion.speed * std::cos(radians) - motion.accel_y;
    // A picture faces where the bullet goes; standing still, where it points.
    const double direction = (motion.accel_x == 0 && motion.accel_y == 0) || (x == 0 && y == 0)
                                 ? 90 - motion.direction
                                 : direction_degrees(x, y);
    return SPatternVelocity{to_float(x), to_float(y), to_float(direction)};
}

// The position in names doubles as the pattern's number, which holds because load appends to names
// and patterns together.
int CPatternManager::find_pattern(const std::string& name) const {
    auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

// A known name is answered before the limits are checked, so asking again works when the store is
// full; the new text is then ignored, even if it differs. On failure the result is -1 and nothing
// has been stored.
int CPatternManager::load(const std::string& name, const std::string& text, std::string& error) {
    const int known = find_pattern(name);
    if (known >= 0)
        return known;
    if (patterns.size() >= MAX_PATTERNS) {
        error =
            std::to_string(MAX_PATTERNS) + " patterns are loaded already, the most there may be";
        return -1;
    }
    if (pattern_bytes + text.size() > MAX_PATTERN_BYTES) {
        error = "the patterns loaded would hold more than " +
                std::to_string(MAX_PATTERN_BYTES >> 20) + " MiB of files, the most there may be";
        return -1;
    }
    std::shared_ptr<const bulletml::CPattern> pattern = bulletml::CPattern::parse(text, error);
    if (!pattern)
        return -1;
    // The lists and the byte count change together, after parsing has succeeded, so a rejected
    // text takes no number and uses up none of MAX_PATTERN_BYTES.
    patterns.push_back(std::move(pattern));
    names.push_back(name);
    pattern_bytes += text.size();
    return static_cast<int>(patterns.size()) - 1;
}

// Returns 0 for a pattern number out of range or when MAX_RUNNERS emitters exist. No action runs
// here; the first ones run in the next think.
unsigned CPatternManager::start(int pattern, unsigned proto, float x, float y, bool attached,
                                SHandle sprite) {
    if (pattern < 0 || static_cast<size_t>(pattern) >= patterns.size() ||
        emitters.size() >= MAX_RUNNERS)
        return 0;
    auto emitter = std::make_unique<SEmitter>();
    // This is a plain pointer, as in the acting bullets and the off_field_places keys, so the
    // entry in patterns must outlive them all.
    emitter->pattern = patterns[static_cast<size_t>(pattern)].get();
    emitter->proto = proto;
    emitter->x = x;
    emitter->y = y;
    emitter->attached = attached;
    emitter->sprite = sprite;
    // Each top action gets its own runner over a list of one. The loop variable has to be a
    // reference, since its address is handed on and a copy would be gone after the iteration.
    for (const int& top : emitter->pattern->top_actions())
        emitter->runners.emplace_back(emitter->pattern, &top, 1, nullptr);
    const unsigned id = ++runners_started;
    emitters.emplace(id, std::move(emitter));
    return id;
}

unsigned CPatternManager::run(int pattern, unsigned proto, float x, float y) {
    return start(pattern, proto, x, y, false, SHandle{});
}

// With the sprite already gone this still returns a runner number, but the next think erases the
// emitter before it fires, so the (0, 0) is not used for shots.
unsigned CPatternManager::run_from(int pattern, unsigned proto, SHandle sprite) {
    const CSprite* shown = sprites.get_sprite(sprite);
    if (!shown)
        return start(pattern, proto, 0, 0, true, sprite);
    return start(pattern, proto, shown->get_xpos(), shown->get_ypos(), true, sprite);
}

// Bullets already fired keep acting, since they live in a separate list; an unknown number is
// ignored.
void CPatternManager::stop(unsigned runner) {
    emitters.erase(runner);
}

// Also true for a number that was not started, such as the 0 that start returns on failure.
bool CPatternManager::finished(unsigned runner) const {
    return emitters.find(runner) == emitters.end();
}

void CPatternManager::set_rank(double value) {
    rank = value >= 0 ? (value <= 1 ? value : 1) : 0; // NaN gives 0
}

// The search by address and the registration happen once per pattern; later calls take the cached
// number, even if that is 0 because no more places are kept.
unsigned CPatternManager::off_field_place(const bulletml::CPattern* pattern) {
    auto found = off_field_places.find(pattern);
    if (found != off_field_places.end())
        return found->second;
    std::string name;
    for (size_t k = 0; k < patterns.size(); ++k)
        if (patterns[k].get() == pattern)
            name = names[k];
    const unsigned place = bullets.off_field().place(name + ":", "a bullet the pattern fired");
    off_field_places.emplace(pattern, place);
    return place;
}

// Turns the shots a runner has just queued into bullets at (x, y). It must follow each run
// directly, because the queue is shared and does not record who fired.
void CPatternManager::fire(const bulletml::CPattern* pattern, unsigned proto, float x, float y) {
    for (bulletml::SShot& shot : shots) {
        if (bullets.count() >= MAX_BULLETS)
            break;
        bool ok = false;
        const unsigned id = bullets.create_bullet(proto, x, y, 0, 0, &ok);
        if (!ok || id == 0)
            break;
        if (unsigned* place = bullets.off_field_place(id))
            *place = off_field_place(pattern);
        bulletml::SMotion motion;
        motion.direction = shot.direction;
        motion.speed = shot.speed;
        const SPatternVelocity velocity = pattern_velocity(motion);
        // The bullet was created with zero speed and angle; its real motion is set here, in the
        // same conversion that later changes use.
        bullets.get_bullet(id)->set_motion(velocity.x, velocity.y, velocity.direction);
        const std::vector<int>& actions = pattern->node(shot.bullet).actions;
        // A bullet without actions is left to the bullet manager alone. The others are remembered
        // by handle, so that a later bullet under the same number is not steered by mistake.
        if (!actions.empty())
            acting.push_back(SActingBullet{
                bullets.handle_of(id), proto, pattern, motion,
                bulletml::CActionRunner(pattern, actions.data(), actions.size(), shot.parameters)});
    }
    // Shots left over when a limit ended the loop are dropped too; otherwise the next runner would
    // fire them from its own position.
    shots.clear();
}

void CPatternManager::think(float aim_x, float aim_y, CRandom& random, CTimeGuard* guard,
                            double limit) {
    ++turn;
    // One frame serves the whole pass, so the steps and time it measures cover all emitters and
    // bullets together.
    bulletml::SFrame frame;
    frame.turn = turn;
    frame.rank = rank;
    frame.draw = draw_uniform;
    frame.source = &random;
    frame.shots = &shots;
    frame.target_x = aim_x;
    frame.target_y = aim_y;
    frame.repeat_zero_once = library_repeats;
    frame.steps_at_start = frame.steps_left;
    std::uint32_t slice = 0;
    bool replayed = false;
    if (guard) {
        slice = guard->next_slice();
        frame.start_ticks = cpu_ticks::now();
        frame.limit_ticks = cpu_ticks::of_seconds(limit * guard->limit_factor());
        // In a replay the pass is to stop at the recorded step count, since the time measured
        // would differ from run to run.
        if (const SGuardStop* stop = guard->replayed_stop(slice)) {
            frame.stop_at = stop->instructions;
            replayed = true;
        }
    }
    // Taken before the emitters run, so bullets fired in this pass first act in the next one.
    const size_t acting_before = acting.size();

    for (auto it = emitters.begin(); it != emitters.end();) {
        SEmitter* emitter = it->second.get();
        if (emitter->attached) {
            const CSprite* shown = sprites.get_sprite(emitter->sprite);
            if (!shown) {
                it = emitters.erase(it);
                continue;
            }
            emitter->x = shown->get_xpos();
            emitter->y = shown->get_ypos();
        }
        // ended survives only if every runner has ended, so an emitter whose pattern has no top
        // actions is removed in its first pass.
        bool vanished = false, ended = true;
        for (bulletml::CActionRunner& runner : emitter->runners) {
            frame.place(emitter->x, emitter->y);
            frame.vanished = false;
            runner.run(emitter->motion, frame);
            empty_repeat = empty_repeat || runner.met_empty_repeat();
            // Shots are fired before the vanish test, so those queued ahead of vanishing still
            // appear; the emitter's remaining runners then do not run.
            fire(emitter->pattern, emitter->proto, emitter->x, emitter->y);
            if (frame.vanished) {
                vanished = true;
                break;
            }
            ended = ended && runner.ended();
        }
        if (vanished || ended) {
            it = emitters.erase(it);
            continue;
        }
        // Moving after the runners means this frame's shots leave from the old position. An
        // attached emitter takes its position from the sprite instead.
        if (!emitter->attached) {
            const SPatternVelocity velocity = pattern_velocity(emitter->motion);
            emitter->x += velocity.x;
            emitter->y += velocity.y;
        }
        ++it;
    }

    // Bullets that keep acting move down over those that went; the bullets
    // fired in this pass, behind them, follow.
    size_t kept = 0;
    // With A, B, C acting before and D fired in this pass, if B goes then C moves to index 1, kept
    // ends at 2, and erasing index 2 leaves A, C, D.
    for (size_t i = 0; i < acting_before; ++i) {
        if (!play_bullet(i, frame))
            continue;
        if (kept != i)
            acting[kept] = std::move(acting[i]);
        ++kept;
    }
    acting.erase(acting.begin() + static_cast<std::ptrdiff_t>(kept),
                 acting.begin() + static_cast<std::ptrdiff_t>(acting_before));

    if (guard && frame.stopped_for_time) {
        const SGuardStop stop{slice, static_cast<std::uint32_t>(frame.steps_taken()), 0};
        if (frame.stopped_as_recorded)
            guard->made_replayed(stop);
        else
            guard->note(stop);
    }
    // A recorded stop made elsewhere than its place, or not at all: the
    // replay has parted from its recording.
    if (guard && replayed && !(frame.stopped_as_recorded && frame.steps_taken() == frame.stop_at))
        guard->missed_replayed();
}

// Returns whether the bullet stays in the acting list: false once it is gone, has vanished or has
// run out of actions.
bool CPatternManager::play_bullet(size_t i, bulletml::SFrame& frame) {
    // Shots grow the list and the store, so the bullet is reached by its
    // index and its handle each time.
    const SBulletBody* body = bullets.get_bullet(acting[i].bullet);
    if (!body)
        return false;
    // A delayed bullet stays listed without its turn count advancing, so its actions start when
    // the delay is over.
    if (body->delayed())
        return true;
    // Copied because creating bullets in fire may invalidate body.
    const float x = body->x, y = body->y;
    frame.place(x, y);
    // Overwrites the pass's own turn with the bullet's, which is why the emitters have to run
    // before the bullets.
    frame.turn = ++acting[i].turn;
    frame.vanished = false;
    const bulletml::SMotion before = acting[i].motion;
    acting[i].runner.run(acting[i].motion, frame);
    empty_repeat = empty_repeat || acting[i].runner.met_empty_repeat();
    if (!shots.empty())
        fire(acting[i].pattern, acting[i].proto, x, y);
    if (frame.vanished) {
        bullets.destroy_bullet(acting[i].bullet.id, END_VANISHED);
        return false;
    }
    // Bound after fire, which may reallocate acting. An unchanged motion is not set again, leaving
    // the bullet's present velocity alone.
    const bulletml::SMotion& after = acting[i].motion;
    if (after.direction != before.direction || after.speed != before.speed ||
        after.accel_x != before.accel_x || after.accel_y != before.accel_y) {
        // The shots may have moved the bullets' records: found anew.
        const SPatternVelocity velocity = pattern_velocity(after);
        if (SBulletBody* moved = bullets.get_bullet(acting[i].bullet))
            moved->set_motion(velocity.x, velocity.y, velocity.direction);
    }
    // A bullet whose actions are over flies on as a plain bullet.
    return !acting[i].runner.ended();
}
