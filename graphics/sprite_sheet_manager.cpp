// CSpriteSheetManager: the loaded sheets by name (sprite_sheet_manager.h).
#include "graphics/sprite_sheet_manager.h"

#include "base/log.h"
#include "base/shown_text.h"

#include <algorithm>

// Keeps two records of sheets: a map of shared pointers holding the sheet now under each name, and
// a list of weak pointers that also sees replaced sheets still held elsewhere. Loading measures
// the limits on the weak list, then builds the sheet and has adopt enter it in both.
CSpriteSheet* CSpriteSheetManager::load(const char* name) {
    if (full())
        return nullptr;
    return adopt(name, std::make_unique<CSpriteSheet>(name));
}

CSpriteSheet* CSpriteSheetManager::adopt(const std::string& name,
                                         std::unique_ptr<CSpriteSheet> sheet) {
    std::shared_ptr<CSpriteSheet>& stored = sheets[name];
    // Replacing a name drops the map's hold on its old sheet, so the sweep comes after this and
    // can already discard that entry.
    stored = std::move(sheet);
    forget_gone();
    made.push_back(stored);
    return stored.get();
}

void CSpriteSheetManager::forget_gone() const {
    made.erase(
        std::remove_if(made.begin(), made.end(),
                       [](const std::weak_ptr<CSpriteSheet>& sheet) { return sheet.expired(); }),
        made.end());
}

std::size_t CSpriteSheetManager::alive() const {
    forget_gone();
    return made.size();
}

std::size_t CSpriteSheetManager::alive_bytes() const {
    std::size_t bytes = 0;
    for (const std::weak_ptr<CSpriteSheet>& held : made)
        if (const std::shared_ptr<CSpriteSheet> sheet = held.lock())
            bytes += std::size_t(4) * static_cast<std::size_t>(sheet->get_image_width()) *
                     static_cast<std::size_t>(sheet->get_image_height());
    return bytes;
}

bool CSpriteSheetManager::full() const {
    // Images of 512 x 512 count 1 MiB each, so with 256 alive the next load is refused.
    return alive() >= LIMIT || alive_bytes() >= BYTES_LIMIT;
}

std::shared_ptr<CSpriteSheet> CSpriteSheetManager::sheet(const std::string& name) {
    auto found = sheets.find(name);
    if (found == sheets.end()) {
        game::fatal("could not find " + shown_name(name) + "! Did you load it properly?");
    }
    // The copy shares ownership: the caller's sheet outlives a reload of its name.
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
