// The slgl wrapper: every GL call of the game goes through these functions.
//
// The game is written in the old fixed-function vocabulary (matrix stacks,
// begin/end primitives with a current colour and texture coordinate); the
// wrapper turns it into shader uniforms and buffer uploads on a GL 3.1+ or
// OpenGL ES 3 context, where there is no fixed pipeline and no client arrays.
//
// Three mechanisms keep GL calls few:
// - state changes and matrix operations are recorded as words in a command
//   queue and replayed in order at the next flush point;
// - immediate-mode primitives are collected into one vertex batch of 8192
//   vertices that is uploaded once per flush;
// - the ten matrix stacks live on the CPU and are uploaded as uniforms of the
//   current program only when they changed, just before a draw.
//
// Single-threaded: everything runs on the thread that owns the GL context.
// Between slglBegin and slglEnd only slglColor, slglTexCoord and slglVertex
// may be called (anything that flushes would drop the open primitive).
#pragma once

#include "render/matrix.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cstdint>

// Program slots. Slot 0 is "no program"; drawing with it is fatal.
enum ProgramSlot : int {
    kProgramNone = 0,
    kProgramUnlit = 1,
    kProgramNormEnv = 2,
    kProgramNormSpecLit = 3,
    kProgramTerrainNormals = 4,
    kProgramTerrain = 5,
    kProgramTilemap = 6,
};
constexpr int kProgramSlotCount = 7;

// Fixed vertex attribute locations, bound in every program before linking.
enum VertexAttribute : GLuint {
    kAttribPosition = 0,
    kAttribNormal = 2,
    kAttribColor = 3,
    kAttribTexcoord = 8,
    kAttribTangent = 9,
    kAttribWeights = 10,
    kAttribBones = 11,
};

constexpr int kMatrixStackCount = 10;  // modelview, projection, texture units 0-7
constexpr int kMatrixStackDepth = 32;
constexpr int kTextureUnits = 8;
constexpr int kStackModelview = 0;
constexpr int kStackProjection = 1;
constexpr int kStackTexture0 = 2;

constexpr uint32_t kQueueWords = 0x100000;
constexpr int kBatchVertices = 8192;
constexpr int kBatchIndices = 24576;
constexpr int kMaxBones = 32;

// Command queue opcodes; each is followed by its argument words.
enum QueueOpcode : uint32_t {
    kOpActiveTexture = 1,  // unit enum
    kOpBindTexture = 2,    // target, texture
    kOpBlendFunc = 3,      // source, destination
    kOpDepthFunc = 4,      // function
    kOpDepthMask = 5,      // flag in the low byte
    kOpDisable = 6,        // capability
    kOpDrawArrays = 7,     // mode, first vertex, vertex count
    kOpDrawIndexed = 8,    // first index, index count, first vertex, vertex count
    kOpEnable = 9,         // capability
    kOpFrustum = 10,       // left, right, bottom, top, near, far (floats)
    kOpLoadMatrix = 11,    // 16 floats, column-major
    kOpLoadIdentity = 12,
    kOpMatrixMode = 13,    // GL_MODELVIEW, GL_PROJECTION or GL_TEXTURE
    kOpMultMatrix = 14,    // 16 floats, column-major
    kOpOrtho = 15,         // left, right, bottom, top, near, far (floats)
    kOpPopMatrix = 16,
    kOpPushMatrix = 17,
    kOpRotate = 18,        // degrees, axis x, y, z (floats)
    kOpScale = 19,         // x, y, z (floats)
    kOpTranslate = 20,     // x, y, z (floats)
};

// One vertex of the immediate-mode batch: 48 bytes, uploaded as is.
struct ImmediateVertex {
    float position[4];  // x, y, z, w (attribute 0)
    float texcoord[4];  // s, t, r, q (attribute 8)
    float color[4];     // r, g, b, a (attribute 3)
};
static_assert(sizeof(ImmediateVertex) == 48, "the batch layout is 48 bytes a vertex");

struct ImmediateBatch {
    ImmediateVertex vertices[kBatchVertices];
    uint16_t indices[kBatchIndices];
    int first_vertex;  // vertices of earlier primitives = first vertex of the current one
    int vertex_count;  // vertices of the current primitive
    int first_index;   // indices of earlier primitives
    int index_count;   // indices of the current primitive
    GLenum mode;
    float color[4];
    float texcoord[4];           // set as (s, t, 0, 1)
    ImmediateVertex loop_vertex;  // closes a line loop that was split
    bool loop_pending;
    GLuint vertex_array;  // 0 until created
    GLuint vertex_buffer;
    GLuint index_buffer;
};

struct ProgramSlotObjects {
    GLuint program;
    GLuint vertex_shader;
    GLuint fragment_shader;
};

// Matrix uniforms, one location cache per uniform and slot.
enum MatrixUniform { kUniformModelview = 0, kUniformProjection = 1, kUniformTexture0 = 2 };
constexpr int kMatrixUniformCount = 10;  // same numbering as the stacks

// Lighting and bone uniforms, one location cache per uniform and slot.
enum LightUniform {
    kUniformFogColor,
    kUniformFogDensity,
    kUniformAmbient,
    kUniformDiffuse,
    kUniformShininess,
    kUniformSpecularColor,
    kUniformLightPosition,
    kUniformNBones,
    kUniformBoneC,
    kUniformBoneT,
    kUniformBoneR,
    kLightUniformCount
};

// Terrain uniforms, one global cache each (set only with "terrain" current).
enum TerrainUniform {
    kUniformSpacing,
    kUniformTerrainSpacingInv,
    kUniformMeshOffset,
    kUniformMeshScale,
    kUniformTexOffset,
    kUniformTexScale,
    kUniformHeightsDimInv,
    kTerrainUniformCount
};

// Tilemap uniforms, one global cache each (set only with "tilemap" current).
enum TilemapUniform {
    kUniformTilemapSpacingInv,
    kUniformAtlasDimInv,
    kUniformTilemapDimInv,
    kTilemapUniformCount
};

struct GlInfo {
    // As returned by the driver, "NULL" when it returns none.
    const char* vendor;
    const char* renderer;
    const char* version;
    const char* extensions;
    const char* shading_language;
    int major;
    int minor;
    bool es;  // the context is OpenGL ES
    // Shading language version, 0.0 when the driver did not say.
    int glsl_major;
    int glsl_minor;
};

struct SlglStats {
    int program_switches;  // this frame
    int texture_changes;   // this frame, counted by the drawing code
};

// The wrapper's whole state. Plain data so tests and the statistics overlay
// can look at it; change it only through the functions below.
struct SlglState {
    GlInfo info;
    ProgramSlotObjects slots[kProgramSlotCount];
    int current_slot;

    int32_t matrix_locations[kProgramSlotCount][kMatrixUniformCount];  // -2: not looked up
    int32_t light_locations[kProgramSlotCount][kLightUniformCount];    // -1: look up
    int32_t terrain_locations[kTerrainUniformCount];
    int32_t tilemap_locations[kTilemapUniformCount];
    int32_t envmat_location;

    Mat4 stacks[kMatrixStackCount][kMatrixStackDepth];
    int depth[kMatrixStackCount];
    int active_unit;
    int current_stack;
    uint32_t dirty;  // bit k: stack k changed since its uniform was uploaded

    uint32_t queue[kQueueWords];
    uint32_t queue_fill;

    ImmediateBatch batch;
    SlglStats stats;

    // 1 x 1 textures for drawing without a texture of one's own, 0 until made.
    GLuint white_texture;        // 0xFFFFFFFF
    GLuint black_texture;        // opaque black, 0xFF000000
    GLuint flat_normal_texture;  // red 128, green 128, blue 255: the normal (0, 0, 1)
};

extern SlglState g_slgl;

// --- Start-up --------------------------------------------------------------

// Puts every part of the state back to its start values without any GL call:
// no programs, identity matrices at depth 0, empty queue and batch, caches
// not looked up, white colour.
void slgl_reset_state();

// Resets the state, reads the GL strings and version (parsed as
// "OpenGL ES %d.%d" first, which marks an ES context, else "%d.%d"), loads
// every entry point by name through get_proc and, on a context of version 3
// or later, creates the batch's vertex array and buffers. Returns false when
// get_proc cannot give glGetString, or when a context of a supported version
// lacks an entry point (each missing name is logged).
bool slgl_init(void* (*get_proc)(const char* name));
// Logs "GL_VENDOR: %s\n", "GL_RENDERER: %s\n", "GL_VERSION: %s\n" and
// "GL_EXTENSIONS: %s\n".
void slgl_log_info();
// The game needs GL 3.1 or later (or ES 3); the caller refuses older ones.
bool slgl_version_supported();
// Whether slgl_init has loaded the entry points that create and fill
// textures, so callers that also run without any GL (the texture loader in
// tools and the server) can refuse an upload instead of calling nothing.
bool slgl_ready();
// Makes the three default textures (nearest filtering, clamped). False, with
// one log line, when the GL refused them.
bool slgl_create_default_textures();

// --- Statistics ------------------------------------------------------------

// Zeroes the per-frame counters; the frame calls it at its start.
void slgl_begin_frame_stats();

// --- Flush -----------------------------------------------------------------

// Uploads the immediate-mode batch, replays the queued commands in order and
// empties both. Every immediate operation, setter and full batch runs it.
void slgl_flush_queue();

// --- Queued operations (recorded; no GL call until the next flush) --------

void slglActiveTexture(GLenum unit);
void slglBindTexture(GLenum target, GLuint texture);
void slglBlendFunc(GLenum source, GLenum destination);
void slglDepthFunc(GLenum function);
void slglDepthMask(GLboolean flag);
void slglDisable(GLenum capability);
void slglEnable(GLenum capability);
void slglMatrixMode(GLenum mode);
void slglLoadIdentity();
void slglLoadMatrix(const float m[16]);
void slglMultMatrix(const float m[16]);
void slglTranslate(float x, float y, float z);
void slglRotate(float angle_degrees, float x, float y, float z);
void slglScale(float x, float y, float z);
void slglFrustum(double left, double right, double bottom, double top, double near_plane,
                 double far_plane);
void slglOrtho(double left, double right, double bottom, double top, double near_plane,
               double far_plane);
// Push at depth 31 logs "Error: slglPushMatrix overflowed\n" and pop at depth
// 0 logs "Error: slglPopMatrix with empty stack\n"; both then change nothing.
void slglPushMatrix();
void slglPopMatrix();

// --- Immediate operations (flush the queue, then call GL at once) ---------

// Flushes the queue and then calls glFlush.
void slglFlush();
void slglFinish();
void slglBindBuffer(GLenum target, GLuint buffer);
void slglBindFramebuffer(GLenum target, GLuint framebuffer);
void slglBindVertexArray(GLuint array);
void slglBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage);
void slglBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data);
GLenum slglCheckFramebufferStatus(GLenum target);
void slglClear(GLbitfield mask);
void slglClearColor(float red, float green, float blue, float alpha);
void slglDeleteBuffers(GLsizei n, const GLuint* buffers);
void slglDeleteFramebuffers(GLsizei n, const GLuint* framebuffers);
void slglDeleteTextures(GLsizei n, const GLuint* textures);
void slglDeleteVertexArrays(GLsizei n, const GLuint* arrays);
void slglEnableVertexAttribArray(GLuint index);
void slglDisableVertexAttribArray(GLuint index);
void slglFramebufferTexture2D(GLenum target, GLenum attachment, GLenum texture_target,
                              GLuint texture, GLint level);
void slglGenBuffers(GLsizei n, GLuint* buffers);
void slglGenerateMipmap(GLenum target);
void slglGenFramebuffers(GLsizei n, GLuint* framebuffers);
void slglGenTextures(GLsizei n, GLuint* textures);
void slglGenVertexArrays(GLsizei n, GLuint* arrays);
GLenum slglGetError();
void slglGetIntegerv(GLenum name, GLint* data);
// OpenGL ES 3.0 has no glGetTexLevelParameteriv; there it stores 0.
void slglGetTexLevelParameteriv(GLenum target, GLint level, GLenum name, GLint* value);
void slglPixelStorei(GLenum name, GLint value);
void slglReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                    void* pixels);
void slglTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width,
                    GLsizei height, GLint border, GLenum format, GLenum type,
                    const void* pixels);
void slglTexParameterf(GLenum target, GLenum name, float value);
void slglTexParameterfv(GLenum target, GLenum name, const float* values);
void slglTexParameteri(GLenum target, GLenum name, GLint value);
void slglTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width,
                       GLsizei height, GLenum format, GLenum type, const void* pixels);
void slglVertexAttrib4f(GLuint index, float x, float y, float z, float w);
void slglVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                             GLsizei stride, const void* pointer);
void slglViewport(GLint x, GLint y, GLsizei width, GLsizei height);

// Draws from the caller's own vertex array: flush, refuse slot 0 (fatal
// "Error: Fixed shader used\n"), upload changed matrices, draw.
void slglDrawArrays(GLenum mode, GLint first, GLsizei count);
void slglDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
void slglDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                           const void* indices);

// --- Programs and uniforms (each flushes first) ---------------------------

// Makes a slot current. Ignored above 6 or when already current; otherwise
// marks every matrix for upload and counts one program switch.
void slglUseProgram(int slot);

// The uniform setters write to the current program; with slot 0 current
// they do nothing.
void slglSetFogColor(float r, float g, float b);
void slglSetFogDensity(float density);
void slglSetAmbient(float r, float g, float b, float a);
void slglSetDiffuse(float r, float g, float b);
void slglSetShininess(float shininess);
void slglSetSpecularColor(float r, float g, float b);
// A unit direction towards the sun, in eye space.
void slglSetLightPosition(float x, float y, float z);

// "terrain" must be current. Spacing s sets "u_spacing" = s and
// "u_spacing_inv" = 1 / s.
void slglSetTerrainSpacing(float spacing);
void slglSetTerrainMesh(float offset_x, float offset_y, float scale);
void slglSetTerrainTexture(float offset_x, float offset_y, float scale);
void slglSetHeightsDimInv(float value);
// "tilemap" must be current.
void slglSetTilemap(float spacing_inv, float tilemap_dim_inv, float atlas_dim_inv);

// Bone pose for the skinned programs: count (at most 32) then count vec3
// centres, count vec3 translations and count column-major 3x3 rotations.
void slglSetBones(int count, const float* centres, const float* translations,
                  const float* rotations);

// The environment rotation for "norm_env", given row by row; its transpose
// reaches "u_envmat". Leaves "unlit" current.
void slglSetEnvMatrix(const float rows[9]);

// --- Immediate mode --------------------------------------------------------

// mode is a GL primitive number 0 to 9 (GL_POINTS to GL_POLYGON); quads,
// quad strips and polygons are drawn as indexed triangles.
void slglBegin(GLenum mode);
void slglColor(float r, float g, float b, float a);
void slglTexCoord(float s, float t);
void slglVertex(float x, float y, float z = 0.0f);
void slglEnd();

// --- Internal to the render module ----------------------------------------

// Logs the text, prints it on standard error and exits with status 1.
[[noreturn]] void slgl_fatal(const char* text);
// Creates the batch's vertex array and buffers when they do not exist yet.
void slgl_create_batch_objects();
// Appends one command; flushes first when it would not fit.
void slgl_queue_command(uint32_t opcode, const uint32_t* args, int arg_count);
