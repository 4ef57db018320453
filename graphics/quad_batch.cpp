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

// Without a context nothing is marked as asked, so an early call reports no point sprites and a
// later one asks again.
void ask_driver() {
    SPointSprites& state = point_state();
    if (state.asked || !gl_available())
        return;
    state.asked = true;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Reads only the first digit of the version: \"2.1\" passes, \"1.5\" needs the extension.
    const bool gl2 = version && version[0] >= '2' && version[0] <= '9';
    const bool extension = extensions && std::strstr(extensions, "GL_ARB_point_sprite");
    // Starts at 0 so that a query that writes nothing leaves point sprites not offered.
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

// Kept apart from offered, so switching on cannot claim what the driver lacks.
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

void CQuadBatch::add_vertex(float x, float y, float s, float t, RGBAcolour colour) {
    // The storage grows by doubling and is kept; used counts what is filled.
    if (used + FLOATS > vertices.size())
        vertices.resize(std::max<size_t>(vertices.size() * 2, 1024));
    float* vertex = vertices.data() + used;
    used += FLOATS;
    vertex[0] = x;
    vertex[1] = y;
    vertex[2] = s;
    vertex[3] = t;
    vertex[4] = colour.r;
    vertex[5] = colour.g;
    vertex[6] = colour.b;
    vertex[7] = colour.a;
}

void CQuadBatch::add_turned_point_sprite(const void* group, unsigned texture, float x, float y,
                                         float size, RGBAcolour colour, EBlend blend) {
    add_vertex(x, y, 0, 0, colour); // coordinates replaced by the rasteriser
    turned_textures.push_back(texture);
    extend(KIND_TURNED, 0, blend, size, 1, group);
    ++point_sprites;
}

unsigned CQuadBatch::bucket_of(unsigned texture) {
    // Texture names are small numbers handed out in turn; a driver's name
    // far beyond them is looked for among the run's few textures instead.
    constexpr unsigned TABLE_LIMIT = 1u << 20;
    if (texture >= TABLE_LIMIT) {
        for (unsigned b = 0; b < buckets.size(); ++b)
            if (buckets[b].texture == texture)
                return b;
        buckets.push_back(SBucket{texture, 0, 0});
        return static_cast<unsigned>(buckets.size()) - 1;
    }
    if (texture >= buckets_by_texture.size())
        buckets_by_texture.resize(texture + 1, SBucketSlot{0, 0});
    SBucketSlot& slot = buckets_by_texture[texture];
    if (slot.run != runs_sorted) {
        slot.run = runs_sorted;
        slot.bucket = static_cast<unsigned>(buckets.size());
        buckets.push_back(SBucket{texture, 0, 0});
    }
    return slot.bucket;
}

void CQuadBatch::draw_turned(const SRun& run) {
    // The run's sprites grouped by texture, in the order of their textures
    // and, within one, in the order they came: a count of each texture
    // (found through a table by texture name, so no sprite is compared with
    // another), then each sprite written once to its group's place in
    // arrays of the run's own, and one draw for each texture from there.
    ++runs_sorted;
    buckets.clear();
    const size_t count = static_cast<size_t>(run.count);
    bucket_index.resize(count);
    const unsigned* textures = turned_textures.data() + run.first_turned;
    unsigned last_texture = 0, last_bucket = 0;
    for (size_t k = 0; k < count; ++k) {
        if (k == 0 || textures[k] != last_texture) {
            last_texture = textures[k];
            last_bucket = bucket_of(last_texture);
        }
        bucket_index[k] = last_bucket;
        ++buckets[last_bucket].count;
    }
    order.resize(buckets.size());
    for (unsigned b = 0; b < buckets.size(); ++b)
        order[b] = b;
    std::sort(order.begin(), order.end(),
              [&](unsigned a, unsigned b) { return buckets[a].texture < buckets[b].texture; });
    unsigned start = 0;
    for (unsigned b : order) {
        buckets[b].next = start;
        start += buckets[b].count;
    }
    moved.resize(count * FLOATS);
    const float* from = vertices.data() + static_cast<size_t>(run.first) * FLOATS;
    for (size_t k = 0; k < count; ++k) {
        const size_t to = buckets[bucket_index[k]].next++;
        std::copy(from + k * FLOATS, from + (k + 1) * FLOATS, moved.data() + to * FLOATS);
    }
    glPointSize(run.size);
    size_t first = 0;
    for (unsigned b : order) {
        // Each draw's arrays start at its first vertex: Mesa copies client
        // arrays from their start up to the last vertex drawn, which many
        // draws far into the arrays would pay for again and again.
        point_arrays_at(moved.data() + first * FLOATS);
        glBindTexture(GL_TEXTURE_2D, buckets[b].texture);
        glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(buckets[b].count));
        first += buckets[b].count;
        hand_over(buckets[b].count);
    }
}

void CQuadBatch::hand_over(size_t drawn) {
    drawn_unflushed += drawn;
    if (drawn_unflushed >= HAND_OVER_VERTICES) {
        glFlush();
        drawn_unflushed = 0;
    }
}

void CQuadBatch::point_arrays_at(const float* vertex) {
    const GLsizei stride = FLOATS * sizeof(float);
    glVertexPointer(2, GL_FLOAT, stride, vertex);
    glTexCoordPointer(2, GL_FLOAT, stride, vertex + 2);
    glColorPointer(4, GL_FLOAT, stride, vertex + 4);
}

void CQuadBatch::add_quad(unsigned texture, const float corners[8], const float coords[8],
                          RGBAcolour colour, EBlend blend) {
    for (int k = 0; k < 4; ++k)
        add_vertex(corners[2 * k], corners[2 * k + 1], coords[2 * k], coords[2 * k + 1], colour);
    extend(KIND_QUADS, texture, blend, 0, 4);
}

void CQuadBatch::add_point(float x, float y, RGBAcolour colour) {
    add_vertex(x, y, 0, 0, colour); // coordinates that keep the arrays aligned
    extend(KIND_POINTS, 0, BLEND_NORMAL, 0, 1);
}

void CQuadBatch::add_point_sprite(unsigned texture, float x, float y, float size, RGBAcolour colour,
                                  EBlend blend) {
    add_vertex(x, y, 0, 0, colour); // coordinates replaced by the rasteriser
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
            // The arrays start at the run's first vertex (see draw_turned).
            glBindTexture(GL_TEXTURE_2D, run.texture);
            // A long run goes in pieces, each handed over as it is drawn
            // (a piece of quads holds whole quads).
            const GLenum mode = run.kind == KIND_QUADS ? GL_QUADS : GL_POINTS;
            for (int from = 0; from < run.count; from += HAND_OVER_VERTICES) {
                const int piece = std::min(run.count - from, HAND_OVER_VERTICES);
                point_arrays_at(vertices.data() + static_cast<size_t>(run.first + from) * FLOATS);
                glDrawArrays(mode, 0, piece);
                hand_over(static_cast<size_t>(piece));
            }
        }
        if (sprites_on) {
            glTexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_FALSE);
            glDisable(GL_POINT_SPRITE_ARB);
        }
        glPopClientAttrib();
        glPopAttrib();
    }
    used = 0;
    runs.clear();
    turned_textures.clear();
    point_sprites = 0;
}
