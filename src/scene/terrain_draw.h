// Drawing the ground. The heights live in a float texture that displaces a
// shared grid mesh in the vertex shader; the mesh is laid over the terrain
// as the patches of a quadtree (flat regions as large patches); the colour,
// normal-and-light and specular of the ground come from a texture pyramid:
// a few textures, each covering a window of the terrain around the camera,
// rendered from the surface tile atlas, the tile map, the light map and the
// decals.
//
// Height changes reach the graphics card through dirty 128 x 128 blocks, a
// few per frame, and reach the quadtree through its incremental node
// evaluation.
//
// Everything here needs a GL context with the wrapper's programs. Without
// one (the simulation, tools and the server use the terrain without GL)
// terrain_render_init keeps nothing and every other call does nothing, with
// no GL call at all.
#pragma once
#include <cstdint>

struct Terrain;

struct TerrainDrawSettings {
    int mesh_detail;           // index of ground_mesh_dim: the mesh has 2^(d+1) cells a side
    int texture_level_mask;    // index of ground_texture_levels: bits 1 High, 2 Mid, 4 Low, 8 ExtraLow
    int texture_size;          // texels a side of each pyramid texture: 128 << index of ground_texture_dim_new
    int sub_blocks_per_frame;  // ground_texture_update_rate: pyramid sub-blocks re-rendered per window and frame
    bool mipmaps;              // ground_mipmaps
    // Loads a surface type's texture by name when the terrain record has no
    // id for it yet (the game passes the texture loader); null loads none.
    uint32_t (*load_texture)(const char* name);
    // How much coarser than exact the ground may be drawn away from the
    // eye (DetailRule in terrain_quadtree.h): the height error allowed per
    // foot of distance, and the distances in feet over which that
    // allowance fades in. 0 draws every patch exactly.
    float detail_scale;
    float detail_near;
    float detail_far;
};

// The light the ground is drawn with, in world space.
struct TerrainLight {
    float sun[3];          // unit direction towards the sun
    float ambient[4];
    float diffuse[3];
    float specular[3];
    float fog_colour[3];
    float fog_density;     // 0: no fog
};

// What the last frame did, for the render statistics ("Ground polygons").
struct TerrainDrawStats {
    int triangles;   // ground triangles of the last terrain_draw
    int patches;     // quadtree patches it drew
    int sub_blocks;  // pyramid sub-blocks it re-rendered
    int uploads;     // height blocks the last terrain_update sent
    int nodes;       // quadtree nodes the last terrain_update evaluated
};

// The settings a loaded track's ground is drawn with: the game sets them
// from the player's settings and the command line, and the track loader
// makes every track's drawing side with them. Zero until set.
void terrain_set_draw_settings(const TerrainDrawSettings& settings);
const TerrainDrawSettings& terrain_draw_settings();

// Makes the drawing side of a loaded terrain: the height, light, tile map
// and tile atlas textures, the pyramid's level textures (placeholder colour,
// flat normals, no specular; logged "Detail level %d is %dx%d covering %dx%d
// height elements\n"), the grid mesh, the quadtree evaluated in full and the
// pyramid marked so that all of it is rendered once. Surface types without
// a texture id get one through settings.load_texture. Frees what an earlier
// terrain had. False when it could not be made (what was made is freed);
// true without doing anything when there is no GL context.
bool terrain_render_init(Terrain& terrain, const TerrainDrawSettings& settings);
void terrain_render_free();
// Whether a terrain is set up for drawing.
bool terrain_render_ready();
// Whether this very terrain record is the one set up for drawing; the
// update and the draw do nothing for any other.
bool terrain_render_made_for(const Terrain& terrain);
// Frees the drawing side when it was made for this terrain (the terrain
// is going away); leaves any other alone.
void terrain_render_forget(const Terrain& terrain);

// Makes the terrain module tell the drawing side of its changes
// (terrain_set_listener): a change of heights goes to terrain_mark_dirty,
// a terrain going away to terrain_render_forget. terrain_render_init does
// it; the game does it at start-up.
void terrain_draw_listen();

// Renders every out-of-date part of the texture pyramid for an eye over
// world (x, z), so that a view from there is whole from its first frame
// rather than filling in over the next frames. For the end of a load: it
// waits until the GPU has done the work. Returns the number of sub-blocks
// rendered.
int terrain_render_complete(const Terrain& terrain, float x, float z);

// Each frame, after the tics: evaluates up to 8,000 quadtree nodes and sends
// up to max_blocks dirty height blocks to the height texture (no limit below
// 1; see terrain_resync_blocks). Leaves the texture bindings as they were.
void terrain_update(const Terrain& terrain, int max_blocks);

// Each frame, with the scene's projection and modelview (world to eye) on
// the wrapper's matrix stacks: brings the texture pyramid up to date around
// the camera, then draws the patches in the view. Leaves depth testing on,
// blending off, texture unit 0 active and the "terrain" program current.
void terrain_draw(const Terrain& terrain, const TerrainLight& light);

// Samples of columns c0..c1 and rows r0..r1 (inclusive) changed height:
// marks their height blocks for upload and their quadtree nodes for
// evaluation. Deformation and the editor reach it through the terrain's
// listener (terrain_heights_changed) for every change.
void terrain_mark_dirty(int c0, int r0, int c1, int r1);

// The ground's look changed over the world rectangle [x0, x1] x [z0, z1]
// (decals added or moved, tiles painted): the pyramid re-renders the parts
// over it; with tiles_changed the tile map texture is sent again first.
void terrain_mark_ground_changed(const Terrain& terrain, float x0, float z0, float x1, float z1,
                                 bool tiles_changed);

// "toggleterrainwireframe": switches the ground between triangles and lines
// and returns the new state. The switch outlasts track changes; start-up
// sets it from "--terrain-wireframe".
bool terrain_toggle_wireframe();
void terrain_set_wireframe(bool on);
bool terrain_wireframe();

TerrainDrawStats terrain_draw_stats();

// Decals are drawn into the pyramid by their owner. While a sub-block of a
// window is rendered, after the ground's own pass, the drawer is called with
// the pass and the world rectangle of the sub-block. The render target is
// bound; the projection maps world x to the right and world z upwards over
// the rectangle, and the modelview takes a ground point (x, y, z) there
// (y is ignored). For the normals pass "terrain_normals" is current with the
// light map on unit 1 and its texture matrix set, so a drawer only binds its
// normal map on unit 0 and draws; for the other passes the drawer picks its
// own program. Blending is off when the drawer is called.
enum TerrainPass {
    kTerrainPassColour,
    kTerrainPassNormals,
    kTerrainPassSpecular,
};
using TerrainDecalDrawer = void (*)(TerrainPass pass, float x0, float z0, float x1, float z1,
                                    void* user);
void terrain_set_decal_drawer(TerrainDecalDrawer drawer, void* user);

// "--debug-ground-textures": draws each pyramid level's colour texture as a
// square of `size` units, left to right from (x, y) with `gap` between
// them, with the "unlit" program in the current projection and modelview
// (fog off). The caller labels them; returns the number of levels drawn.
int terrain_draw_level_overlay(float x, float y, float size, float gap);
