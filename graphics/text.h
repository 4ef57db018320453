// The text layer: bitmap fonts (sprite sheets whose cell i is the character
// 32 + i) and labels, short strings at integer playfield positions, either
// permanent or living a number of frames. Labels are kept and drawn in
// creation order.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "base/colour.h"
#include "graphics/quad_batch.h"

class CSpriteSheet;
class CSpriteSheetManager;

class CLabel {
  public:
    // A lifetime of 0 makes the label permanent.
    CLabel(int x, int y, std::string text, CSpriteSheet* font, unsigned lifetime);
    // Returns whether a timed label's lifetime has run out.
    bool think();
    void change_text(std::string new_text) { text = std::move(new_text); }
    // Fixed notation with six decimals: 60 becomes "60.000000".
    void change_text(float value);
    // Adds the label's glyphs to the batch, in colour.
    void draw(CQuadBatch& batch, RGBAcolour colour) const;

    const std::string& get_text() const { return text; }
    int get_x() const { return x; }
    int get_y() const { return y; }
    const CSpriteSheet* get_font() const { return font; }

  private:
    unsigned lifetime;
    bool timed;
    int x, y;
    std::string text;
    CSpriteSheet* font;
};

class CText {
  public:
    CText() = default;
    CText(const CText&) = delete;
    CText& operator=(const CText&) = delete;

    // Appends the sheet loaded under name as the next font.
    void font_load(CSpriteSheetManager& sheets, const std::string& name);
    // Null, with "Incorrect font!", for a font number not below the count.
    CLabel* text_add(int x, int y, std::string text, unsigned font, unsigned lifetime);
    void think();
    // Draws every label in the current colour (labels set none).
    void draw() const;

    size_t label_count() const { return labels.size(); }
    const std::list<std::unique_ptr<CLabel>>& get_labels() const { return labels; }

  private:
    std::list<std::unique_ptr<CLabel>> labels;
    // The labels draw with these (plain pointers): they live as long.
    std::vector<std::shared_ptr<CSpriteSheet>> fonts;
    mutable CQuadBatch batch;
};
