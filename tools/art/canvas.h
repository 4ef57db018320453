// A floating-point RGBA canvas with the few antialiased primitives the image
// generators draw with (discs, rings, polygons, glows, gradients), and its
// conversion to the 8-bit images the PNG and JPEG writers take. Colours are
// straight (not premultiplied) and composited with the usual "over" rule, so
// a transparent canvas ends up with correct alpha edges for the game's
// SRC_ALPHA blending.
#pragma once

#include "tools/assets/png_writer.h"

#include <vector>

namespace art {

struct SColour {
    float r = 0, g = 0, b = 0, a = 1;
};

inline SColour rgb(float r, float g, float b, float a = 1) {
    return SColour{r, g, b, a};
}
SColour mix(const SColour& from, const SColour& to, float t);

struct SPoint {
    float x, y;
};

class CCanvas {
  public:
    CCanvas(int width, int height, SColour fill = SColour{0, 0, 0, 0});

    int width() const { return w; }
    int height() const { return h; }
    SColour get(int x, int y) const { return pixels[size_t(y) * w + x]; }
    void put(int x, int y, const SColour& colour) { pixels[size_t(y) * w + x] = colour; }
    // Composites colour over the pixel with the extra coverage factor.
    void blend(int x, int y, const SColour& colour, float coverage = 1);
    // Adds light: colour times coverage is added and alpha raised.
    void add(int x, int y, const SColour& colour, float coverage = 1);

    // A filled disc with a one-pixel soft edge.
    void disc(float cx, float cy, float radius, const SColour& colour);
    // A ring between two radii.
    void ring(float cx, float cy, float inner, float outer, const SColour& colour);
    // A radial glow, colour at the centre falling off to nothing at radius,
    // added as light.
    void glow(float cx, float cy, float radius, const SColour& colour, float power = 2);
    // A filled polygon, antialiased by 4 x 4 supersampling.
    void polygon(const std::vector<SPoint>& points, const SColour& colour);
    // The same polygon shaded by a vertical gradient from top to bottom
    // colour over its bounding box.
    void polygon_gradient(const std::vector<SPoint>& points, const SColour& top,
                          const SColour& bottom);
    // A line of the given width with round ends.
    void line(float x0, float y0, float x1, float y1, float width, const SColour& colour);
    // A rectangle, pixel aligned.
    void rect(int x, int y, int width, int height, const SColour& colour);
    // Copies another canvas in at (x, y), compositing it over this one.
    void paste(const CCanvas& other, int x, int y);

    assets::SImage image() const;

  private:
    int w, h;
    std::vector<SColour> pixels;
};

// Tileable value noise over a period of `period` lattice cells: equal at
// (x, y) and (x + period, y + period). Result in [0, 1].
float periodic_noise(float x, float y, int period, unsigned seed);
// Fractal sum of periodic_noise octaves, still tileable; result in [0, 1].
float periodic_fbm(float x, float y, int period, int octaves, unsigned seed);

} // namespace art
