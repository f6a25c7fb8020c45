// Camera-facing pictures: ordered far to near by an integer depth key with a
// radix sort, regrouped by texture where that cannot change what is seen,
// and drawn as one primitive per run of one texture.
#pragma once
#include "scene/scene_eye.h"

#include <cstdint>
#include <vector>

struct Billboard;

// floor(dot(p, back) x 1024 + 2^24), held within 32 bits. Smaller keys lie
// farther along the view; a point in front of the eye has a key below the
// eye's own.
uint32_t depth_key(const float point[3], const float back[3]);

struct KeyedIndex {
    uint32_t key;
    int32_t index;
};
// Ascending by key, stable, in four passes of 8 bits. `scratch` is resized
// as needed and kept by the caller so a frame allocates nothing.
void radix_sort(std::vector<KeyedIndex>& items, std::vector<KeyedIndex>& scratch);

// Where a picture shows on screen: across, the angles about the eye (from
// its view in the ground plane) of the picture's two edges; up, the
// vertical screen positions (in field-of-view tangents) of its lowest and
// highest corner. `valid` is false when a corner is not in front of the eye;
// such a picture is taken to overlap everything. Two pictures that share no
// angle across or no height up cannot cover each other.
struct AngularExtent {
    float low, high;     // across
    float bottom, top;   // up
    bool valid;
};
AngularExtent billboard_extent(const float base[3], float half_width, float height, const SceneEye& eye,
                               const float ground_right[3]);
bool extents_overlap(const AngularExtent& a, const AngularExtent& b);

// Moves, within `lookahead` places after each entry, the first later entry
// of the same texture up to just behind it when no entry in between
// overlaps the one moved. Order of overlapping pictures never changes.
// Nothing moves for a lookahead of 1 or less.
void group_by_texture(std::vector<int32_t>& order, const std::vector<uint32_t>& textures,
                      const std::vector<AngularExtent>& extents, int32_t lookahead);

// What the last billboard pass did.
struct BillboardStats {
    int32_t drawn;            // the "Billboards" statistic
    int32_t texture_changes;  // binds the pass made
    int32_t primitives;       // one a run of one texture
};

// The kept pictures of a frame in drawing order (after sort and grouping);
// filled by billboards_order and read by billboards_draw.
struct BillboardFrame {
    std::vector<int32_t> order;          // billboard numbers
    std::vector<uint32_t> textures;      // per billboard number; 0 not drawn
    std::vector<AngularExtent> extents;  // per billboard number
    std::vector<KeyedIndex> keyed, scratch;
};

// Keys every visible billboard with a texture (`texture_of` gives it, 0 for
// none), keeps those in front of the eye, sorts them far to near and groups
// them. Writes each kept billboard's key into its record.
void billboards_order(std::vector<Billboard>& billboards, const SceneEye& eye, int32_t lookahead,
                      uint32_t (*texture_of)(const Billboard&), BillboardFrame& frame);

// Draws the ordered pictures ("unlit" current, modelview at world): culling
// off, alpha blending, depth writes off; binds on texture change only.
BillboardStats billboards_draw(const std::vector<Billboard>& billboards, const SceneEye& eye,
                               const BillboardFrame& frame);
