#include "graphics/sprite_manager.h"

#include "core/world.h"
#include "graphics/sprite_sheet_manager.h"

unsigned CSpriteManager::create_sprite(std::string sheet_name, Layer layer) {
    CSpriteSheet* sheet = game::ssmanager->dispatch(sheet_name);
    unsigned id = next_identifier;
    if (id >= sprites.size())
        sprites.resize(id + 1);
    sprites[id] = std::make_unique<CSprite>(sheet, layer);
    ++live;
    while (next_identifier < sprites.size() && sprites[next_identifier])
        ++next_identifier;
    return id;
}

void CSpriteManager::destroy_sprite(unsigned id) {
    CSprite* sprite = get_sprite(id);
    if (!sprite)
        return;
    if (sprite->watched)
        destroyed.insert(id);
    sprites[id].reset();
    --live;
    if (id < next_identifier)
        next_identifier = id;
    // Trailing free slots are dropped so walks stop at the highest live one.
    while (sprites.size() > 1 && !sprites.back())
        sprites.pop_back();
}

bool CSpriteManager::sprite_destroyed(unsigned id) {
    auto found = destroyed.find(id);
    if (found != destroyed.end()) {
        destroyed.erase(found);
        return true;
    }
    CSprite* sprite = get_sprite(id);
    if (!sprite)
        return true;
    sprite->watched = true;
    return false;
}

void CSpriteManager::think() {
    // Sprites cannot create sprites while they think, but removal may shrink
    // the table, so the bound is read anew every time.
    for (unsigned id = 1; id < sprites.size(); ++id) {
        CSprite* sprite = sprites[id].get();
        if (sprite && sprite->think())
            destroy_sprite(id);
    }
    for (unsigned id = 1; id < sprites.size(); ++id) {
        CSprite* sprite = sprites[id].get();
        if (!sprite || sprite->follow == 0)
            continue;
        if (CSprite* leader = get_sprite(sprite->follow)) {
            sprite->x = leader->x;
            sprite->y = leader->y;
        } else {
            sprite->follow = 0;
        }
    }
}

void CSpriteManager::draw(Layer layer) const {
    for (unsigned id = 1; id < sprites.size(); ++id) {
        const CSprite* sprite = sprites[id].get();
        if (sprite && sprite->layer == layer)
            sprite->draw();
    }
}
