// Text drawn with FreeType from a TrueType font of the system (the DejaVu
// fonts of fonts-dejavu-core), for the bitmap font and the captions baked
// into images.
#pragma once

#include "tools/art/canvas.h"

#include <string>

namespace art {

class CTypeface {
  public:
    // Opens the font file at the given pixel size; ok() tells whether it
    // worked.
    CTypeface(const std::string& path, int pixel_size);
    ~CTypeface();
    CTypeface(const CTypeface&) = delete;
    CTypeface& operator=(const CTypeface&) = delete;

    bool ok() const { return face != nullptr; }
    // Width in pixels of text drawn with draw().
    int measure(const std::string& text);
    // Height of the font's ascender above the baseline, in pixels.
    int ascender() const;
    // Draws text with its baseline at y (canvas rows grow downwards) and
    // its first pen position at x. An outline of the given width is drawn
    // first in outline colour when width is above 0.
    void draw(CCanvas& canvas, float x, float y, const std::string& text, const SColour& colour,
              int outline = 0, const SColour& outline_colour = SColour{0, 0, 0, 1});

  private:
    void* library = nullptr; // FT_Library
    void* face = nullptr;    // FT_Face
};

} // namespace art
