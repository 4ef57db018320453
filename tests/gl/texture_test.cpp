// Texture loading by pixel format and the 2D projection bracket.
#include "gl_fixture.h"

#include "graphics/sprite_sheet_manager.h"
#include "graphics/texture.h"
#include "support/data_set.h"

#include <GL/glext.h>
#include <cstdlib>
#include <vector>

namespace {

using namespace gl_testing;

// OpenGL counts the current matrix in the depth, so a stack with nothing pushed reads 1, not 0.
int stack_depth(GLenum which) {
    GLint depth = 0;
    glGetIntegerv(which, &depth);
    return depth;
}

// The bound texture's level 0 as RGBA bytes.
std::vector<uint8_t> texture_pixels(int width, int height) {
    // The cast comes first so that the whole product is computed in size_t and not in int.
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    // With alignment 1 OpenGL adds no padding between rows, so the read fills exactly width *
    // height * 4 bytes. Level 0 must have this width and height, or the read would not match the
    // buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Reads level 0 of whichever texture is bound. A query that fails leaves the value untouched, so
// the -1 keeps an error apart from a real 0.
GLint texture_level_value(GLenum what) {
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &value);
    return value;
}

// Four solid 8 x 8 blocks: red, green / blue, white. Wide blocks survive
// JPEG compression nearly unchanged away from their borders.
assets::SImage make_blocks(int block) {
    assets::SImage image(2 * block, 2 * block);
    for (int y = 0; y < 2 * block; ++y)
        for (int x = 0; x < 2 * block; ++x) {
            // y counts down from the top row. With block 8, pixel (12, 3) is right but not bottom
            // and becomes green, the one block with an alpha of 128.
            bool right = x >= block, bottom = y >= block;
            if (!bottom)
                image.set(x, y, right ? 0 : 255, right ? 255 : 0, 0, right ? 128 : 255);
            else
                image.set(x, y, right ? 255 : 0, right ? 255 : 0, 255);
        }
    return image;
}

class TextureTest : public GlTest {};

// Sizes go to OpenGL unchanged (not powers of two here); the image's top row
// is texture row 0 and every pixel keeps its colour, also where a 24-bit
// image's rows are padded to 4 bytes (5 pixels: 15 bytes in a 16-byte row).
TEST_F(TextureTest, TrueColourPngLoadsAtItsOwnSizeWithItsColours) {
    struct {
        assets::EPngKind kind;
        int width, height, bytes;
    } cases[] = {{assets::EPngKind::RGBA, 12, 8, 4}, {assets::EPngKind::RGB, 5, 3, 3}};
    for (const auto& c : cases) {
        assets::SImage image(c.width, c.height);
        // The colours tell every row and column apart, so a flip, a shift or swapped channels
        // would show. Green wraps past 255 from row 5 on (60 * 5 = 300 becomes 44) but still
        // differs in each of the 8 rows.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                image.set(x, y, uint8_t(20 * x), uint8_t(60 * y), uint8_t(7 * x + 3 * y),
                          uint8_t(255 - 9 * x - 5 * y));
        ASSERT_TRUE(assets::write_png(data_path("image.png"), image, c.kind));
        unsigned texture = 0;
        SDL_Surface* surface = nullptr;
        ASSERT_EQ(load_texture("vexal/image.png", texture, surface), 1);
        ASSERT_NE(surface, nullptr);
        EXPECT_NE(texture, 0u);
        EXPECT_EQ(surface->format->BytesPerPixel, c.bytes);
        // Red sits in the lowest bits of the pixel value, which on a little-endian machine is the
        // first byte in memory, the order of GL_RGB and GL_RGBA.
        EXPECT_EQ(surface->format->Rmask, 0x000000FFu);
        // These queries name no texture, so they also depend on the load leaving its new texture
        // bound.
        EXPECT_EQ(texture_level_value(GL_TEXTURE_WIDTH), c.width);
        EXPECT_EQ(texture_level_value(GL_TEXTURE_HEIGHT), c.height);
        // The driver picks the number of alpha bits, so only their presence is compared.
        EXPECT_EQ(texture_level_value(GL_TEXTURE_ALPHA_SIZE) > 0, c.bytes == 4);
        // The RGB file carries no alpha, and OpenGL reads a missing alpha back as 1.0. The
        // expected bytes 3, 7, 11 and so on therefore become 255.
        if (c.bytes == 3)
            for (size_t i = 3; i < image.rgba.size(); i += 4)
                image.rgba[i] = 255;
        EXPECT_EQ(texture_pixels(c.width, c.height), image.rgba) << c.bytes << " bytes per pixel";
        // The minifying filter of a new texture expects mipmaps. With level 0 alone the texture
        // would be incomplete and not sampled, so the loader has to change it.
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        EXPECT_EQ(filter, GL_LINEAR);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
        EXPECT_EQ(filter, GL_LINEAR);
        // The surface belongs to the caller. The texture has its own copy of the pixels.
        SDL_FreeSurface(surface);
    }
}

TEST_F(TextureTest, TwentyFourBitJpegLoadsWithoutAlphaInItsColours) {
    ASSERT_TRUE(assets::write_png(data_path("blocks.png"), make_blocks(8)));
    std::string command = "convert '" + data_path("blocks.png") + "' -alpha off -quality 100 '" +
                          data_path("ground.jpg") + "'";
    // A missing convert and one that fails both give a nonzero status, and both skip the test.
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "ImageMagick convert is not available";
    unsigned texture = 0;
    SDL_Surface* surface = nullptr;
    ASSERT_EQ(load_texture("vexal/ground.jpg", texture, surface), 1);
    EXPECT_EQ(surface->format->BytesPerPixel, 3);
    EXPECT_EQ(texture_level_value(GL_TEXTURE_WIDTH), 16);
    std::vector<uint8_t> pixels = texture_pixels(16, 16);
    // Rows are 64 bytes with the top one first: at(12, 3) starts at byte (3 * 16 + 12) * 4 = 240.
    // The alpha byte is left out and checked separately.
    auto at = [&](int x, int y) {
        const uint8_t* p = &pixels[(size_t(y) * 16 + x) * 4];
        return SPixel{p[0], p[1], p[2]};
    };
    // Block centres, compared loosely for the lossy encoding.
    EXPECT_TRUE(at(3, 3).near(RED, 12)) << at(3, 3);
    EXPECT_TRUE(at(12, 3).near(GREEN, 12)) << at(12, 3);
    EXPECT_TRUE(at(3, 12).near(BLUE, 12)) << at(3, 12);
    EXPECT_TRUE(at(12, 12).near(WHITE, 12)) << at(12, 12);
    EXPECT_EQ(pixels[3], 255); // no alpha channel: opaque
    SDL_FreeSurface(surface);
}

// The load still reports 1 and leaves a new texture bound. Only the warning and the missing level
// 0 tell this case from a good load.
TEST_F(TextureTest, PaletteImageWarnsAndLeavesTheTextureWithoutImage) {
    ASSERT_TRUE(
        assets::write_png(data_path("palette.png"), make_blocks(4), assets::EPngKind::PALETTE));
    testing::internal::CaptureStderr();
    unsigned texture = 0;
    SDL_Surface* image = nullptr;
    ASSERT_EQ(load_texture("vexal/palette.png", texture, image), 1);
    SDL_FreeSurface(image);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "warning: the image is not truecolor..  this will probably break\n");
    EXPECT_NE(texture, 0u);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<unsigned>(bound), texture);
    // A level that never received an image has width 0.
    EXPECT_EQ(texture_level_value(GL_TEXTURE_WIDTH), 0);
}

TEST_F(TextureTest, SheetLoadedTwiceGivesTwoSheetsAndTheNameTakesTheSecond) {
    // 64 x 32 pixels in 16 x 16 cells give 4 * 2 = 8 cells, and the single step line gives one
    // animation.
    write_sheet("twice.png", testing_support::make_solid_image(64, 32, 255, 0, 0), "16x16;\n0 1;");
    CSpriteSheetManager sheets;
    sheets.load("twice.png");
    // Held as a sprite holds its sheet.
    std::shared_ptr<CSpriteSheet> first = sheets.sheet("twice.png");
    // Only the description changes. The same image in 32 x 32 cells gives 2 * 1 = 2, so the cell
    // count shows which description a sheet was read from.
    ASSERT_TRUE(assets::write_file(data_path("twice.png.spr"), std::string("32x32;\n")));
    CSpriteSheet* second = sheets.load("twice.png");
    EXPECT_NE(first.get(), second);
    EXPECT_NE(first->get_texture(), second->get_texture());
    EXPECT_EQ(sheets.sheet("twice.png").get(), second);
    EXPECT_EQ(first->get_columns() * first->get_rows(), 8);
    EXPECT_EQ(first->get_animations(), 1u);
    EXPECT_EQ(second->get_columns() * second->get_rows(), 2);
    // The replaced sheet's texture goes with its last user.
    const unsigned old_texture = first->get_texture();
    EXPECT_TRUE(glIsTexture(old_texture));
    // The manager's name already refers to the second sheet, so this pointer is the last owner and
    // its reset destroys the first. The texture number had to be read before, as the pointer is
    // null afterwards.
    first.reset();
    EXPECT_FALSE(glIsTexture(old_texture));
    EXPECT_TRUE(glIsTexture(second->get_texture()));
}

class ProjectionTest : public GlTest {};

TEST_F(ProjectionTest, Enable2DSetsPixelSpaceAndDisable2DRestoresEverything) {
    // Both stacks get a matrix that is not the identity, so a bracket that merely reset them could
    // not pass for one that restores them. The extra pushes keep these changes away from the
    // fixture's own matrices.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glRotatef(30, 0, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(1, 2, 3);
    const std::vector<float> projection = matrix(GL_PROJECTION_MATRIX);
    const std::vector<float> modelview = matrix(GL_MODELVIEW_MATRIX);
    const int projection_depth = stack_depth(GL_PROJECTION_STACK_DEPTH);
    const int modelview_depth = stack_depth(GL_MODELVIEW_STACK_DEPTH);

    begin_2d();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(current_matrix_mode(), GL_MODELVIEW);
    EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX),
              (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    // One unit per viewport pixel, (0, 0) at its lower-left corner.
    std::vector<float> ortho = matrix(GL_PROJECTION_MATRIX);
    // OpenGL stores matrices by column: 0 and 5 scale x and y, 12 and 13 shift them. So x = 0
    // lands on -1 and x = FIELD_WIDTH on 2 - 1 = 1, the two edges of the view.
    EXPECT_FLOAT_EQ(ortho[0], 2.0f / FIELD_WIDTH);
    EXPECT_FLOAT_EQ(ortho[5], 2.0f / FIELD_HEIGHT);
    EXPECT_FLOAT_EQ(ortho[12], -1);
    EXPECT_FLOAT_EQ(ortho[13], -1);
    // A nested push inside the bracket is undone before it closes.
    glPushMatrix();
    glTranslatef(5, 5, 0);
    glPopMatrix();
    end_2d();

    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(current_matrix_mode(), GL_MODELVIEW);
    // Exact comparison works because popping brings back the stored matrix without recomputing it.
    EXPECT_EQ(matrix(GL_PROJECTION_MATRIX), projection);
    EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), modelview);
    // Equal matrices alone would not reveal a push left behind, since a push duplicates the top.
    // The depths do.
    EXPECT_EQ(stack_depth(GL_PROJECTION_STACK_DEPTH), projection_depth);
    EXPECT_EQ(stack_depth(GL_MODELVIEW_STACK_DEPTH), modelview_depth);
    // The modelview matrix is popped first because its mode is current here. The last call leaves
    // that mode selected again.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

} // namespace
