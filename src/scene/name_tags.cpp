/*
 * Collects speech-bubble tags in a global list during a frame. At draw time it keeps only the tags
 * in front of the eye, sorts them by depth key, and draws each one as a white triangle-fan bubble
 * turned to the camera's heading, with depth testing off. name_tags_draw empties the list
 * afterwards, so the game must add its tags again every frame.
 */
#include "scene/name_tags.h"

#include "render/font.h"
#include "render/gl_wrapper.h"
#include "scene/billboard_draw.h"

#include <algorithm>
#include <cmath>
#include <numbers>

NameTagList g_name_tags;

void name_tag_add(const float position[3], const char* text)
{
    // A null text is stored as an empty string.
    NameTag tag{{position[0], position[1], position[2]}, text ? text : ""};
    g_name_tags.tags.push_back(std::move(tag));
}

TagSize name_tag_size(const std::string& text)
{
    size_t widest = 0, line = 0, lines = 1;
    for (char c : text) {
        if (c == '\n') {
            lines++;
            line = 0;
            continue;
        }
        widest = std::max(widest, ++line);
    }
    return TagSize{float(widest) * kDefaultAdvance * 0.5f, 1.0f + float(lines)};
}

void name_tag_bubble(const TagSize& size, float out[9][2])
{
    // A width of at least 0.5 keeps the outline outside the pointer's base at ±0.25, even for
    // empty text.
    const float bottom = 0.5f, top = 0.5f + size.height, w = std::max(size.half_width, 0.5f);
    // The outline ends where it starts, at (-w, bottom), so the fan closes.
    const float points[9][2] = {
        {0, (bottom + top) * 0.5f},
        {-w, bottom}, {-0.25f, bottom}, {0, 0}, {0.25f, bottom},
        {w, bottom},  {w, top},         {-w, top}, {-w, bottom},
    };
    for (int i = 0; i < 9; i++) {
        out[i][0] = points[i][0];
        out[i][1] = points[i][1];
    }
}

std::vector<int32_t> name_tags_order(const NameTagList& list, const SceneEye& eye)
{
    uint32_t eye_key = depth_key(eye.position, eye.back);
    // Only keys at least 2 below the eye's are kept; when the eye's key is below 2 the limit is 0
    // and no unsigned key passes, so nothing is drawn.
    uint32_t limit = eye_key >= 2 ? eye_key - 2 : 0;
    std::vector<KeyedIndex> keyed, scratch;
    for (size_t i = 0; i < list.tags.size(); i++) {
        uint32_t key = depth_key(list.tags[i].position, eye.back);
        if (key < limit)
            keyed.push_back(KeyedIndex{key, int32_t(i)});
    }
    // Ascending key order; the indices keep that order.
    radix_sort(keyed, scratch);
    std::vector<int32_t> order;
    for (const KeyedIndex& k : keyed)
        order.push_back(k.index);
    return order;
}

int32_t name_tags_draw(NameTagList& list, const SceneEye& eye)
{
    std::vector<int32_t> order = name_tags_order(list, eye);
    // The camera's heading: its back axis in the ground plane.
    float yaw = std::atan2(eye.back[0], eye.back[2]) * float(180.0 / std::numbers::pi);
    // The GL state is touched only when there is a tag to draw.
    if (!order.empty()) {
        slglDisable(GL_DEPTH_TEST);
        slglDisable(GL_BLEND);
        slglBindTexture(GL_TEXTURE_2D, g_slgl.white_texture);
        g_slgl.stats.texture_changes++;
    }
    for (int32_t i : order) {
        const NameTag& tag = list.tags[size_t(i)];
        slglPushMatrix();
        slglTranslate(tag.position[0], tag.position[1], tag.position[2]);
        slglRotate(yaw, 0, 1, 0);
        // Halves the bubble's tag units in the world.
        slglScale(0.5f, 0.5f, 0.5f);
        float fan[9][2];
        name_tag_bubble(name_tag_size(tag.text), fan);
        slglBegin(GL_TRIANGLE_FAN);
        slglColor(1, 1, 1, 1);
        for (const float* v : fan)
            slglVertex(v[0], v[1], 0);
        slglEnd();
        slglPopMatrix();
    }
    // Depth testing comes back on, but blending stays off.
    if (!order.empty())
        slglEnable(GL_DEPTH_TEST);
    // Emptied even when no tag was drawn.
    list.tags.clear();
    return int32_t(order.size());
}
