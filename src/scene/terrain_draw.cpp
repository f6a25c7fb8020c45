// The ground drawing's life and its per-frame work: set-up and release,
// the update after the tics (quadtree nodes, height blocks) and the draw
// (pyramid refresh, then the visible patches).
#include "scene/terrain_draw.h"

#include "platform/log.h"
#include "render/gl_wrapper.h"
#include "scene/terrain_draw_state.h"
#include "terrain/terrain.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The one drawing state, shared with the ground_* functions that take it by reference.
TerrainDrawState g_terrain_draw;

namespace {

// Deeper meshes would need more than 16-bit vertex numbers.
constexpr int kMaxMeshDetail = 6;

// Stored by terrain_set_draw_settings and zero until then.
TerrainDrawSettings g_draw_settings{};

bool g_torture_checked = false;
bool g_torture = false;

// SL_TERRAIN_TEXTURE_TORTURE above 0 re-renders the whole pyramid every
// frame, to shake out pyramid bugs. Looked at once per run.
bool torture_test()
{
    // The environment is read only on the first call; later calls return the cached answer.
    if (!g_torture_checked) {
        g_torture_checked = true;
        const char* value = getenv("SL_TERRAIN_TEXTURE_TORTURE");
        if (value && strtod(value, nullptr) > 0.0) {
            g_torture = true;
            fputs("Terrain texture torture test enabled!\n", stderr);
        }
    }
    return g_torture;
}

// The programs exist only once a context has been made and the wrapper set
// up; without them nothing here may touch GL.
bool programs_ready()
{
    // All four program slots must hold a program before GL is touched.
    return g_slgl.slots[kProgramTerrain].program && g_slgl.slots[kProgramTilemap].program &&
           g_slgl.slots[kProgramTerrainNormals].program && g_slgl.slots[kProgramUnlit].program;
}

int clamp_int(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

bool terrain_usable(const Terrain& t)
{
    // The sizes must agree with the exponent. Example: exponent 9 requires 1025 samples (2^10 + 1)
    // and 512 tiles a side.
    return t.size_exponent >= 0 && t.size_exponent < kMaxQuadtreeDepths &&
           t.samples == (2 << t.size_exponent) + 1 && t.tiles_per_side == 1 << t.size_exponent &&
           t.spacing > 0.0f && std::isfinite(t.spacing) && t.heights && t.light_map && t.tile_map;
}

TerrainDrawSettings clamp_settings(const TerrainDrawSettings& in, int size_exponent)
{
    TerrainDrawSettings s = in;
    // Mesh detail is clamped to 0..min(size_exponent, 6), so the mesh is never deeper than the
    // terrain itself.
    s.mesh_detail = clamp_int(s.mesh_detail, 0, size_exponent < kMaxMeshDetail ? size_exponent
                                                                               : kMaxMeshDetail);
    // Keeps only the four level bits.
    s.texture_level_mask &= 15;
    // Rounds the texture size up to a power of two between 128 and 16384. Example: 300 becomes
    // 512, 0 becomes 128 and 20000 becomes 16384.
    int size = 128;
    while (size < s.texture_size && size < 16384)
        size *= 2;
    s.texture_size = size;
    s.sub_blocks_per_frame = clamp_int(s.sub_blocks_per_frame, 1, kSubBlockCount);
    // No allowance at all unless the numbers make sense: a scale that is
    // not a number or below 0 draws exactly, a huge one as coarse as the
    // planar test allows anyway.
    if (!(s.detail_scale > 0.0f))
        s.detail_scale = 0.0f;
    s.detail_scale = fminf(s.detail_scale, 1000.0f);
    if (!(s.detail_near > 0.0f))
        s.detail_near = 0.0f;
    s.detail_near = fminf(s.detail_near, 1e9f);
    // A NaN far distance, or one below the near distance, becomes the near distance, so the fade
    // range is never reversed.
    if (!(s.detail_far >= s.detail_near))
        s.detail_far = s.detail_near;
    s.detail_far = fminf(s.detail_far, 1e9f);
    return s;
}


// Where the eye is in the world, for a modelview that takes world points
// to eye space: p = -A^-1 t with A the upper 3 x 3 and t the translation.
void eye_position(const Mat4& mv, float out[3])
{
    // The matrix is column-major: a[r][c] comes from m[c * 4 + r], and the translation lies in
    // m[12..14].
    const float* m = mv.m;
    double a[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            a[r][c] = m[c * 4 + r];
    double cof[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof[r][c] = a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
        }
    }
    // The determinant is expanded along the first row with the cofactors just computed.
    double det = a[0][0] * cof[0][0] + a[0][1] * cof[0][1] + a[0][2] * cof[0][2];
    out[0] = out[1] = out[2] = 0.0f;
    // A singular matrix has no inverse, so the eye is left at the origin.
    if (det == 0.0)
        return;
    // The inverse is the transposed cofactor matrix over the determinant.
    for (int r = 0; r < 3; ++r) {
        double sum = 0.0;
        for (int c = 0; c < 3; ++c)
            sum += cof[c][r] * double(m[12 + c]);
        out[r] = float(-sum / det);
    }
}

void set_light(const Mat4& mv, const TerrainLight& light)
{
    const float* m = mv.m;
    float e[3];
    for (int r = 0; r < 3; ++r)
        e[r] = m[r] * light.sun[0] + m[4 + r] * light.sun[1] + m[8 + r] * light.sun[2];
    float length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    // A zero vector is left unnormalised rather than divided by zero.
    if (length > 0.0f)
        for (float& v : e)
            v /= length;
    slglSetLightPosition(e[0], e[1], e[2]);
    slglSetAmbient(light.ambient[0], light.ambient[1], light.ambient[2], light.ambient[3]);
    slglSetDiffuse(light.diffuse[0], light.diffuse[1], light.diffuse[2]);
    slglSetSpecularColor(light.specular[0], light.specular[1], light.specular[2]);
    slglSetFogColor(light.fog_colour[0], light.fog_colour[1], light.fog_colour[2]);
    slglSetFogDensity(light.fog_density);
}

int pick_level(const TerrainDrawState& s, const TerrainPatch& p)
{
    // Copies the windows into one array for pyramid_pick_level.
    PyramidWindow windows[kMaxPyramidLevels];
    for (int i = 0; i < s.level_count; ++i)
        windows[i] = s.levels[i].window;
    // The patch's corner and side in samples are x * side and z * side, with side taken from its
    // depth.
    int side = quadtree_node_samples(s.tree, p.depth);
    return pyramid_pick_level(windows, s.level_count, p.x * side, p.z * side, side);
}

// Draws the collected patches level by level, so each level's textures
// are bound once.
void draw_patches(TerrainDrawState& s)
{
    const TerrainMesh& mesh = s.mesh;
    // kind picks the triangle index list (0) or the line list (1) of each stitch variant.
    int kind = s.wireframe ? 1 : 0;
    GLenum mode = s.wireframe ? GL_LINES : GL_TRIANGLES;
    float sp = s.spacing;
    for (int level = 0; level < s.level_count; ++level) {
        bool bound = false;
        for (int i = 0; i < s.patches.count; ++i) {
            const TerrainPatch& p = s.patches.items[i];
            if (pick_level(s, p) != level)
                continue;
            if (!bound) {
                const PyramidLevel& l = s.levels[level];
                ground_bind_unit(0, l.colour);
                ground_bind_unit(1, l.normals);
                ground_bind_unit(2, l.specular);
                // Window size in world units. The texture transform shifts by the window's origin
                // and scales by its reciprocal, so the window maps onto 0..1.
                float window = float(l.window.size) * sp;
                slglSetTerrainTexture(-float(l.window.origin_x) * sp,
                                      -float(l.window.origin_z) * sp, 1.0f / window);
                bound = true;
            }
            int side = quadtree_node_samples(s.tree, p.depth);
            // The grid is placed at the patch's world corner and scaled so that mesh.cells cells
            // span the patch's side.
            slglSetTerrainMesh(float(p.x * side) * sp, float(p.z * side) * sp,
                               float(side) * sp / float(mesh.cells));
            // The index list's start is given as a byte offset into the bound element buffer.
            uintptr_t offset = uintptr_t(mesh.first[kind][p.stitch]) * sizeof(uint16_t);
            slglDrawElements(mode, mesh.count[kind][p.stitch], GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(offset));
            // Triangles are always counted from the triangle list, wireframe or not.
            s.stats.triangles += mesh.count[0][p.stitch] / 3;
            ++s.stats.patches;
        }
    }
}

}  // namespace

void terrain_set_draw_settings(const TerrainDrawSettings& settings)
{
    g_draw_settings = settings;
}

const TerrainDrawSettings& terrain_draw_settings()
{
    return g_draw_settings;
}

bool terrain_render_init(Terrain& terrain, const TerrainDrawSettings& settings)
{
    // Registers the listener first, even when there is no GL context.
    terrain_draw_listen();
    // Releases any earlier terrain before the GL check, so without programs the call returns true
    // with nothing kept.
    terrain_render_free();
    if (!programs_ready())
        return true;
    if (!terrain_usable(terrain)) {
        koru_log("Can't draw this terrain: its record is incomplete\n");
        return false;
    }
    TerrainDrawState& s = g_terrain_draw;
    s.terrain = &terrain;
    s.samples = terrain.samples;
    s.size_exponent = terrain.size_exponent;
    s.tiles_per_side = terrain.tiles_per_side;
    s.spacing = terrain.spacing;
    s.settings = clamp_settings(settings, terrain.size_exponent);
    // Reads the torture setting at load, so its message appears then.
    torture_test();

    // Stops at the first failure; terrain_render_free then releases whichever parts were made.
    if (!quadtree_init(s.tree, s.size_exponent, s.settings.mesh_detail) ||
        !dirty_blocks_init(s.blocks, s.samples) ||
        !terrain_mesh_create(s.mesh, mesh_cells(s.settings.mesh_detail))) {
        koru_log("Can't draw this terrain: out of memory\n");
        terrain_render_free();
        return false;
    }
    // The whole tree at load; afterwards only what changes.
    quadtree_evaluate(s.tree, terrain, 0);

    PyramidLayout layout =
        pyramid_layout(s.size_exponent, s.spacing, s.settings.texture_level_mask);
    s.level_count = layout.count;
    for (int i = 0; i < layout.count; ++i)
        s.levels[i].window = PyramidWindow{layout.window[i], 0, 0, 0};
    if (!ground_textures_create(s, terrain)) {
        terrain_render_free();
        return false;
    }
    int k = s.settings.texture_size;
    for (int i = 0; i < s.level_count; ++i) {
        int size = s.levels[i].window.size;
        koru_log("Detail level %d is %dx%d covering %dx%d height elements\n", i, k, k, size, size);
    }
    // Set only after every part succeeded; terrain_mark_dirty and the overlay check it.
    s.ready = true;
    return true;
}

void terrain_render_free()
{
    TerrainDrawState& s = g_terrain_draw;
    // GL objects are released only when something was made, so a state with no GL context makes no
    // GL call.
    if (s.mesh.vertex_array || s.heights || s.framebuffer)
        ground_textures_free(s);
    if (s.mesh.vertex_array || s.mesh.vertex_buffer)
        terrain_mesh_free(s.mesh);
    quadtree_free(s.tree);
    dirty_blocks_free(s.blocks);
    patch_list_free(s.patches);
    // The view switches and the decal drawer outlast the terrain.
    bool wireframe = s.wireframe;
    TerrainDecalDrawer drawer = s.decal_drawer;
    void* user = s.decal_user;
    // Everything else returns to its zero state.
    s = TerrainDrawState{};
    s.wireframe = wireframe;
    s.decal_drawer = drawer;
    s.decal_user = user;
}

bool terrain_render_ready()
{
    return g_terrain_draw.ready;
}

bool terrain_render_made_for(const Terrain& terrain)
{
    // Compared by address: only this exact record counts.
    return g_terrain_draw.ready && g_terrain_draw.terrain == &terrain;
}

void terrain_render_forget(const Terrain& terrain)
{
    if (g_terrain_draw.terrain == &terrain)
        terrain_render_free();
}

void terrain_draw_listen()
{
    terrain_set_listener(TerrainListener{terrain_mark_dirty, terrain_render_forget});
}

int terrain_render_complete(const Terrain& terrain, float x, float z)
{
    TerrainDrawState& s = g_terrain_draw;
    if (!terrain_render_made_for(terrain))
        return 0;
    // The eye's world position is converted to sample units, as the pyramid works in samples.
    int rendered = ground_refresh_pyramid(s, x / s.spacing, z / s.spacing, kRefreshComplete);
    // The driver may queue the work and do it when a frame needs it; the
    // load waits for it instead, so the first frames come at their pace.
    slglFinish();
    return rendered;
}

void terrain_update(const Terrain& terrain, int max_blocks)
{
    TerrainDrawState& s = g_terrain_draw;
    if (!terrain_render_made_for(terrain) || !terrain.heights)
        return;
    s.stats.nodes = quadtree_evaluate(s.tree, terrain, kNodesPerFrame);
    s.stats.uploads = ground_upload_heights(s, terrain, max_blocks);
}

void terrain_draw(const Terrain& terrain, const TerrainLight& light)
{
    TerrainDrawState& s = g_terrain_draw;
    if (!terrain_render_made_for(terrain))
        return;
    s.stats.triangles = 0;
    s.stats.patches = 0;

    // The matrices as the queued commands leave them.
    slgl_flush_queue();
    Mat4 modelview = g_slgl.stacks[kStackModelview][g_slgl.depth[kStackModelview]];
    Mat4 projection = g_slgl.stacks[kStackProjection][g_slgl.depth[kStackProjection]];
    float eye[3];
    eye_position(modelview, eye);
    // The torture test forces the whole pyramid instead of the per-frame share.
    s.stats.sub_blocks = ground_refresh_pyramid(s, eye[0] / s.spacing, eye[2] / s.spacing,
                                                torture_test() ? kRefreshEverything : kRefreshSome);

    // The frustum comes from projection times modelview, so its planes are in world space, like
    // the quadtree.
    Frustum frustum = frustum_from_matrix(mat4_multiply(projection, modelview).m);
    DetailRule rule = {{eye[0], eye[1], eye[2]},
                       s.settings.detail_scale,
                       s.settings.detail_near,
                       s.settings.detail_far};
    // If collection fails, no GL state has been changed yet.
    if (!quadtree_collect(s.tree, s.spacing, &frustum, &rule, s.patches))
        return;

    GLint saved_array = 0;
    // The caller's vertex array binding is saved and restored after drawing.
    slglGetIntegerv(GL_VERTEX_ARRAY_BINDING, &saved_array);
    slglEnable(GL_DEPTH_TEST);
    slglDepthMask(GL_TRUE);
    slglDisable(GL_BLEND);
    slglUseProgram(kProgramTerrain);
    slglSetTerrainSpacing(s.spacing);
    // Maps a sample index to a texture coordinate. Example: 1025 samples give a scale of 1/1024.
    slglSetHeightsDimInv(1.0f / float(s.samples - 1));
    set_light(modelview, light);
    // Heights go on unit 3; units 0 to 2 take each level's colour, normals and specular in
    // draw_patches.
    ground_bind_unit(3, s.heights);
    slglBindVertexArray(s.mesh.vertex_array);
    draw_patches(s);
    slglBindVertexArray(GLuint(saved_array));
    slglActiveTexture(GL_TEXTURE0);
}

void terrain_mark_dirty(int c0, int r0, int c1, int r1)
{
    TerrainDrawState& s = g_terrain_draw;
    if (!s.ready)
        return;
    // Blocks are queued for upload and the quadtree nodes for re-evaluation, both from the same
    // sample range.
    dirty_blocks_mark(s.blocks, c0, r0, c1, r1);
    quadtree_mark_samples(s.tree, c0, r0, c1, r1);
}

void terrain_mark_ground_changed(const Terrain& terrain, float x0, float z0, float x1, float z1,
                                 bool tiles_changed)
{
    TerrainDrawState& s = g_terrain_draw;
    if (!terrain_render_made_for(terrain))
        return;
    if (tiles_changed)
        ground_upload_tile_map(s, terrain);
    // The world rectangle is converted to sample units, with the corners put in order so that x1 <
    // x0 still works.
    float u0 = fminf(x0, x1) / s.spacing, u1 = fmaxf(x0, x1) / s.spacing;
    float v0 = fminf(z0, z1) / s.spacing, v1 = fmaxf(z0, z1) / s.spacing;
    for (int i = 0; i < s.level_count; ++i) {
        PyramidWindow& w = s.levels[i].window;
        for (int b = 0; b < kSubBlockCount; ++b) {
            SubBlockRect r = pyramid_sub_block_rect(w, b);
            // An inclusive overlap test: each touched sub-block loses its valid bit and is
            // re-rendered by a later refresh.
            if (r.x1 >= u0 && r.x0 <= u1 && r.z1 >= v0 && r.z0 <= v1)
                w.valid = uint16_t(w.valid & ~(1u << b));
        }
    }
}

bool terrain_toggle_wireframe()
{
    g_terrain_draw.wireframe = !g_terrain_draw.wireframe;
    return g_terrain_draw.wireframe;
}

void terrain_set_wireframe(bool on)
{
    g_terrain_draw.wireframe = on;
}

bool terrain_wireframe()
{
    return g_terrain_draw.wireframe;
}

TerrainDrawStats terrain_draw_stats()
{
    return g_terrain_draw.stats;
}

void terrain_set_decal_drawer(TerrainDecalDrawer drawer, void* user)
{
    g_terrain_draw.decal_drawer = drawer;
    g_terrain_draw.decal_user = user;
}

int terrain_draw_level_overlay(float x, float y, float size, float gap)
{
    TerrainDrawState& s = g_terrain_draw;
    if (!s.ready)
        return 0;
    slglUseProgram(kProgramUnlit);
    // Fog is off so the overlay shows the textures' own colours.
    slglSetFogDensity(0);
    slglColor(1, 1, 1, 1);
    for (int i = 0; i < s.level_count; ++i) {
        // Squares are laid left to right, each one size + gap after the previous.
        float left = x + float(i) * (size + gap);
        ground_bind_unit(0, s.levels[i].colour);
        slglBegin(GL_QUADS);
        slglTexCoord(0, 0);
        slglVertex(left, y);
        slglTexCoord(1, 0);
        slglVertex(left + size, y);
        slglTexCoord(1, 1);
        slglVertex(left + size, y + size);
        slglTexCoord(0, 1);
        slglVertex(left, y + size);
        slglEnd();
    }
    return s.level_count;
}
