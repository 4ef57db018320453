// CSpriteSheetManager: the loaded sheets by name (sprite_sheet_manager.h).
#include "graphics/sprite_sheet_manager.h"

#include "base/log.h"

CSpriteSheet* CSpriteSheetManager::load(const char* name) {
    return adopt(name, std::make_unique<CSpriteSheet>(name));
}

CSpriteSheet* CSpriteSheetManager::adopt(const std::string& name,
                                         std::unique_ptr<CSpriteSheet> sheet) {
    std::shared_ptr<CSpriteSheet>& stored = sheets[name];
    stored = std::move(sheet);
    return stored.get();
}

std::shared_ptr<CSpriteSheet> CSpriteSheetManager::sheet(const std::string& name) {
    auto found = sheets.find(name);
    if (found == sheets.end()) {
        game::fatal("could not find " + name + "! Did you load it properly?");
    }
    return found->second;
}

CSpriteSheet* CSpriteSheetManager::find_sheet(const std::string& name) const {
    auto found = sheets.find(name);
    return found == sheets.end() ? nullptr : found->second.get();
}

void CSpriteSheetManager::upload_textures() {
    for (const auto& entry : sheets)
        entry.second->upload();
}
