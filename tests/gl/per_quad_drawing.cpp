/*
 * Walks a world's level and engine and issues immediate-mode OpenGL calls, so the order of the
 * calls alone decides what covers what. The entry point paints the panel, then the playfield from
 * back to front, then the panel's text. Sprites and bullets both end in one routine that places a
 * cell by its centre, while text uses another that places it by its lower left corner. The current
 * colour is shared state: sprites, bullets and particles restore it after use, because field
 * labels are drawn in whatever colour is current.
 */
#include "per_quad_drawing.h"

#include "engine/world.h"
#include "gameplay/bullet_store.h"
#include "graphics/sprite_sheet.h"
#include "graphics/texture.h"

#include <GL/gl.h>
#include <vector>

namespace {

// Cells are numbered row by row from the image's top left, and the result is in texels. With 4
// columns of 16 x 16 cells, cell 6 is column 2, row 1, so left is 32 and top is 16. The column
// count must not be zero, as it divides here.
void cell_origin(const CSpriteSheet& sheet, int cell, float& left, float& top) {
    long long column = cell % sheet.get_columns();
    long long row = cell / sheet.get_columns();
    left = static_cast<float>(column * sheet.get_width());
    top = static_cast<float>(row * sheet.get_height());
}

void draw_cell(const CSpriteSheet& sheet, int frame, float x, float y, float angle, float scale) {
    if (sheet.get_columns() <= 0 || sheet.get_rows() <= 0)
        return;
    float mirror = 1;
    int cell = frame;
    // A negative frame is the bitwise complement of a cell to be mirrored: -1 shows cell 0 and -3
    // shows cell 2. Plain negation could not mirror cell 0.
    if (frame < 0) {
        mirror = -1;
        cell = ~frame;
    }
    float left, top;
    cell_origin(sheet, cell, left, top);
    const float W = static_cast<float>(sheet.get_image_width());
    const float H = static_cast<float>(sheet.get_image_height());
    const float fw = static_cast<float>(sheet.get_width());
    const float fh = static_cast<float>(sheet.get_height());
    glPushMatrix();
    // OpenGL applies these to a vertex in reverse: scale, then rotate about the cell's centre,
    // then move to (x, y). In another order the position itself would be turned or scaled.
    glTranslatef(x, y, 0);
    glRotatef(angle, 0, 0, 1);
    glScalef(scale, scale, 1);
    glBindTexture(GL_TEXTURE_2D, sheet.get_texture());
    glBegin(GL_QUADS);
    // Texture rows count down from the image's top while y grows upwards, so the lower corners
    // take the larger v. Mirroring swaps the x of the corners and leaves the texture coordinates
    // alone.
    glTexCoord2f(left / W, (top + fh) / H);
    glVertex2f(-mirror * fw / 2, -fh / 2);
    glTexCoord2f((left + fw) / W, (top + fh) / H);
    glVertex2f(mirror * fw / 2, -fh / 2);
    glTexCoord2f((left + fw) / W, top / H);
    glVertex2f(mirror * fw / 2, fh / 2);
    glTexCoord2f(left / W, top / H);
    glVertex2f(-mirror * fw / 2, fh / 2);
    glEnd();
    glPopMatrix();
}

void draw_image(const CSprite& sprite, float scale) {
    const CSpriteSheet& sheet = *sprite.get_sheet();
    // Animations are numbered from 1 and each step takes two table entries, the frame first: step
    // 3 of animation 2 reads row 1, entry 6.
    int frame = sprite.is_animating()
                    ? sheet.get_animation_table()[sprite.get_animation() - 1][2 * sprite.get_step()]
                    : sprite.get_frame();
    draw_cell(sheet, frame, sprite.get_xpos(), sprite.get_ypos(), sprite.get_angle(), scale);
}

void draw_sprite(const CSprite& sprite) {
    glPushAttrib(GL_CURRENT_BIT);
    glColor4f(sprite.get_red(), sprite.get_green(), sprite.get_blue(), sprite.get_alpha());
    draw_image(sprite, sprite.get_scale());
    // Blur lays three larger, fainter copies over the sprite. Their alphas are fixed and ignore
    // the sprite's own; at scale 2 they are drawn at 2.1, 2.2 and 2.3, or 2.5 for the last while
    // animating.
    if (sprite.get_blur()) {
        glColor4f(sprite.get_red(), sprite.get_green(), sprite.get_blue(), 0.5f);
        draw_image(sprite, sprite.get_scale() * 1.05f);
        glColor4f(sprite.get_red(), sprite.get_green(), sprite.get_blue(), 0.3f);
        draw_image(sprite, sprite.get_scale() * 1.1f);
        glColor4f(sprite.get_red(), sprite.get_green(), sprite.get_blue(), 0.2f);
        draw_image(sprite, sprite.get_scale() * (sprite.is_animating() ? 1.25f : 1.15f));
    }
    glPopAttrib();
}

// Identifiers start at 1 and may have gaps, which come back null. Within a layer a higher
// identifier covers a lower one.
void draw_layer(const CSpriteManager& sprites, Layer layer) {
    for (unsigned id = 1; id < sprites.id_end(); ++id) {
        const CSprite* sprite = sprites.get_sprite(id);
        if (sprite && sprite->get_layer() == layer)
            draw_sprite(*sprite);
    }
}

// The bullets as the game draws them over their layer's sprites: bursts,
// then bullets by identifier, the normal ones and then the glowing ones.
void draw_bullets(const CBulletStore& bodies) {
    // Indexed by whether the blend is additive: 0 holds normal pictures, 1 glowing ones. Sorting
    // first lets every glow add to the finished normal pictures, whatever the identifiers.
    std::vector<SPicture> pictures[2];
    for (const SBulletBody& burst : bodies.bursts())
        pictures[burst.blend == BLEND_ADDITIVE].push_back(burst.picture());
    for (unsigned id = 1; id < bodies.id_end(); ++id)
        if (const SBulletBody* body = bodies.find(id))
            pictures[body->blend == BLEND_ADDITIVE].push_back(body->picture());
    // The colour buffer bit saves the blend function, so additive blending does not carry over
    // into the layers drawn next.
    glPushAttrib(GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
    for (int glowing = 0; glowing < 2; ++glowing) {
        glBlendFunc(GL_SRC_ALPHA, glowing ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        for (const SPicture& shown : pictures[glowing]) {
            glColor4f(shown.colour.r, shown.colour.g, shown.colour.b, shown.colour.a);
            draw_cell(*shown.sheet, shown.cell, shown.x, shown.y, shown.angle, shown.scale);
        }
    }
    glPopAttrib();
}

void draw_particles(const CParticleManager& particles) {
    glPointSize(2);
    glPushAttrib(GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    // Unbinds the last sheet, whose texels would otherwise colour the points.
    glBindTexture(GL_TEXTURE_2D, 0);
    glBegin(GL_POINTS);
    for (const auto& particle : particles.get_particles()) {
        glColor4f(particle->colour.r, particle->colour.g, particle->colour.b, particle->colour.a);
        glVertex2f(particle->x, particle->y);
    }
    glEnd();
    glPopAttrib();
}

void draw_glyph(const CSpriteSheet& font, unsigned frame, int x, int y) {
    float left, top;
    cell_origin(font, static_cast<int>(frame), left, top);
    const float W = static_cast<float>(font.get_image_width());
    const float H = static_cast<float>(font.get_image_height());
    const float fw = static_cast<float>(font.get_width());
    const float fh = static_cast<float>(font.get_height());
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    glBindTexture(GL_TEXTURE_2D, font.get_texture());
    glBegin(GL_QUADS);
    glTexCoord2f(left / W, (top + fh) / H);
    glVertex2f(fx, fy);
    glTexCoord2f((left + fw) / W, (top + fh) / H);
    glVertex2f(fx + fw, fy);
    glTexCoord2f((left + fw) / W, top / H);
    glVertex2f(fx + fw, fy + fh);
    glTexCoord2f(left / W, top / H);
    glVertex2f(fx, fy + fh);
    glEnd();
}

void draw_labels(const CText& text) {
    for (const auto& label : text.get_labels()) {
        int pen = label->get_x();
        int width = static_cast<int>(label->get_font()->get_width());
        for (unsigned char code : label->get_text()) {
            // Codes 32 to 127 map to cells 0 to 95, so 'A' (65) is cell 33. Other bytes draw
            // nothing but still advance the pen, by one pixel less than the cell's width.
            if (code >= 32 && code <= 127)
                draw_glyph(*label->get_font(), code - 32u, pen, label->get_y());
            pen += width - 1;
        }
    }
}

} // namespace

void draw_game_per_quad(const CWorld& world) {
    const CLevel& level = *world.level;
    glViewport(0, 0, 640, 480);
    glLoadIdentity();
    begin_2d();
    glBindTexture(GL_TEXTURE_2D, world.window.get_panel_texture());
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(0, 0);
    glTexCoord2f(1, 1);
    glVertex2f(640, 0);
    glTexCoord2f(1, 0);
    glVertex2f(640, 480);
    glTexCoord2f(0, 0);
    glVertex2f(0, 480);
    glEnd();
    end_2d();

    glViewport(32, 16, 384, 448);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Clearing ignores the viewport and obeys only the scissor box, which is enabled but not set
    // here. Without the test the clear would wipe the panel just drawn.
    glEnable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    world.background.draw();
    begin_2d();
    draw_layer(level.sprites, LAYER_BACKGROUND);
    draw_particles(level.particles);
    draw_layer(level.sprites, LAYER_ENEMY_BULLET);
    draw_bullets(level.bullets.bodies());
    // Relies on the layers from enemy to emblem having consecutive values in drawing order; all of
    // them cover the bullets.
    for (int layer = LAYER_ENEMY; layer <= LAYER_EMBLEM; ++layer)
        draw_layer(level.sprites, static_cast<Layer>(layer));
    draw_labels(world.engine.labels());
    end_2d();
    glDisable(GL_SCISSOR_TEST);

    // The panel's text, a glyph a quad.
    const CSpriteSheet* font = level.sheets.find_sheet("fontg.png");
    // Without the font the frame ends here, with the scissor test already off and the 2D mode
    // closed.
    if (!font)
        return;
    glViewport(0, 0, 640, 480);
    begin_2d();
    const std::vector<std::string> lines = world.engine.panel_lines();
    int y = CEngine::PANEL_TEXT_TOP;
    for (size_t k = 0; k < lines.size(); ++k) {
        const RGBAcolour colour = k == 0 ? CEngine::PANEL_HEADING : CEngine::PANEL_TEXT;
        glColor4f(colour.r, colour.g, colour.b, colour.a);
        int pen = CEngine::PANEL_TEXT_X;
        for (unsigned char code : lines[k]) {
            if (code >= 32 && code <= 127)
                draw_glyph(*font, code - 32u, pen, y);
            pen += static_cast<int>(font->get_width()) - 1;
        }
        // Lines run downwards from the top, and y grows upwards.
        y -= CEngine::PANEL_LINE;
    }
    glColor4f(1, 1, 1, 1);
    end_2d();
}
