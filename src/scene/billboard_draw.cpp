/*
 * Orders and draws the billboard pictures of a frame. billboards_order keys each drawable picture
 * with depth_key, discards those at or behind the eye, radix-sorts them far to near and, with a
 * lookahead above 1, regroups them by texture using their screen extents. billboards_draw then
 * reads the BillboardFrame and draws quads in that order. The frame must be filled by
 * billboards_order with the same billboards and eye before it is drawn. Both functions compute the
 * same ground-plane right vector, so the extents and the quads agree.
 */
#include "scene/billboard_draw.h"

#include "race/scenery.h"
#include "render/gl_wrapper.h"

#include <algorithm>
#include <cmath>

// The cross product with +y is horizontal and at right angles to the view. When the view is
// vertical it vanishes, so the eye's right vector is used, and if that is also vertical, +x is
// used.
void eye_ground_right(const SceneEye& eye, float out[3])
{
    // up x back with up = +y: (back z, 0, -back x).
    float x = eye.back[2], z = -eye.back[0];
    float length = std::sqrt(x * x + z * z);
    if (length < 1e-6f) {
        x = eye.right[0];
        z = eye.right[2];
        length = std::sqrt(x * x + z * z);
        if (length < 1e-6f) {
            x = 1;
            z = 0;
            length = 1;
        }
    }
    out[0] = x / length;
    out[1] = 0;
    out[2] = z / length;
}

uint32_t depth_key(const float point[3], const float back[3])
{
    double along = double(point[0]) * back[0] + double(point[1]) * back[1] + double(point[2]) * back[2];
    // The scale of 1024 gives steps of 1/1024 along the view, and 2^24 moves negative distances
    // above zero: along = -10 gives 16777216 - 10240 = 16766976.
    double key = std::floor(along * 1024.0 + 16777216.0);
    // Scenery numbers are bounded, so only a far-off camera reaches the ends.
    if (!(key > 0.0))
        return 0;
    if (key >= 4294967295.0)
        return 0xFFFFFFFFu;
    return uint32_t(key);
}

void radix_sort(std::vector<KeyedIndex>& items, std::vector<KeyedIndex>& scratch)
{
    scratch.resize(items.size());
    std::vector<KeyedIndex>* from = &items;
    std::vector<KeyedIndex>* to = &scratch;
    for (int shift = 0; shift < 32; shift += 8) {
        size_t start[257] = {};
        for (const KeyedIndex& item : *from)
            start[((item.key >> shift) & 0xFFu) + 1]++;
        for (int b = 0; b < 256; b++)
            start[b + 1] += start[b];
        for (const KeyedIndex& item : *from)
            (*to)[start[(item.key >> shift) & 0xFFu]++] = item;
        std::swap(from, to);
    }
    // Four passes end where they began: the sorted keys are in `items`.
}

AngularExtent billboard_extent(const float base[3], float half_width, float height, const SceneEye& eye,
                               const float ground_right[3])
{
    // The eye's view in the ground plane.
    float fx = -eye.back[0], fz = -eye.back[2];
    // A vertical view has no ground-plane direction, so the extent stays invalid and the picture
    // counts as overlapping everything.
    float fl = std::sqrt(fx * fx + fz * fz);
    AngularExtent e{0, 0, 0, 0, false};
    if (fl < 1e-6f)
        return e;
    fx /= fl;
    fz /= fl;
    float angles[2];
    float bottom = 0, top = 0;
    for (int side = 0; side < 2; side++) {
        float sign = side == 0 ? -1.0f : 1.0f;
        float qx = base[0] + sign * half_width * ground_right[0] - eye.position[0];
        float qz = base[2] + sign * half_width * ground_right[2] - eye.position[2];
        float ahead = qx * fx + qz * fz;
        float across = qx * -fz + qz * fx;
        // An edge at or behind the eye in the ground plane makes its angle meaningless, so the
        // extent is left invalid.
        if (!(ahead > 0.0f))
            return e;
        angles[side] = std::atan2(across, ahead);
        // The edge's foot and head on screen: height along the eye's up
        // over distance along its view.
        for (int end = 0; end < 2; end++) {
            float q[3] = {qx, base[1] + (end ? height : 0.0f) - eye.position[1], qz};
            // back points away from the view, so depth is its negated dot product, and it must be
            // positive before the division.
            float depth = -(q[0] * eye.back[0] + q[1] * eye.back[1] + q[2] * eye.back[2]);
            if (!(depth > 0.0f))
                return e;
            float y = (q[0] * eye.up[0] + q[1] * eye.up[1] + q[2] * eye.up[2]) / depth;
            bool first = side == 0 && end == 0;
            bottom = first ? y : std::min(bottom, y);
            top = first ? y : std::max(top, y);
        }
    }
    e.low = std::min(angles[0], angles[1]);
    e.high = std::max(angles[0], angles[1]);
    e.bottom = bottom;
    e.top = top;
    e.valid = true;
    return e;
}

bool extents_overlap(const AngularExtent& a, const AngularExtent& b)
{
    // An invalid extent reports an overlap, which keeps that picture from being moved.
    if (!a.valid || !b.valid)
        return true;
    return a.low <= b.high && b.low <= a.high && a.bottom <= b.top && b.bottom <= a.top;
}

void group_by_texture(std::vector<int32_t>& order, const std::vector<uint32_t>& textures,
                      const std::vector<AngularExtent>& extents, int32_t lookahead)
{
    if (lookahead <= 1)
        return;
    size_t n = order.size();
    for (size_t i = 0; i + 1 < n; i++) {
        uint32_t texture = textures[size_t(order[i])];
        // The window is clamped to the last entry.
        size_t last = std::min(n - 1, i + size_t(lookahead));
        for (size_t j = i + 1; j <= last; j++) {
            if (textures[size_t(order[j])] != texture)
                continue;
            const AngularExtent& moving = extents[size_t(order[j])];
            bool clear = true;
            for (size_t k = i + 1; k < j && clear; k++)
                clear = !extents_overlap(moving, extents[size_t(order[k])]);
            // The rotate puts entry j right after i and pushes the entries between back by one: A1
            // B A2, where A2 does not overlap B, becomes A1 A2 B. The search ends at the first
            // match for this texture, whether it moved or not.
            if (clear && j > i + 1)
                std::rotate(order.begin() + std::ptrdiff_t(i + 1), order.begin() + std::ptrdiff_t(j),
                            order.begin() + std::ptrdiff_t(j + 1));
            break;
        }
    }
}

void billboards_order(std::vector<Billboard>& billboards, const SceneEye& eye, int32_t lookahead,
                      uint32_t (*texture_of)(const Billboard&), BillboardFrame& frame)
{
    size_t n = billboards.size();
    // Zeroing every texture first means that any billboard not kept reads as not drawn.
    frame.textures.assign(n, 0);
    frame.extents.resize(n);
    frame.keyed.clear();
    frame.order.clear();
    uint32_t eye_key = depth_key(eye.position, eye.back);
    float right[3];
    eye_ground_right(eye, right);
    for (size_t i = 0; i < n; i++) {
        Billboard& b = billboards[i];
        if (!b.visible || b.picture < 0)
            continue;
        uint32_t texture = texture_of(b);
        if (!texture)
            continue;
        b.depth_key = depth_key(b.position, eye.back);
        // A key at or above the eye's own is at or behind the eye plane. Its key has already been
        // written into the record.
        if (b.depth_key >= eye_key)
            continue;
        frame.textures[i] = texture;
        frame.keyed.push_back(KeyedIndex{b.depth_key, int32_t(i)});
    }
    radix_sort(frame.keyed, frame.scratch);
    for (const KeyedIndex& k : frame.keyed)
        frame.order.push_back(k.index);
    // Extents are only computed for kept billboards and only when grouping will use them.
    if (lookahead > 1) {
        for (int32_t i : frame.order) {
            const Billboard& b = billboards[size_t(i)];
            frame.extents[size_t(i)] = billboard_extent(b.position, b.size * b.aspect * 0.5f, b.size, eye, right);
        }
        group_by_texture(frame.order, frame.textures, frame.extents, lookahead);
    }
}

BillboardStats billboards_draw(const std::vector<Billboard>& billboards, const SceneEye& eye,
                               const BillboardFrame& frame)
{
    BillboardStats stats{0, 0, 0};
    if (frame.order.empty())
        return stats;
    float right[3];
    eye_ground_right(eye, right);
    slglDisable(GL_CULL_FACE);
    slglEnable(GL_BLEND);
    slglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    slglDepthMask(GL_FALSE);
    // Kept textures are never 0, so the first picture always binds and opens a primitive.
    uint32_t bound = 0;
    bool open = false;
    for (int32_t i : frame.order) {
        const Billboard& b = billboards[size_t(i)];
        uint32_t texture = frame.textures[size_t(i)];
        // A texture change has to close the open GL_QUADS, because binding inside Begin/End is not
        // allowed.
        if (texture != bound) {
            if (open)
                slglEnd();
            slglBindTexture(GL_TEXTURE_2D, texture);
            g_slgl.stats.texture_changes++;
            stats.texture_changes++;
            bound = texture;
            slglBegin(GL_QUADS);
            stats.primitives++;
            open = true;
        }
        float w = b.size * b.aspect * 0.5f;
        float h = b.size;
        const float* p = b.position;
        slglColor(b.colour[0] / 255.0f, b.colour[1] / 255.0f, b.colour[2] / 255.0f, b.colour[3] / 255.0f);
        // The quad stands on its base point, and t = 0 is at the top edge.
        slglTexCoord(0, 1);
        slglVertex(p[0] - w * right[0], p[1], p[2] - w * right[2]);
        slglTexCoord(1, 1);
        slglVertex(p[0] + w * right[0], p[1], p[2] + w * right[2]);
        slglTexCoord(1, 0);
        slglVertex(p[0] + w * right[0], p[1] + h, p[2] + w * right[2]);
        slglTexCoord(0, 0);
        slglVertex(p[0] - w * right[0], p[1] + h, p[2] - w * right[2]);
        stats.drawn++;
    }
    if (open)
        slglEnd();
    // These are fixed states, not whatever state was set before the call.
    slglDepthMask(GL_TRUE);
    slglEnable(GL_CULL_FACE);
    slglDisable(GL_BLEND);
    return stats;
}
