// CAutopilot: a deterministic dodging pilot for the ship (autopilot.h).
#include "gameplay/autopilot.h"

#include "base/geometry.h"
#include "gameplay/bullet_store.h"
#include "gameplay/hero.h"
#include "gameplay/laser_manager.h"

#include <algorithm>
#include <cmath>

namespace {

// The moves: standing still, then the eight directions from east counter-
// clockwise at full speed, then the same focused.
constexpr int MOVES = 17;
constexpr int DIRECTIONS = 8;

// Pixels of clearance beyond the hit distance under which a threat counts
// against a move, and the few added to the hit distance for what moving in
// straight lines leaves out (steering, turning lasers).
constexpr float WARY = 16;
constexpr float SPARE = 0.5f;

// Where it drifts to while nothing threatens: low in the field, away from
// the side edges.
constexpr float HOME_Y = 64;
constexpr float HOME_MARGIN = 64;

// What a move costs: a hit in the first frame of the lookahead, a threat
// that comes to touching distance, each pixel away from home at the end of
// the lookahead, ending within EDGE pixels of a side or the bottom, and
// changing the move or the focus (which keeps the ship from trembling).
constexpr double HIT = 1000;
constexpr double CLOSE = 10;
constexpr double AWAY = 0.01;
constexpr double EDGE_COST = 2;
constexpr float EDGE = 32;
constexpr double CHANGE = 0.3;
constexpr double FOCUS = 0.2;
// Ending where a straight laser will sweep within SWEEP_HORIZON frames
// costs up to SWEPT, the more the sooner: a turning beam is outrun only
// when the ship leaves its way early, or crosses it while it only warns.
constexpr int SWEEP_HORIZON = 90;
constexpr double SWEPT = 8;

float clamped(float value, float low, float high) {
    if (low > high)
        return (low + high) / 2;
    return value < low ? low : (value > high ? high : value);
}

// The squared distance from (px, py) to the segment from (ax, ay) to
// (bx, by).
float segment_distance2(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float length2 = dx * dx + dy * dy;
    float t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return ex * ex + ey * ey;
}

} // namespace

CAutopilot::CAutopilot(std::uint32_t seed) : random(seed, RANDOM_PILOT) {}

void CAutopilot::gather(const CHero& hero, const CBulletStore& bullets,
                        const CLaserManager& lasers) {
    bullet_threats.clear();
    beam_threats.clear();
    sweeps.clear();
    // A threat counts when it could meet the ship within the lookahead:
    // both at full speed toward each other, plus the distance that counts.
    const float ship = hero.base_speed * LOOKAHEAD;
    for (unsigned id = 1; id < bullets.id_end(); ++id) {
        const SBulletBody* body = bullets.find(id);
        if (!body || !std::isfinite(body->x) || !std::isfinite(body->y))
            continue;
        const float r = body->hit_radius >= 0 ? body->hit_radius : 0.3f * body->width;
        const float reach = r + 3 + SPARE;
        const float within = ship + body->speed() * LOOKAHEAD + reach + WARY;
        const float dx = body->x - hero.x, dy = body->y - hero.y;
        if (!(dx * dx + dy * dy <= within * within))
            continue;
        bullet_threats.push_back(SBulletThreat{body->x, body->y, body->x_speed, body->y_speed,
                                               reach, static_cast<int>(body->delay_left)});
    }
    for (unsigned id = 1; id < lasers.id_end(); ++id) {
        const CLaser* laser = lasers.get_laser(id);
        if (!laser)
            continue;
        laser->shape(shape);
        if (shape.size() < 4)
            continue;
        const float reach = 0.3f * laser->width + 3 + SPARE;
        // A moving laser flies whole, a straight one turns about its
        // origin; a curving one's trail stays where its head has been.
        float vx = 0, vy = 0;
        if (laser->kind == LASER_MOVING) {
            const double radians = laser->angle * PI / 180.0;
            vx = static_cast<float>(laser->speed * std::cos(radians));
            vy = static_cast<float>(laser->speed * std::sin(radians));
        }
        const bool turning = laser->kind == LASER_STRAIGHT && laser->turn != 0;
        if (laser->kind == LASER_STRAIGHT)
            sweeps.push_back(SSweep{laser->x, laser->y, laser->length, laser->angle, laser->turn,
                                    reach, static_cast<int>(laser->warning),
                                    laser->active_left > 0 ? laser->active_left : SWEEP_HORIZON});
        const float within =
            ship + std::hypot(vx, vy) * LOOKAHEAD + reach + WARY + (turning ? laser->length : 0);
        for (size_t k = 0; k + 3 < shape.size(); k += 2) {
            const float d2 = segment_distance2(hero.x, hero.y, shape[k], shape[k + 1], shape[k + 2],
                                               shape[k + 3]);
            if (!(d2 <= within * within))
                continue;
            SBeamThreat beam;
            beam.reach = reach;
            beam.holds = static_cast<int>(laser->warning);
            for (int t = 0; t <= LOOKAHEAD; ++t) {
                beam.ax[t] = shape[k] + vx * t;
                beam.ay[t] = shape[k + 1] + vy * t;
                beam.bx[t] = shape[k + 2] + vx * t;
                beam.by[t] = shape[k + 3] + vy * t;
                if (turning) {
                    const double radians = (laser->angle + laser->turn * t) * PI / 180.0;
                    beam.bx[t] = laser->x + static_cast<float>(std::cos(radians)) * laser->length;
                    beam.by[t] = laser->y + static_cast<float>(std::sin(radians)) * laser->length;
                }
            }
            beam_threats.push_back(beam);
        }
    }
}

namespace {

// What one threat at squared distance d2 from the ship in frame t of the
// lookahead adds to the worst it does: a hit (sooner is worse), or coming
// close. Returns true at a hit, after which nothing of it matters.
bool weigh(float d2, float reach, int t, double& worst) {
    const float clearance = std::sqrt(d2) - reach;
    if (clearance <= 0) {
        worst = HIT * (CAutopilot::LOOKAHEAD + 1 - t);
        return true;
    }
    if (clearance < WARY) {
        const double near = 1 - clearance / WARY;
        const double soon =
            static_cast<double>(CAutopilot::LOOKAHEAD + 1 - t) / CAutopilot::LOOKAHEAD;
        worst = std::max(worst, CLOSE * near * near * soon);
    }
    return false;
}

// The frames from now after which a straight laser turning from angle by
// turn degrees a frame, hurting from frame holds to frame holds + lasts,
// first covers the point at distance and bearing (degrees) from its
// origin within reach; SWEEP_HORIZON or more when it does not.
double sweep_time(float distance, float bearing, float angle, float turn, float reach, int holds,
                  int lasts) {
    const double never = SWEEP_HORIZON;
    // The half-angle the reach covers at that distance.
    const double half = distance <= reach ? 180 : std::asin(reach / distance) * 180 / PI;
    double ahead = std::remainder(static_cast<double>(bearing) - angle, 360.0);
    double from = 0, until = never;
    if (turn == 0) {
        if (std::fabs(ahead) > half)
            return never;
    } else {
        // Measured the way it turns.
        if (turn < 0)
            ahead = -ahead;
        const double speed = std::fabs(turn);
        if (std::fabs(ahead) > half)
            from = ((ahead > 0 ? ahead : ahead + 360) - half) / speed;
        until = from + 2 * half / speed;
    }
    const double hurts = std::max(from, static_cast<double>(holds));
    return hurts <= until && hurts <= holds + lasts ? hurts : never;
}

} // namespace

double CAutopilot::cost(const SPath& path) const {
    double total = 0;
    for (const SBulletThreat& threat : bullet_threats) {
        double worst = 0;
        // It cannot hurt while it holds (a delayed bullet appearing), and
        // does not move then either.
        for (int t = threat.holds + 1; t <= LOOKAHEAD; ++t) {
            const auto moved = static_cast<float>(t - threat.holds);
            const float dx = path.x[t] - (threat.x + threat.vx * moved);
            const float dy = path.y[t] - (threat.y + threat.vy * moved);
            if (weigh(dx * dx + dy * dy, threat.reach, t, worst))
                break;
        }
        total += worst;
    }
    for (const SBeamThreat& beam : beam_threats) {
        double worst = 0;
        // A warning line hurts nothing.
        for (int t = beam.holds + 1; t <= LOOKAHEAD; ++t)
            if (weigh(segment_distance2(path.x[t], path.y[t], beam.ax[t], beam.ay[t], beam.bx[t],
                                        beam.by[t]),
                      beam.reach, t, worst))
                break;
        total += worst;
    }
    const float end_x = path.x[LOOKAHEAD], end_y = path.y[LOOKAHEAD];
    // Where it ends should not lie where a laser is about to sweep.
    for (const SSweep& sweep : sweeps) {
        const float dx = end_x - sweep.x, dy = end_y - sweep.y;
        const float distance = std::hypot(dx, dy);
        if (distance > sweep.length + sweep.reach)
            continue;
        const double when =
            sweep_time(distance, static_cast<float>(direction_degrees(dx, dy)), sweep.angle,
                       sweep.turn, sweep.reach, sweep.holds, sweep.lasts);
        if (when < SWEEP_HORIZON)
            total += SWEPT * (1 - when / SWEEP_HORIZON);
    }
    total += AWAY * std::hypot(end_x - home_x, end_y - HOME_Y);
    const float edge = std::min({end_x, FIELD_WIDTH - end_x, end_y});
    if (edge < EDGE)
        total += EDGE_COST * (EDGE - edge) / EDGE;
    return total;
}

SControllerState CAutopilot::steer(const CHero& hero, const CBulletStore& bullets,
                                   const CLaserManager& lasers) {
    if (steps++ % WANDER_FRAMES == 0)
        home_x =
            HOME_MARGIN + static_cast<float>(random.uniform()) * (FIELD_WIDTH - 2 * HOME_MARGIN);
    gather(hero, bullets, lasers);
    const float half_width = hero.get_width() / 2, half_height = hero.get_height() / 2;
    // The ship along a move (its direction, none for 0) from frame from to
    // frame to of the path, as the rules of play move it.
    auto walk = [&](SPath& path, int from, int to, int move, bool focused) {
        const double angle = move == 0 ? 0 : ((move - 1) % DIRECTIONS) * PI / 4;
        const auto ux = static_cast<float>(std::cos(angle));
        const auto uy = static_cast<float>(std::sin(angle));
        for (int t = from; t <= to; ++t) {
            // Focus halves the speed, also in the step that lets it go.
            const bool halved = focused || (t == 1 && focus_held);
            const float speed = move == 0 ? 0 : hero.base_speed * (halved ? 0.5f : 1.0f);
            path.x[t] = clamped(path.x[t - 1] + ux * speed, half_width, FIELD_WIDTH - half_width);
            path.y[t] =
                clamped(path.y[t - 1] + uy * speed, half_height, FIELD_HEIGHT - half_height);
        }
    };
    int best = 0;
    double best_cost = 0;
    SPath path;
    path.x[0] = hero.x;
    path.y[0] = hero.y;
    for (int move = 0; move < MOVES; ++move) {
        const bool focused = move > DIRECTIONS;
        walk(path, 1, TURN, move, focused);
        // The move is as good as the best way on from where it leads:
        // standing or any direction, at the same focus.
        double total = HUGE_VAL;
        for (int then = 0; then <= DIRECTIONS; ++then) {
            walk(path, TURN + 1, LOOKAHEAD, then == 0 ? 0 : then + (focused ? DIRECTIONS : 0),
                 focused);
            total = std::min(total, cost(path));
        }
        if (move != last_move)
            total += CHANGE;
        if (focused)
            total += FOCUS;
        if (focused != focus_held)
            total += CHANGE;
        if (move == 0 || total < best_cost) {
            best = move;
            best_cost = total;
        }
    }
    last_move = best;
    const bool focus = best > DIRECTIONS;
    SControllerState state{};
    state.angle = best == 0 ? 0 : static_cast<float>(((best - 1) % DIRECTIONS) * PI / 4);
    state.speed = best == 0 ? 0 : 1;
    state.focus =
        focus ? (focus_held ? EDGE_HELD : EDGE_PRESSED) : (focus_held ? EDGE_RELEASED : EDGE_NONE);
    state.fire = fire_held ? EDGE_HELD : EDGE_PRESSED;
    state.extra = false;
    focus_held = focus;
    fire_held = true;
    return state;
}
