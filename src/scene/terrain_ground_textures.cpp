// The ground's GL textures: heights, light map, tile map and the surface
// tile atlas, made once per terrain; and the texture pyramid, whose level
// textures are rendered sub-block by sub-block through one frame buffer.
#include "files/alloc.h"
#include "platform/log.h"
#include "render/gl_wrapper.h"
#include "scene/terrain_draw_state.h"
#include "terrain/terrain.h"

#include <cstring>

namespace {


// Creates and binds (on the active unit) a clamped texture.
GLuint new_texture(GLint internal_format, int width, int height, GLenum format, GLenum type,
                   const void* pixels, GLint min_filter, GLint mag_filter)
{
    GLuint name = 0;
    slglGenTextures(1, &name);
    slglBindTexture(GL_TEXTURE_2D, name);
    slglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
    slglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_filter);
    slglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    slglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    slglTexImage2D(GL_TEXTURE_2D, 0, internal_format, width, height, 0, format, type, pixels);
    return name;
}

void delete_texture(uint32_t& name)
{
    if (name) {
        GLuint t = name;
        slglDeleteTextures(1, &t);
    }
    name = 0;
}

// Pixel rows are read with a given length and alignment, then put back.
struct Unpack {
    GLint row_length;
    GLint alignment;
};

Unpack unpack_begin(int row_length, int alignment)
{
    Unpack saved = {0, 4};
    slglGetIntegerv(GL_UNPACK_ROW_LENGTH, &saved.row_length);
    slglGetIntegerv(GL_UNPACK_ALIGNMENT, &saved.alignment);
    slglPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
    slglPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    return saved;
}

void unpack_end(const Unpack& saved)
{
    slglPixelStorei(GL_UNPACK_ROW_LENGTH, saved.row_length);
    slglPixelStorei(GL_UNPACK_ALIGNMENT, saved.alignment);
}

// OpenGL ES 3.0 filters float textures only with an extension; without it
// the heights are read unfiltered, which the ground's shading tolerates.
bool float_textures_filter()
{
    if (!g_slgl.info.es)
        return true;
    const char* extensions = g_slgl.info.extensions;
    return extensions && strstr(extensions, "GL_OES_texture_float_linear");
}

void attach(GLuint framebuffer, GLuint texture)
{
    slglBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    slglFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
}

// The placeholder a level shows until its ground is rendered: white, with
// lines every eighth of the side in alternating colours.
unsigned char* placeholder_pattern(int side)
{
    auto* pixels = static_cast<unsigned char*>(mem_alloc(size_t(side) * size_t(side) * 4));
    if (!pixels)
        return nullptr;
    const unsigned char colours[2][4] = {{224, 32, 32, 255}, {32, 32, 224, 255}};
    int step = side / 8 > 0 ? side / 8 : 1;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            unsigned char* p = pixels + (size_t(y) * size_t(side) + size_t(x)) * 4;
            const unsigned char* c = nullptr;
            if (x % step == 0)
                c = colours[(x / step) & 1];
            else if (y % step == 0)
                c = colours[(y / step) & 1];
            if (c)
                memcpy(p, c, 4);
            else
                memset(p, 255, 4);
        }
    }
    return pixels;
}

// The matrices, targets and switches that offscreen rendering changes, put
// back when it ends.
struct Offscreen {
    GLint viewport[4];
    GLint framebuffer;
    GLint depth_test;
    GLint blend;
    GLint clear_colour[4];  // 1.0 reads as the largest int
    int matrix_stack;
    int active_unit;
};

Offscreen offscreen_begin(GLuint framebuffer)
{
    Offscreen saved = {};
    slgl_flush_queue();
    saved.matrix_stack = g_slgl.current_stack;
    saved.active_unit = g_slgl.active_unit;
    slglGetIntegerv(GL_VIEWPORT, saved.viewport);
    slglGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved.framebuffer);
    slglGetIntegerv(GL_DEPTH_TEST, &saved.depth_test);
    slglGetIntegerv(GL_BLEND, &saved.blend);
    slglGetIntegerv(GL_COLOR_CLEAR_VALUE, saved.clear_colour);
    slglMatrixMode(GL_PROJECTION);
    slglPushMatrix();
    slglMatrixMode(GL_MODELVIEW);
    slglPushMatrix();
    slglDisable(GL_DEPTH_TEST);
    slglDisable(GL_BLEND);
    slglBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    return saved;
}

void offscreen_end(const Offscreen& saved)
{
    slglMatrixMode(GL_PROJECTION);
    slglPopMatrix();
    slglMatrixMode(GL_MODELVIEW);
    slglPopMatrix();
    slglBindFramebuffer(GL_FRAMEBUFFER, GLuint(saved.framebuffer));
    slglViewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
    if (saved.depth_test)
        slglEnable(GL_DEPTH_TEST);
    if (saved.blend)
        slglEnable(GL_BLEND);
    const double scale = 1.0 / 2147483647.0;
    slglClearColor(float(saved.clear_colour[0] * scale), float(saved.clear_colour[1] * scale),
                   float(saved.clear_colour[2] * scale), float(saved.clear_colour[3] * scale));
    slglActiveTexture(GLenum(GL_TEXTURE0 + saved.active_unit));
    if (saved.matrix_stack == kStackProjection)
        slglMatrixMode(GL_PROJECTION);
    else if (saved.matrix_stack >= kStackTexture0)
        slglMatrixMode(GL_TEXTURE);
}

// A ground rectangle at height 0, s running along x and t along z.
void ground_quad(float x0, float z0, float x1, float z1)
{
    slglColor(1, 1, 1, 1);
    slglBegin(GL_QUADS);
    slglTexCoord(0, 0);
    slglVertex(x0, 0, z0);
    slglTexCoord(1, 0);
    slglVertex(x1, 0, z0);
    slglTexCoord(1, 1);
    slglVertex(x1, 0, z1);
    slglTexCoord(0, 1);
    slglVertex(x0, 0, z1);
    slglEnd();
}

// Projection and modelview that lay the world rectangle [x0, x1] x
// [z0, z1] of the ground plane over the whole viewport, x to the right and
// z upwards, so that texture rows follow world z.
void ground_projection(float x0, float z0, float x1, float z1)
{
    slglMatrixMode(GL_PROJECTION);
    slglLoadIdentity();
    slglOrtho(x0, x1, z0, z1, -1, 1);
    slglMatrixMode(GL_MODELVIEW);
    slglLoadIdentity();
    // (x, y, z) to (x, z, -y).
    slglRotate(-90, 1, 0, 0);
}

bool create_atlas(TerrainDrawState& s, Terrain& t, GLint max_size)
{
    s.atlas_cells = t.surface_count <= 64 ? 8 : 16;
    int cell = kAtlasCell;
    while (cell > 16 && s.atlas_cells * cell > max_size)
        cell /= 2;
    int side = s.atlas_cells * cell;
    slglActiveTexture(GL_TEXTURE0);
    s.atlas = new_texture(GL_RGBA8, side, side, GL_RGBA, GL_UNSIGNED_BYTE, nullptr,
                          GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
    // Deeper levels would blend neighbouring cells across the 1/16 border
    // a cell is sampled inside of.
    slglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 4);
    slglBindTexture(GL_TEXTURE_2D, 0);

    Offscreen saved = offscreen_begin(s.framebuffer);
    attach(s.framebuffer, s.atlas);
    GLenum status = slglCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        offscreen_end(saved);
        koru_log("Can't render the ground atlas (frame buffer status 0x%04x)\n", status);
        return false;
    }
    slglViewport(0, 0, side, side);
    // A type without a texture shows a plain mid grey.
    slglClearColor(0.5f, 0.5f, 0.5f, 1);
    slglClear(GL_COLOR_BUFFER_BIT);
    slglUseProgram(kProgramUnlit);
    slglSetFogDensity(0);
    slglMatrixMode(GL_PROJECTION);
    slglLoadIdentity();
    slglOrtho(0, s.atlas_cells, 0, s.atlas_cells, -1, 1);
    slglMatrixMode(GL_MODELVIEW);
    slglLoadIdentity();
    slglMatrixMode(GL_TEXTURE);
    slglPushMatrix();
    slglLoadIdentity();
    slglMatrixMode(GL_MODELVIEW);
    slglColor(1, 1, 1, 1);
    int cells = s.atlas_cells * s.atlas_cells;
    for (int i = 0; i < t.surface_count && i < cells; ++i) {
        SurfaceType& type = t.surfaces[i];
        if (!type.texture && s.settings.load_texture && type.texture_name[0])
            type.texture = s.settings.load_texture(type.texture_name);
        if (!type.texture)
            continue;
        // Tile number i: column i mod cells, row i / cells, rows counted
        // from texture row 0.
        float x = float(i % s.atlas_cells), y = float(i / s.atlas_cells);
        ground_bind_unit(0, type.texture);
        slglBegin(GL_QUADS);
        slglTexCoord(0, 0);
        slglVertex(x, y);
        slglTexCoord(1, 0);
        slglVertex(x + 1, y);
        slglTexCoord(1, 1);
        slglVertex(x + 1, y + 1);
        slglTexCoord(0, 1);
        slglVertex(x, y + 1);
        slglEnd();
    }
    slglMatrixMode(GL_TEXTURE);
    slglPopMatrix();
    slglMatrixMode(GL_MODELVIEW);
    offscreen_end(saved);
    ground_bind_unit(0, s.atlas);
    slglGenerateMipmap(GL_TEXTURE_2D);
    slglBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

bool create_levels(TerrainDrawState& s)
{
    int k = s.settings.texture_size;
    GLint min_filter = s.settings.mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    unsigned char* pattern = placeholder_pattern(k);
    if (!pattern)
        return false;
    slglActiveTexture(GL_TEXTURE0);
    for (int i = 0; i < s.level_count; ++i) {
        PyramidLevel& level = s.levels[i];
        // Whole rows of RGBA bytes need no special unpacking.
        Unpack saved = unpack_begin(0, 4);
        level.colour = new_texture(GL_RGBA8, k, k, GL_RGBA, GL_UNSIGNED_BYTE, pattern, min_filter,
                                   GL_LINEAR);
        unpack_end(saved);
        level.normals = new_texture(GL_RGBA8, k, k, GL_RGBA, GL_UNSIGNED_BYTE, nullptr,
                                    min_filter, GL_LINEAR);
        level.specular = new_texture(GL_RGBA8, k, k, GL_RGBA, GL_UNSIGNED_BYTE, nullptr,
                                     min_filter, GL_LINEAR);
    }
    slglBindTexture(GL_TEXTURE_2D, 0);
    mem_free(pattern);

    // Until rendered, the ground is flat and fully lit, without specular.
    Offscreen saved = offscreen_begin(s.framebuffer);
    slglViewport(0, 0, k, k);
    bool complete = true;
    for (int i = 0; i < s.level_count && complete; ++i) {
        attach(s.framebuffer, s.levels[i].normals);
        GLenum status = slglCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            koru_log("Can't render the ground textures (frame buffer status 0x%04x)\n", status);
            complete = false;
            break;
        }
        slglClearColor(0.5f, 1, 0.5f, 1);
        slglClear(GL_COLOR_BUFFER_BIT);
        attach(s.framebuffer, s.levels[i].specular);
        slglClearColor(0, 0, 0, 1);
        slglClear(GL_COLOR_BUFFER_BIT);
    }
    offscreen_end(saved);
    if (!complete)
        return false;
    if (s.settings.mipmaps) {
        for (int i = 0; i < s.level_count; ++i) {
            const uint32_t textures[3] = {s.levels[i].colour, s.levels[i].normals,
                                          s.levels[i].specular};
            for (uint32_t texture : textures) {
                ground_bind_unit(0, texture);
                slglGenerateMipmap(GL_TEXTURE_2D);
            }
        }
        slglBindTexture(GL_TEXTURE_2D, 0);
    }
    return true;
}

// The mapping from a ground point to its texel centre in the light map
// (a sample c sits at the centre of texel c), for the normals pass.
void set_light_map_matrix(const TerrainDrawState& s)
{
    float a = 1.0f / (s.spacing * float(s.samples - 1));
    float b = 0.5f / float(s.samples - 1);
    float m[16] = {};
    m[0] = a;   // s from x
    m[9] = a;   // t from z
    m[12] = b;
    m[13] = b;
    m[15] = 1;
    slglActiveTexture(GL_TEXTURE1);
    slglMatrixMode(GL_TEXTURE);
    slglPushMatrix();
    slglLoadMatrix(m);
    slglMatrixMode(GL_MODELVIEW);
    slglActiveTexture(GL_TEXTURE0);
}

void restore_light_map_matrix()
{
    slglActiveTexture(GL_TEXTURE1);
    slglMatrixMode(GL_TEXTURE);
    slglPopMatrix();
    slglMatrixMode(GL_MODELVIEW);
    slglActiveTexture(GL_TEXTURE0);
}

void draw_decals(const TerrainDrawState& s, TerrainPass pass, float x0, float z0, float x1,
                 float z1)
{
    if (s.decal_drawer)
        s.decal_drawer(pass, x0, z0, x1, z1, s.decal_user);
}

void render_sub_block(TerrainDrawState& s, PyramidLevel& level, int block)
{
    SubBlockRect r = pyramid_sub_block_rect(level.window, block);
    float x0 = r.x0 * s.spacing, z0 = r.z0 * s.spacing;
    float x1 = r.x1 * s.spacing, z1 = r.z1 * s.spacing;
    int quarter = s.settings.texture_size / kSubBlocksPerSide;
    slglViewport(block % kSubBlocksPerSide * quarter, block / kSubBlocksPerSide * quarter, quarter,
                 quarter);
    ground_projection(x0, z0, x1, z1);

    // Colour: the surface tiles through the tile map.
    attach(s.framebuffer, level.colour);
    slglUseProgram(kProgramTilemap);
    slglSetTilemap(1.0f / s.spacing, 1.0f / float(s.tiles_per_side), 1.0f / float(s.atlas_cells));
    ground_bind_unit(1, s.tile_map);
    ground_bind_unit(0, s.atlas);
    ground_quad(x0, z0, x1, z1);
    draw_decals(s, kTerrainPassColour, x0, z0, x1, z1);

    // Normals and light: a flat normal under the light map, then decals.
    attach(s.framebuffer, level.normals);
    slglUseProgram(kProgramTerrainNormals);
    ground_bind_unit(1, s.light);
    ground_bind_unit(0, g_slgl.flat_normal_texture);
    ground_quad(x0, z0, x1, z1);
    draw_decals(s, kTerrainPassNormals, x0, z0, x1, z1);

    // Specular: none of the ground's own; the tile program over a single
    // black texel clears the block without touching anything outside it.
    attach(s.framebuffer, level.specular);
    slglUseProgram(kProgramTilemap);
    ground_bind_unit(1, s.tile_map);
    ground_bind_unit(0, g_slgl.black_texture);
    ground_quad(x0, z0, x1, z1);
    draw_decals(s, kTerrainPassSpecular, x0, z0, x1, z1);

    level.window.valid = uint16_t(level.window.valid | (1u << block));
}

struct HeightUpload {
    const float* heights;
    int samples;
};

void upload_block(const BlockRect& rect, void* user)
{
    const auto* up = static_cast<const HeightUpload*>(user);
    const float* first = up->heights + size_t(rect.z) * size_t(up->samples) + size_t(rect.x);
    slglTexSubImage2D(GL_TEXTURE_2D, 0, rect.x, rect.z, rect.width, rect.height, GL_RED, GL_FLOAT,
                      first);
}

}  // namespace

bool ground_textures_create(TerrainDrawState& s, Terrain& t)
{
    GLint max_size = 0;
    slglGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    if (max_size < 128)
        max_size = 128;
    while (s.settings.texture_size > max_size)
        s.settings.texture_size /= 2;

    int side = s.samples - 1;
    slglActiveTexture(GL_TEXTURE0);
    // The last row and column of samples are left out: the heights texture
    // keeps power-of-two sides, and the shader clamps to the edge.
    Unpack saved = unpack_begin(s.samples, 4);
    GLint height_filter = float_textures_filter() ? GL_LINEAR : GL_NEAREST;
    s.heights = new_texture(GL_R32F, side, side, GL_RED, GL_FLOAT, t.heights, height_filter,
                            height_filter);
    slglPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    s.light = new_texture(GL_R8, side, side, GL_RED, GL_UNSIGNED_BYTE, t.light_map,
                          GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
    slglGenerateMipmap(GL_TEXTURE_2D);
    slglPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    s.tile_map = new_texture(GL_R8, s.tiles_per_side, s.tiles_per_side, GL_RED, GL_UNSIGNED_BYTE,
                             t.tile_map, GL_NEAREST, GL_NEAREST);
    unpack_end(saved);
    slglBindTexture(GL_TEXTURE_2D, 0);

    GLuint framebuffer = 0;
    slglGenFramebuffers(1, &framebuffer);
    s.framebuffer = framebuffer;
    if (!s.heights || !s.light || !s.tile_map || !s.framebuffer) {
        koru_log("Can't create the ground textures\n");
        return false;
    }
    if (!create_atlas(s, t, max_size) || !create_levels(s))
        return false;
    GLenum error = slglGetError();
    if (error != GL_NO_ERROR) {
        koru_log("Can't create the ground textures (GL error 0x%04x)\n", error);
        return false;
    }
    return true;
}

void ground_textures_free(TerrainDrawState& s)
{
    for (int i = 0; i < s.level_count; ++i) {
        delete_texture(s.levels[i].colour);
        delete_texture(s.levels[i].normals);
        delete_texture(s.levels[i].specular);
    }
    delete_texture(s.heights);
    delete_texture(s.light);
    delete_texture(s.tile_map);
    delete_texture(s.atlas);
    if (s.framebuffer) {
        GLuint framebuffer = s.framebuffer;
        slglDeleteFramebuffers(1, &framebuffer);
    }
    s.framebuffer = 0;
}

void ground_upload_tile_map(TerrainDrawState& s, const Terrain& t)
{
    if (!s.tile_map || !t.tile_map || t.tiles_per_side != s.tiles_per_side)
        return;
    // Sent through the active unit, whose binding is put back after.
    GLint bound = 0;
    slglGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    slglBindTexture(GL_TEXTURE_2D, s.tile_map);
    Unpack saved = unpack_begin(0, 1);
    slglTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, s.tiles_per_side, s.tiles_per_side, GL_RED,
                      GL_UNSIGNED_BYTE, t.tile_map);
    unpack_end(saved);
    slglBindTexture(GL_TEXTURE_2D, GLuint(bound));
}

int ground_upload_heights(TerrainDrawState& s, const Terrain& t, int max_blocks)
{
    if (dirty_blocks_count(s.blocks) == 0)
        return 0;
    // Sent through the active unit, whose binding is put back after.
    GLint bound = 0;
    slglGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    slglBindTexture(GL_TEXTURE_2D, s.heights);
    Unpack saved = unpack_begin(s.samples, 4);
    HeightUpload up = {t.heights, t.samples};
    int uploads = dirty_blocks_take(s.blocks, max_blocks, upload_block, &up);
    unpack_end(saved);
    slglBindTexture(GL_TEXTURE_2D, GLuint(bound));
    return uploads;
}

int ground_refresh_pyramid(TerrainDrawState& s, float camera_x, float camera_z,
                           PyramidRefresh how)
{
    bool all = how == kRefreshEverything;
    int root = 2 << s.size_exponent;
    for (int i = 0; i + 1 < s.level_count; ++i) {
        PyramidWindow& w = s.levels[i].window;
        int ox = pyramid_window_origin(camera_x, w.size, root);
        int oz = pyramid_window_origin(camera_z, w.size, root);
        if (ox != w.origin_x || oz != w.origin_z) {
            w.origin_x = ox;
            w.origin_z = oz;
            w.valid = 0;
        }
    }
    int blocks[kMaxPyramidLevels][kSubBlockCount];
    int counts[kMaxPyramidLevels] = {};
    int total = 0;
    int budget = how == kRefreshSome ? s.settings.sub_blocks_per_frame : kSubBlockCount;
    for (int i = 0; i < s.level_count; ++i) {
        if (all)
            s.levels[i].window.valid = 0;
        counts[i] = pyramid_stale_sub_blocks(s.levels[i].window, camera_x, camera_z, budget,
                                             blocks[i]);
        total += counts[i];
    }
    if (total == 0)
        return 0;

    Offscreen saved = offscreen_begin(s.framebuffer);
    set_light_map_matrix(s);
    for (int i = 0; i < s.level_count; ++i) {
        for (int k = 0; k < counts[i]; ++k)
            render_sub_block(s, s.levels[i], blocks[i][k]);
    }
    restore_light_map_matrix();
    offscreen_end(saved);
    if (s.settings.mipmaps) {
        for (int i = 0; i < s.level_count; ++i) {
            if (!counts[i])
                continue;
            const uint32_t textures[3] = {s.levels[i].colour, s.levels[i].normals,
                                          s.levels[i].specular};
            for (uint32_t texture : textures) {
                ground_bind_unit(0, texture);
                slglGenerateMipmap(GL_TEXTURE_2D);
            }
        }
    }
    return total;
}
