// The debug overlay (debug_overlay.h).
#include "workbench/debug_overlay.h"

#include "base/colour.h"
#include "base/geometry.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/hero.h"
#include "gameplay/laser_manager.h"
#include "graphics/sprite.h"
#include "graphics/sprite_manager.h"
#include "graphics/sprite_sheet.h"
#include "graphics/text.h"
#include "graphics/texture.h"
#include "script/script.h"
#include "session/level.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstdio>

// Keeps step timings in a ring and draws the debugging views with fixed-function OpenGL: outlines
// over the field, a text panel with a stacked graph, and a one-line banner. note_step opens a ring
// entry and note_drawing fills in that same entry, so a step has to be noted before the drawing of
// its frame. draw_panel later walks the ring backwards from newest. The drawing methods read the
// level through a const reference and put their own GL changes between attribute pushes and pops.
void CDebugOverlay::note_step(const SStepTimes& times) {
    newest = (newest + 1) % HISTORY;
    history[newest] = times;
    filled = std::min(filled + 1, HISTORY);
}

void CDebugOverlay::note_drawing(double milliseconds) {
    // Replaces the figure rather than adding to it, so when one step is drawn several times the
    // last drawing counts.
    history[newest].drawing = milliseconds;
}

namespace {

const RGBAcolour HIT{1.0f, 0.25f, 0.25f, 0.9f};
const RGBAcolour GRAZE{1.0f, 0.9f, 0.2f, 0.55f};
const RGBAcolour HARMLESS{0.6f, 0.6f, 0.6f, 0.5f};

// A circle's outline as line segments.
void add_circle(std::vector<float>& lines, float x, float y, float radius) {
    // Larger circles need more sides to look round: a radius of 3 gets 8, 10 gets 16, and 20 or
    // more gets 32.
    const int sides = radius < 6 ? 8 : radius < 20 ? 16 : 32;
    const float turn = 6.2831853f / static_cast<float>(sides);
    for (int k = 0; k < sides; ++k) {
        const float a = turn * static_cast<float>(k), b = turn * static_cast<float>(k + 1);
        // GL_LINES takes separate pairs of points, so each side stores both its ends, and corners
        // appear twice.
        lines.insert(lines.end(), {x + radius * std::cos(a), y + radius * std::sin(a),
                                   x + radius * std::cos(b), y + radius * std::sin(b)});
    }
}

// The band within radius of a line through points: both edges of every
// segment, and a circle at every node (the ends' caps among them).
void add_band(std::vector<float>& lines, const std::vector<float>& points, float radius) {
    // points holds x and y in turn. Writing the loop test as k + 1 < count keeps an empty list
    // from wrapping, as count - 1 would.
    const size_t count = points.size() / 2;
    for (size_t k = 0; k + 1 < count; ++k) {
        const float x0 = points[2 * k], y0 = points[2 * k + 1];
        const float x1 = points[2 * k + 2], y1 = points[2 * k + 3];
        const float length = std::hypot(x1 - x0, y1 - y0);
        // Two nodes on the same spot give no direction, and dividing by their zero length would
        // yield offsets that are not numbers.
        if (length <= 0)
            continue;
        // The direction turned by a quarter and scaled to radius: from (0, 0) to (10, 0) with
        // radius 3 the offset is (0, 3), so the edges run at y = 3 and y = -3.
        const float nx = -(y1 - y0) / length * radius, ny = (x1 - x0) / length * radius;
        lines.insert(lines.end(),
                     {x0 + nx, y0 + ny, x1 + nx, y1 + ny, x0 - nx, y0 - ny, x1 - nx, y1 - ny});
    }
    // A long trail gets its caps only: circles at every node would hide it.
    const size_t step = count > 16 ? count - 1 : 1;
    for (size_t k = 0; k < count; k += step)
        add_circle(lines, points[2 * k], points[2 * k + 1], radius);
}

void draw_lines(const std::vector<float>& lines, const RGBAcolour& colour) {
    if (lines.empty())
        return;
    glColor4f(colour.r, colour.g, colour.b, colour.a);
    // GL reads the floats through this pointer during the draw call, so the vector must not change
    // in between. The vertex array has to be enabled already, which draw_field does.
    glVertexPointer(2, GL_FLOAT, 0, lines.data());
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size() / 2));
}

} // namespace

void CDebugOverlay::draw_field(const CLevel& level) {
    // Two stacks are needed because the array switches are client state, which glPushAttrib does
    // not save.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnableClientState(GL_VERTEX_ARRAY);
    // Left enabled, these arrays would be read through whatever pointers they last had, and a
    // colour array would override the glColor4f in draw_lines.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glLineWidth(1.0f);

    // The bullets' own circles: a hit where the hero's hit circle meets a
    // bullet's, a graze where its graze circle does.
    std::vector<float> graze_lines;
    lines.clear();
    for (unsigned id = 1; id < level.bullets.id_end(); ++id) {
        const SBulletBody* bullet = level.bullets.get_bullet(id);
        // An id below id_end may have no bullet, and a delayed one is left out of the drawing.
        if (!bullet || bullet->delayed())
            continue;
        const float share = 0.3f * bullet->width;
        // A negative radius falls back to 0.3 of the width: a width of 16 gives 4.8. When both
        // fall back they are equal, and the test below then leaves out the graze circle.
        const float hit = bullet->hit_radius >= 0 ? bullet->hit_radius : share;
        const float graze = bullet->graze_radius >= 0 ? bullet->graze_radius : share;
        // At least half a unit, so that a bullet with a hit radius of 0 still shows.
        add_circle(lines, bullet->x, bullet->y, std::max(hit, 0.5f));
        if (graze > hit + 0.5f)
            add_circle(graze_lines, bullet->x, bullet->y, graze);
    }
    // Lasers hit within 0.3 of their width of their line; a warning hurts
    // nothing.
    std::vector<float> points, harmless;
    for (unsigned id = 1; id < level.lasers.id_end(); ++id) {
        const CLaser* laser = level.lasers.get_laser(id);
        if (!laser)
            continue;
        laser->shape(points);
        add_band(laser->warning > 0 ? harmless : lines, points, 0.3f * laser->width);
    }
    // Hits are drawn last of the three so that they lie over the graze and warning outlines.
    draw_lines(graze_lines, GRAZE);
    draw_lines(harmless, HARMLESS);
    draw_lines(lines, HIT);
    if (level.hero) {
        std::vector<float> hero_hit, hero_graze;
        add_circle(hero_hit, level.hero->x, level.hero->y, 3);
        add_circle(hero_graze, level.hero->x, level.hero->y, level.hero->get_width() / 2);
        glLineWidth(2.0f);
        draw_lines(hero_graze, GRAZE);
        draw_lines(hero_hit, RGBAcolour{0.3f, 1.0f, 0.4f, 1.0f});
    }
    glPopClientAttrib();
    glPopAttrib();
}

std::string short_place(const std::string& place) {
    std::string text = place;
    const std::string prefix = "[string \"";
    if (text.rfind(prefix, 0) == 0) {
        // Text without the closing mark stays whole. Otherwise close + 2 skips the quote and
        // bracket, joining level1 and ":45:" before the last colon is dropped below.
        const size_t close = text.find("\"]", prefix.size());
        if (close != std::string::npos)
            text = text.substr(prefix.size(), close - prefix.size()) + text.substr(close + 2);
    }
    if (!text.empty() && text.back() == ':')
        text.pop_back();
    return text;
}

std::string error_summary(long long count, const std::string& last) {
    const std::string counted = std::to_string(count) + (count == 1 ? " error" : " errors");
    if (last.empty())
        return counted;
    std::string said = last, moment;
    const std::size_t close = said.find("] ");
    // A leading "[step 5160, mark boss2] " is split off as the moment. A chunk name at the start
    // has a colon after its bracket, so it does not match by itself.
    if (said[0] == '[' && close != std::string::npos) {
        moment = said.substr(1, close - 1);
        said.erase(0, close + 2);
    }
    const std::string chunk = "[string \"";
    for (std::size_t at = said.find(chunk); at != std::string::npos; at = said.find(chunk, at)) {
        const std::size_t end = said.find("\"]", at + chunk.size());
        if (end == std::string::npos)
            break;
        // The end mark goes first, since erasing the opening one would shift its position. at then
        // points to the bare name, and the search goes on from there.
        said.erase(end, 2);
        said.erase(at, chunk.size());
    }
    // draw_panel looks for the first " | " to skip the count, so this separator has to follow it
    // whenever there is a last error.
    return counted + " | " + (moment.empty() ? "" : moment + " | ") + said;
}

void CDebugOverlay::draw_banner(const std::string& line, CSpriteSheet* font) {
    if (!font)
        return;
    // Below the hero script's status strip along the field's top, and as
    // wide as the window lets it be: the line is read more than the panel
    // it covers.
    const float left = FIELD_X, right = WINDOW_WIDTH - 8;
    const float top = FIELD_Y + FIELD_HEIGHT - 18, bottom = top - 19;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.08f, 0.0f, 0.0f, 0.85f);
    glBegin(GL_QUADS);
    glVertex2f(left, bottom);
    glVertex2f(right, bottom);
    glVertex2f(right, top);
    glVertex2f(left, top);
    glEnd();
    glPopAttrib();
    // Counts a character as one unit narrower than the font's width, and takes off 8 for a margin
    // of 4 at either end, the left one matching the label's start.
    const std::size_t fits =
        static_cast<std::size_t>((right - left - 8) / static_cast<float>(font->get_width() - 1));
    CLabel(static_cast<int>(left) + 4, static_cast<int>(bottom) + 2, line.substr(0, fits), font, 0)
        .draw(batch, RGBAcolour{1.0f, 0.6f, 0.5f, 1.0f});
    batch.flush();
}

void CDebugOverlay::draw_panel(const CLevel& level, long long step,
                               const std::vector<std::string>& extra, CSpriteSheet* font, int x,
                               int y) {
    if (!font)
        return;
    // The averages of the last half second, and the worst step of the
    // history.
    SStepTimes mean;
    double worst = 0;
    // With fewer than 30 steps noted, the divisor is the number there are, so early averages are
    // not too low. With none, the loop does not run and nothing is divided by zero.
    const size_t recent = std::min<size_t>(filled, 30);
    for (size_t k = 0; k < filled; ++k) {
        // HISTORY is added first because the indices are unsigned: newest 3 and k 5 give 118, the
        // entry five steps back.
        const SStepTimes& t = history[(newest + HISTORY - k) % HISTORY];
        const double whole = t.scripts + t.patterns + t.motion + t.drawing;
        worst = std::max(worst, whole);
        if (k < recent) {
            mean.scripts += t.scripts / static_cast<double>(recent);
            mean.patterns += t.patterns / static_cast<double>(recent);
            mean.motion += t.motion / static_cast<double>(recent);
            mean.drawing += t.drawing / static_cast<double>(recent);
        }
    }
    char text[64];
    std::vector<std::string> shown = extra;
    shown.push_back("STEP " + std::to_string(step));
    std::snprintf(text, sizeof text, "BULLETS %zu LASERS %zu", level.bullets.count(),
                  level.lasers.count());
    shown.push_back(text);
    std::snprintf(text, sizeof text, "SPRITES %zu PARTS %zu", level.sprites.count(),
                  level.particles.get_particles().size());
    shown.push_back(text);
    std::snprintf(text, sizeof text, "THREADS %zu RUNNERS %zu", level.threads.get_threads().size(),
                  level.patterns.runner_count());
    shown.push_back(text);
    // The errors, and the last one (its words kept with --debug) where and
    // as it was said, in a few lines of the panel's width.
    const long long errors = level.script.get_error_count();
    shown.push_back("ERRORS " + std::to_string(errors));
    const std::string& last = level.script.get_last_error();
    std::size_t error_lines = 0;
    if (!last.empty()) {
        const std::string said = error_summary(errors, last);
        // Starts past the count, which has its own line above, and cuts by characters, not words:
        // 50 of them make lines of 21, 21 and 8, and what lies beyond 63 is dropped.
        for (std::size_t at = said.find(" | ") + 3; at < said.size() && error_lines < 3;
             at += PANEL_WIDTH, ++error_lines)
            shown.push_back(said.substr(at, PANEL_WIDTH));
    }
    std::snprintf(text, sizeof text, "MS SCRIPTS  %6.2f", mean.scripts);
    shown.push_back(text);
    std::snprintf(text, sizeof text, "MS PATTERNS %6.2f", mean.patterns);
    shown.push_back(text);
    std::snprintf(text, sizeof text, "MS MOVING   %6.2f", mean.motion);
    shown.push_back(text);
    std::snprintf(text, sizeof text, "MS DRAWING  %6.2f", mean.drawing);
    shown.push_back(text);
    std::snprintf(text, sizeof text, "MS WORST    %6.2f", worst);
    shown.push_back(text);
    // Noted here because the number of lines above varies with extra and the error; the drawing
    // loop turns it into a height.
    const size_t graph_line = shown.size();
    shown.emplace_back(""); // the graph's room
    shown.emplace_back("");
    // The threads, oldest first, with the line each waits at and its wait;
    // the last error's lines are taken from their room.
    const size_t room = 6 - error_lines;
    size_t listed = 0;
    const auto& threads = level.threads.get_threads();
    for (const auto& [number, thread] : threads) {
        // The last row goes to the remainder only when not all fit: with room for 6, nine threads
        // give five lines and "+4 MORE", while six threads are all listed.
        if (listed == room - 1 && threads.size() > room) {
            shown.push_back("+" + std::to_string(threads.size() - listed) + " MORE");
            break;
        }
        std::string line = short_place(CScript::script_place(thread.state, 0));
        if (line.empty())
            line = "#" + std::to_string(number);
        if (thread.wait.timer > 0)
            line += " T" + std::to_string(thread.wait.timer);
        if (!thread.wait.cond.empty())
            line += " COND";
        shown.push_back(line.substr(0, PANEL_WIDTH));
        ++listed;
    }

    const RGBAcolour heading{1.0f, 0.85f, 0.4f, 1.0f};
    const RGBAcolour plain{0.85f, 0.85f, 1.0f, 1.0f};
    int line_y = y;
    int graph_y = y;
    for (size_t k = 0; k < shown.size(); ++k) {
        if (k == graph_line)
            graph_y = line_y;
        CLabel(x, line_y, shown[k], font, 0).draw(batch, k < extra.size() ? heading : plain);
        line_y -= 14;
    }
    batch.flush();

    // The graph: a bar a step, the parts stacked (scripts, patterns, motion,
    // drawing), 16.7 ms (a frame at 60 Hz) marked.
    const float height = 24, scale = height / 16.7f;
    const float base = static_cast<float>(graph_y) - height + 6;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    // Untextured, or the bars would take their colours from whatever texture is bound.
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const RGBAcolour parts[4] = {{0.4f, 0.9f, 0.4f, 0.9f},
                                 {0.4f, 0.6f, 1.0f, 0.9f},
                                 {1.0f, 0.8f, 0.3f, 0.9f},
                                 {0.9f, 0.4f, 0.9f, 0.9f}};
    glBegin(GL_QUADS);
    for (size_t k = 0; k < filled; ++k) {
        const SStepTimes& t = history[(newest + HISTORY - k) % HISTORY];
        // The newest step stands at the right, 178.5 units from x, and older ones go left by 1.5
        // each, so a ring not yet full leaves its gap at the left.
        const float left = static_cast<float>(x) + static_cast<float>(HISTORY - 1 - k) * 1.5f;
        float bottom = base;
        const double values[4] = {t.scripts, t.patterns, t.motion, t.drawing};
        for (int part = 0; part < 4; ++part) {
            // Bars stop at twice the mark's height, about 33.4 ms; once a part reaches that, those
            // stacked after it have no height.
            const float top =
                std::min(bottom + static_cast<float>(values[part]) * scale, base + height * 2);
            glColor4f(parts[part].r, parts[part].g, parts[part].b, parts[part].a);
            glVertex2f(left, bottom);
            glVertex2f(left + 1.5f, bottom);
            glVertex2f(left + 1.5f, top);
            glVertex2f(left, top);
            bottom = top;
        }
    }
    glEnd();
    glColor4f(1, 1, 1, 0.5f);
    glBegin(GL_LINES);
    glVertex2f(static_cast<float>(x), base + height);
    glVertex2f(static_cast<float>(x) + 1.5f * HISTORY, base + height);
    glEnd();
    glPopAttrib();
}
