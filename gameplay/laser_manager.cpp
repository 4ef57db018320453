// CLaserManager: straight, moving and curving lasers, their contact and
// drawing (laser_manager.h).
#include "gameplay/laser_manager.h"

#include "base/geometry.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/hero.h"
#include "gameplay/play_state.h"
#include "graphics/particle_manager.h"
#include "graphics/sprite.h"
#include "graphics/sprite_manager.h"
#include "graphics/sprite_sheet.h"
#include "graphics/sprite_sheet_manager.h"
#include "script/script.h"

#include <algorithm>
#include <cmath>

namespace {

const double TO_RADIANS = PI / 180.0;

// The distance from (px, py) to the segment from (ax, ay) to (bx, by).
double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Whether a point lies more than margin beyond every edge of the field on
// one side (NaN counts as beyond).
bool beyond(float x, float y, float margin) {
    return !(x >= -margin && x <= FIELD_WIDTH + margin && y >= -margin &&
             y <= FIELD_HEIGHT + margin);
}

} // namespace

void CLaser::shape(std::vector<float>& out) const {
    out.clear();
    if (kind == LASER_CURVING) {
        out.assign(trail.rbegin(), trail.rend());
        // Reversed pairs: (y, x) from the oldest; put each pair back in order.
        for (size_t k = 0; k + 1 < out.size(); k += 2)
            std::swap(out[k], out[k + 1]);
        return;
    }
    const double radians = angle * TO_RADIANS;
    const float ux = static_cast<float>(std::cos(radians));
    const float uy = static_cast<float>(std::sin(radians));
    if (kind == LASER_STRAIGHT)
        out = {x, y, x + ux * length, y + uy * length};
    else
        out = {x - ux * grown, y - uy * grown, x, y};
}

unsigned CLaserManager::file(std::unique_ptr<CLaser> laser, const SEnBulletProto& proto) {
    laser->sheet = sprites.get_sheets().sheet(proto.sheet);
    laser->frame = proto.frame;
    if (proto.animated) {
        const auto animation = static_cast<unsigned>(proto.frame);
        laser->frame =
            laser->sheet->get_frames(animation) > 0 ? laser->sheet->step_frame(animation, 0) : 0;
    }
    laser->blend = proto.blend;
    laser->born_beyond = off_field(*laser);
    if (in_pass)
        laser->made_in_pass = passes;
    return lasers.insert(std::move(laser));
}

unsigned CLaserManager::create_straight(const SEnBulletProto& proto, float x, float y, float angle,
                                        float length, float width, unsigned warning,
                                        unsigned frames) {
    if (full())
        return 0;
    auto laser = std::make_unique<CLaser>();
    laser->kind = LASER_STRAIGHT;
    laser->x = x;
    laser->y = y;
    laser->angle = angle;
    laser->length = std::max(length, 0.0f);
    laser->width = std::max(width, 0.0f);
    laser->warning = warning;
    laser->active_left = frames == 0 ? -1 : static_cast<int>(std::min(frames, 1u << 30));
    return file(std::move(laser), proto);
}

unsigned CLaserManager::create_moving(const SEnBulletProto& proto, float x, float y, float speed,
                                      float angle, float length, float width) {
    if (full())
        return 0;
    auto laser = std::make_unique<CLaser>();
    laser->kind = LASER_MOVING;
    laser->x = x;
    laser->y = y;
    laser->speed = speed;
    laser->angle = angle;
    laser->length = std::max(length, 0.0f);
    laser->width = std::max(width, 0.0f);
    return file(std::move(laser), proto);
}

unsigned CLaserManager::create_curving(const SEnBulletProto& proto, float x, float y, float speed,
                                       float angle, unsigned nodes, float width) {
    if (full())
        return 0;
    auto laser = std::make_unique<CLaser>();
    laser->kind = LASER_CURVING;
    laser->x = x;
    laser->y = y;
    laser->speed = speed;
    laser->angle = angle;
    laser->width = std::max(width, 0.0f);
    // Two nodes at least make a line; a few thousand are more than a field
    // holds.
    laser->nodes = std::clamp(nodes, 2u, 4096u);
    laser->trail.reserve(2 * laser->nodes);
    laser->trail = {x, y};
    return file(std::move(laser), proto);
}

void CLaserManager::destroy_laser(unsigned id) {
    std::unique_ptr<CLaser> laser = lasers.remove(id);
    if (!laser)
        return;
    laser->fade_left = FADE_FRAMES;
    fading.push_back(std::move(laser));
}

double CLaserManager::distance(const CLaser& laser, double px, double py) const {
    laser.shape(points);
    if (points.size() < 4)
        return points.size() == 2 ? std::hypot(px - points[0], py - points[1]) : HUGE_VAL;
    double nearest = HUGE_VAL;
    for (size_t k = 0; k + 3 < points.size(); k += 2)
        nearest = std::min(nearest, segment_distance(px, py, points[k], points[k + 1],
                                                     points[k + 2], points[k + 3]));
    return nearest;
}

int CLaserManager::clear(float x, float y, float radius) {
    int cleared = 0;
    const RGBAcolour colour = particles.get_colour();
    particles.set_colour(1, 1, 0.85f, 0.8f);
    for (unsigned id = 1; id < lasers.end(); ++id) {
        CLaser* laser = lasers.get(id);
        if (!laser || (radius >= 0 && !(distance(*laser, x, y) <= radius)))
            continue;
        particles.create_from(laser->x, laser->y, 12);
        destroy_laser(id);
        ++cleared;
    }
    particles.set_colour(colour);
    return cleared;
}

bool CLaserManager::advance(CLaser& laser) {
    if (laser.follow.id != 0) {
        if (const CSprite* leader = sprites.get_sprite(laser.follow)) {
            laser.x = leader->get_xpos();
            laser.y = leader->get_ypos();
        } else {
            laser.follow = SHandle{};
        }
    }
    laser.angle += laser.turn;
    if (laser.kind != LASER_STRAIGHT) {
        if (laser.acceleration > 0) {
            if (laser.speed < laser.speed_limit)
                laser.speed = std::min(laser.speed + laser.acceleration, laser.speed_limit);
            else
                laser.speed = std::max(laser.speed - laser.acceleration, laser.speed_limit);
        }
        const double radians = laser.angle * TO_RADIANS;
        laser.x += static_cast<float>(laser.speed * std::cos(radians));
        laser.y += static_cast<float>(laser.speed * std::sin(radians));
        if (laser.kind == LASER_MOVING) {
            laser.grown = std::min(laser.grown + std::fabs(laser.speed), laser.length);
        } else {
            laser.trail.insert(laser.trail.begin(), {laser.x, laser.y});
            if (laser.trail.size() > 2 * static_cast<size_t>(laser.nodes))
                laser.trail.resize(2 * static_cast<size_t>(laser.nodes));
        }
    }
    return !off_field(laser);
}

bool CLaserManager::off_field(const CLaser& laser) const {
    // Gone once every point of its shape is beyond the field by its width;
    // a segment whose ends are both beyond may still cross the field, which
    // the circle around the field tells (generously).
    laser.shape(points);
    for (size_t k = 0; k + 1 < points.size(); k += 2)
        if (!beyond(points[k], points[k + 1], laser.width))
            return false;
    return laser.kind == LASER_CURVING ||
           !(segment_distance(FIELD_WIDTH / 2.0, FIELD_HEIGHT / 2.0, points[0], points[1],
                              points[2], points[3]) <
             std::hypot(FIELD_WIDTH / 2.0, FIELD_HEIGHT / 2.0) + laser.width);
}

void CLaserManager::think(const CHero& hero, const SPlayState& play, CScript& host) {
    for (auto it = fading.begin(); it != fading.end();) {
        if (--(*it)->fade_left <= 0)
            it = fading.erase(it);
        else
            ++it;
    }
    ++passes;
    in_pass = true;
    auto reach_of = [&] {
        return SHeroReach{hero.x, hero.y, hero.get_width() / 2, hero_protected(play),
                          play.untouchable};
    };
    SHeroReach reach = reach_of();
    for (unsigned id = 1; id < lasers.end(); ++id) {
        CLaser* laser = lasers.get(id);
        if (!laser || laser->made_in_pass == passes)
            continue;
        const bool warning = laser->warning > 0;
        const bool newborn = laser->born_beyond;
        laser->born_beyond = false;
        if (!advance(*laser)) {
            if (newborn)
                births.removed(laser->birth_place, laser->x, laser->y, host);
            destroy_laser(id);
            continue;
        }
        if (!warning && !reach.hero_protected) {
            const double r = 0.3 * laser->width;
            const double d = distance(*laser, reach.x, reach.y);
            const bool within = d <= r + reach.half_width;
            if (d <= r + 3 && !reach.untouchable) {
                ++hits;
                laser->grazing = true;
                SHandle hit = lasers.handle(id);
                host.run_function("hero_die");
                reach = reach_of();
                laser = lasers.get(hit); // a callback may have destroyed it
            } else if (within && !laser->grazing) {
                laser->grazing = true;
                ++grazes;
                SHandle grazed = lasers.handle(id);
                host.run_function("hero_graze");
                reach = reach_of();
                laser = lasers.get(grazed);
            } else {
                laser->grazing = within;
            }
            if (!laser)
                continue;
        }
        // The warning's frames, then the active ones, count after the test.
        if (laser->warning > 0)
            --laser->warning;
        else if (laser->active_left > 0 && --laser->active_left == 0)
            destroy_laser(id);
    }
    in_pass = false;
}

namespace {

// Drawn strips may leave out nodes that lie within this many pixels of the
// line between the nodes they keep: a curve's nodes a frame apart are a few
// pixels long, and every quad costs a software rasteriser a few
// microseconds to set up, whatever its size.
const double STRIP_TOLERANCE = 0.35;
// How many nodes one quad of a strip may span at most (which bounds the
// work of choosing them).
const unsigned STRIP_SPAN = 16;

// The indices of the nodes a strip through the points needs: the first, the
// last, and each node beyond which the next ones no longer lie within the
// tolerance of a straight line from the last one kept.
void strip_nodes(const std::vector<float>& points, std::vector<unsigned>& kept) {
    const auto count = static_cast<unsigned>(points.size() / 2);
    kept.clear();
    kept.push_back(0);
    unsigned from = 0;
    while (from + 1 < count) {
        unsigned to = from + 1;
        // Extend the quad while every node it passes over lies close to it.
        while (to + 1 < count && to + 1 - from <= STRIP_SPAN) {
            const unsigned next = to + 1;
            const double ax = points[2 * from], ay = points[2 * from + 1];
            const double bx = points[2 * next], by = points[2 * next + 1];
            bool straight = true;
            for (unsigned k = from + 1; k < next && straight; ++k)
                straight = segment_distance(points[2 * k], points[2 * k + 1], ax, ay, bx, by) <=
                           STRIP_TOLERANCE;
            if (!straight)
                break;
            to = next;
        }
        kept.push_back(to);
        from = to;
    }
}

} // namespace

void CLaserManager::draw_laser(const CLaser& laser, CQuadBatch& batch, float alpha) const {
    float cell[8];
    if (!laser.sheet->cell_coordinates(laser.frame, cell))
        return;
    laser.shape(points);
    const size_t all = points.size() / 2;
    if (all < 2)
        return;
    strip_nodes(points, kept);
    const size_t count = kept.size();
    float width = laser.width;
    RGBAcolour colour{1, 1, 1, alpha};
    if (laser.kind == LASER_STRAIGHT && laser.warning > 0) {
        // The warning: a thin, faint line along where the laser will be,
        // unless the script styled it.
        width =
            laser.warning_width >= 0 ? laser.warning_width : std::max(1.5f, laser.width * 0.15f);
        const RGBAcolour& tint = laser.warning_colour;
        colour = {tint.r, tint.g, tint.b, tint.a * alpha};
    }
    // Across the laser the cell runs from its left to its right edge, along
    // it from its bottom at the tail to its top at the head (as a bullet's
    // picture faces its travel), evenly over the nodes.
    const float s_left = cell[0], s_right = cell[2], t_tail = cell[1], t_head = cell[5];
    auto x_of = [&](size_t k) { return points[2 * kept[k]]; };
    auto y_of = [&](size_t k) { return points[2 * kept[k] + 1]; };
    auto t_of = [&](size_t k) {
        return t_tail +
               (t_head - t_tail) * static_cast<float>(kept[k]) / static_cast<float>(all - 1);
    };
    // Each node's offset to the strip's edges: along the bisector of the
    // segments that meet there, lengthened so the strip keeps its width
    // through a bend (a mitre, blunted past 120 degrees so it does not
    // spike). A node with no length on either side keeps the offset before
    // it.
    const float half = width / 2;
    float last_nx = 0, last_ny = 1;
    auto offset = [&](size_t k, float& ox, float& oy) {
        double in_x = 0, in_y = 0, out_x = 0, out_y = 0;
        auto unit = [&](size_t from, size_t to, double& ux, double& uy) {
            const double dx = x_of(to) - x_of(from);
            const double dy = y_of(to) - y_of(from);
            const double length = std::hypot(dx, dy);
            if (length > 0)
                ux = dx / length, uy = dy / length;
        };
        if (k > 0)
            unit(k - 1, k, in_x, in_y);
        if (k + 1 < count)
            unit(k, k + 1, out_x, out_y);
        double tx = in_x + out_x, ty = in_y + out_y;
        const double length = std::hypot(tx, ty);
        if (length < 1e-9) {
            ox = last_nx * half, oy = last_ny * half;
            return;
        }
        tx /= length, ty /= length;
        // Against either segment's normal the bisector's normal leans by
        // half the bend.
        const double side_x = in_x != 0 || in_y != 0 ? in_x : out_x;
        const double side_y = in_x != 0 || in_y != 0 ? in_y : out_y;
        const double lean = std::max(tx * side_x + ty * side_y, 0.5);
        last_nx = static_cast<float>(-ty), last_ny = static_cast<float>(tx);
        ox = static_cast<float>(-ty * half / lean);
        oy = static_cast<float>(tx * half / lean);
    };
    float nx0, ny0;
    offset(0, nx0, ny0);
    for (size_t k = 0; k + 1 < count; ++k) {
        float nx1, ny1;
        offset(k + 1, nx1, ny1);
        const float x0 = x_of(k), y0 = y_of(k);
        const float x1 = x_of(k + 1), y1 = y_of(k + 1);
        const float t0 = t_of(k), t1 = t_of(k + 1);
        const float corners[8] = {x0 + nx0, y0 + ny0, x0 - nx0, y0 - ny0,
                                  x1 - nx1, y1 - ny1, x1 + nx1, y1 + ny1};
        const float coordinates[8] = {s_left, t0, s_right, t0, s_right, t1, s_left, t1};
        batch.add_quad(laser.sheet->get_texture(), corners, coordinates, colour, laser.blend);
        nx0 = nx1;
        ny0 = ny1;
    }
}

void CLaserManager::draw(CQuadBatch& normal, CQuadBatch& glow) const {
    for (const auto& laser : fading)
        draw_laser(*laser, laser->blend == BLEND_ADDITIVE ? glow : normal,
                   static_cast<float>(laser->fade_left) / FADE_FRAMES);
    for (unsigned id = 1; id < lasers.end(); ++id)
        if (const CLaser* laser = lasers.get(id))
            draw_laser(*laser, laser->blend == BLEND_ADDITIVE ? glow : normal, 1);
}
