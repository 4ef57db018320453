// What lasers put on the screen: a straight laser's thin, faint warning
// and its full width, the picture stretched along the laser and across it,
// a moving laser's grown segment, a curving laser's strip through its
// trail, and glowing lasers added over what lies under them. The shapes
// are set directly; how lasers move is tested with the game's logic.
#include "draw_fixture.h"

#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/laser_manager.h"

#include <cmath>
#include <vector>

namespace {

using namespace gl_testing;

class LaserDrawTest : public DrawTest {
  protected:
    SEnBulletProto proto(const char* sheet, int frame = 0, EBlend blend = BLEND_NORMAL) {
        SEnBulletProto made{sheet, 1, 0, frame};
        made.blend = blend;
        return made;
    }
    void draw() { draw(lasers); }
    void draw(const CLaserManager& which) {
        CQuadBatch normal, glow;
        which.draw(normal, glow);
        normal.flush();
        glow.flush();
    }

    CParticleManager particles{1};
    CLaserManager lasers{sprites, particles};
};

TEST_F(LaserDrawTest, AStraightLaserWarnsWithAFaintLineThenShowsItsWidth) {
    // Along x from (50, y), 200 long and 10 wide: warning at y 100, active
    // at y 200.
    lasers.create_straight(proto("white.png"), 50, 100, 0, 200, 10, 30, 0);
    lasers.create_straight(proto("white.png"), 50, 200, 0, 200, 10, 0, 0);
    draw();
    const SPixel faint{153, 153, 153}; // white at 0.6
    EXPECT_TRUE(field_pixel(150, 100).near(faint)) << field_pixel(150, 100);
    EXPECT_EQ(field_pixel(150, 102), BLACK);
    EXPECT_EQ(field_pixel(150, 97), BLACK);
    for (auto [x, y] : {std::pair{51, 200}, {150, 196}, {150, 204}, {248, 200}})
        EXPECT_EQ(field_pixel(x, y), WHITE) << x << ", " << y;
    for (auto [x, y] : {std::pair{48, 200}, {150, 194}, {150, 206}, {251, 200}})
        EXPECT_EQ(field_pixel(x, y), BLACK) << x << ", " << y;
}

TEST_F(LaserDrawTest, AStyledWarningLineHasItsWidthAndTint) {
    const unsigned id = lasers.create_straight(proto("white.png"), 50, 100, 0, 200, 10, 30, 0);
    CLaser& laser = *lasers.get_laser(id);
    laser.warning_width = 8;
    laser.warning_colour = {1, 0.5f, 0, 1};
    draw();
    const SPixel orange{255, 128, 0};
    for (int y : {97, 100, 103})
        EXPECT_TRUE(field_pixel(150, y).near(orange)) << y << ": " << field_pixel(150, y);
    EXPECT_EQ(field_pixel(150, 106), BLACK);
    EXPECT_EQ(field_pixel(150, 94), BLACK);
    // Once active it is the laser itself again.
    laser.warning = 0;
    glClear(GL_COLOR_BUFFER_BIT);
    draw();
    EXPECT_EQ(field_pixel(150, 100), WHITE);
}

TEST_F(LaserDrawTest, ThePictureRunsFromTailToHeadAndAcrossFromLeftToRight) {
    // Upwards from (100, 50), 100 long and 16 wide: cell 0's lower half
    // (blue left, white right) at the tail, its upper half (red, green) at
    // the head; a laser turned to point down shows it the other way round.
    lasers.create_straight(proto("quad.png"), 100, 50, 90, 100, 16, 0, 0);
    lasers.create_straight(proto("quad.png"), 250, 150, -90, 100, 16, 0, 0);
    draw();
    EXPECT_EQ(field_pixel(95, 60), BLUE);
    EXPECT_EQ(field_pixel(105, 60), WHITE);
    EXPECT_EQ(field_pixel(95, 140), RED);
    EXPECT_EQ(field_pixel(105, 140), GREEN);
    EXPECT_EQ(field_pixel(255, 140), BLUE); // the tail's left is to the east
    EXPECT_EQ(field_pixel(245, 60), GREEN);
}

TEST_F(LaserDrawTest, AMovingLaserShowsWhatHasGrown) {
    const unsigned id = lasers.create_moving(proto("white.png"), 300, 300, 4, 180, 80, 8);
    draw();
    EXPECT_EQ(field_pixel(299, 300), BLACK) << "nothing has grown yet";
    // Heading west: the grown part trails east of the head.
    lasers.get_laser(id)->grown = 30;
    draw();
    EXPECT_EQ(field_pixel(301, 300), WHITE);
    EXPECT_EQ(field_pixel(328, 300), WHITE);
    EXPECT_EQ(field_pixel(332, 300), BLACK);
    EXPECT_EQ(field_pixel(298, 300), BLACK);
}

TEST_F(LaserDrawTest, ACurvingLaserIsAStripThroughItsTrailKeepingItsWidthInBends) {
    // Nodes newest first: from (50, 300) east to (150, 300), then north to
    // (150, 400), 10 wide; a head that stood still for a frame leaves a
    // node twice, which changes nothing.
    const std::vector<float> trails[] = {{150, 400, 150, 300, 50, 300},
                                         {150, 400, 150, 300, 150, 300, 50, 300}};
    for (const auto& trail : trails) {
        glClear(GL_COLOR_BUFFER_BIT);
        CLaserManager own{sprites, particles};
        const unsigned id = own.create_curving(proto("white.png"), 150, 400, 3, 90, 4, 10);
        own.get_laser(id)->trail = trail;
        draw(own);
        for (auto [x, y] : {std::pair{60, 300}, {140, 304}, {100, 296}, {146, 360}, {154, 310}})
            EXPECT_EQ(field_pixel(x, y), WHITE) << x << ", " << y << " of " << trail.size() / 2;
        for (auto [x, y] : {std::pair{100, 306}, {100, 293}, {157, 360}, {143, 360}, {100, 360}})
            EXPECT_EQ(field_pixel(x, y), BLACK) << x << ", " << y << " of " << trail.size() / 2;
    }
}

// A gentle curve of 64 nodes, 3.5 pixels apart on a circle of radius 100,
// is drawn with far fewer quads (each costs the rasteriser the same to set
// up, whatever its size), yet the strip still covers every node and keeps
// its width.
TEST_F(LaserDrawTest, AGentleCurveIsDrawnWithFewerQuadsOverTheSameLine) {
    const unsigned id = lasers.create_curving(proto("white.png"), 0, 0, 3, 90, 64, 10);
    std::vector<float>& trail = lasers.get_laser(id)->trail;
    trail.clear();
    const double to_radians = 3.14159265358979 / 180;
    for (int k = 0; k < 64; ++k) {
        const double a = (200 - 2 * k) * to_radians; // newest first
        trail.push_back(static_cast<float>(192 + 100 * std::cos(a)));
        trail.push_back(static_cast<float>(224 + 100 * std::sin(a)));
    }
    CQuadBatch normal, glow;
    lasers.draw(normal, glow);
    const size_t quads = normal.vertex_count() / 4;
    EXPECT_LE(quads, 16u);
    EXPECT_GE(quads, 4u);
    normal.flush();
    for (int k = 3; k < 61; k += 3) { // the ends are cut square at the end nodes
        const double a = (200 - 2 * k) * to_radians;
        auto at = [&](double r) {
            return field_pixel(static_cast<int>(std::floor(192 + r * std::cos(a))),
                               static_cast<int>(std::floor(224 + r * std::sin(a))));
        };
        EXPECT_EQ(at(100), WHITE) << "node " << k;
        EXPECT_EQ(at(96), WHITE) << "node " << k;
        EXPECT_EQ(at(104), WHITE) << "node " << k;
        EXPECT_EQ(at(93), BLACK) << "node " << k;
        EXPECT_EQ(at(107), BLACK) << "node " << k;
    }
}

TEST_F(LaserDrawTest, AGlowingLaserAddsItsLightAndADestroyedOneFades) {
    CSprite* under = sprites.get_sprite(sprites.create_sprite("white.png", LAYER_ENEMY));
    under->set_position(100, 100, 0);
    under->set_tint(1, 0, 0);
    sprites.draw(LAYER_ENEMY);
    // Cyan (cell 2 of quad.png) glowing across the red square and beyond.
    lasers.create_straight(proto("quad.png", 2, BLEND_ADDITIVE), 60, 100, 0, 80, 6, 0, 0);
    const unsigned gone = lasers.create_straight(proto("white.png"), 60, 300, 0, 80, 6, 0, 0);
    lasers.destroy_laser(gone);
    draw();
    EXPECT_EQ(field_pixel(100, 100), WHITE);
    EXPECT_EQ(field_pixel(70, 100), CYAN);
    // Just destroyed, it is still drawn whole; it fades from there.
    EXPECT_EQ(field_pixel(100, 300), WHITE);
}

} // namespace
