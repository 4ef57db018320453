// Owner of every sprite. Sprites are filed in an identifier table: the
// smallest free identifier first, walked in ascending order (the drawing
// order within a layer), watched sprites that are removed remembered until
// one sprite_destroyed query collects them. Holders inside the engine keep
// handles, which never reach a newer sprite that reuses a number.
#pragma once

#include <string>

#include "base/identifier_table.h"
#include "graphics/quad_batch.h"
#include "graphics/sprite.h"

class CSpriteSheetManager;

class CSpriteManager {
  public:
    // Sprites that may live at once, bullets' own included: far more than a
    // field can show, so that a script making them in a loop cannot take
    // the machine's memory.
    static constexpr size_t LIMIT = 100000;

    // Sprites are made from the sheets of this manager.
    explicit CSpriteManager(CSpriteSheetManager& sheets) : sheets(sheets) {}
    CSpriteManager(const CSpriteManager&) = delete;
    CSpriteManager& operator=(const CSpriteManager&) = delete;

    // An unknown sheet name is a fatal error (the sheet manager raises it);
    // 0, and no sprite, while LIMIT sprites live.
    unsigned create_sprite(std::string sheet_name, Layer layer);
    bool full() const { return sprites.count() >= LIMIT; }
    CSprite* get_sprite(unsigned id) const { return sprites.get(id); }
    // Null once the sprite the handle was taken from has gone.
    CSprite* get_sprite(SHandle handle) const { return sprites.get(handle); }
    SHandle handle_of(unsigned id) const { return sprites.handle(id); }
    // The sheets sprites are made from.
    CSpriteSheetManager& get_sheets() const { return sheets; }
    void destroy_sprite(unsigned id);
    // False while the sprite lives (and marks it watched); true exactly once
    // after a watched sprite is removed. An identifier that names nothing
    // known answers true: whatever it named is gone.
    bool sprite_destroyed(unsigned id);
    void think();
    // Draws the layer's sprites in the order of their identifiers.
    void draw(Layer layer) const;
    // Adds them to the batch instead, for a caller that draws more of the
    // layer after them.
    void add_layer(Layer layer, CQuadBatch& into) const;

    size_t count() const { return sprites.count(); }
    // One past the highest identifier in use: walks go from 1 up to it.
    unsigned id_end() const { return sprites.end(); }

  private:
    CSpriteSheetManager& sheets;
    CIdentifierTable<CSprite> sprites;
    // Kept between frames so its storage is reused.
    mutable CQuadBatch batch;
};
