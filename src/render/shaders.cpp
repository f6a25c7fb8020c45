/*
 * Turns the slot-indexed GLSL texts into linked GL programs and tears them down again, keeping the
 * GL objects and cached uniform locations in g_slgl. slgl_create_programs walks the slots from 1
 * upward: it clears each slot's cached locations, then create_program compiles both stages through
 * slgl_shader_text, binds the fixed attribute numbers and links. The first failure deletes every
 * slot, so either all programs exist or none do. Sampler units are set only once all programs are
 * linked, each through a brief switch to its program.
 */
#include "render/shaders.h"

#include "platform/log.h"
#include "render/gl_api.h"
#include "render/gl_wrapper.h"
#include "render/shader_sources.h"

#include <cstring>
#include <vector>

namespace {

constexpr char kEsPrefix[] = "#version 300 es\n//";
constexpr size_t kEsPrefixLength = sizeof kEsPrefix - 1;  // 18
constexpr char kDesktopVersion[] = "#version 150";

struct AttributeBinding {
    GLuint location;
    const char* name;
};

// Bound before linking, the only time bindings take effect, so every program reads the same
// attribute numbers; a name a program does not declare is ignored by the GL.
const AttributeBinding kAttributes[] = {
    {kAttribPosition, "vattr_position"}, {kAttribNormal, "vattr_normal"},
    {kAttribColor, "vattr_color"},       {kAttribTexcoord, "vattr_texcoord"},
    {kAttribTangent, "vattr_tangent"},   {kAttribWeights, "vattr_weights"},
    {kAttribBones, "vattr_bones"},
};

struct SamplerUnit {
    int slot;
    const char* name;
    int unit;
};

// "u_tex" keeps the default unit 0 in every program.
const SamplerUnit kSamplerUnits[] = {
    {kProgramNormEnv, "u_nmap", 1},        {kProgramNormSpecLit, "u_nmap", 1},
    {kProgramNormSpecLit, "u_smap", 2},    {kProgramTerrainNormals, "u_shadows", 1},
    {kProgramTerrain, "u_nmap", 1},        {kProgramTerrain, "u_smap", 2},
    {kProgramTerrain, "u_heights", 3},     {kProgramTilemap, "u_tilemap", 1},
};

void log_info_log(const char* what, const char* program_name, GLint length,
                  void (*get_log)(GLuint, GLsizei, GLsizei*, GLchar*), GLuint object)
{
    if (length < 1)
        return;
    // One zero byte beyond the reported length, so the text is terminated whatever the driver
    // writes.
    std::vector<char> text(size_t(length) + 1, '\0');
    get_log(object, length, nullptr, text.data());
    koru_log("%s for %s:\n%s\n", what, program_name, text.data());
}

// Compiles one shader; logs its messages; true when it compiled.
bool compile(GLuint shader, const char* source, const char* what, const char* program_name)
{
    // Kept in a local string because the GL takes its own copy of the text during ShaderSource.
    std::string text = slgl_shader_text(source);
    const GLchar* strings[1] = {text.c_str()};
    gl.ShaderSource(shader, 1, strings, nullptr);
    gl.CompileShader(shader);
    GLint length = 0, status = GL_FALSE;
    gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    log_info_log(what, program_name, length, gl.GetShaderInfoLog, shader);
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &status);
    return status != GL_FALSE;
}

void delete_slot(ProgramSlotObjects& slot)
{
    if (slot.program) {
        if (slot.vertex_shader)
            gl.DetachShader(slot.program, slot.vertex_shader);
        if (slot.fragment_shader)
            gl.DetachShader(slot.program, slot.fragment_shader);
        gl.DeleteProgram(slot.program);
    }
    if (slot.vertex_shader)
        gl.DeleteShader(slot.vertex_shader);
    if (slot.fragment_shader)
        gl.DeleteShader(slot.fragment_shader);
    // Reset to zero handles so a second delete of the same slot does nothing.
    slot = ProgramSlotObjects{};
}

bool create_program(int index)
{
    const ProgramSource& source = kProgramSources[index];
    ProgramSlotObjects& slot = g_slgl.slots[index];
    koru_log("Creating \"%s\" shader\n", source.name);
    slot.vertex_shader = gl.CreateShader(GL_VERTEX_SHADER);
    slot.fragment_shader = gl.CreateShader(GL_FRAGMENT_SHADER);
    // An early return leaves the created shaders in the slot; the caller's slgl_delete_programs
    // releases them through delete_slot.
    if (!compile(slot.vertex_shader, source.vertex, "vertex shader status", source.name))
        return false;
    if (!compile(slot.fragment_shader, source.fragment, "fragment shader status", source.name))
        return false;

    slot.program = gl.CreateProgram();
    gl.AttachShader(slot.program, slot.vertex_shader);
    gl.AttachShader(slot.program, slot.fragment_shader);
    for (const AttributeBinding& a : kAttributes)
        gl.BindAttribLocation(slot.program, a.location, a.name);
    gl.LinkProgram(slot.program);
    GLint length = 0, status = GL_FALSE;
    gl.GetProgramiv(slot.program, GL_INFO_LOG_LENGTH, &length);
    log_info_log("link status", source.name, length, gl.GetProgramInfoLog, slot.program);
    gl.GetProgramiv(slot.program, GL_LINK_STATUS, &status);
    return status != GL_FALSE;
}

// Forgets every cached uniform location of a slot: its program is new.
void forget_locations(int index)
{
    for (int32_t& location : g_slgl.matrix_locations[index])
        location = -2;
    for (int32_t& location : g_slgl.light_locations[index])
        location = -1;
    if (index == kProgramNormEnv)
        g_slgl.envmat_location = -1;
    if (index == kProgramTerrain)
        for (int32_t& location : g_slgl.terrain_locations)
            location = -1;
    if (index == kProgramTilemap)
        for (int32_t& location : g_slgl.tilemap_locations)
            location = -1;
}

}  // namespace

std::string slgl_shader_text(const char* source)
{
    if (g_slgl.info.es || strncmp(source, kEsPrefix, kEsPrefixLength) != 0)
        return source;
    std::string text = source + kEsPrefixLength;
    const GlInfo& info = g_slgl.info;
    // Example: a driver reporting GLSL 1.40 gets "#version 140"; 1.50 or any 4.x keeps "#version
    // 150".
    bool before_150 = info.glsl_major == 1 && info.glsl_minor < 50;
    if (before_150 && text.compare(0, sizeof kDesktopVersion - 1, kDesktopVersion) == 0)
        text.replace(0, sizeof kDesktopVersion - 1, "#version 140");
    return text;
}

bool slgl_create_programs()
{
    slgl_flush_queue();
    // Starts at 1: slot 0 stands for no program and has null texts.
    for (int index = 1; index < kProgramSlotCount; ++index) {
        forget_locations(index);
        if (!create_program(index)) {
            slgl_delete_programs();
            return false;
        }
    }
    for (const SamplerUnit& s : kSamplerUnits)
        slglSetSampler(s.slot, s.name, s.unit);
    return true;
}

void slgl_delete_programs()
{
    slgl_flush_queue();
    // Makes slot 0 current first so no program being deleted is still in use.
    if (g_slgl.current_slot != kProgramNone)
        slglUseProgram(kProgramNone);
    for (int index = 1; index < kProgramSlotCount; ++index) {
        delete_slot(g_slgl.slots[index]);
        forget_locations(index);
    }
}

void slglSetSampler(int slot, const char* name, int unit)
{
    // Slot 0 and out-of-range numbers have no program and are ignored.
    if (slot <= kProgramNone || slot >= kProgramSlotCount)
        return;
    // Uniform calls apply to the current program, hence the switch before the call and back to
    // slot 0 after it.
    slglUseProgram(slot);
    GLint location = gl.GetUniformLocation(g_slgl.slots[slot].program, name);
    if (location >= 0)
        gl.Uniform1i(location, unit);
    slglUseProgram(kProgramNone);
}
