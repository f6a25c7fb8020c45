// The slgl wrapper: start-up, the command queue and its replay, matrix
// stacks, immediate GL operations and the uniform plumbing. Immediate-mode
// batching is in immediate.cpp, program creation in shaders.cpp.
#include "render/gl_wrapper.h"

#include "platform/log.h"
#include "render/gl_api.h"

#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// The single instance of the wrapper state; the functions in this file keep all their queues,
// stacks, caches and GL object names here, and slgl_reset_state gives it its start values.
SlglState g_slgl;

namespace {

// Indexed like the matrix stacks: 0 is modelview, 1 is projection and 2 + n is the texture matrix
// of unit n, so upload_dirty_matrices can look up the name of stack k as entry k.
const char* const kMatrixUniformNames[kMatrixUniformCount] = {
    "u_modelview", "u_projection", "u_texture0", "u_texture1", "u_texture2",
    "u_texture3",  "u_texture4",   "u_texture5", "u_texture6", "u_texture7",
};

// Indexed by LightUniform, so the order of these names must follow that enum entry for entry.
const char* const kLightUniformNames[kLightUniformCount] = {
    "u_fog_color",        "u_fog_density",    "u_ambient", "u_diffuse", "u_shininess",
    "u_specular_color",   "u_light_position", "u_nbones",  "u_bone_c",  "u_bone_t",
    "u_bone_r",
};

// Indexed by TerrainUniform; the order must follow that enum.
const char* const kTerrainUniformNames[kTerrainUniformCount] = {
    "u_spacing", "u_spacing_inv", "u_meshoffset", "u_meshscale",
    "u_texoffset", "u_texscale", "u_heights_dim_inv",
};

// Indexed by TilemapUniform, whose order differs from the setter's argument order, so entries must
// follow the enum and not slglSetTilemap.
const char* const kTilemapUniformNames[kTilemapUniformCount] = {
    "u_spacing_inv", "u_atlas_dim_inv", "u_tilemap_dim_inv",
};

// Argument words of each opcode (index = opcode).
constexpr int kArgumentWords[21] = {0, 1, 2, 2, 1, 1, 1, 3, 4, 1, 6, 16, 0, 1, 16, 6, 0, 0, 4, 3, 3};

// Reinterprets the float's bits as a queue word without any numeric conversion, so 1.5f travels
// through the queue bit for bit and real() gets exactly 1.5f back.
uint32_t word(float value)
{
    return std::bit_cast<uint32_t>(value);
}

float real(uint32_t value)
{
    return std::bit_cast<float>(value);
}

// Keeps the driver's own pointer, or the literal "NULL" when the driver gives none, so GlInfo
// strings are never null when handed to sscanf or printed with %s.
const char* gl_string(GLenum name)
{
    const GLubyte* text = gl.GetString(name);
    return text ? reinterpret_cast<const char*>(text) : "NULL";
}

// --- Matrix stacks ---------------------------------------------------------

Mat4& current_top()
{
    // The top of stack s sits at index depth[s]; callers write through this reference, so each
    // must set the stack's dirty bit itself.
    int s = g_slgl.current_stack;
    return g_slgl.stacks[s][g_slgl.depth[s]];
}

void post_multiply(const Mat4& m)
{
    Mat4& top = current_top();
    // Combines the top with m, the top as left operand, and marks only the selected stack for
    // upload before the next draw.
    top = mat4_multiply(top, m);
    g_slgl.dirty |= 1u << g_slgl.current_stack;
}

void select_matrix_mode(GLenum mode)
{
    // Modes other than these three are ignored and leave the selected stack as it was; GL_TEXTURE
    // picks the stack of the active unit, e.g. unit 3 selects stack 2 + 3 = 5.
    if (mode == GL_MODELVIEW)
        g_slgl.current_stack = kStackModelview;
    else if (mode == GL_PROJECTION)
        g_slgl.current_stack = kStackProjection;
    else if (mode == GL_TEXTURE)
        g_slgl.current_stack = kStackTexture0 + g_slgl.active_unit;
}

void select_texture_unit(GLenum unit_enum)
{
    // GL receives the unit before the range check; the check below guards only the wrapper's own
    // unit and stack selection.
    gl.ActiveTexture(unit_enum);
    // Unsigned subtraction makes an enum below GL_TEXTURE0 wrap to a huge value, so one comparison
    // rejects both ends; GL_TEXTURE3 gives 3.
    uint32_t unit = unit_enum - GL_TEXTURE0;
    if (unit >= uint32_t(kTextureUnits)) {
        koru_log("Error: glActiveTexture out of range\n");
        return;
    }
    g_slgl.active_unit = int(unit);
    // A texture stack that is selected follows the unit: with stack 4 (unit 2) selected, switching
    // to unit 5 selects stack 7, while modelview or projection stays selected.
    if (g_slgl.current_stack >= kStackTexture0)
        g_slgl.current_stack = kStackTexture0 + int(unit);
}

void push_matrix()
{
    int s = g_slgl.current_stack;
    // Index 31 is the last level, so a push at depth 31 has no room and is refused.
    if (g_slgl.depth[s] == kMatrixStackDepth - 1) {
        koru_log("Error: slglPushMatrix overflowed\n");
        return;
    }
    // The new top starts as a copy of the old one, so the visible matrix is unchanged and no dirty
    // bit is set.
    g_slgl.stacks[s][g_slgl.depth[s] + 1] = g_slgl.stacks[s][g_slgl.depth[s]];
    ++g_slgl.depth[s];
}

void pop_matrix()
{
    int s = g_slgl.current_stack;
    if (g_slgl.depth[s] == 0) {
        koru_log("Error: slglPopMatrix with empty stack\n");
        return;
    }
    // Popping exposes a different matrix, so the stack must be uploaded again.
    --g_slgl.depth[s];
    g_slgl.dirty |= 1u << s;
}

// --- Drawing ---------------------------------------------------------------

void refuse_fixed_pipeline()
{
    // Slot 0 has no program to receive matrices or draw with, so any draw while it is current ends
    // the process.
    if (g_slgl.current_slot == kProgramNone)
        slgl_fatal("Error: Fixed shader used\n");
}

GLuint current_program()
{
    // Slot 0 and any slot whose program was never built hold 0, since slgl_reset_state zeroes
    // every slot.
    return g_slgl.slots[g_slgl.current_slot].program;
}

void upload_dirty_matrices()
{
    if (g_slgl.dirty == 0)
        return;
    // Only bits 0 to 9 are examined, so the all-ones mask set by slglUseProgram simply means every
    // stack.
    for (int k = 0; k < kMatrixStackCount; ++k) {
        if (!(g_slgl.dirty & (1u << k)))
            continue;
        int32_t& location = g_slgl.matrix_locations[g_slgl.current_slot][k];
        // -2 marks a location never asked for; GL answers -1 for a uniform the program lacks and
        // that -1 is kept, so a missing matrix uniform is looked up only once per slot.
        if (location == -2)
            location = gl.GetUniformLocation(current_program(), kMatrixUniformNames[k]);
        if (location >= 0)
            gl.UniformMatrix4fv(location, 1, GL_FALSE, g_slgl.stacks[k][g_slgl.depth[k]].m);
    }
    // All bits are cleared, including those of stacks the program has no uniform for, so those are
    // not tried again until they change or the program switches.
    g_slgl.dirty = 0;
}

void replay_queue()
{
    // Reads the words as an opcode followed by kArgumentWords[opcode] arguments and runs each
    // command against GL and the CPU matrix stacks in the order they were queued.
    const uint32_t* q = g_slgl.queue;
    uint32_t fill = g_slgl.queue_fill;
    uint32_t i = 0;
    while (i < fill) {
        uint32_t opcode = q[i++];
        // Opcode 0, any opcode above 20, or arguments that would run past fill end the process;
        // the check comes before a is formed.
        if (opcode < kOpActiveTexture || opcode > kOpTranslate ||
            i + uint32_t(kArgumentWords[opcode]) > fill)
            slgl_fatal("Invalid GL command queued\n");
        const uint32_t* a = q + i;
        i += uint32_t(kArgumentWords[opcode]);
        switch (opcode) {
        case kOpActiveTexture:
            select_texture_unit(a[0]);
            break;
        case kOpBindTexture:
            gl.BindTexture(a[0], a[1]);
            break;
        case kOpBlendFunc:
            gl.BlendFunc(a[0], a[1]);
            break;
        case kOpDepthFunc:
            gl.DepthFunc(a[0]);
            break;
        case kOpDepthMask:
            // Only the low byte carries the GLboolean that slglDepthMask widened to a word.
            gl.DepthMask(GLboolean(a[0] & 0xFF));
            break;
        case kOpDisable:
            gl.Disable(a[0]);
            break;
        case kOpDrawArrays:
            // Queued draws read batch data that slgl_flush_queue uploaded before the replay
            // started; matrix commands earlier in the queue have already changed the stacks, so
            // they are uploaded here first.
            refuse_fixed_pipeline();
            upload_dirty_matrices();
            gl.DrawArrays(a[0], GLint(a[1]), GLsizei(a[2]));
            break;
        case kOpDrawIndexed: {
            refuse_fixed_pipeline();
            upload_dirty_matrices();
            // The first index counts 16-bit indices, so it is turned into a byte offset into the
            // bound index buffer: first index 6 gives offset 12.
            uintptr_t offset = uintptr_t(a[0]) * sizeof(uint16_t);
            // Always drawn as triangles; the range names the vertices the indices use, e.g. first
            // vertex 4 with 8 vertices gives 4 to 11.
            gl.DrawRangeElements(GL_TRIANGLES, a[2], a[2] + a[3] - 1, GLsizei(a[1]),
                                 GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(offset));
            break;
        }
        case kOpEnable:
            gl.Enable(a[0]);
            break;
        case kOpFrustum:
            post_multiply(mat4_frustum(real(a[0]), real(a[1]), real(a[2]), real(a[3]),
                                       real(a[4]), real(a[5])));
            break;
        case kOpLoadMatrix:
            // The 16 column-major words are copied straight over the top matrix.
            memcpy(current_top().m, a, sizeof(Mat4));
            g_slgl.dirty |= 1u << g_slgl.current_stack;
            break;
        case kOpLoadIdentity:
            current_top() = mat4_identity();
            g_slgl.dirty |= 1u << g_slgl.current_stack;
            break;
        case kOpMatrixMode:
            select_matrix_mode(a[0]);
            break;
        case kOpMultMatrix: {
            Mat4 m;
            // Rebuilds the matrix from its words before combining it with the top.
            memcpy(m.m, a, sizeof m);
            post_multiply(m);
            break;
        }
        case kOpOrtho:
            post_multiply(mat4_ortho(real(a[0]), real(a[1]), real(a[2]), real(a[3]), real(a[4]),
                                     real(a[5])));
            break;
        case kOpPopMatrix:
            pop_matrix();
            break;
        case kOpPushMatrix:
            push_matrix();
            break;
        case kOpRotate:
            post_multiply(mat4_rotation(real(a[0]), real(a[1]), real(a[2]), real(a[3])));
            break;
        case kOpScale:
            post_multiply(mat4_scaling(real(a[0]), real(a[1]), real(a[2])));
            break;
        case kOpTranslate:
            post_multiply(mat4_translation(real(a[0]), real(a[1]), real(a[2])));
            break;
        }
    }
}

// The arguments are passed from the initializer list's contiguous storage, so no copy is needed
// before queuing.
void queue_words(uint32_t opcode, std::initializer_list<uint32_t> args)
{
    slgl_queue_command(opcode, args.begin(), int(args.size()));
}

// Converts each float to its bit pattern into a buffer of at most 16 words; callers here pass 3, 4
// or 6 values.
void queue_floats(uint32_t opcode, std::initializer_list<float> args)
{
    uint32_t words[16];
    int n = 0;
    for (float f : args)
        words[n++] = word(f);
    slgl_queue_command(opcode, words, n);
}

// --- Uniforms --------------------------------------------------------------

// Location of a lighting or bone uniform in the current program, looked up
// again as long as the program has none.
GLint light_location(LightUniform u)
{
    // Indexed by slot and uniform, so each program keeps its own lighting and bone locations.
    int32_t& location = g_slgl.light_locations[g_slgl.current_slot][u];
    if (location == -1)
        location = gl.GetUniformLocation(current_program(), kLightUniformNames[u]);
    return location;
}

GLint terrain_location(TerrainUniform u)
{
    // One cache shared by every slot: the location found in whichever program is current at the
    // first lookup is reused afterwards, which is why these setters expect "terrain" current.
    int32_t& location = g_slgl.terrain_locations[u];
    if (location == -1)
        location = gl.GetUniformLocation(current_program(), kTerrainUniformNames[u]);
    return location;
}

GLint tilemap_location(TilemapUniform u)
{
    // A single cache for all slots, as with the terrain uniforms, filled from the program current
    // at the first lookup.
    int32_t& location = g_slgl.tilemap_locations[u];
    if (location == -1)
        location = gl.GetUniformLocation(current_program(), kTilemapUniformNames[u]);
    return location;
}

// Every setter flushes first so the values reach the program the queued
// draws before it were meant for; with no program there is nothing to set.
bool begin_uniform_update()
{
    slgl_flush_queue();
    return current_program() != 0;
}

void set_light_vec3(LightUniform u, float x, float y, float z)
{
    if (!begin_uniform_update())
        return;
    GLint location = light_location(u);
    const float v[3] = {x, y, z};
    // A location below 0 means the program lacks the uniform, and the value is dropped.
    if (location >= 0)
        gl.Uniform3fv(location, 1, v);
}

void set_light_float(LightUniform u, float value)
{
    if (!begin_uniform_update())
        return;
    GLint location = light_location(u);
    if (location >= 0)
        gl.Uniform1f(location, value);
}

void set_terrain_float(TerrainUniform u, float value)
{
    // This helper neither flushes nor checks for a program; the public setters call
    // begin_uniform_update before it.
    GLint location = terrain_location(u);
    if (location >= 0)
        gl.Uniform1f(location, value);
}

void set_terrain_vec2(TerrainUniform u, float x, float y)
{
    GLint location = terrain_location(u);
    const float v[2] = {x, y};
    if (location >= 0)
        gl.Uniform2fv(location, 1, v);
}

void set_tilemap_float(TilemapUniform u, float value)
{
    GLint location = tilemap_location(u);
    if (location >= 0)
        gl.Uniform1f(location, value);
}

}  // namespace

// --- Start-up ----------------------------------------------------------------

void slgl_reset_state()
{
    // Touches no GL object, only CPU values, so it can run before a context exists.
    SlglState& s = g_slgl;
    // The strings start as "NULL", matching what gl_string reports when the driver returns
    // nothing.
    s.info = GlInfo{"NULL", "NULL", "NULL", "NULL", "NULL", 0, 0, false, 0, 0};
    // Zeroes program and shader names, so current_program() returns 0 for every slot until
    // programs are built.
    for (ProgramSlotObjects& slot : s.slots)
        slot = ProgramSlotObjects{};
    s.current_slot = kProgramNone;
    for (int slot = 0; slot < kProgramSlotCount; ++slot) {
        // Matrix caches start at -2, since for them -1 is kept as the answer "uniform absent"; the
        // light caches below use -1 and ask again each time.
        for (int32_t& location : s.matrix_locations[slot])
            location = -2;
        for (int32_t& location : s.light_locations[slot])
            location = -1;
    }
    for (int32_t& location : s.terrain_locations)
        location = -1;
    for (int32_t& location : s.tilemap_locations)
        location = -1;
    s.envmat_location = -1;

    for (int k = 0; k < kMatrixStackCount; ++k) {
        // Only level 0 needs a value; higher levels are written by a push before they can be read.
        s.stacks[k][0] = mat4_identity();
        s.depth[k] = 0;
    }
    s.active_unit = 0;
    s.current_stack = kStackModelview;
    // Nothing is marked yet; slglUseProgram marks every stack when a program is chosen.
    s.dirty = 0;
    s.queue_fill = 0;

    ImmediateBatch& b = s.batch;
    b.first_vertex = b.vertex_count = b.first_index = b.index_count = 0;
    b.mode = GL_POINTS;
    // Vertices given without colour or texture coordinate get opaque white and (0, 0, 0, 1).
    const float white[4] = {1, 1, 1, 1};
    const float texcoord[4] = {0, 0, 0, 1};
    memcpy(b.color, white, sizeof white);
    memcpy(b.texcoord, texcoord, sizeof texcoord);
    b.loop_vertex = ImmediateVertex{};
    b.loop_pending = false;
    // Zero names make slgl_create_batch_objects build new objects instead of returning early.
    b.vertex_array = b.vertex_buffer = b.index_buffer = 0;

    s.stats = SlglStats{};
    s.white_texture = s.black_texture = s.flat_normal_texture = 0;
}

void slgl_fatal(const char* text)
{
    koru_log("%s", text);
    fputs(text, stderr);
    fflush(stderr);
    exit(1);
}

bool slgl_init(void* (*get_proc)(const char* name))
{
    // Resetting first means a second call starts from empty caches, identity stacks and no
    // programs.
    slgl_reset_state();
    // Clearing every entry point makes slgl_ready answer false until loading has run.
    gl = GlEntryPoints{};
    if (!get_proc) {
        koru_log("Can't initialise GL: no procedure lookup\n");
        return false;
    }
    // The number of names get_proc could not provide; it decides the result further down.
    int missing = gl_load_entry_points(get_proc);
    // Without these two, the driver cannot be queried at all.
    if (!gl.GetString || !gl.GetError)
        return false;

    GlInfo& info = g_slgl.info;
    info.vendor = gl_string(GL_VENDOR);
    info.renderer = gl_string(GL_RENDERER);
    info.version = gl_string(GL_VERSION);
    info.extensions = gl_string(GL_EXTENSIONS);
    info.shading_language = gl_string(GL_SHADING_LANGUAGE_VERSION);
    // A core profile has no extension string and flags the query as an
    // error; leave no error behind for the first caller of glGetError.
    for (int i = 0; i < 8 && gl.GetError() != GL_NO_ERROR; ++i) {
    }

    // "OpenGL ES 3.2 Mesa" is read as ES 3.2; "4.6.0 NVIDIA" fails this pattern and the next one
    // reads it as 4.6; anything else gives 0.0.
    if (sscanf(info.version, "OpenGL ES %d.%d", &info.major, &info.minor) == 2) {
        info.es = true;
    } else if (sscanf(info.version, "%d.%d", &info.major, &info.minor) != 2) {
        // A failed sscanf may already have stored the major number, so both are reset.
        info.major = info.minor = 0;
    }
    // ES reports e.g. "OpenGL ES GLSL ES 3.20", which gives 3 and 20; desktop strings such as
    // "4.60" give 4 and 60.
    const char* glsl_format = info.es ? "OpenGL ES GLSL ES %d.%d" : "%d.%d";
    if (sscanf(info.shading_language, glsl_format, &info.glsl_major, &info.glsl_minor) != 2)
        info.glsl_major = info.glsl_minor = 0;

    // With entry points missing, a supported version fails here, while an older one returns true
    // and is left to the caller's slgl_version_supported check.
    if (missing > 0)
        return !slgl_version_supported();
    // Vertex arrays exist only from version 3 on, so older contexts get no batch objects.
    if (info.major > 2)
        slgl_create_batch_objects();
    return true;
}

void slgl_log_info()
{
    // The shading language string is read at start-up but not logged here.
    koru_log("GL_VENDOR: %s\n", g_slgl.info.vendor);
    koru_log("GL_RENDERER: %s\n", g_slgl.info.renderer);
    koru_log("GL_VERSION: %s\n", g_slgl.info.version);
    koru_log("GL_EXTENSIONS: %s\n", g_slgl.info.extensions);
}

bool slgl_version_supported()
{
    const GlInfo& info = g_slgl.info;
    // Desktop 3.0 gives false, 3.1 and 4.6 give true, ES 3.0 gives true and ES 2.0 false.
    return info.major > 3 || (info.major == 3 && info.minor >= 1) || (info.es && info.major >= 3);
}

bool slgl_ready()
{
    // Covers only the entry points that create, fill and query textures, not the drawing ones.
    return gl.GetError && gl.GenTextures && gl.BindTexture && gl.DeleteTextures && gl.TexImage2D &&
           gl.TexSubImage2D && gl.TexParameteri && gl.PixelStorei && gl.GetIntegerv;
}

bool slgl_create_default_textures()
{
    struct Default {
        GLuint* name;
        uint8_t rgba[4];
    };
    // Each entry pairs the state field that receives the texture name with its single RGBA texel.
    Default defaults[3] = {
        {&g_slgl.white_texture, {255, 255, 255, 255}},
        {&g_slgl.black_texture, {0, 0, 0, 255}},
        {&g_slgl.flat_normal_texture, {128, 128, 255, 255}},
    };
    for (Default& d : defaults) {
        // These calls go through the slgl functions: the bind is queued, and the next
        // slglTexParameteri flushes it first, so parameters and image land on the texture just
        // bound.
        slglGenTextures(1, d.name);
        slglBindTexture(GL_TEXTURE_2D, *d.name);
        slglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        slglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        slglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        slglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        slglTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, d.rgba);
    }
    // The unbind is queued too; slglGetError flushes it before reading the error.
    slglBindTexture(GL_TEXTURE_2D, 0);
    // One error read covers all three textures, so a failure cannot be traced to one of them.
    GLenum error = slglGetError();
    if (error != GL_NO_ERROR || !g_slgl.white_texture || !g_slgl.black_texture ||
        !g_slgl.flat_normal_texture) {
        koru_log("Can't create the default textures (GL error 0x%04x)\n", error);
        return false;
    }
    return true;
}

void slgl_begin_frame_stats()
{
    g_slgl.stats = SlglStats{};
}

void slgl_create_batch_objects()
{
    ImmediateBatch& b = g_slgl.batch;
    // Objects already exist; repeated calls keep them.
    if (b.vertex_array)
        return;
    GLint saved_array = 0, saved_vertex_array = 0;
    // These two bindings are saved for restoring afterwards; the element buffer binding belongs to
    // the vertex array, so restoring the saved array also brings back the caller's element
    // binding.
    gl.GetIntegerv(GL_VERTEX_ARRAY_BINDING, &saved_vertex_array);
    gl.GetIntegerv(GL_ARRAY_BUFFER_BINDING, &saved_array);
    gl.GenVertexArrays(1, &b.vertex_array);
    gl.GenBuffers(1, &b.vertex_buffer);
    gl.GenBuffers(1, &b.index_buffer);
    gl.BindVertexArray(b.vertex_array);
    gl.BindBuffer(GL_ARRAY_BUFFER, b.vertex_buffer);
    // Allocates the full capacity with no data: 8192 vertices of 48 bytes make 393216 bytes, and
    // 24576 16-bit indices make 49152 bytes.
    gl.BufferData(GL_ARRAY_BUFFER, sizeof b.vertices, nullptr, GL_DYNAMIC_DRAW);
    // Bound while the batch vertex array is bound, so that array records the index buffer for
    // later draws.
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.index_buffer);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof b.indices, nullptr, GL_DYNAMIC_DRAW);
    const GLsizei stride = sizeof(ImmediateVertex);
    // Position, texture coordinate and colour are four floats each at offsets 0, 16 and 32 of the
    // 48-byte vertex, following ImmediateVertex.
    gl.VertexAttribPointer(kAttribPosition, 4, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void*>(offsetof(ImmediateVertex, position)));
    gl.VertexAttribPointer(kAttribTexcoord, 4, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void*>(offsetof(ImmediateVertex, texcoord)));
    gl.VertexAttribPointer(kAttribColor, 4, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void*>(offsetof(ImmediateVertex, color)));
    gl.EnableVertexAttribArray(kAttribPosition);
    gl.EnableVertexAttribArray(kAttribTexcoord);
    gl.EnableVertexAttribArray(kAttribColor);
    gl.BindVertexArray(GLuint(saved_vertex_array));
    gl.BindBuffer(GL_ARRAY_BUFFER, GLuint(saved_array));
}

// --- Queue -------------------------------------------------------------------

void slgl_queue_command(uint32_t opcode, const uint32_t* args, int arg_count)
{
    // Flushes when the opcode and its arguments would pass kQueueWords: with 1048560 words used, a
    // 16-argument command needs 17 more, 1048577 > 1048576, so earlier commands are replayed first
    // and order is kept.
    if (g_slgl.queue_fill + 1 + uint32_t(arg_count) > kQueueWords)
        slgl_flush_queue();
    uint32_t* out = g_slgl.queue + g_slgl.queue_fill;
    out[0] = opcode;
    // Commands with no arguments pass a null pointer, which is never read.
    if (arg_count > 0)
        memcpy(out + 1, args, size_t(arg_count) * sizeof(uint32_t));
    g_slgl.queue_fill += 1 + uint32_t(arg_count);
}

void slgl_flush_queue()
{
    ImmediateBatch& b = g_slgl.batch;
    // The sums include the current primitive's vertices and indices, so everything written to the
    // batch is uploaded; the reset at the end then empties it.
    int vertices = b.first_vertex + b.vertex_count;
    int indices = b.first_index + b.index_count;
    bool bound = false;
    GLint saved_vertex_array = 0, saved_array = 0, saved_elements = 0;
    // With an empty batch no binding is queried or changed.
    if (vertices > 0) {
        gl.GetIntegerv(GL_VERTEX_ARRAY_BINDING, &saved_vertex_array);
        gl.GetIntegerv(GL_ARRAY_BUFFER_BINDING, &saved_array);
        gl.GetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &saved_elements);
        gl.BindVertexArray(b.vertex_array);
        gl.BindBuffer(GL_ARRAY_BUFFER, b.vertex_buffer);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.index_buffer);
        // Orphaning the old storage lets the driver keep drawing from it
        // while this batch goes into fresh memory.
        gl.BufferData(GL_ARRAY_BUFFER, sizeof b.vertices, nullptr, GL_DYNAMIC_DRAW);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof b.indices, nullptr, GL_DYNAMIC_DRAW);
        // Only the filled part is sent: 100 vertices send 4800 bytes.
        gl.BufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertices) * GLsizeiptr(sizeof(ImmediateVertex)),
                         b.vertices);
        if (indices > 0)
            gl.BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(indices) * 2, b.indices);
        bound = true;
    }
    // The upload comes before the replay because queued draws read batch vertices and indices by
    // offset.
    replay_queue();
    g_slgl.queue_fill = 0;
    if (bound) {
        // Restores the caller's bindings in the reverse of the order the batch objects were bound.
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(saved_elements));
        gl.BindBuffer(GL_ARRAY_BUFFER, GLuint(saved_array));
        gl.BindVertexArray(GLuint(saved_vertex_array));
    }
    // After a flush the batch is empty, so offsets recorded by later draws start from 0 again.
    b.first_vertex = b.vertex_count = b.first_index = b.index_count = 0;
}

// --- Queued operations ---------------------------------------------------------

void slglActiveTexture(GLenum unit)
{
    // Recorded only; GL and the texture-matrix selection change when the queue is replayed.
    queue_words(kOpActiveTexture, {unit});
}

void slglBindTexture(GLenum target, GLuint texture)
{
    queue_words(kOpBindTexture, {target, texture});
}

void slglBlendFunc(GLenum source, GLenum destination)
{
    queue_words(kOpBlendFunc, {source, destination});
}

void slglDepthFunc(GLenum function)
{
    queue_words(kOpDepthFunc, {function});
}

void slglDepthMask(GLboolean flag)
{
    // The GLboolean is widened to a word; the replay reads back its low byte.
    queue_words(kOpDepthMask, {uint32_t(flag)});
}

void slglDisable(GLenum capability)
{
    queue_words(kOpDisable, {capability});
}

void slglEnable(GLenum capability)
{
    queue_words(kOpEnable, {capability});
}

void slglMatrixMode(GLenum mode)
{
    queue_words(kOpMatrixMode, {mode});
}

void slglLoadIdentity()
{
    // No arguments, so a null pointer and a count of 0.
    slgl_queue_command(kOpLoadIdentity, nullptr, 0);
}

void slglLoadMatrix(const float m[16])
{
    uint32_t words[16];
    // Copies the float bits unchanged into queue words.
    memcpy(words, m, sizeof words);
    slgl_queue_command(kOpLoadMatrix, words, 16);
}

void slglMultMatrix(const float m[16])
{
    uint32_t words[16];
    memcpy(words, m, sizeof words);
    slgl_queue_command(kOpMultMatrix, words, 16);
}

void slglTranslate(float x, float y, float z)
{
    queue_floats(kOpTranslate, {x, y, z});
}

void slglRotate(float angle_degrees, float x, float y, float z)
{
    queue_floats(kOpRotate, {angle_degrees, x, y, z});
}

void slglScale(float x, float y, float z)
{
    queue_floats(kOpScale, {x, y, z});
}

void slglFrustum(double left, double right, double bottom, double top, double near_plane,
                 double far_plane)
{
    // Doubles are narrowed to float because the queue carries 32-bit words.
    queue_floats(kOpFrustum, {float(left), float(right), float(bottom), float(top),
                              float(near_plane), float(far_plane)});
}

void slglOrtho(double left, double right, double bottom, double top, double near_plane,
               double far_plane)
{
    queue_floats(kOpOrtho, {float(left), float(right), float(bottom), float(top),
                            float(near_plane), float(far_plane)});
}

void slglPushMatrix()
{
    // Depth limits are checked at replay, so overflow or underflow is logged only when the queue
    // runs.
    slgl_queue_command(kOpPushMatrix, nullptr, 0);
}

void slglPopMatrix()
{
    slgl_queue_command(kOpPopMatrix, nullptr, 0);
}

// --- Immediate operations --------------------------------------------------------

void slglFlush()
{
    // Flushing first issues every queued command before glFlush.
    slgl_flush_queue();
    gl.Flush();
}

void slglFinish()
{
    slgl_flush_queue();
    gl.Finish();
}

void slglBindBuffer(GLenum target, GLuint buffer)
{
    // Flushing first keeps GL calls in the order the game made them: queued binds, state and draws
    // reach GL before this call.
    slgl_flush_queue();
    gl.BindBuffer(target, buffer);
}

void slglBindFramebuffer(GLenum target, GLuint framebuffer)
{
    slgl_flush_queue();
    gl.BindFramebuffer(target, framebuffer);
}

void slglBindVertexArray(GLuint array)
{
    slgl_flush_queue();
    gl.BindVertexArray(array);
}

void slglBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    slgl_flush_queue();
    gl.BufferData(target, size, data, usage);
}

void slglBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    slgl_flush_queue();
    gl.BufferSubData(target, offset, size, data);
}

GLenum slglCheckFramebufferStatus(GLenum target)
{
    slgl_flush_queue();
    return gl.CheckFramebufferStatus(target);
}

void slglClear(GLbitfield mask)
{
    slgl_flush_queue();
    gl.Clear(mask);
}

void slglClearColor(float red, float green, float blue, float alpha)
{
    slgl_flush_queue();
    gl.ClearColor(red, green, blue, alpha);
}

void slglDeleteBuffers(GLsizei n, const GLuint* buffers)
{
    slgl_flush_queue();
    gl.DeleteBuffers(n, buffers);
}

void slglDeleteFramebuffers(GLsizei n, const GLuint* framebuffers)
{
    slgl_flush_queue();
    gl.DeleteFramebuffers(n, framebuffers);
}

void slglDeleteTextures(GLsizei n, const GLuint* textures)
{
    slgl_flush_queue();
    gl.DeleteTextures(n, textures);
}

void slglDeleteVertexArrays(GLsizei n, const GLuint* arrays)
{
    slgl_flush_queue();
    gl.DeleteVertexArrays(n, arrays);
}

void slglEnableVertexAttribArray(GLuint index)
{
    slgl_flush_queue();
    gl.EnableVertexAttribArray(index);
}

void slglDisableVertexAttribArray(GLuint index)
{
    slgl_flush_queue();
    gl.DisableVertexAttribArray(index);
}

void slglFramebufferTexture2D(GLenum target, GLenum attachment, GLenum texture_target,
                              GLuint texture, GLint level)
{
    slgl_flush_queue();
    gl.FramebufferTexture2D(target, attachment, texture_target, texture, level);
}

void slglGenBuffers(GLsizei n, GLuint* buffers)
{
    slgl_flush_queue();
    gl.GenBuffers(n, buffers);
}

void slglGenerateMipmap(GLenum target)
{
    slgl_flush_queue();
    gl.GenerateMipmap(target);
}

void slglGenFramebuffers(GLsizei n, GLuint* framebuffers)
{
    slgl_flush_queue();
    gl.GenFramebuffers(n, framebuffers);
}

void slglGenTextures(GLsizei n, GLuint* textures)
{
    slgl_flush_queue();
    gl.GenTextures(n, textures);
}

void slglGenVertexArrays(GLsizei n, GLuint* arrays)
{
    slgl_flush_queue();
    gl.GenVertexArrays(n, arrays);
}

GLenum slglGetError()
{
    // Flushing first makes errors raised by queued commands part of the answer.
    slgl_flush_queue();
    return gl.GetError();
}

void slglGetIntegerv(GLenum name, GLint* data)
{
    slgl_flush_queue();
    gl.GetIntegerv(name, data);
}

void slglGetTexLevelParameteriv(GLenum target, GLint level, GLenum name, GLint* value)
{
    slgl_flush_queue();
    if (gl.GetTexLevelParameteriv)
        gl.GetTexLevelParameteriv(target, level, name, value);
    else
        *value = 0;
}

void slglPixelStorei(GLenum name, GLint value)
{
    slgl_flush_queue();
    gl.PixelStorei(name, value);
}

void slglReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                    void* pixels)
{
    // Flushing first lets queued draws reach the framebuffer before it is read.
    slgl_flush_queue();
    gl.ReadPixels(x, y, width, height, format, type, pixels);
}

void slglTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width,
                    GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels)
{
    slgl_flush_queue();
    gl.TexImage2D(target, level, internal_format, width, height, border, format, type, pixels);
}

void slglTexParameterf(GLenum target, GLenum name, float value)
{
    slgl_flush_queue();
    gl.TexParameterf(target, name, value);
}

void slglTexParameterfv(GLenum target, GLenum name, const float* values)
{
    slgl_flush_queue();
    gl.TexParameterfv(target, name, values);
}

void slglTexParameteri(GLenum target, GLenum name, GLint value)
{
    slgl_flush_queue();
    gl.TexParameteri(target, name, value);
}

void slglTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width,
                       GLsizei height, GLenum format, GLenum type, const void* pixels)
{
    slgl_flush_queue();
    gl.TexSubImage2D(target, level, x, y, width, height, format, type, pixels);
}

void slglVertexAttrib4f(GLuint index, float x, float y, float z, float w)
{
    slgl_flush_queue();
    gl.VertexAttrib4f(index, x, y, z, w);
}

void slglVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                             GLsizei stride, const void* pointer)
{
    slgl_flush_queue();
    gl.VertexAttribPointer(index, size, type, normalized, stride, pointer);
}

void slglViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    slgl_flush_queue();
    gl.Viewport(x, y, width, height);
}

void slglDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    // Flushing first applies queued matrix operations to the CPU stacks, which
    // upload_dirty_matrices then sends.
    slgl_flush_queue();
    refuse_fixed_pipeline();
    upload_dirty_matrices();
    gl.DrawArrays(mode, first, count);
}

void slglDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    slgl_flush_queue();
    refuse_fixed_pipeline();
    upload_dirty_matrices();
    gl.DrawElements(mode, count, type, indices);
}

void slglDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                           const void* indices)
{
    slgl_flush_queue();
    refuse_fixed_pipeline();
    upload_dirty_matrices();
    gl.DrawRangeElements(mode, start, end, count, type, indices);
}

// --- Programs and uniforms ---------------------------------------------------------

void slglUseProgram(int slot)
{
    // A negative, too large or already current slot returns without flushing or counting.
    if (slot < 0 || slot >= kProgramSlotCount || slot == g_slgl.current_slot)
        return;
    // Queued draws must run with the program that was current when they were recorded.
    slgl_flush_queue();
    g_slgl.current_slot = slot;
    // The new program's matrix uniforms hold values from its last use, so every stack is uploaded
    // before its next draw.
    g_slgl.dirty = 0xFFFFFFFFu;
    gl.UseProgram(g_slgl.slots[slot].program);
    ++g_slgl.stats.program_switches;
}

void slglSetFogColor(float r, float g, float b)
{
    set_light_vec3(kUniformFogColor, r, g, b);
}

void slglSetFogDensity(float density)
{
    set_light_float(kUniformFogDensity, density);
}

void slglSetAmbient(float r, float g, float b, float a)
{
    // Ambient takes four components, where the other colours take three.
    if (!begin_uniform_update())
        return;
    GLint location = light_location(kUniformAmbient);
    const float v[4] = {r, g, b, a};
    if (location >= 0)
        gl.Uniform4fv(location, 1, v);
}

void slglSetDiffuse(float r, float g, float b)
{
    set_light_vec3(kUniformDiffuse, r, g, b);
}

void slglSetShininess(float shininess)
{
    set_light_float(kUniformShininess, shininess);
}

void slglSetSpecularColor(float r, float g, float b)
{
    set_light_vec3(kUniformSpecularColor, r, g, b);
}

void slglSetLightPosition(float x, float y, float z)
{
    set_light_vec3(kUniformLightPosition, x, y, z);
}

void slglSetTerrainSpacing(float spacing)
{
    if (!begin_uniform_update())
        return;
    set_terrain_float(kUniformSpacing, spacing);
    // Spacing 2 sets "u_spacing" to 2 and its inverse to 0.5.
    set_terrain_float(kUniformTerrainSpacingInv, 1.0f / spacing);
}

void slglSetTerrainMesh(float offset_x, float offset_y, float scale)
{
    if (!begin_uniform_update())
        return;
    set_terrain_vec2(kUniformMeshOffset, offset_x, offset_y);
    set_terrain_float(kUniformMeshScale, scale);
}

void slglSetTerrainTexture(float offset_x, float offset_y, float scale)
{
    if (!begin_uniform_update())
        return;
    set_terrain_vec2(kUniformTexOffset, offset_x, offset_y);
    set_terrain_float(kUniformTexScale, scale);
}

void slglSetHeightsDimInv(float value)
{
    if (!begin_uniform_update())
        return;
    set_terrain_float(kUniformHeightsDimInv, value);
}

void slglSetTilemap(float spacing_inv, float tilemap_dim_inv, float atlas_dim_inv)
{
    if (!begin_uniform_update())
        return;
    set_tilemap_float(kUniformTilemapSpacingInv, spacing_inv);
    set_tilemap_float(kUniformTilemapDimInv, tilemap_dim_inv);
    set_tilemap_float(kUniformAtlasDimInv, atlas_dim_inv);
}

void slglSetBones(int count, const float* centres, const float* translations,
                  const float* rotations)
{
    if (!begin_uniform_update())
        return;
    // Clamped to kMaxBones: count 40 sends 32, reading 96 floats each from centres and
    // translations and 288 from rotations.
    if (count > kMaxBones)
        count = kMaxBones;
    GLint location = light_location(kUniformNBones);
    // The count is sent even when it is 0, so the shader sees no bones; the arrays below are not
    // read then.
    if (location >= 0)
        gl.Uniform1i(location, count);
    if (count <= 0)
        return;
    if ((location = light_location(kUniformBoneC)) >= 0)
        gl.Uniform3fv(location, count, centres);
    if ((location = light_location(kUniformBoneT)) >= 0)
        gl.Uniform3fv(location, count, translations);
    // Each rotation is 9 floats in column-major order.
    if ((location = light_location(kUniformBoneR)) >= 0)
        gl.UniformMatrix3fv(location, count, GL_FALSE, rotations);
}

void slglSetEnvMatrix(const float rows[9])
{
    // Queued commands run under the program that was current when they were queued.
    slgl_flush_queue();
    // A uniform can only be set on the program in use, so norm_env is made current first.
    slglUseProgram(kProgramNormEnv);
    // Reads the slot's program directly; it is 0 when norm_env was never built, and the value is
    // then dropped.
    GLuint program = g_slgl.slots[kProgramNormEnv].program;
    if (program != 0) {
        // A single cache, meaningful only for norm_env's program.
        if (g_slgl.envmat_location == -1)
            g_slgl.envmat_location = gl.GetUniformLocation(program, "u_envmat");
        // Rows read as columns are the transpose, which is what the shader
        // wants: it turns eye-space reflections back into world directions.
        if (g_slgl.envmat_location >= 0)
            gl.UniformMatrix3fv(g_slgl.envmat_location, 1, GL_FALSE, rows);
    }
    // Whichever slot was current before this call is not restored.
    slglUseProgram(kProgramUnlit);
}
