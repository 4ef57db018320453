// CSpriteManager: the sprites by identifier, their pass and their layers
// (sprite_manager.h).
#include "graphics/sprite_manager.h"

#include "graphics/sprite_sheet_manager.h"

unsigned CSpriteManager::create_sprite(std::string sheet_name, Layer layer) {
    if (full())
        return 0;
    return sprites.insert(std::make_unique<CSprite>(sheets.sheet(sheet_name), layer));
}

void CSpriteManager::destroy_sprite(unsigned id) {
    sprites.remove(id);
}

bool CSpriteManager::sprite_destroyed(unsigned id) {
    return sprites.destroyed_query(id);
}

void CSpriteManager::think() {
    // Sprites cannot create sprites while they think, but removal may shrink
    // the table, so the bound is read anew every time.
    for (unsigned id = 1; id < sprites.end(); ++id) {
        CSprite* sprite = sprites.get(id);
        if (sprite && sprite->think())
            destroy_sprite(id);
    }
    for (unsigned id = 1; id < sprites.end(); ++id) {
        CSprite* sprite = sprites.get(id);
        if (!sprite || sprite->follow.id == 0)
            continue;
        if (CSprite* leader = get_sprite(sprite->follow)) {
            sprite->x = leader->x;
            sprite->y = leader->y;
        } else {
            sprite->follow = SHandle{};
        }
    }
}

void CSpriteManager::add_layer(Layer layer, CQuadBatch& into) const {
    CPictureCache cache;
    for (unsigned id = 1; id < sprites.end(); ++id) {
        const CSprite* sprite = sprites.get(id);
        if (sprite && sprite->layer == layer)
            sprite->draw(into, cache);
    }
}

void CSpriteManager::draw(Layer layer) const {
    add_layer(layer, batch);
    batch.flush();
}
