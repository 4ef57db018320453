// Small data sets for tests: the files a game directory needs ("vexal/"
// with init, hero and level scripts, the font, the hero sheet, the status
// panel and the ground), written as a directory or packed as "vexal.dat".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/assets/png_writer.h"

namespace testing_support {

// A font of 96 glyphs from code 32, each 8 x 8 in one row: every glyph but
// the blank is a solid 6 x 7 white block at the cell's lower-left.
assets::SImage make_font_image();
// A solid image.
assets::SImage make_solid_image(int width, int height, uint8_t r, uint8_t g, uint8_t b,
                                uint8_t a = 255);

// Reads a member whole through the engine's stream, as every loader does;
// "<null>" when the stream does not open.
std::string read_stream(const char* path);

class CDataSet {
  public:
    // A data set that starts the engine: font "fontg.png" (8 x 8 cells),
    // hero sheet "kel_2.png" (64 x 64, one cell), "ui.png", "grnd03.jpg",
    // an "init" that loads both sheets, an empty "hero" and an empty "level1".
    CDataSet();

    // Replaces or adds a member of vexal/ (name without the directory).
    void set(const std::string& name, const std::string& bytes);
    void set(const std::string& name, const std::vector<uint8_t>& bytes);
    void set_png(const std::string& name, const assets::SImage& image,
                 assets::EPngKind kind = assets::EPngKind::RGBA);
    // A sheet: the image and its description name + ".spr".
    void set_sheet(const std::string& name, const assets::SImage& image,
                   const std::string& description);
    // The script named name ("init", "hero", "level1" ...).
    void set_script(const std::string& name, const std::string& source);
    void remove(const std::string& name);

    // Writes every member to directory/vexal/.
    void write_directory(const std::string& directory) const;
    // Packs every member into directory/<archive_name>.
    void write_archive(const std::string& directory,
                       const std::string& archive_name = "vexal.dat") const;

    const std::map<std::string, std::vector<uint8_t>>& members() const { return files; }

  private:
    std::map<std::string, std::vector<uint8_t>> files;
};

} // namespace testing_support
