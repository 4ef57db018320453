// CBulletStore: enemy bullets' records, their motion, steering, contact,
// ends and bursts (bullet_store.h).
#include "gameplay/bullet_store.h"

#include "base/geometry.h"
#include "graphics/quad_batch.h"
#include "graphics/sprite_sheet.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// What a bullet's scale may grow to (as a sprite's, by default).
constexpr float LARGEST_SCALE = 1000;
// A burst grows by this much of its scale and fades by this much of its
// alpha each frame.
constexpr float BURST_GROWTH = 0.2f;
constexpr float BURST_FADE = -0.1f;

bool leaves_a_burst(EBulletEnd why) {
    return why != END_LEFT_FIELD && why != END_LEVEL && why != END_NONE;
}

} // namespace

float SBulletBody::speed() const {
    return static_cast<float>(
        std::hypot(static_cast<double>(x_speed), static_cast<double>(y_speed)));
}

float SBulletBody::direction() const {
    return static_cast<float>(direction_degrees(x_speed, y_speed));
}

void SBulletBody::resume_steering() {
    const double length = std::hypot(static_cast<double>(x_speed), static_cast<double>(y_speed));
    steer_speed = static_cast<float>(length);
    // A bullet standing still keeps the direction it had.
    if (length > 0) {
        steer_x = static_cast<float>(x_speed / length);
        steer_y = static_cast<float>(y_speed / length);
    }
    steering = turn != 0 || (acceleration != 0 && steer_speed != speed_limit);
}

inline void SBulletBody::steer() {
    if (turn != 0) {
        const float rotated_x = steer_x * turn_cos - steer_y * turn_sin;
        const float rotated_y = steer_x * turn_sin + steer_y * turn_cos;
        // Rotations in float lengthen or shorten the direction by a few
        // parts in ten million each; one Newton step back to unit length
        // keeps a bullet that circles for hours at its speed.
        const float restore = 1.5f - 0.5f * (rotated_x * rotated_x + rotated_y * rotated_y);
        steer_x = rotated_x * restore;
        steer_y = rotated_y * restore;
        if (facing)
            angle += turn;
    }
    if (acceleration != 0) {
        if (steer_speed < speed_limit)
            steer_speed = std::min(steer_speed + acceleration, speed_limit);
        else if (steer_speed > speed_limit)
            steer_speed = std::max(steer_speed - acceleration, speed_limit);
        else if (turn == 0)
            steering = false; // the limit is reached and nothing turns
    }
    x_speed = steer_x * steer_speed;
    y_speed = steer_y * steer_speed;
}

void SBulletBody::set_angle(float new_speed, float new_direction) {
    const double radians = new_direction * PI / 180.0;
    x_speed = static_cast<float>(new_speed * std::cos(radians));
    y_speed = static_cast<float>(new_speed * std::sin(radians));
    // Pictures are drawn facing up, so this turns them to face their travel.
    if (facing) {
        spin = 0;
        angle = new_direction - 90;
    }
    // The direction as given, kept: a bullet set going at speed 0 still
    // knows where to go once it accelerates.
    steer_x = static_cast<float>(std::cos(radians));
    steer_y = static_cast<float>(std::sin(radians));
    steer_speed = new_speed;
    if (new_speed < 0) {
        steer_x = -steer_x;
        steer_y = -steer_y;
        steer_speed = -new_speed;
    }
    steering = turn != 0 || (acceleration != 0 && steer_speed != speed_limit);
}

void SBulletBody::set_motion(float new_x_speed, float new_y_speed, float new_direction) {
    x_speed = new_x_speed;
    y_speed = new_y_speed;
    if (facing) {
        spin = 0;
        angle = new_direction - 90;
    }
    if (acceleration != 0 || turn != 0)
        resume_steering();
}

void SBulletBody::set_speed(float new_x_speed, float new_y_speed, float new_spin) {
    x_speed = new_x_speed;
    y_speed = new_y_speed;
    spin = new_spin;
    if (acceleration != 0 || turn != 0)
        resume_steering();
}

void SBulletBody::set_acceleration(float new_acceleration, float limit) {
    acceleration = std::fabs(new_acceleration);
    speed_limit = std::fabs(limit);
    if (!(acceleration > 0))
        acceleration = 0; // NaN or nothing: no acceleration
    resume_steering();
}

void SBulletBody::set_turn(float degrees) {
    turn = std::isfinite(degrees) ? degrees : 0;
    const double radians = static_cast<double>(turn) * PI / 180.0;
    turn_cos = static_cast<float>(std::cos(radians));
    turn_sin = static_cast<float>(std::sin(radians));
    resume_steering();
}

void SBulletBody::set_delay(unsigned frames) {
    delay_left = delay_frames = frames;
}

void SBulletBody::stop() {
    // Stopped means stopped: an acceleration would set it going again.
    set_acceleration(0, 0);
    set_turn(0);
    set_speed(0, 0, 0);
}

SPicture SBulletBody::picture() const {
    SPicture shown;
    shown.sheet = sheet;
    shown.cell = animating ? sheet->step_frame(animation, step) : frame;
    shown.x = x;
    shown.y = y;
    shown.angle = angle;
    shown.scale = scale;
    float shown_alpha = alpha;
    if (delay_left > 0) {
        // Appearing: from twice its size and transparent to itself.
        const float left = static_cast<float>(delay_left) / static_cast<float>(delay_frames);
        shown.scale *= 1 + left;
        shown_alpha *= 1 - left;
    }
    shown.colour = RGBAcolour{1, 1, 1, shown_alpha};
    shown.blend = blend;
    shown.upright = !facing && angle == 0;
    return shown;
}

void SBulletBody::step_animation() {
    // Only a countdown that reaches exactly 0 moves on, so a step with a
    // pause of 0 or less is held for good (and the countdown stops at the
    // bottom of the int range instead of wrapping).
    if (pause_left != INT_MIN)
        --pause_left;
    if (pause_left == 0) {
        ++step;
        if (step == sheet->get_frames(animation)) {
            animation = next_animation;
            step = 0;
        }
        pause_left = sheet->get_pause(animation, step);
    }
}

bool SBulletBody::on_field() const {
    // Off-field bounds are inclusive: a centre exactly one scaled cell
    // beyond an edge stays. A position that is not a number is off every
    // field (the tests are written so that NaN fails them).
    return x >= -width && x <= width + FIELD_WIDTH && y >= -height && y <= height + FIELD_HEIGHT;
}

bool SBulletBody::advance() {
    if (spin != 0)
        angle += spin;
    // A delayed bullet holds still; steering starts when it moves.
    appearing = delay_left > 0;
    if (appearing) {
        --delay_left;
    } else {
        if (steering)
            steer();
        x += x_speed;
        y += y_speed;
    }
    if (!on_field())
        return false;
    if (animating)
        step_animation();
    return true;
}

bool SBulletBody::advance_burst() {
    alpha = std::max(alpha + BURST_FADE, 0.0f);
    scale = std::min(scale + BURST_GROWTH, LARGEST_SCALE);
    width = static_cast<float>(sheet->get_width()) * scale;
    height = static_cast<float>(sheet->get_height()) * scale;
    // A burst of a delayed bullet goes on appearing where it stands.
    appearing = delay_left > 0;
    if (appearing)
        --delay_left;
    if (!on_field())
        return false;
    if (animating)
        step_animation();
    return --burst_left > 0;
}

unsigned CBulletStore::create(const SBulletKind& kind, float x, float y, float speed, float angle) {
    const unsigned id = next_free;
    if (id >= bodies.size())
        bodies.resize(id + 1);
    SBulletBody& body = bodies[id];
    body = SBulletBody{};
    body.generation = ++generations;
    keep_sheet(kind.sheet);
    body.sheet = kind.sheet.get();
    body.proto = kind.proto;
    body.hit_radius = kind.hit_radius;
    body.graze_radius = kind.graze_radius;
    // Angle before speed: the picture turns to the direction of travel,
    // unless it keeps its own rotation.
    body.facing = kind.facing;
    body.x = x;
    body.y = y;
    body.set_angle(speed, angle);
    if (!kind.facing)
        body.set_speed(body.x_speed, body.y_speed, kind.spin);
    body.blend = kind.blend;
    const unsigned animation = static_cast<unsigned>(kind.frame);
    if (!kind.animated) {
        body.frame = kind.frame;
    } else if (animation != 0 && animation <= body.sheet->get_animations()) {
        // An animation the sheet lacks shows cell 0, still.
        body.animating = true;
        body.animation = body.next_animation = animation;
        body.pause_left = body.sheet->get_pause(animation, 0);
    }
    if (kind.scale > 0)
        body.scale = std::min(kind.scale, LARGEST_SCALE);
    body.width = static_cast<float>(body.sheet->get_width()) * body.scale;
    body.height = static_cast<float>(body.sheet->get_height()) * body.scale;
    body.born_beyond = !body.on_field();
    if (in_pass)
        body.made_in_pass = passes;
    body.serial = made++;
    ++live;
    while (next_free < bodies.size() && bodies[next_free].generation != 0)
        ++next_free;
    return id;
}

void CBulletStore::end(unsigned id, EBulletEnd why) {
    if (!filed(id))
        return;
    SBulletBody& body = bodies[id];
    if (body.end != END_NONE)
        why = END_LEFT_FIELD; // it had left already
    ++ends[why];
    if (leaves_a_burst(why)) {
        // The burst keeps the picture where the bullet was, still, and its
        // sheet with it.
        bursting.push_back(body);
        SBulletBody& burst = bursting.back();
        burst.x_speed = burst.y_speed = 0;
        burst.spin = 0;
        burst.steering = false;
        burst.end = why;
        burst.burst_left = BURST_FRAMES;
    } else {
        release_sheet(body.sheet);
    }
    free_slot(id);
}

void CBulletStore::end_level() {
    for (unsigned id = 1; id < bodies.size(); ++id)
        end(id, END_LEVEL);
    for (const SBulletBody& burst : bursting)
        release_sheet(burst.sheet);
    bursting.clear();
}

CBulletStore::~CBulletStore() {
    end_level();
}

void CBulletStore::free_slot(unsigned id) {
    SBulletBody& body = bodies[id];
    if (body.watched)
        destroyed.insert(id);
    body.generation = 0;
    body.watched = false;
    --live;
    if (id < next_free)
        next_free = id;
    while (bodies.size() > 1 && bodies.back().generation == 0)
        bodies.pop_back();
}

bool CBulletStore::gone_query(unsigned id) {
    auto found = destroyed.find(id);
    if (found != destroyed.end()) {
        destroyed.erase(found);
        return true;
    }
    if (!filed(id))
        return true;
    bodies[id].watched = true;
    return false;
}

void CBulletStore::keep_sheet(const std::shared_ptr<CSpriteSheet>& sheet) {
    SSheetUse& use = sheet_uses[sheet.get()];
    if (!use.sheet)
        use.sheet = sheet;
    ++use.uses;
}

void CBulletStore::release_sheet(const CSpriteSheet* sheet) {
    auto found = sheet_uses.find(sheet);
    if (found != sheet_uses.end() && --found->second.uses == 0)
        sheet_uses.erase(found);
}

void CBulletStore::move() {
    size_t kept = 0;
    for (size_t k = 0; k < bursting.size(); ++k) {
        if (!bursting[k].advance_burst()) {
            release_sheet(bursting[k].sheet);
            continue;
        }
        if (kept != k)
            bursting[kept] = bursting[k];
        ++kept;
    }
    bursting.resize(kept);
    born_off_field.clear();
    for (unsigned id = 1; id < bodies.size(); ++id) {
        SBulletBody& body = bodies[id];
        if (body.generation == 0 || body.end != END_NONE)
            continue;
        if (!body.advance()) {
            body.end = END_LEFT_FIELD;
            if (body.born_beyond)
                born_off_field.push_back(id);
        }
        body.born_beyond = false;
    }
}

EBulletContact CBulletStore::contact(SBulletBody& body, const SHeroReach& hero) {
    if (body.delayed())
        return CONTACT_NONE;
    const float hx = hero.x;
    const float hy = hero.y;
    const float bx = body.x;
    const float by = body.y;
    const float width_share = 0.3f * body.width;
    const float r = body.hit_radius >= 0 ? body.hit_radius : width_share;
    const float graze = body.graze_radius >= 0 ? body.graze_radius : width_share;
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
    // The hit test comes first: a bullet inside the hit radius is no graze,
    // unless nothing can hit the hero.
    if (d <= r + 3 && !hero.untouchable)
        return CONTACT_HIT;
    if (d <= graze + g && !body.grazed) {
        body.grazed = true;
        return CONTACT_GRAZE;
    }
    return CONTACT_NONE;
}

void CBulletStore::pass(IBulletContacts& contacts) {
    // Callbacks may make and end bullets, this one included: the walk goes
    // on with the next identifier above the current one, looked up anew
    // (the records may have moved). Bullets made in this pass wait for the
    // next one.
    ++passes;
    in_pass = true;
    SHeroReach reach = contacts.reach();
    for (unsigned id = 1; id < bodies.size(); ++id) {
        SBulletBody& body = bodies[id];
        if (body.generation == 0 || body.made_in_pass == passes)
            continue;
        if (body.end != END_NONE) {
            end(id, END_LEFT_FIELD);
            continue;
        }
        switch (contact(body, reach)) {
        case CONTACT_GRAZE:
            contacts.grazed(body.x, body.y, reach);
            reach = contacts.reach();
            break;
        case CONTACT_HIT: {
            // The callback may already have ended this bullet and handed its
            // number to a new one, which must not end in its place.
            const SHandle hit = handle_of(id);
            contacts.hit();
            reach = contacts.reach();
            if (find(hit))
                end(id, END_HIT);
            break;
        }
        case CONTACT_GONE:
            end(id, END_LEFT_FIELD);
            break;
        case CONTACT_NONE:
            break;
        }
    }
    in_pass = false;
}

void CBulletStore::draw(CQuadBatch& normal, CQuadBatch& glow) const {
    // Bullets come in many of a few pictures: the sheets are asked once for
    // each cell and angle.
    CPictureCache cache;
    for (const SBulletBody& burst : bursting)
        add_picture(burst.blend == BLEND_ADDITIVE ? glow : normal, burst.picture(), cache);
    for (unsigned id = 1; id < bodies.size(); ++id) {
        const SBulletBody& body = bodies[id];
        if (body.generation != 0 && body.end == END_NONE)
            add_picture(body.blend == BLEND_ADDITIVE ? glow : normal, body.picture(), cache);
    }
}
