// The data tools: the writers give pictures and sounds that the game's own
// decoders read back unchanged, the packer command turns a data directory
// into an archive the engine reads member for member, and the shipped data
// set built by the generators holds what the engine and the shipped scripts
// name.
#include "gameplay/bulletml.h"
#include "resources/data_stream.h"
#include "support/game_process.h"
#include "support/temp_dir.h"
#include "tools/assets/png_writer.h"
#include "tools/assets/wav_writer.h"
#include "tools/assets/zip_writer.h"

#include <SDL/SDL.h>
#include <SDL/SDL_image.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

const std::string PACKER = std::string(VEXAL_BUILD_DIR) + "/vexal_pack";
const std::string SHIPPED_ARCHIVE = std::string(VEXAL_BUILD_DIR) + "/vexal.dat";

int run_packer(const std::string& arguments) {
    int status = std::system((PACKER + " " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads a member through the engine's stream, as every loader does; false
// if the stream does not open.
bool read_member(const std::string& path, std::vector<uint8_t>& bytes) {
    SDL_RWops* stream = open_data_stream(path.c_str(), "r");
    if (!stream)
        return false;
    bytes.clear();
    uint8_t buffer[4096];
    int count;
    while ((count = SDL_RWread(stream, buffer, 1, sizeof buffer)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + count);
    SDL_RWclose(stream);
    return true;
}

// The shipped archive copied into a temporary working directory, with no
// vexal/ directory beside it, so every member must come from the archive.
class ShippedData : public ::testing::Test {
  protected:
    void SetUp() override {
        // Missing data fails: a skip here would let the tests of the
        // shipped game vanish from a green run.
        ASSERT_TRUE(VEXAL_DATA_BUILT) << "the data set is not built (VEXAL_DATA is OFF)";
        ASSERT_TRUE(fs::exists(SHIPPED_ARCHIVE)) << "build the data set first";
        fs::copy_file(SHIPPED_ARCHIVE, dir.file("vexal.dat"));
        cwd = std::make_unique<CWorkingDirectory>(dir.path());
    }

    std::string member(const std::string& name) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(read_member("vexal/" + name, bytes)) << name << " is missing";
        return std::string(bytes.begin(), bytes.end());
    }

    SDL_Surface* image(const std::string& name) {
        SDL_RWops* stream = open_data_stream(("vexal/" + name).c_str(), "r");
        return stream ? IMG_Load_RW(stream, 1) : nullptr;
    }

    bool has(const std::string& name) {
        SDL_RWops* stream = open_data_stream(("vexal/" + name).c_str(), "r");
        if (stream)
            SDL_RWclose(stream);
        return stream != nullptr;
    }

    // The grounds of the stages: grnd03.jpg, the first stage's, and
    // ground<N>.jpg for every later stage, each of which has its own.
    std::vector<std::string> grounds() {
        std::vector<std::string> names = {"grnd03.jpg"};
        for (int stage = 2; has("level" + std::to_string(stage) + ".luc"); ++stage) {
            const std::string ground = "ground" + std::to_string(stage) + ".jpg";
            EXPECT_TRUE(has(ground)) << "stage " << stage << " has no ground of its own";
            names.push_back(ground);
        }
        return names;
    }

    CTempDir dir;
    std::unique_ptr<CWorkingDirectory> cwd;
};

uint8_t channel(SDL_Surface* surface, int x, int y, int c) {
    const uint8_t* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
    return row[x * surface->format->BytesPerPixel + c];
}

SDL_RWops* memory_stream(const std::vector<uint8_t>& bytes) {
    return SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
}

} // namespace

// Every kind decoded by SDL_image, as the texture loader does, gives back
// each pixel: the colours in every kind, alpha where the kind keeps it, and
// a palette's indices naming the pixels' own colours.
TEST(Writers, PngKindsDecodeToTheirPixels) {
    assets::SImage image(7, 5); // odd width: rows of 21 and 7 bytes
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.set(x, y, uint8_t(36 * x), uint8_t(50 * y), uint8_t(x * y % 3 * 120),
                      uint8_t(255 - 30 * x - 11 * y));
    const struct {
        assets::EPngKind kind;
        int bytes;
    } cases[] = {
        {assets::EPngKind::RGBA, 4}, {assets::EPngKind::RGB, 3}, {assets::EPngKind::PALETTE, 1}};
    for (const auto& c : cases) {
        std::vector<uint8_t> png = assets::encode_png(image, c.kind);
        SDL_Surface* surface = IMG_Load_RW(memory_stream(png), 1);
        ASSERT_NE(surface, nullptr) << c.bytes << " bytes a pixel: " << IMG_GetError();
        ASSERT_EQ(surface->format->BytesPerPixel, c.bytes);
        ASSERT_EQ(surface->w, image.width);
        ASSERT_EQ(surface->h, image.height);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* want = image.pixel(x, y);
                uint8_t got[4] = {0, 0, 0, 255};
                if (c.bytes == 1) {
                    const SDL_Color& colour =
                        surface->format->palette->colors[channel(surface, x, y, 0)];
                    got[0] = colour.r, got[1] = colour.g, got[2] = colour.b;
                } else {
                    for (int k = 0; k < c.bytes; ++k)
                        got[k] = channel(surface, x, y, k);
                }
                const uint8_t alpha = c.bytes == 4 ? want[3] : 255;
                EXPECT_EQ(std::vector<uint8_t>(got, got + 4),
                          std::vector<uint8_t>({want[0], want[1], want[2], alpha}))
                    << c.bytes << " bytes a pixel, at " << x << "," << y;
            }
        SDL_FreeSurface(surface);
    }
}

TEST(Writers, PaletteOfMoreThan256ColoursIsRefused) {
    CTempDir dir;
    assets::SImage image(257, 1);
    for (int x = 0; x < image.width; ++x)
        image.set(x, 0, uint8_t(x), uint8_t(x >> 8), 0);
    EXPECT_TRUE(assets::encode_png(image, assets::EPngKind::PALETTE).empty());
    EXPECT_FALSE(assets::write_png(dir.file("many.png"), image, assets::EPngKind::PALETTE));
    EXPECT_FALSE(fs::exists(dir.file("many.png")));
    image.set(256, 0, 0, 0, 0); // the first colour again: 256 fit
    EXPECT_FALSE(assets::encode_png(image, assets::EPngKind::PALETTE).empty());
}

// SDL's WAV loader, which the sound box's loaders use, reads the rate, the
// channels and each 16-bit sample back; samples that leave a frame unfilled
// give no sound.
TEST(Writers, WavDecodesToItsSamples) {
    for (int channels : {1, 2}) {
        std::vector<int16_t> samples;
        for (int i = 0; i < 2 * 999; ++i)
            samples.push_back(int16_t(i * 37 % 65536 - 32768));
        std::vector<uint8_t> wav = assets::encode_wav(samples, channels, 11025 * channels);
        SDL_AudioSpec spec;
        Uint8* data = nullptr;
        Uint32 length = 0;
        ASSERT_NE(SDL_LoadWAV_RW(memory_stream(wav), 1, &spec, &data, &length), nullptr)
            << channels << " channels: " << SDL_GetError();
        EXPECT_EQ(spec.freq, 11025 * channels);
        EXPECT_EQ(spec.channels, channels);
        EXPECT_EQ(spec.format, AUDIO_S16LSB);
        ASSERT_EQ(length, samples.size() * 2);
        std::vector<int16_t> decoded(samples.size());
        std::memcpy(decoded.data(), data, length);
        EXPECT_EQ(decoded, samples) << channels << " channels";
        SDL_FreeWAV(data);
    }
    EXPECT_TRUE(assets::encode_wav({1, 2, 3}, 2, 22050).empty());
}

TEST(Packer, ArchiveServesEveryMemberWithIdenticalBytes) {
    CTempDir dir;
    std::vector<uint8_t> all_bytes(256 * 3);
    for (size_t i = 0; i < all_bytes.size(); ++i)
        all_bytes[i] = uint8_t(i * 7);
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> members = {
        {"level1.luc", {'l', 'o', 'g', '(', '"', 'x', '"', ')'}},
        {"every_byte.bin", all_bytes},
        {"empty.txt", {}},
        {"sub/nested.spr", {'8', 'x', '8', ';', '\n'}},
    };
    fs::create_directories(dir.file("stage/vexal/sub"));
    for (const auto& entry : members)
        ASSERT_TRUE(assets::write_file(dir.file("stage/vexal/" + entry.first), entry.second));

    ASSERT_EQ(run_packer(dir.file("stage/vexal") + " " + dir.file("vexal.dat")), 0);
    fs::remove_all(dir.file("stage"));

    CWorkingDirectory cwd(dir.path());
    for (const auto& entry : members) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(read_member("vexal/" + entry.first, bytes)) << entry.first;
        EXPECT_EQ(bytes, entry.second) << entry.first;
    }
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(read_member("vexal/absent.png", bytes));
}

TEST(Packer, RefusesMissingDirectoryAndWrongArguments) {
    CTempDir dir;
    EXPECT_EQ(run_packer(dir.file("nothing") + " " + dir.file("out.dat")), 1);
    EXPECT_FALSE(fs::exists(dir.file("out.dat")));
    EXPECT_EQ(run_packer(dir.path()), 2);
}

// The packer keeps the folder's names: a link is packed under its own path
// with its target's bytes; what cannot be packed faithfully (a link out of
// the folder, an unreadable file, a FIFO, a path too long to open, more
// members than the game reads) is an error naming it, and nothing is
// written.
TEST(Packer, KeepsTheFoldersNamesAndRefusesWhatItCannotPackFaithfully) {
    CTempDir dir;
    const std::string data = dir.file("data");
    fs::create_directories(data + "/sub");
    ASSERT_TRUE(assets::write_file(data + "/sub/real.txt", std::string("real bytes")));
    fs::create_symlink("sub/real.txt", data + "/link.txt");
    fs::create_directory_symlink("sub", data + "/alias");
    fs::create_directory_symlink("..", data + "/sub/up"); // a loop back to the folder
    ASSERT_EQ(run_packer(data + " " + dir.file("vexal.dat")), 0);
    {
        CWorkingDirectory cwd(dir.path());
        for (const char* name : {"vexal/sub/real.txt", "vexal/link.txt", "vexal/alias/real.txt"}) {
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(read_member(name, bytes)) << name;
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "real bytes") << name;
        }
    }
    fs::remove(dir.file("vexal.dat"));

    // A link out of the folder: refused, unless --links-out says it is
    // wanted.
    ASSERT_TRUE(assets::write_file(dir.file("outside.txt"), std::string("outside")));
    fs::create_symlink(dir.file("outside.txt"), data + "/out.txt");
    std::string output =
        run_command(PACKER + " " + data + " " + dir.file("vexal.dat") + " 2>&1; echo status $?");
    EXPECT_NE(
        output.find(data + "/out.txt: a link out of the folder, to " + dir.file("outside.txt")),
        std::string::npos)
        << output;
    EXPECT_NE(output.find("status 1"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.file("vexal.dat")));
    ASSERT_EQ(run_packer("--links-out " + data + " " + dir.file("vexal.dat")), 0);
    {
        CWorkingDirectory cwd(dir.path());
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(read_member("vexal/out.txt", bytes));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "outside");
    }
    fs::remove(data + "/out.txt");
    fs::remove(dir.file("vexal.dat"));

    struct {
        const char* name;
        std::function<void()> make;
        std::string said;
    } cases[] = {
        // /proc/self/mem is a regular file whose first page cannot be read,
        // even by root.
        {"unreadable", [&] { fs::create_symlink("/proc/self/mem", data + "/mem.bin"); },
         data + "/mem.bin: "},
        {"fifo", [&] { ASSERT_EQ(mkfifo((data + "/pipe").c_str(), 0600), 0); },
         data + "/pipe: not a regular file"},
        {"too long",
         [&] {
             // Deeper than a path may be: made one folder at a time.
             int folder = open(data.c_str(), O_RDONLY | O_DIRECTORY);
             for (int k = 0; k < 25; ++k) {
                 ASSERT_EQ(mkdirat(folder, std::string(200, 'd').c_str(), 0700), 0);
                 int next = openat(folder, std::string(200, 'd').c_str(), O_RDONLY | O_DIRECTORY);
                 close(folder);
                 folder = next;
             }
             close(folder);
         },
         "the path is longer than 4095 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data);
        fs::create_directories(data);
        ASSERT_TRUE(assets::write_file(data + "/fine.txt", std::string("fine")));
        c.make();
        const std::string args = c.name == std::string("unreadable") ? "--links-out " : "";
        output = run_command(PACKER + " " + args + data + " " + dir.file("vexal.dat") +
                             " 2>&1; echo status $?");
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        EXPECT_NE(output.find("status 1"), std::string::npos) << output;
        EXPECT_FALSE(fs::exists(dir.file("vexal.dat")));
    }
    // Deep folders are removed from the inside out by the shell.
    run_command("rm -rf '" + data + "'");

    // More members than zziplib reads from one archive.
    fs::create_directories(data);
    for (size_t k = 0; k <= assets::ZIP_MEMBER_LIMIT; ++k)
        std::ofstream(data + "/" + std::to_string(k));
    output =
        run_command(PACKER + " " + data + " " + dir.file("vexal.dat") + " 2>&1; echo status $?");
    EXPECT_NE(output.find("65536 files: the game reads 65535 members of an archive at most"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("status 1"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.file("vexal.dat")));
}

TEST_F(ShippedData, HoldsWhatTheEngineLoads) {
    for (const char* name : {"init.luc", "hero.luc", "level1.luc", "fontg.png", "fontg.png.spr",
                             "kel_2.png", "kel_2.png.spr", "ui.png", "grnd03.jpg"})
        EXPECT_FALSE(member(name).empty()) << name;
    std::string init = member("init.luc");
    EXPECT_NE(init.find("\"fontg.png\""), std::string::npos);
    EXPECT_NE(init.find("\"kel_2.png\""), std::string::npos);
}

// Every sheet, sound and BulletML pattern a shipped script names is in the
// archive, every sheet with its description, every pattern loads, and every
// sheet the stages and the hero use is loaded by "init" (an unloaded sheet
// ends the game).
TEST_F(ShippedData, ScriptsNameOnlyFilesThatExist) {
    std::string init = member("init.luc");
    std::string scripts = init + member("hero.luc") + member("title.luc");
    for (int stage = 1; has("level" + std::to_string(stage) + ".luc"); ++stage)
        scripts += member("level" + std::to_string(stage) + ".luc");
    std::regex file_name("\"([A-Za-z0-9_]+\\.(png|wav|xml))\"");
    std::set<std::string> named;
    for (std::sregex_iterator it(scripts.begin(), scripts.end(), file_name), end; it != end; ++it)
        named.insert((*it)[1]);
    ASSERT_GE(named.size(), 10u);
    for (const std::string& name : named) {
        EXPECT_FALSE(member(name).empty()) << name;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".xml") {
            std::string error;
            EXPECT_NE(bulletml::CPattern::parse(member(name), error), nullptr)
                << name << ": " << error;
        }
        if (name.size() > 4 && name.substr(name.size() - 4) == ".png") {
            EXPECT_FALSE(member(name + ".spr").empty()) << name;
            EXPECT_NE(init.find("\"" + name + "\""), std::string::npos)
                << name << " is used but not loaded by init";
        }
    }
}

TEST_F(ShippedData, FontHasAGlyphForEveryCodeFrom32To127) {
    EXPECT_EQ(member("fontg.png.spr").substr(0, 7), "10x16;\n");
    SDL_Surface* font = image("fontg.png");
    ASSERT_NE(font, nullptr);
    EXPECT_GE((font->w / 10) * (font->h / 16), 96);
    // The glyph of 'A' (cell 33) has ink; the blank (cell 0) has none.
    auto ink = [&](int cell) {
        int opaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 10; ++x)
                opaque += channel(font, (cell % 16) * 10 + x, (cell / 16) * 16 + y, 3) > 128;
        return opaque;
    };
    EXPECT_GT(ink(33), 10);
    EXPECT_EQ(ink(0), 0);
    SDL_FreeSurface(font);
}

TEST_F(ShippedData, HeroShipIsLargeAndStatusPanelCoversTheWindow) {
    SDL_Surface* hero = image("kel_2.png");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->w, 512);
    EXPECT_EQ(hero->h, 512);
    SDL_FreeSurface(hero);
    SDL_Surface* ui = image("ui.png");
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->w, 640);
    EXPECT_EQ(ui->h, 480);
    SDL_FreeSurface(ui);
}

// Every stage's ground is a real JPEG whose opposite edges meet: summed
// along the edge, the step across the wrap is no larger than the largest
// step between two neighbouring columns (or rows) inside the image.
TEST_F(ShippedData, EveryGroundIsAJpegThatTilesSeamlessly) {
    const std::vector<std::string> names = grounds();
    ASSERT_GE(names.size(), 3u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string bytes = member(name);
        ASSERT_GE(bytes.size(), 3u);
        EXPECT_EQ(uint8_t(bytes[0]), 0xFF);
        EXPECT_EQ(uint8_t(bytes[1]), 0xD8);
        SDL_Surface* ground = image(name);
        ASSERT_NE(ground, nullptr);
        int w = ground->w, h = ground->h;
        auto pixel_step = [&](int x0, int y0, int x1, int y1) {
            int sum = 0;
            for (int c = 0; c < 3; ++c)
                sum += std::abs(channel(ground, x0, y0, c) - channel(ground, x1, y1, c));
            return sum;
        };
        auto column_step = [&](int a, int b) {
            long sum = 0;
            for (int y = 0; y < h; ++y)
                sum += pixel_step(a, y, b, y);
            return sum;
        };
        auto row_step = [&](int a, int b) {
            long sum = 0;
            for (int x = 0; x < w; ++x)
                sum += pixel_step(x, a, x, b);
            return sum;
        };
        long widest_column = 0, widest_row = 0;
        for (int x = 0; x + 1 < w; ++x)
            widest_column = std::max(widest_column, column_step(x, x + 1));
        for (int y = 0; y + 1 < h; ++y)
            widest_row = std::max(widest_row, row_step(y, y + 1));
        EXPECT_LE(column_step(w - 1, 0), widest_column);
        EXPECT_LE(row_step(h - 1, 0), widest_row);
        SDL_FreeSurface(ground);
    }
}

namespace {

// The relative luminance of sRGB bytes, and the contrast of two such.
double luminance(uint8_t r, uint8_t g, uint8_t b) {
    auto linear = [](uint8_t c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace

// Every shipped bullet cell stays readable on every stage's ground: some of
// its opaque pixels stand out by a contrast of 3 or more both from the
// ground's usual brightness and from its brightest parts (the second
// stage's glowing seams, whose orange once swallowed the orange bullets;
// the third's jade traces).
TEST_F(ShippedData, EveryBulletCellStandsOutOnEveryGround) {
    SDL_Surface* sheet = image("bullets.png");
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->format->BytesPerPixel, 4);
    const std::vector<std::string> names = grounds();
    ASSERT_GE(names.size(), 3u);
    for (const std::string& ground_name : names) {
        SCOPED_TRACE(ground_name);
        SDL_Surface* ground = image(ground_name);
        ASSERT_NE(ground, nullptr);
        std::vector<double> levels;
        for (int y = 0; y < ground->h; ++y)
            for (int x = 0; x < ground->w; ++x)
                levels.push_back(luminance(channel(ground, x, y, 0), channel(ground, x, y, 1),
                                           channel(ground, x, y, 2)));
        std::sort(levels.begin(), levels.end());
        const double usual = levels[levels.size() / 2];
        const double brightest = levels[levels.size() * 99 / 100];
        for (int cell = 0; cell < (sheet->w / 32) * (sheet->h / 32); ++cell) {
            SCOPED_TRACE("cell " + std::to_string(cell));
            double best_usual = 0, best_bright = 0;
            const int x0 = (cell % (sheet->w / 32)) * 32, y0 = (cell / (sheet->w / 32)) * 32;
            for (int y = y0; y < y0 + 32; ++y)
                for (int x = x0; x < x0 + 32; ++x) {
                    if (channel(sheet, x, y, 3) < 230)
                        continue;
                    const double l = luminance(channel(sheet, x, y, 0), channel(sheet, x, y, 1),
                                               channel(sheet, x, y, 2));
                    best_usual = std::max(best_usual, contrast(l, usual));
                    best_bright = std::max(best_bright, contrast(l, brightest));
                }
            EXPECT_GE(best_usual, 3.0);
            EXPECT_GE(best_bright, 3.0);
        }
        SDL_FreeSurface(ground);
    }
    SDL_FreeSurface(sheet);
}

namespace {

// CIELAB (D65) of sRGB bytes; the distance of two such (CIE76) measures
// how far apart two colours look, in lightness and in hue and chroma.
struct SLab {
    double l, a, b;
};

SLab lab_of(double r, double g, double b) {
    auto linear = [](double c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double lr = linear(r), lg = linear(g), lb = linear(b);
    const double x = (0.4124 * lr + 0.3576 * lg + 0.1805 * lb) / 0.95047;
    const double y = 0.2126 * lr + 0.7152 * lg + 0.0722 * lb;
    const double z = (0.0193 * lr + 0.1192 * lg + 0.9505 * lb) / 1.08883;
    auto f = [](double t) {
        return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
    };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double colour_distance(const SLab& p, const SLab& q) {
    return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) +
                     (p.b - q.b) * (p.b - q.b));
}

struct SRgb {
    double r, g, b;
};

// The colours a 32 x 32 cell shows: its pixels of at least min_alpha put
// into buckets of 32 levels a channel, each bucket that holds a twentieth
// of them or more given as its pixels' mean colour.
std::vector<SRgb> cell_colours(SDL_Surface* sheet, int cell, int min_alpha) {
    const int per_row = sheet->w / 32, x0 = (cell % per_row) * 32, y0 = (cell / per_row) * 32;
    struct SSum {
        double r = 0, g = 0, b = 0;
        int n = 0;
    };
    std::map<int, SSum> buckets;
    int total = 0;
    for (int y = y0; y < y0 + 32; ++y)
        for (int x = x0; x < x0 + 32; ++x) {
            if (channel(sheet, x, y, 3) < min_alpha)
                continue;
            const int r = channel(sheet, x, y, 0), g = channel(sheet, x, y, 1),
                      b = channel(sheet, x, y, 2);
            SSum& sum = buckets[(r / 32) * 64 + (g / 32) * 8 + b / 32];
            sum.r += r, sum.g += g, sum.b += b, ++sum.n;
            ++total;
        }
    std::vector<SRgb> colours;
    for (const auto& [key, sum] : buckets)
        if (sum.n * 20 >= total)
            colours.push_back({sum.r / sum.n, sum.g / sum.n, sum.b / sum.n});
    return colours;
}

} // namespace

// The ship's shots (herofx.png cells 0 and 1) are never taken for an enemy
// bullet: every colour they show lies at least 35 apart in CIELAB from
// every colour any enemy bullet shows (its body, its heart, its rim; the
// shots were once pale cyan with white hearts, 5 from the white bullets
// and 23 from the cyan ones), they are translucent (no pixel more than 90 %
// opaque) and thin (no row of their solid part wider than 6 pixels), and
// over every stage's ground, at its usual brightness and at its brightest,
// they still stand 30 apart from it.
TEST_F(ShippedData, TheShipsShotsLookLikeNoEnemyBulletAndShowOnEveryGround) {
    SDL_Surface* bullets = image("bullets.png");
    SDL_Surface* hero = image("herofx.png");
    ASSERT_NE(bullets, nullptr);
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(bullets->format->BytesPerPixel, 4);
    ASSERT_EQ(hero->format->BytesPerPixel, 4);
    std::vector<SRgb> enemy;
    for (int cell = 0; cell < (bullets->w / 32) * (bullets->h / 32); ++cell)
        for (const SRgb& colour : cell_colours(bullets, cell, 230))
            enemy.push_back(colour);
    ASSERT_GE(enemy.size(), 40u);
    const std::vector<std::string> grounds_shipped = grounds();
    ASSERT_GE(grounds_shipped.size(), 3u);
    for (int cell : {0, 1}) {
        SCOPED_TRACE("shot cell " + std::to_string(cell));
        const std::vector<SRgb> shot = cell_colours(hero, cell, 128);
        ASSERT_FALSE(shot.empty());
        for (const SRgb& colour : shot)
            for (const SRgb& other : enemy)
                EXPECT_GE(colour_distance(lab_of(colour.r, colour.g, colour.b),
                                          lab_of(other.r, other.g, other.b)),
                          35)
                    << "shot colour " << colour.r << " " << colour.g << " " << colour.b
                    << " against a bullet's " << other.r << " " << other.g << " " << other.b;
        // Translucent and thin; the solid part's mean colour and alpha are
        // what the ground shows through.
        double alpha_sum = 0, r = 0, g = 0, b = 0;
        int solid = 0;
        for (int y = 0; y < 32; ++y) {
            int row = 0;
            for (int x = cell * 32; x < cell * 32 + 32; ++x) {
                const int alpha = channel(hero, x, y, 3);
                EXPECT_LE(alpha, 230) << "at " << x << ", " << y;
                if (alpha < 128)
                    continue;
                ++row, ++solid;
                alpha_sum += alpha / 255.0;
                r += channel(hero, x, y, 0), g += channel(hero, x, y, 1),
                    b += channel(hero, x, y, 2);
            }
            EXPECT_LE(row, 6) << "row " << y;
        }
        ASSERT_GT(solid, 40);
        const double alpha = alpha_sum / solid;
        r /= solid, g /= solid, b /= solid;
        for (const std::string& ground_name : grounds_shipped) {
            SCOPED_TRACE(ground_name);
            SDL_Surface* ground = image(ground_name);
            ASSERT_NE(ground, nullptr);
            std::vector<std::pair<double, SRgb>> pixels;
            for (int y = 0; y < ground->h; ++y)
                for (int x = 0; x < ground->w; ++x) {
                    const SRgb c = {double(channel(ground, x, y, 0)),
                                    double(channel(ground, x, y, 1)),
                                    double(channel(ground, x, y, 2))};
                    pixels.push_back({luminance(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)), c});
                }
            std::sort(pixels.begin(), pixels.end(),
                      [](const auto& p, const auto& q) { return p.first < q.first; });
            for (size_t at : {pixels.size() / 2, pixels.size() * 99 / 100}) {
                const SRgb under = pixels[at].second;
                const SLab over =
                    lab_of(alpha * r + (1 - alpha) * under.r, alpha * g + (1 - alpha) * under.g,
                           alpha * b + (1 - alpha) * under.b);
                EXPECT_GE(colour_distance(over, lab_of(under.r, under.g, under.b)), 30)
                    << "over the ground's pixel " << under.r << " " << under.g << " " << under.b;
            }
            SDL_FreeSurface(ground);
        }
    }
    SDL_FreeSurface(hero);
    SDL_FreeSurface(bullets);
}
