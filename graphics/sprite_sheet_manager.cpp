#include "graphics/sprite_sheet_manager.h"

#include "base/log.h"
#include "graphics/texture.h"

CSpriteSheet* CSpriteSheetManager::load(const char* name) {
    return adopt(name, std::make_unique<CSpriteSheet>(name));
}

CSpriteSheet* CSpriteSheetManager::adopt(const std::string& name,
                                         std::unique_ptr<CSpriteSheet> sheet) {
    CSpriteSheet* raw = sheet.get();
    owned.push_back(std::move(sheet));
    sheets[name] = raw;
    return raw;
}

CSpriteSheet* CSpriteSheetManager::dispatch(std::string name) {
    auto found = sheets.find(name);
    if (found == sheets.end()) {
        game::log_line("could not find " + name + "! Did you load it properly?");
        game::fatal_exit();
    }
    return found->second;
}

void CSpriteSheetManager::release_textures() {
    for (const auto& sheet : owned)
        DeleteTexture(sheet->get_texture());
}

void CSpriteSheetManager::upload_textures() {
    for (const auto& sheet : owned)
        sheet->upload();
}
