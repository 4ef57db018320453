// CQuadBatch: quads and point sprites collected and drawn in few calls
// (quad_batch.h).
#include "graphics/quad_batch.h"

#include "graphics/texture.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <cstring>

namespace {

// What the driver offers, asked once there is an OpenGL context; and
// whether point sprites are switched on.
struct SPointSprites {
    bool asked = false;
    bool offered = false;
    float largest = 0;
    bool wanted = true;
    bool turned_wanted = true;
};

SPointSprites& point_state() {
    static SPointSprites state;
    return state;
}

void ask_driver() {
    SPointSprites& state = point_state();
    if (state.asked || !gl_available())
        return;
    state.asked = true;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const bool gl2 = version && version[0] >= '2' && version[0] <= '9';
    const bool extension = extensions && std::strstr(extensions, "GL_ARB_point_sprite");
    GLfloat range[2] = {0, 0};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
    state.offered = (gl2 || extension) && range[1] >= 1;
    state.largest = range[1];
}

} // namespace

bool CQuadBatch::point_sprites_available() {
    ask_driver();
    return point_state().offered && point_state().wanted;
}

float CQuadBatch::largest_point_sprite() {
    ask_driver();
    return point_state().offered ? point_state().largest : 0;
}

void CQuadBatch::use_point_sprites(bool on) {
    point_state().wanted = on;
}

bool CQuadBatch::turned_point_sprites_available() {
    return point_sprites_available() && point_state().turned_wanted;
}

void CQuadBatch::use_turned_point_sprites(bool on) {
    point_state().turned_wanted = on;
}

void CQuadBatch::extend(EKind kind, unsigned texture, EBlend blend, float size, int vertices,
                        const void* group) {
    if (!runs.empty()) {
        SRun& last = runs.back();
        if (last.kind == kind && last.texture == texture && last.blend == blend &&
            last.size == size && last.group == group) {
            last.count += vertices;
            return;
        }
    }
    int first = static_cast<int>(vertex_count()) - vertices;
    runs.push_back(SRun{kind, blend, texture, size, first, vertices, group,
                        static_cast<int>(turned_textures.size()) - (group ? vertices : 0)});
}

void CQuadBatch::add_turned_point_sprite(const void* group, unsigned texture, float x, float y,
                                         float size, RGBAcolour colour, EBlend blend) {
    positions.insert(positions.end(), {x, y});
    coordinates.insert(coordinates.end(), {0.0f, 0.0f}); // replaced by the rasteriser
    colours.insert(colours.end(), {colour.r, colour.g, colour.b, colour.a});
    turned_textures.push_back(texture);
    extend(KIND_TURNED, 0, blend, size, 1, group);
    ++point_sprites;
}

void CQuadBatch::draw_turned(const SRun& run) {
    // The run's sprites in the order of their textures (stable, so those of
    // one texture keep theirs), moved within the run's own stretch of the
    // arrays; then one draw for each texture.
    order.clear();
    for (int k = 0; k < run.count; ++k)
        order.emplace_back(turned_textures[static_cast<size_t>(run.first_turned + k)],
                           run.first + k);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    moved.resize(static_cast<size_t>(run.count) * 6);
    for (int k = 0; k < run.count; ++k) {
        const size_t from = static_cast<size_t>(order[static_cast<size_t>(k)].second);
        std::copy_n(&positions[from * 2], 2, &moved[static_cast<size_t>(k) * 6]);
        std::copy_n(&colours[from * 4], 4, &moved[static_cast<size_t>(k) * 6 + 2]);
    }
    for (int k = 0; k < run.count; ++k) {
        const size_t to = static_cast<size_t>(run.first + k);
        std::copy_n(&moved[static_cast<size_t>(k) * 6], 2, &positions[to * 2]);
        std::copy_n(&moved[static_cast<size_t>(k) * 6 + 2], 4, &colours[to * 4]);
    }
    glPointSize(run.size);
    for (int start = 0; start < run.count;) {
        int end = start + 1;
        const unsigned texture = order[static_cast<size_t>(start)].first;
        while (end < run.count && order[static_cast<size_t>(end)].first == texture)
            ++end;
        // The arrays start at the draw's first vertex: Mesa copies client
        // arrays from their start up to the last vertex drawn, which many
        // draws far into the arrays would pay for again and again.
        const size_t first = static_cast<size_t>(run.first + start);
        glVertexPointer(2, GL_FLOAT, 0, positions.data() + first * 2);
        glColorPointer(4, GL_FLOAT, 0, colours.data() + first * 4);
        glTexCoordPointer(2, GL_FLOAT, 0, coordinates.data() + first * 2);
        glBindTexture(GL_TEXTURE_2D, texture);
        glDrawArrays(GL_POINTS, 0, end - start);
        start = end;
    }
    glVertexPointer(2, GL_FLOAT, 0, positions.data());
    glColorPointer(4, GL_FLOAT, 0, colours.data());
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates.data());
}

void CQuadBatch::add_quad(unsigned texture, const float corners[8], const float coords[8],
                          RGBAcolour colour, EBlend blend) {
    positions.insert(positions.end(), corners, corners + 8);
    coordinates.insert(coordinates.end(), coords, coords + 8);
    for (int k = 0; k < 4; ++k)
        colours.insert(colours.end(), {colour.r, colour.g, colour.b, colour.a});
    extend(KIND_QUADS, texture, blend, 0, 4);
}

void CQuadBatch::add_point(float x, float y, RGBAcolour colour) {
    positions.insert(positions.end(), {x, y});
    coordinates.insert(coordinates.end(), {0.0f, 0.0f}); // keeps the arrays aligned
    colours.insert(colours.end(), {colour.r, colour.g, colour.b, colour.a});
    extend(KIND_POINTS, 0, BLEND_NORMAL, 0, 1);
}

void CQuadBatch::add_point_sprite(unsigned texture, float x, float y, float size, RGBAcolour colour,
                                  EBlend blend) {
    positions.insert(positions.end(), {x, y});
    coordinates.insert(coordinates.end(), {0.0f, 0.0f}); // replaced by the rasteriser
    colours.insert(colours.end(), {colour.r, colour.g, colour.b, colour.a});
    extend(KIND_POINT_SPRITES, texture, blend, size, 1);
    ++point_sprites;
}

void CQuadBatch::flush() {
    if (!runs.empty()) {
        // With a colour array the current colour is undefined afterwards.
        glPushAttrib(GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_POINT_BIT);
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, positions.data());
        glColorPointer(4, GL_FLOAT, 0, colours.data());
        glTexCoordPointer(2, GL_FLOAT, 0, coordinates.data());
        EBlend blend = BLEND_NORMAL;
        bool sprites_on = false;
        for (const SRun& run : runs) {
            if (run.blend != blend) {
                blend = run.blend;
                glBlendFunc(GL_SRC_ALPHA,
                            blend == BLEND_ADDITIVE ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
            }
            const bool sprites = run.kind == KIND_POINT_SPRITES || run.kind == KIND_TURNED;
            if (sprites != sprites_on) {
                sprites_on = sprites;
                if (sprites) {
                    glEnable(GL_POINT_SPRITE_ARB);
                    glTexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_TRUE);
                } else {
                    glTexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_FALSE);
                    glDisable(GL_POINT_SPRITE_ARB);
                }
            }
            if (run.kind == KIND_TURNED) {
                draw_turned(run);
                continue;
            }
            if (sprites)
                glPointSize(run.size);
            // Points bind no texture (0 leaves texturing without effect).
            glBindTexture(GL_TEXTURE_2D, run.texture);
            glDrawArrays(run.kind == KIND_QUADS ? GL_QUADS : GL_POINTS, run.first, run.count);
        }
        if (sprites_on) {
            glTexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_FALSE);
            glDisable(GL_POINT_SPRITE_ARB);
        }
        glPopClientAttrib();
        glPopAttrib();
    }
    positions.clear();
    coordinates.clear();
    colours.clear();
    runs.clear();
    turned_textures.clear();
    point_sprites = 0;
}
