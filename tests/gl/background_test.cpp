// The ground: init sets it up and repeats its texture; draw fills the
// playfield and leaves the pipeline state as documented.
#include "gl_fixture.h"

#include "graphics/background.h"
#include "support/data_set.h"

#include <vector>

namespace {

using namespace gl_testing;

class BackgroundDrawTest : public GlTest {};

TEST_F(BackgroundDrawTest, InitRepeatsTheGroundAndDrawLeavesStateAsDocumented) {
    ASSERT_TRUE(assets::write_png(data_path("grnd03.jpg"),
                                  testing_support::make_solid_image(64, 64, 200, 160, 90)));
    CBack back;
    back.init("vexal/grnd03.jpg", 0.01f);
    EXPECT_EQ(back.scroll_y, 0);
    EXPECT_EQ(back.speed_y, 0.01f);
    EXPECT_EQ(back.rotation_x, -45);
    EXPECT_EQ(back.fog_density, 0.1f);
    EXPECT_EQ(back.fog_colour[0], 0.3867f);
    EXPECT_EQ(back.fog_colour[2], 0.2578f);
    GLint wrap = 0;
    glBindTexture(GL_TEXTURE_2D, back.texture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT);

    glLoadIdentity();
    glTranslatef(3, 4, 0);
    const std::vector<float> modelview = matrix(GL_MODELVIEW_MATRIX);
    glDisable(GL_LIGHT1);
    back.draw();
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_EQ(current_matrix_mode(), GL_MODELVIEW);
    EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), modelview);
    // The ground fills the lower playfield, lit and fogged, above black.
    SPixel ground = field_pixel(192, 20);
    EXPECT_GT(ground.r + ground.g + ground.b, 60) << ground;
}

} // namespace
