// Immediate-mode emulation: slglBegin/slglVertex/slglEnd collect vertices of
// many small primitives into one batch that a flush uploads at once. Modes
// the GL no longer has (quads, quad strips, polygons) become indexed
// triangles; a primitive larger than the batch is split so that no triangle
// or segment is lost or drawn twice.
#include "render/gl_wrapper.h"

#include <cstring>

namespace {

// Words of the longest command slglEnd queues (draw indexed).
constexpr uint32_t kDrawCommandWords = 5;

ImmediateBatch& batch()
{
    return g_slgl.batch;
}

// Flushes everything before the current primitive and moves the current
// primitive's vertices to the start of the emptied batch.
void flush_keeping_current()
{
    ImmediateBatch& b = batch();
    int first = b.first_vertex;
    int count = b.vertex_count;
    b.vertex_count = 0;
    slgl_flush_queue();
    memmove(b.vertices, b.vertices + first, size_t(count) * sizeof(ImmediateVertex));
    b.vertex_count = count;
}

void queue_draw_arrays(GLenum mode)
{
    const ImmediateBatch& b = batch();
    const uint32_t args[3] = {mode, uint32_t(b.first_vertex), uint32_t(b.vertex_count)};
    slgl_queue_command(kOpDrawArrays, args, 3);
}

void add_triangle(int a, int b, int c)
{
    ImmediateBatch& batch_ = batch();
    int base = batch_.first_vertex;
    uint16_t* out = batch_.indices + batch_.first_index + batch_.index_count;
    out[0] = uint16_t(base + a);
    out[1] = uint16_t(base + b);
    out[2] = uint16_t(base + c);
    batch_.index_count += 3;
}

// Queues the draw of the current primitive as the given mode, as it stands.
void finish_primitive(GLenum mode)
{
    ImmediateBatch& b = batch();
    // The draw command must land in the same flush as the vertices it names.
    if (kQueueWords - g_slgl.queue_fill < kDrawCommandWords)
        flush_keeping_current();
    int n = b.vertex_count;
    switch (mode) {
    case GL_QUADS:
        if (n < 4)
            return;
        n &= ~3;
        // Corners A, B, C, D become (A, B, D) and (D, B, C).
        for (int q = 0; q < n; q += 4) {
            add_triangle(q, q + 1, q + 3);
            add_triangle(q + 3, q + 1, q + 2);
        }
        break;
    case GL_QUAD_STRIP:
        if (n < 4)
            return;
        n &= ~1;
        for (int k = 0; k <= n - 4; k += 2) {
            add_triangle(k, k + 1, k + 2);
            add_triangle(k + 1, k + 3, k + 2);
        }
        break;
    case GL_POLYGON:
        if (n < 3)
            return;
        for (int i = 2; i < n; ++i)
            add_triangle(0, i - 1, i);
        break;
    default:
        if (n > 0)
            queue_draw_arrays(mode);
        return;
    }
    const uint32_t args[4] = {uint32_t(b.first_index), uint32_t(b.index_count),
                              uint32_t(b.first_vertex), uint32_t(n)};
    slgl_queue_command(kOpDrawIndexed, args, 4);
}

// A vertex arrived at a full batch.
void make_room()
{
    ImmediateBatch& b = batch();
    if (b.vertex_count < kBatchVertices) {
        flush_keeping_current();
        return;
    }
    // The current primitive fills the whole batch on its own: draw what there
    // is and carry on with the vertices the next part shares with this one.
    ImmediateVertex* v = b.vertices;
    const int last = kBatchVertices - 1;
    int kept = 0;
    switch (b.mode) {
    case GL_LINE_STRIP:
        finish_primitive(b.mode);
        slgl_flush_queue();
        v[0] = v[last];
        kept = 1;
        break;
    case GL_LINE_LOOP:
        // The rest is drawn as a strip; the first vertex closes it at the end.
        b.loop_vertex = v[0];
        b.loop_pending = true;
        finish_primitive(GL_LINE_STRIP);
        slgl_flush_queue();
        b.mode = GL_LINE_STRIP;
        v[0] = v[last];
        kept = 1;
        break;
    case GL_TRIANGLES:
        // 8190 is the largest multiple of 3; the last two start the next triangle.
        b.vertex_count = kBatchVertices - 2;
        finish_primitive(b.mode);
        slgl_flush_queue();
        v[0] = v[last - 1];
        v[1] = v[last];
        kept = 2;
        break;
    case GL_TRIANGLE_STRIP:
    case GL_QUAD_STRIP:
        finish_primitive(b.mode);
        slgl_flush_queue();
        v[0] = v[last - 1];
        v[1] = v[last];
        kept = 2;
        break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
        finish_primitive(b.mode);
        slgl_flush_queue();
        v[1] = v[last];
        kept = 2;
        break;
    default:  // points, lines, quads: 8192 is a whole number of each
        finish_primitive(b.mode);
        slgl_flush_queue();
        break;
    }
    b.vertex_count = kept;
}

void store_vertex(const ImmediateVertex& vertex)
{
    ImmediateBatch& b = batch();
    if (b.first_vertex + b.vertex_count == kBatchVertices)
        make_room();
    b.vertices[b.first_vertex + b.vertex_count] = vertex;
    ++b.vertex_count;
}

}  // namespace

void slglBegin(GLenum mode)
{
    slgl_create_batch_objects();
    ImmediateBatch& b = batch();
    b.first_vertex += b.vertex_count;
    b.first_index += b.index_count;
    b.vertex_count = 0;
    b.index_count = 0;
    b.mode = mode;
    b.loop_pending = false;
}

void slglColor(float r, float g, float b, float a)
{
    float* c = batch().color;
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
}

void slglTexCoord(float s, float t)
{
    float* tc = batch().texcoord;
    tc[0] = s;
    tc[1] = t;
    tc[2] = 0.0f;
    tc[3] = 1.0f;
}

void slglVertex(float x, float y, float z)
{
    const ImmediateBatch& b = batch();
    ImmediateVertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.position[3] = 1.0f;
    memcpy(v.texcoord, b.texcoord, sizeof v.texcoord);
    memcpy(v.color, b.color, sizeof v.color);
    store_vertex(v);
}

void slglEnd()
{
    ImmediateBatch& b = batch();
    if (b.loop_pending) {
        b.loop_pending = false;
        store_vertex(b.loop_vertex);
    }
    finish_primitive(b.mode);
}
