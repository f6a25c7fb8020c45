// The ground drawing's one state record, shared by its files: the GL
// objects of the loaded terrain, the quadtree, the dirty height blocks and
// the pyramid levels. Internal to the terrain drawing.
#pragma once
#include "render/gl_wrapper.h"
#include "scene/terrain_blocks.h"
#include "scene/terrain_draw.h"
#include "scene/terrain_mesh.h"
#include "scene/terrain_pyramid.h"
#include "scene/terrain_quadtree.h"

#include <cstdint>

struct Terrain;

struct PyramidLevel {
    PyramidWindow window;
    uint32_t colour;    // the three textures, texture_size a side
    uint32_t normals;
    uint32_t specular;
};

struct TerrainDrawState {
    bool ready;
    const Terrain* terrain;  // the record it was made for
    int samples;        // N of the terrain it was made for
    int size_exponent;
    int tiles_per_side;
    float spacing;
    TerrainDrawSettings settings;  // clamped to what the context can do

    uint32_t heights;    // (N-1)^2 floats
    uint32_t light;      // (N-1)^2 bytes, mipmapped
    uint32_t tile_map;   // tiles_per_side^2 bytes
    uint32_t atlas;      // atlas_cells^2 cells of kAtlasCell texels
    int atlas_cells;
    uint32_t framebuffer;

    TerrainMesh mesh;
    Quadtree tree;
    DirtyBlocks blocks;
    PyramidLevel levels[kMaxPyramidLevels];
    int level_count;
    PatchList patches;

    bool wireframe;
    TerrainDecalDrawer decal_drawer;
    void* decal_user;
    TerrainDrawStats stats;
};

extern TerrainDrawState g_terrain_draw;

// Binds a texture on a unit (leaving that unit active) and counts the bind
// for the render statistics.
inline void ground_bind_unit(int unit, uint32_t texture)
{
    slglActiveTexture(GLenum(GL_TEXTURE0 + unit));
    slglBindTexture(GL_TEXTURE_2D, texture);
    ++g_slgl.stats.texture_changes;
}

// Texels along a side of one surface type's cell in the tile atlas.
constexpr int kAtlasCell = 256;

// --- The ground's textures (terrain_ground_textures.cpp) -------------------

// Makes the height, light, tile map and atlas textures, the frame buffer
// and the levels' textures for the layout already in state.levels. False,
// with a log line, when the GL refused.
bool ground_textures_create(TerrainDrawState& state, Terrain& terrain);
void ground_textures_free(TerrainDrawState& state);
// Sends the terrain's tile map again.
void ground_upload_tile_map(TerrainDrawState& state, const Terrain& terrain);
// Sends the dirty height blocks, at most max_blocks (no limit below 1).
int ground_upload_heights(TerrainDrawState& state, const Terrain& terrain, int max_blocks);
// How much of the pyramid a refresh re-renders.
enum PyramidRefresh {
    kRefreshSome,        // up to the settings' number of sub-blocks per window
    kRefreshComplete,    // every out-of-date sub-block
    kRefreshEverything,  // every sub-block, up to date or not
};
// Places the windows around the camera (in samples) and re-renders
// sub-blocks as `how` says. Returns the number rendered.
int ground_refresh_pyramid(TerrainDrawState& state, float camera_x, float camera_z,
                           PyramidRefresh how);
