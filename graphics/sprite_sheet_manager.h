// The cache of sprite sheets, by name (the image's file name in the data
// directory). Loading a name again builds a new sheet and the name refers to
// it from then on. Sheets are shared: a sprite or a font keeps the sheet it
// draws with, and a sheet that nobody uses any more is freed, texture and
// all, at once.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/sprite_sheet.h"

class CSpriteSheetManager {
  public:
    CSpriteSheetManager() = default;
    CSpriteSheetManager(const CSpriteSheetManager&) = delete;
    CSpriteSheetManager& operator=(const CSpriteSheetManager&) = delete;

    // Builds a new sheet for name, stores it under name and returns it.
    CSpriteSheet* load(const char* name);
    // The sheet stored under name; an unknown name is a fatal error.
    std::shared_ptr<CSpriteSheet> sheet(const std::string& name);
    // The sheet stored under name, or null.
    CSpriteSheet* find_sheet(const std::string& name) const;
    // Stores a sheet made elsewhere under name (used by tests).
    CSpriteSheet* adopt(const std::string& name, std::unique_ptr<CSpriteSheet> sheet);
    // Uploads the textures that loading deferred.
    void upload_textures();

  private:
    std::map<std::string, std::shared_ptr<CSpriteSheet>> sheets;
};
