/*
 * Builds a small set of game data in memory and writes it out in one of two forms. The constructor
 * fills a map from member name to bytes; the setters add or replace entries, with images encoded
 * as PNG on the way in. Nothing reaches the disk until write_directory or write_archive walks the
 * map, so a later change needs another write. read_stream goes the other way and reads a member
 * back through open_data_stream.
 */
#include "support/data_set.h"

#include "resources/data_stream.h"
#include "tools/assets/zip_writer.h"

#include <filesystem>

namespace testing_support {

std::string read_stream(const char* path) {
    SDL_RWops* stream = open_data_stream(path, "r");
    if (!stream)
        return "<null>";
    std::string text;
    char buffer[64];
    int count;
    // A count of zero or below ends the loop, so a read that fails midway returns the text
    // gathered so far.
    while ((count = SDL_RWread(stream, buffer, 1, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(count));
    SDL_RWclose(stream);
    return text;
}

assets::SImage make_font_image() {
    assets::SImage font(96 * 8, 8);
    // Glyph 0 is the blank and is skipped. Glyph 1 fills x 8 to 13, which leaves two free columns
    // in its cell.
    for (int glyph = 1; glyph < 96; ++glyph)
        for (int y = 1; y < 8; ++y) // rows 1..7: the bottom seven rows
            for (int x = 0; x < 6; ++x)
                font.set(glyph * 8 + x, y, 255, 255, 255, 255);
    return font;
}

assets::SImage make_solid_image(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    assets::SImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.set(x, y, r, g, b, a);
    return image;
}

CDataSet::CDataSet() {
    set_sheet("fontg.png", make_font_image(), "8x8;\n");
    set_sheet("kel_2.png", make_solid_image(64, 64, 0, 255, 0), "64x64;\n");
    set_png("ui.png", make_solid_image(64, 64, 40, 40, 120));
    // The decoder goes by content, not by name: a PNG serves as the ground.
    set_png("grnd03.jpg", make_solid_image(64, 64, 90, 70, 40));
    set_script("init", "spritesheet_load(\"fontg.png\")\nspritesheet_load(\"kel_2.png\")\n");
    set_script("hero", "");
    set_script("level1", "");
}

void CDataSet::set(const std::string& name, const std::string& bytes) {
    files[name] = std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void CDataSet::set(const std::string& name, const std::vector<uint8_t>& bytes) {
    files[name] = bytes;
}

void CDataSet::set_png(const std::string& name, const assets::SImage& image,
                       assets::EPngKind kind) {
    set(name, assets::encode_png(image, kind));
}

void CDataSet::set_sheet(const std::string& name, const assets::SImage& image,
                         const std::string& description) {
    set_png(name, image);
    set(name + ".spr", description);
}

void CDataSet::set_script(const std::string& name, const std::string& source) {
    set(name + ".luc", source);
}

void CDataSet::remove(const std::string& name) {
    // Removing a sheet's image leaves its ".spr" entry in the set. An unknown name changes
    // nothing.
    files.erase(name);
}

void CDataSet::write_directory(const std::string& directory) const {
    // Files of members removed since an earlier write to the same directory stay there.
    std::filesystem::create_directories(directory + "/vexal");
    for (const auto& [name, bytes] : files)
        assets::write_file(directory + "/vexal/" + name, bytes);
}

void CDataSet::write_archive(const std::string& directory, const std::string& archive_name) const {
    std::vector<assets::SZipMember> members;
    // Names go in without the "vexal/" that write_directory puts before them, sorted by name
    // because the map is.
    for (const auto& [name, bytes] : files)
        members.push_back(assets::SZipMember{name, bytes});
    assets::write_zip(directory + "/" + archive_name, members);
}

} // namespace testing_support
