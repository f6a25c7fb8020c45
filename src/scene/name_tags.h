// Speech bubbles over riders: the game adds a tag (a place in the world
// and a text) each frame it wants one shown; the scene sorts them far to
// near, draws them facing the camera over everything, and empties the list.
#pragma once
#include "scene/scene_eye.h"

#include <string>
#include <vector>

struct NameTag {
    float position[3];
    std::string text;  // lines split by '\n'
};

struct NameTagList {
    std::vector<NameTag> tags;
};
extern NameTagList g_name_tags;

void name_tag_add(const float position[3], const char* text);

// The bubble's size for a text, in tag units before the tag's scale: half
// width = text width / 2 (each character one unknown-glyph advance until a
// screen font exists), height = 1 + lines.
struct TagSize {
    float half_width;
    float height;
};
TagSize name_tag_size(const std::string& text);

// The 9 vertices (x, y) of the bubble's triangle fan: the centre, then the
// outline with the pointer at the origin.
void name_tag_bubble(const TagSize& size, float out[9][2]);

// The tags in front of the eye (keys below the eye's lowered by 2), far
// first, as indices into the list.
std::vector<int32_t> name_tags_order(const NameTagList& list, const SceneEye& eye);

// Draws the tags and empties the list ("unlit" current). Returns how many
// were drawn. The text itself waits for the screen font.
int32_t name_tags_draw(NameTagList& list, const SceneEye& eye);
