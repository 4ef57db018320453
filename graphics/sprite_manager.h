// Owner of every sprite. Identifiers start at 1 and the next one is always
// the smallest that no live sprite holds, so they stay dense: sprites are
// stored in a table indexed by identifier, which walks in ascending order
// (the drawing order within a layer) and finds a sprite in constant time.
// Watched sprites that are removed leave their identifier in the destroyed
// set until one sprite_destroyed query collects it.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graphics/sprite.h"

class CSpriteManager {
  public:
    CSpriteManager() = default;
    CSpriteManager(const CSpriteManager&) = delete;
    CSpriteManager& operator=(const CSpriteManager&) = delete;

    // An unknown sheet name ends the process (the sheet manager reports it).
    unsigned create_sprite(std::string sheet_name, Layer layer);
    CSprite* get_sprite(unsigned id) const {
        return id < sprites.size() ? sprites[id].get() : nullptr;
    }
    void destroy_sprite(unsigned id);
    // False while the sprite lives (and marks it watched); true exactly once
    // after a watched sprite is removed. An identifier that names nothing
    // known answers true: whatever it named is gone.
    bool sprite_destroyed(unsigned id);
    void think();
    void draw(Layer layer) const;

    size_t count() const { return live; }

  private:
    std::vector<std::unique_ptr<CSprite>> sprites; // index 0 is never used
    std::set<unsigned> destroyed;
    unsigned next_identifier = 1;
    size_t live = 0;
};
