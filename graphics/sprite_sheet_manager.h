// The cache of sprite sheets, by name (the image's file name in the data
// directory). Loading a name again builds a new sheet and the name refers to
// it from then on. Sheets are shared: a sprite or a font keeps the sheet it
// draws with, and a sheet that nobody uses any more is freed, texture and
// all, at once. What the sheets alive hold is bounded: a script that loads
// sheets in a loop (under new names, or the same name while sprites keep
// the old sheets) is refused before it can take the machine's memory.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/sprite_sheet.h"

class CSpriteSheetManager {
  public:
    // Sheets of this manager that may be alive at once (kept by name, or by
    // a sprite, a laser or a font), and the bytes of their images together
    // (4 a pixel); far more than a data set's pictures.
    static constexpr std::size_t LIMIT = 1000;
    static constexpr std::size_t BYTES_LIMIT = std::size_t{256} << 20;

    CSpriteSheetManager() = default;
    CSpriteSheetManager(const CSpriteSheetManager&) = delete;
    CSpriteSheetManager& operator=(const CSpriteSheetManager&) = delete;

    // Builds a new sheet for name, stores it under name and returns it;
    // null, with nothing loaded, while the sheets alive are at a limit.
    CSpriteSheet* load(const char* name);
    // Whether load would refuse now.
    bool full() const;
    // The sheets of this manager alive, and the bytes of their images.
    std::size_t alive() const;
    std::size_t alive_bytes() const;
    // The sheet stored under name; an unknown name is a fatal error.
    std::shared_ptr<CSpriteSheet> sheet(const std::string& name);
    // The sheet stored under name, or null.
    CSpriteSheet* find_sheet(const std::string& name) const;
    // Stores a sheet made elsewhere under name (used by tests).
    CSpriteSheet* adopt(const std::string& name, std::unique_ptr<CSpriteSheet> sheet);
    // Uploads the textures that loading deferred.
    void upload_textures();

  private:
    // Drops the sheets that have gone from made.
    void forget_gone() const;

    std::map<std::string, std::shared_ptr<CSpriteSheet>> sheets;
    // Every sheet built or adopted here that may still be alive.
    mutable std::vector<std::weak_ptr<CSpriteSheet>> made;
};
