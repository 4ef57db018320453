// CPauseMenu: the menu that Pause opens over a stage: resume, restart the
// stage, quit to the title (or the game, without one); over a replay being
// watched, resume or stop watching. It takes the menu keys while it is open
// and says what was chosen; the engine acts on it.
#pragma once

#include <string>
#include <vector>

#include "graphics/quad_batch.h"

class CSpriteSheet;

class CPauseMenu {
  public:
    enum EChoice {
        CHOICE_NONE,      // still open, or a key that does nothing
        CHOICE_CANCELLED, // closed by cancel
        CHOICE_RESUME,
        CHOICE_RESTART,
        CHOICE_LEAVE, // to the title (or out of the game), or stop watching
    };

    // Opens it on its first entry, or closes it.
    void toggle();
    void close() { shown = false; }
    bool is_open() const { return shown; }

    std::vector<std::string> entries(bool watching, bool has_title) const;
    int choice() const { return selection; }
    // A menu key (input/menu_keys.h) while it is open: moves the choice, or
    // closes the menu with what was chosen.
    EChoice take(int key, bool watching, bool has_title);

    // Over the frozen, dimmed playfield, in the font (nothing without one).
    void draw(CSpriteSheet* font, bool watching, bool has_title);

  private:
    bool shown = false;
    int selection = 0;
    CQuadBatch batch; // kept between frames so its storage is reused
};
