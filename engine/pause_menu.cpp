// CPauseMenu: the pause menu's entries, keys and picture (pause_menu.h).
#include "engine/pause_menu.h"

#include "base/colour.h"
#include "base/geometry.h"
#include "graphics/sprite_sheet.h"
#include "graphics/text.h"
#include "graphics/texture.h"
#include "input/menu_keys.h"

#include <GL/gl.h>

void CPauseMenu::toggle() {
    shown = !shown;
    // Closing through take() or close() leaves the selection where it was, so this reset is what
    // makes the next opening start at RESUME.
    selection = 0;
}

// take() decides by position, so the order here and the tests there must change together;
// has_title alters only the last label.
std::vector<std::string> CPauseMenu::entries(bool watching, bool has_title) const {
    if (watching)
        return {"RESUME", "STOP WATCHING"};
    return {"RESUME", "RESTART STAGE", has_title ? "QUIT TO TITLE" : "QUIT GAME"};
}

CPauseMenu::EChoice CPauseMenu::take(int key, bool watching, bool has_title) {
    const int count = static_cast<int>(entries(watching, has_title).size());
    switch (key) {
    case MENU_UP:
        // Adding count first keeps the remainder from going negative: from entry 0 of 3, (0 + 3 -
        // 1) % 3 gives 2, the last entry.
        selection = (selection + count - 1) % count;
        return CHOICE_NONE;
    case MENU_DOWN:
        selection = (selection + 1) % count;
        return CHOICE_NONE;
    case MENU_CANCEL:
        shown = false;
        return CHOICE_CANCELLED;
    case MENU_CONFIRM:
        break;
    default:
        return CHOICE_NONE;
    }
    shown = false;
    if (selection == 0)
        return CHOICE_RESUME;
    // Entry 1 is STOP WATCHING over a replay but RESTART STAGE otherwise, so watching has to be
    // tested as well as the index.
    return watching || selection == 2 ? CHOICE_LEAVE : CHOICE_RESTART;
}

void CPauseMenu::draw(CSpriteSheet* font, bool watching, bool has_title) {
    glViewport(FIELD_X, FIELD_Y, FIELD_WIDTH, FIELD_HEIGHT);
    glEnable(GL_SCISSOR_TEST);
    begin_2d();
    // The frozen playfield, dimmed behind the menu.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    // With texturing on, the quad would be tinted by whatever texture is bound; glPopAttrib puts
    // this, the blending and the colour back.
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Alpha 0.6 leaves 40% of the playfield's brightness showing through.
    glColor4f(0.0f, 0.0f, 0.05f, 0.6f);
    glBegin(GL_QUADS);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(static_cast<float>(FIELD_WIDTH), 0.0f);
    glVertex2f(static_cast<float>(FIELD_WIDTH), static_cast<float>(FIELD_HEIGHT));
    glVertex2f(0.0f, static_cast<float>(FIELD_HEIGHT));
    glEnd();
    glPopAttrib();
    if (font) {
        const int width = static_cast<int>(font->get_width()) - 1;
        auto centred = [&](const std::string& line, int y) {
            return CLabel(FIELD_WIDTH / 2 - static_cast<int>(line.size()) * width / 2, y, line,
                          font, 0);
        };
        centred(watching ? "REPLAY PAUSED" : "PAUSED", 290)
            .draw(batch, RGBAcolour{0.7f, 0.9f, 1.0f, 1.0f});
        const std::vector<std::string> shown_entries = entries(watching, has_title);
        for (size_t k = 0; k < shown_entries.size(); ++k) {
            const bool chosen = static_cast<int>(k) == selection;
            // The markers add two characters on each side, so the centred words stay in place as
            // the choice moves.
            centred(chosen ? "> " + shown_entries[k] + " <" : shown_entries[k],
                    240 - 28 * static_cast<int>(k))
                .draw(batch, chosen ? RGBAcolour{1.0f, 0.9f, 0.4f, 1.0f}
                                    : RGBAcolour{0.75f, 0.75f, 0.8f, 1.0f});
        }
        batch.flush();
    }
    end_2d();
    glDisable(GL_SCISSOR_TEST);
}
