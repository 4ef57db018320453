// The process-wide cache of sprite sheets, by name (the image's file name in
// the data directory). Loading a name again builds a new sheet and the name
// refers to it from then on; earlier sheets stay alive for whoever uses them.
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
    // The sheet stored under name; an unknown name ends the process.
    CSpriteSheet* dispatch(std::string name);
    // Stores a sheet made elsewhere under name (used by tests).
    CSpriteSheet* adopt(const std::string& name, std::unique_ptr<CSpriteSheet> sheet);
    // Uploads the textures that loading deferred.
    void upload_textures();
    // Deletes the textures of every sheet, while the OpenGL context lives:
    // before a restart replaces the manager. Sheets are never drawn after.
    void release_textures();

  private:
    std::map<std::string, CSpriteSheet*> sheets;
    // Every sheet ever built, so replaced ones stay valid for their users.
    std::vector<std::unique_ptr<CSpriteSheet>> owned;
};

namespace game {
// The sprite-sheet cache. A world object: defined, built and destroyed in engine/world.cpp (in
// the fixed order given there), null before it is built.
extern CSpriteSheetManager* ssmanager;
} // namespace game
