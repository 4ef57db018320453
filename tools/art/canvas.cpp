/*
 * Draws shapes into an array of float colours and converts the result to 8-bit. A shape walks the
 * pixels of its bounding box, works out how much of each pixel it covers, and passes that to
 * blend(), or to add() for a glow. Those two drop coordinates off the canvas, while get() and
 * put() do not check them. The noise functions at the end touch no canvas: their result depends on
 * their arguments alone.
 */
#include "tools/art/canvas.h"

#include <algorithm>
#include <cmath>

namespace art {

namespace {

float clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Even-odd test: a ray from the point flips the flag at each edge it crosses. j starts at the last
// point, so the closing edge counts too. Comparing both ends with the same > counts a shared
// corner once and skips horizontal edges, which would otherwise divide by zero.
bool inside(const std::vector<SPoint>& points, float x, float y) {
    bool in = false;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const SPoint& a = points[i];
        const SPoint& b = points[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

uint32_t hash(int x, int y, unsigned seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

} // namespace

// t is not clamped here, so a value outside 0 to 1 extrapolates; polygon_gradient() clamps it
// first.
SColour mix(const SColour& from, const SColour& to, float t) {
    return SColour{from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
                   from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
}

CCanvas::CCanvas(int width, int height, SColour fill)
    : w(width), h(height), pixels(size_t(width) * height, fill) {}

void CCanvas::blend(int x, int y, const SColour& colour, float coverage) {
    if (x < 0 || y < 0 || x >= w || y >= h)
        return;
    float a = clamp01(colour.a * coverage);
    if (a <= 0)
        return;
    SColour& d = pixels[size_t(y) * w + x];
    // Colours are weighted by alpha and divided by the new alpha. White at alpha 0.5 over opaque
    // black gives alpha 1 and grey 0.5; over a transparent pixel it gives alpha 0.5 and stays
    // white, with no dark fringe.
    float out = a + d.a * (1 - a);
    if (out <= 0)
        return;
    d.r = (colour.r * a + d.r * d.a * (1 - a)) / out;
    d.g = (colour.g * a + d.g * d.a * (1 - a)) / out;
    d.b = (colour.b * a + d.b * d.a * (1 - a)) / out;
    d.a = out;
}

void CCanvas::add(int x, int y, const SColour& colour, float coverage) {
    if (x < 0 || y < 0 || x >= w || y >= h)
        return;
    float a = clamp01(colour.a * coverage);
    SColour& d = pixels[size_t(y) * w + x];
    // Light on a transparent pixel becomes the pixel's colour; on an opaque
    // one it brightens.
    float out = clamp01(d.a + a);
    if (out <= 0)
        return;
    // On an opaque pixel of 0.5, light of 1 at alpha 0.25 gives 0.75. Unlike blend(), the old
    // colour is not weakened, so the sum can pass 1 and needs the clamp.
    d.r = clamp01((d.r * d.a + colour.r * a) / out);
    d.g = clamp01((d.g * d.a + colour.g * a) / out);
    d.b = clamp01((d.b * d.a + colour.b * a) / out);
    d.a = out;
}

void CCanvas::disc(float cx, float cy, float radius, const SColour& colour) {
    // An inner radius of -1 keeps the inner edge factor at 1 even at the centre, so no hole
    // appears.
    ring(cx, cy, -1, radius, colour);
}

void CCanvas::ring(float cx, float cy, float inner, float outer, const SColour& colour) {
    // The margin of 2 leaves room for the soft edge and for the cast to int. For a shape wholly
    // off the canvas the range is empty.
    int x0 = std::max(0, int(cx - outer - 2)), x1 = std::min(w - 1, int(cx + outer + 2));
    int y0 = std::max(0, int(cy - outer - 2)), y1 = std::min(h - 1, int(cy + outer + 2));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // Coverage falls from 1 to 0 over one pixel centred on each radius: with outer 10, a
            // distance of 9.5 gives 1, 10 gives 0.5 and 10.5 gives 0.
            float c = clamp01(outer - d + 0.5f) * clamp01(d - inner + 0.5f);
            if (c > 0)
                blend(x, y, colour, c);
        }
}

void CCanvas::glow(float cx, float cy, float radius, const SColour& colour, float power) {
    int x0 = std::max(0, int(cx - radius - 1)), x1 = std::min(w - 1, int(cx + radius + 1));
    int y0 = std::max(0, int(cy - radius - 1)), y1 = std::min(h - 1, int(cy + radius + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / radius;
            // Inside the radius the base of pow() stays above 0. Halfway out, a power of 2 gives
            // 0.25.
            if (d < 1)
                add(x, y, colour, std::pow(1 - d, power));
        }
}

void CCanvas::polygon(const std::vector<SPoint>& points, const SColour& colour) {
    polygon_gradient(points, colour, colour);
}

void CCanvas::polygon_gradient(const std::vector<SPoint>& points, const SColour& top,
                               const SColour& bottom) {
    if (points.size() < 3)
        return;
    float minx = points[0].x, maxx = minx, miny = points[0].y, maxy = miny;
    for (const SPoint& p : points) {
        minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
        miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
    }
    for (int y = std::max(0, int(miny)); y <= std::min(h - 1, int(maxy)); ++y)
        for (int x = std::max(0, int(minx)); x <= std::min(w - 1, int(maxx)); ++x) {
            int hits = 0;
            // The samples lie at 1/8, 3/8, 5/8 and 7/8 of the pixel on both axes, so coverage
            // comes in steps of 1/16.
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    hits += inside(points, x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
            if (!hits)
                continue;
            // For a box from y 10 to 20, row 14 gives (14.5 - 10) / 10 = 0.45. The centre of an
            // edge row can lie outside the box, hence the clamp below.
            float t = maxy > miny ? (y + 0.5f - miny) / (maxy - miny) : 0;
            blend(x, y, mix(top, bottom, clamp01(t)), hits / 16.0f);
        }
}

void CCanvas::line(float x0, float y0, float x1, float y1, float width, const SColour& colour) {
    float r = width / 2;
    int bx0 = std::max(0, int(std::min(x0, x1) - r - 2));
    int bx1 = std::min(w - 1, int(std::max(x0, x1) + r + 2));
    int by0 = std::max(0, int(std::min(y0, y1) - r - 2));
    int by1 = std::min(h - 1, int(std::max(y0, y1) + r + 2));
    float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int y = by0; y <= by1; ++y)
        for (int x = bx0; x <= bx1; ++x) {
            float px = x + 0.5f - x0, py = y + 0.5f - y0;
            // Position of the nearest point on the segment, 0 at the start and 1 at the end. The
            // clamp makes the round ends, and a segment of no length becomes a dot.
            float t = len2 > 0 ? clamp01((px * dx + py * dy) / len2) : 0;
            float d = std::hypot(px - t * dx, py - t * dy);
            float c = clamp01(r - d + 0.5f);
            if (c > 0)
                blend(x, y, colour, c);
        }
}

void CCanvas::rect(int x, int y, int width, int height, const SColour& colour) {
    // No clipping here: blend() ignores the pixels that fall outside.
    for (int j = y; j < y + height; ++j)
        for (int i = x; i < x + width; ++i)
            blend(i, j, colour);
}

void CCanvas::paste(const CCanvas& other, int x, int y) {
    for (int j = 0; j < other.h; ++j)
        for (int i = 0; i < other.w; ++i)
            blend(x + i, y + j, other.get(i, j));
}

assets::SImage CCanvas::image() const {
    assets::SImage out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const SColour& c = get(x, y);
            out.set(x, y, uint8_t(std::lround(clamp01(c.r) * 255)),
                    uint8_t(std::lround(clamp01(c.g) * 255)),
                    uint8_t(std::lround(clamp01(c.b) * 255)),
                    uint8_t(std::lround(clamp01(c.a) * 255)));
        }
    return out;
}

float periodic_noise(float x, float y, int period, unsigned seed) {
    // floor() rather than a cast, so negative coordinates keep a fraction from 0 to 1: -0.25 is
    // cell -1 with fraction 0.75.
    int xi = int(std::floor(x)), yi = int(std::floor(y));
    float fx = x - xi, fy = y - yi;
    auto corner = [&](int cx, int cy) {
        // % keeps the sign of a negative number, so period is added and taken again: -1 with
        // period 4 becomes 3. The period must be above 0.
        cx = ((cx % period) + period) % period;
        cy = ((cy % period) + period) % period;
        return (hash(cx, cy, seed) & 0xffff) / 65535.0f;
    };
    // The smoothed weights have no slope at the lattice points, so cell borders show no creases.
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float top = corner(xi, yi) + (corner(xi + 1, yi) - corner(xi, yi)) * sx;
    float bottom = corner(xi, yi + 1) + (corner(xi + 1, yi + 1) - corner(xi, yi + 1)) * sx;
    return top + (bottom - top) * sy;
}

float periodic_fbm(float x, float y, int period, int octaves, unsigned seed) {
    float sum = 0, amplitude = 0.5f, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += periodic_noise(x, y, period, seed + o * 101) * amplitude;
        total += amplitude;
        // The period doubles along with the coordinates, so every octave still repeats over the
        // caller's period.
        x *= 2, y *= 2, period *= 2, amplitude *= 0.5f;
    }
    // Dividing by the summed amplitudes (0.875 for three octaves) keeps the result within 0 to 1.
    // At least one octave is needed, or this is 0 / 0.
    return sum / total;
}

} // namespace art
