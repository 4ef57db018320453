// CText: fonts and labels (text.h).
#include "graphics/text.h"

#include "base/log.h"
#include "graphics/sprite_sheet_manager.h"

#include <GL/gl.h>
#include <sstream>

// Keeps timed or permanent labels and draws them with sheets used as fonts. CText owns both: think
// counts each label down and erases the expired ones, and draw gathers all glyphs in one batch
// before flushing it. Whether a label is timed is stored apart, because its lifetime itself
// changes.
CLabel::CLabel(int x, int y, std::string text, CSpriteSheet* font, unsigned lifetime)
    : lifetime(lifetime), timed(lifetime != 0), x(x), y(y), text(std::move(text)), font(font) {}

bool CLabel::think() {
    if (!timed)
        return false;
    // A lifetime of 3 returns false, false, then true on the third call.
    --lifetime;
    return lifetime == 0;
}

void CLabel::change_text(float value) {
    std::ostringstream out;
    out << std::fixed << value;
    text = out.str();
}

void CLabel::draw(CQuadBatch& batch, RGBAcolour colour) const {
    int pen = x;
    int width = static_cast<int>(font->get_width());
    for (unsigned char code : text) {
        // Bytes outside 32..127 draw nothing but still take their place.
        if (code >= 32 && code <= 127)
            font->add_cell_int(batch, code - 32u, pen, y, colour);
        // Neighbouring cells overlap by one pixel: 16-pixel cells from x = 100 start at 100, 115
        // and 130.
        pen += width - 1;
    }
}

void CText::font_load(CSpriteSheetManager& sheets, const std::string& name) {
    fonts.push_back(sheets.sheet(name));
}

CLabel* CText::text_add(int x, int y, std::string text, unsigned font, unsigned lifetime) {
    if (font >= fonts.size()) {
        game::log_line("Incorrect font!");
        return nullptr;
    }
    // The returned pointer is good until think erases the label; list nodes stay put when others
    // come or go.
    labels.push_back(std::make_unique<CLabel>(x, y, std::move(text), fonts[font].get(), lifetime));
    return labels.back().get();
}

void CText::think() {
    for (auto it = labels.begin(); it != labels.end();) {
        if ((*it)->think())
            it = labels.erase(it);
        else
            ++it;
    }
}

void CText::draw() const {
    float rgba[4] = {1, 1, 1, 1};
    glGetFloatv(GL_CURRENT_COLOR, rgba);
    RGBAcolour colour{rgba[0], rgba[1], rgba[2], rgba[3]};
    for (const auto& label : labels)
        label->draw(batch, colour);
    batch.flush();
}
