/*
 * Records OpenGL calls as text in the shared fake_gl object and keeps just enough state for tests
 * to check what was drawn and which uniforms were set. Each entry point in the anonymous namespace
 * updates fake_gl through the alias f, and fake_gl_get_proc hands these functions out by their
 * "gl" names. Buffer contents, buffer bindings per vertex array, shader sources and uniform
 * locations are stored, so draws can be resolved into the position and color values read from the
 * bound buffers. Tests call fake_gl_reset between cases, because every name, binding and log
 * carries over until then.
 */
#include "fake_gl.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

FakeGl fake_gl;

// compare returns 0 only when the call text begins with prefix, so prefix "Clear" matches "Clear
// 16384" and "ClearColor …", while a call shorter than prefix never matches; an empty prefix
// matches every call.
std::vector<std::string> FakeGl::calls_starting(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            out.push_back(c);
    return out;
}

void fake_gl_reset()
{
    // Assigning a default-built FakeGl restores every default, including next_name back to 100 and
    // the three driver strings.
    fake_gl = FakeGl{};
}

namespace {

// Short alias so each entry point reads f.x instead of fake_gl.x; it refers to the global, so
// fake_gl_reset is seen here too.
FakeGl& f = fake_gl;

// call_count rises even in counting_only mode; otherwise each argument is formatted by
// std::to_string and joined by spaces, e.g. record("Viewport", 0, 0, 640, 480) logs "Viewport 0 0
// 640 480", and floats get six decimals, so 0.5 becomes "0.500000".
template <typename... T>
void record(const char* name, T... args)
{
    ++f.call_count;
    if (f.counting_only)
        return;
    std::string text = name;
    ((text += " " + std::to_string(args)), ...);
    f.calls.push_back(text);
}

// Any target other than GL_ARRAY_BUFFER is treated as the element buffer of the current vertex
// array; map operator[] yields 0 when nothing was bound.
GLuint bound_buffer(GLenum target)
{
    return target == GL_ARRAY_BUFFER ? f.array_binding : f.element_binding[f.vertex_array_binding];
}

// Vertices are read with a fixed 48-byte stride, so vertex 2 at offset 32 reads bytes 128 to 143;
// a read past the end of the buffer leaves all four floats at zero.
std::array<float, 4> vertex_field(GLuint buffer, size_t vertex, size_t offset)
{
    std::array<float, 4> v{};
    const std::vector<unsigned char>& bytes = f.buffers[buffer];
    size_t at = vertex * 48 + offset;
    if (at + sizeof v <= bytes.size())
        memcpy(v.data(), bytes.data() + at, sizeof v);
    return v;
}

// Positions come from the buffer recorded for attribute 0 at offset 0, colors from attribute 3's
// buffer at offset 32, both looked up for the vertex array bound at draw time.
void add_draw(GLenum mode, const std::vector<size_t>& vertices)
{
    if (f.counting_only)
        return;
    FakeDraw d{mode, {}, {}};
    GLuint vao = f.vertex_array_binding;
    for (size_t v : vertices) {
        d.positions.push_back(vertex_field(f.position_buffer[vao], v, 0));
        d.colors.push_back(vertex_field(f.color_buffer[vao], v, 32));
    }
    f.draws.push_back(d);
}

// A valid location is an index into uniform_names as handed out by GetUniformLocation; -1 or any
// larger value logs a marker instead of a write. components * count floats are copied, e.g. two
// 4x4 matrices copy 32 floats, and the program is whichever UseProgram last set.
void uniform_write(GLint location, const float* values, int components, int count)
{
    ++f.call_count;
    if (f.counting_only)
        return;
    if (location < 0 || size_t(location) >= f.uniform_names.size()) {
        f.calls.push_back("bad uniform location");
        return;
    }
    FakeUniformWrite w{f.uniform_names[size_t(location)], f.current_program,
                       std::vector<float>(values, values + components * count), count};
    f.uniform_writes.push_back(w);
}

// --- Entry points ---------------------------------------------------------------

void ActiveTexture(GLenum t) { record("ActiveTexture", t); }
void AttachShader(GLuint p, GLuint s) { record("AttachShader", p, s); }
// Builds the text itself because record formats only numbers and this call carries the attribute
// name.
void BindAttribLocation(GLuint p, GLuint i, const GLchar* n)
{
    f.calls.push_back("BindAttribLocation " + std::to_string(p) + " " + std::to_string(i) + " " + n);
}
// The element binding is stored per vertex array, so switching vertex arrays later brings back
// that array's element buffer.
void BindBuffer(GLenum target, GLuint b)
{
    record("BindBuffer", target, b);
    if (target == GL_ARRAY_BUFFER)
        f.array_binding = b;
    else
        f.element_binding[f.vertex_array_binding] = b;
}
void BindFramebuffer(GLenum t, GLuint b) { record("BindFramebuffer", t, b); }
void BindTexture(GLenum t, GLuint x) { record("BindTexture", t, x); }
void BindVertexArray(GLuint a)
{
    record("BindVertexArray", a);
    f.vertex_array_binding = a;
}
void BlendFunc(GLenum s, GLenum d) { record("BlendFunc", s, d); }
// The buffer is resized to size zero bytes and overwritten only when data is given; the target is
// resolved through the current bindings, so the buffer must be bound first.
void BufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    record("BufferData", target, size, usage);
    std::vector<unsigned char>& bytes = f.buffers[bound_buffer(target)];
    bytes.assign(size_t(size), 0);
    if (data)
        memcpy(bytes.data(), data, size_t(size));
}
// The buffer must already be large enough from BufferData: with 96 bytes, offset 64 and size 48
// reach 112, so only the overflow marker is logged and nothing is copied.
void BufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    record("BufferSubData", target, offset, size);
    std::vector<unsigned char>& bytes = f.buffers[bound_buffer(target)];
    if (size_t(offset + size) > bytes.size()) {
        f.calls.push_back("BufferSubData overflow");
        return;
    }
    memcpy(bytes.data() + offset, data, size_t(size));
}
// Every framebuffer is reported complete.
GLenum CheckFramebufferStatus(GLenum t)
{
    record("CheckFramebufferStatus", t);
    return GL_FRAMEBUFFER_COMPLETE;
}
void Clear(GLbitfield m) { record("Clear", m); }
void ClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { record("ClearColor", r, g, b, a); }
void CompileShader(GLuint s) { record("CompileShader", s); }
// Programs, shaders and generated objects share next_name, so no two objects get the same name
// before a reset.
GLuint CreateProgram()
{
    GLuint name = f.next_name++;
    record("CreateProgram", name);
    f.live_programs.insert(name);
    return name;
}
GLuint CreateShader(GLenum type)
{
    GLuint name = f.next_name++;
    record("CreateShader", type, name);
    f.shader_types[name] = type;
    f.live_shaders.insert(name);
    return name;
}
void DeleteBuffers(GLsizei n, const GLuint*) { record("DeleteBuffers", n); }
void DeleteFramebuffers(GLsizei n, const GLuint*) { record("DeleteFramebuffers", n); }
// Removing the name from live_programs lets tests see which programs were never deleted.
void DeleteProgram(GLuint p)
{
    record("DeleteProgram", p);
    f.live_programs.erase(p);
}
void DeleteShader(GLuint s)
{
    record("DeleteShader", s);
    f.live_shaders.erase(s);
}
void DeleteTextures(GLsizei n, const GLuint*) { record("DeleteTextures", n); }
void DeleteVertexArrays(GLsizei n, const GLuint*) { record("DeleteVertexArrays", n); }
void DepthFunc(GLenum x) { record("DepthFunc", x); }
void DepthMask(GLboolean x) { record("DepthMask", x); }
void DetachShader(GLuint p, GLuint s) { record("DetachShader", p, s); }
void Disable(GLenum x) { record("Disable", x); }
void DisableVertexAttribArray(GLuint i) { record("DisableVertexAttribArray", i); }
// Vertices run from first to first + count - 1, e.g. first 4 and count 3 give vertices 4, 5 and 6.
void DrawArrays(GLenum mode, GLint first, GLsizei count)
{
    record("DrawArrays", mode, first, count);
    std::vector<size_t> vertices;
    for (GLint i = 0; i < count; ++i)
        vertices.push_back(size_t(first + i));
    add_draw(mode, vertices);
}
// Only logged; no FakeDraw is recorded for this call.
void DrawElements(GLenum mode, GLsizei count, GLenum type, const void* offset)
{
    record("DrawElements", mode, count, type, reinterpret_cast<uintptr_t>(offset));
}
// Indices are 16-bit values read from the current vertex array's element buffer starting at the
// byte offset, so with offset 6 index i = 2 comes from bytes 10 and 11. An index beyond the buffer
// reads as 0. An index outside start..end logs a marker but is still drawn.
void DrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                       const void* offset)
{
    uintptr_t at = reinterpret_cast<uintptr_t>(offset);
    record("DrawRangeElements", mode, start, end, count, type, at);
    const std::vector<unsigned char>& bytes = f.buffers[f.element_binding[f.vertex_array_binding]];
    std::vector<size_t> vertices;
    for (GLsizei i = 0; i < count; ++i) {
        uint16_t index = 0;
        if (at + size_t(i) * 2 + 2 <= bytes.size())
            memcpy(&index, bytes.data() + at + size_t(i) * 2, 2);
        if (index < start || index > end)
            f.calls.push_back("index outside the range");
        vertices.push_back(index);
    }
    add_draw(mode, vertices);
}
void Enable(GLenum x) { record("Enable", x); }
void EnableVertexAttribArray(GLuint i) { record("EnableVertexAttribArray", i); }
void Finish() { record("Finish"); }
void Flush() { record("Flush"); }
void FramebufferTexture2D(GLenum t, GLenum a, GLenum tt, GLuint x, GLint l)
{
    record("FramebufferTexture2D", t, a, tt, x, l);
}
// Names are consecutive from next_name, e.g. with next_name 100 and n = 3 the names are 100, 101
// and 102; only the count is logged.
void GenNames(const char* what, GLsizei n, GLuint* names)
{
    for (GLsizei i = 0; i < n; ++i)
        names[i] = f.next_name++;
    record(what, n);
}
void GenBuffers(GLsizei n, GLuint* b) { GenNames("GenBuffers", n, b); }
void GenFramebuffers(GLsizei n, GLuint* b) { GenNames("GenFramebuffers", n, b); }
void GenTextures(GLsizei n, GLuint* b) { GenNames("GenTextures", n, b); }
void GenVertexArrays(GLsizei n, GLuint* b) { GenNames("GenVertexArrays", n, b); }
void GenerateMipmap(GLenum t) { record("GenerateMipmap", t); }
GLenum GetError() { return GL_NO_ERROR; }
// Only the three bindings are answered; any other query writes 0.
void GetIntegerv(GLenum name, GLint* data)
{
    record("GetIntegerv", name);
    if (name == GL_VERTEX_ARRAY_BINDING)
        *data = GLint(f.vertex_array_binding);
    else if (name == GL_ARRAY_BUFFER_BINDING)
        *data = GLint(f.array_binding);
    else if (name == GL_ELEMENT_ARRAY_BUFFER_BINDING)
        *data = GLint(f.element_binding[f.vertex_array_binding]);
    else
        *data = 0;
}
// At most size - 1 characters are copied and then terminated, so info_log "abc" with size 3 yields
// "ab" and length 2; length never counts the terminator.
void GetInfoLog(GLsizei size, GLsizei* length, GLchar* log)
{
    size_t n = std::min(f.info_log.size(), size_t(size > 0 ? size - 1 : 0));
    memcpy(log, f.info_log.data(), n);
    log[n] = '\0';
    if (length)
        *length = GLsizei(n);
}
void GetProgramInfoLog(GLuint, GLsizei size, GLsizei* length, GLchar* log)
{
    GetInfoLog(size, length, log);
}
// Every program links or fails together according to link_fails. The log length counts the
// terminator, so "abc" gives 4 and an empty log gives 0. Other queries leave value as it was.
void GetProgramiv(GLuint, GLenum name, GLint* value)
{
    if (name == GL_LINK_STATUS)
        *value = f.link_fails ? GL_FALSE : GL_TRUE;
    else if (name == GL_INFO_LOG_LENGTH)
        *value = f.info_log.empty() ? 0 : GLint(f.info_log.size() + 1);
}
void GetShaderInfoLog(GLuint, GLsizei size, GLsizei* length, GLchar* log)
{
    GetInfoLog(size, length, log);
}
// A shader fails only when the marker is non-empty and its source contains it; a shader that never
// got a source compares against an empty string.
void GetShaderiv(GLuint shader, GLenum name, GLint* value)
{
    if (name == GL_COMPILE_STATUS) {
        bool fails = !f.failing_source_marker.empty() &&
                     f.shader_sources[shader].find(f.failing_source_marker) != std::string::npos;
        *value = fails ? GL_FALSE : GL_TRUE;
    } else if (name == GL_INFO_LOG_LENGTH) {
        *value = f.info_log.empty() ? 0 : GLint(f.info_log.size() + 1);
    }
}
// Unknown names, or a driver string set to null, return a null pointer.
const GLubyte* GetString(GLenum name)
{
    const char* text = nullptr;
    switch (name) {
    case GL_VENDOR:
        text = "Fake vendor";
        break;
    case GL_RENDERER:
        text = "Fake renderer";
        break;
    case GL_VERSION:
        text = f.version;
        break;
    case GL_EXTENSIONS:
        text = f.extensions;
        break;
    case GL_SHADING_LANGUAGE_VERSION:
        text = f.shading_language;
        break;
    }
    return reinterpret_cast<const GLubyte*>(text);
}
void GetTexLevelParameteriv(GLenum, GLint, GLenum, GLint* value) { *value = 7; }
// Every lookup is kept in uniform_lookups, even one that returns -1. Program 0 and absent names
// give -1. Locations are shared by all programs, so the first new name gets the next index and
// asking again for the same name returns the same location.
GLint GetUniformLocation(GLuint program, const GLchar* name)
{
    f.uniform_lookups.push_back(name);
    if (program == 0 || f.absent_uniforms.count(name))
        return -1;
    for (size_t i = 0; i < f.uniform_names.size(); ++i)
        if (f.uniform_names[i] == name)
            return GLint(i);
    f.uniform_names.push_back(name);
    return GLint(f.uniform_names.size() - 1);
}
void LinkProgram(GLuint p) { record("LinkProgram", p); }
void PixelStorei(GLenum n, GLint v) { record("PixelStorei", n, v); }
void ReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum, GLenum, void*)
{
    record("ReadPixels", x, y, w, h);
}
// A null lengths array or a negative entry means that string is read up to its terminator; all
// pieces are joined, and the source is kept even in counting_only mode.
void ShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths)
{
    std::string text;
    for (GLsizei i = 0; i < count; ++i)
        text += lengths && lengths[i] >= 0 ? std::string(strings[i], size_t(lengths[i]))
                                           : std::string(strings[i]);
    f.shader_sources[shader] = text;
    record("ShaderSource", shader, count);
}
void TexImage2D(GLenum t, GLint l, GLint fmt, GLsizei w, GLsizei h, GLint, GLenum, GLenum,
                const void*)
{
    record("TexImage2D", t, l, fmt, w, h);
}
void TexParameterf(GLenum t, GLenum n, GLfloat v) { record("TexParameterf", t, n, v); }
void TexParameterfv(GLenum t, GLenum n, const GLfloat* v) { record("TexParameterfv", t, n, v[0]); }
void TexParameteri(GLenum t, GLenum n, GLint v) { record("TexParameteri", t, n, v); }
void TexSubImage2D(GLenum t, GLint l, GLint x, GLint y, GLsizei w, GLsizei h, GLenum, GLenum,
                   const void*)
{
    record("TexSubImage2D", t, l, x, y, w, h);
}
void Uniform1f(GLint l, GLfloat v) { uniform_write(l, &v, 1, 1); }
// The integer is stored as a float, since every FakeUniformWrite holds floats.
void Uniform1i(GLint l, GLint v)
{
    float value = float(v);
    uniform_write(l, &value, 1, 1);
}
void Uniform2fv(GLint l, GLsizei n, const GLfloat* v) { uniform_write(l, v, 2, n); }
void Uniform3fv(GLint l, GLsizei n, const GLfloat* v) { uniform_write(l, v, 3, n); }
void Uniform4fv(GLint l, GLsizei n, const GLfloat* v) { uniform_write(l, v, 4, n); }
// The marker notes a transposed upload, but the nine floats per matrix are stored as given.
void UniformMatrix3fv(GLint l, GLsizei n, GLboolean transpose, const GLfloat* v)
{
    if (transpose)
        f.calls.push_back("transposed matrix");
    uniform_write(l, v, 9, n);
}
void UniformMatrix4fv(GLint l, GLsizei n, GLboolean transpose, const GLfloat* v)
{
    if (transpose)
        f.calls.push_back("transposed matrix");
    uniform_write(l, v, 16, n);
}
void UseProgram(GLuint p)
{
    record("UseProgram", p);
    f.current_program = p;
}
void VertexAttrib4f(GLuint i, GLfloat x, GLfloat y, GLfloat z, GLfloat w)
{
    record("VertexAttrib4f", i, x, y, z, w);
}
// Attributes 0 and 3 capture the array buffer bound now into the current vertex array, which
// add_draw reads later; the pointer is only logged, since reads use the fixed offsets 0 and 32.
void VertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                         GLsizei stride, const void* pointer)
{
    record("VertexAttribPointer", index, size, type, int(normalized), stride,
           reinterpret_cast<uintptr_t>(pointer));
    if (index == 0)
        f.position_buffer[f.vertex_array_binding] = f.array_binding;
    if (index == 3)
        f.color_buffer[f.vertex_array_binding] = f.array_binding;
}
void Viewport(GLint x, GLint y, GLsizei w, GLsizei h) { record("Viewport", x, y, w, h); }

struct Entry {
    const char* name;
    void* address;
};

// Prefixes "gl" to the name, so FAKE_ENTRY(Clear) gives {"glClear", address of Clear}.
#define FAKE_ENTRY(name) {"gl" #name, reinterpret_cast<void*>(&name)}
const Entry kEntries[] = {
    FAKE_ENTRY(ActiveTexture), FAKE_ENTRY(AttachShader), FAKE_ENTRY(BindAttribLocation),
    FAKE_ENTRY(BindBuffer), FAKE_ENTRY(BindFramebuffer), FAKE_ENTRY(BindTexture),
    FAKE_ENTRY(BindVertexArray), FAKE_ENTRY(BlendFunc), FAKE_ENTRY(BufferData),
    FAKE_ENTRY(BufferSubData), FAKE_ENTRY(CheckFramebufferStatus), FAKE_ENTRY(Clear),
    FAKE_ENTRY(ClearColor), FAKE_ENTRY(CompileShader), FAKE_ENTRY(CreateProgram),
    FAKE_ENTRY(CreateShader), FAKE_ENTRY(DeleteBuffers), FAKE_ENTRY(DeleteFramebuffers),
    FAKE_ENTRY(DeleteProgram), FAKE_ENTRY(DeleteShader), FAKE_ENTRY(DeleteTextures),
    FAKE_ENTRY(DeleteVertexArrays), FAKE_ENTRY(DepthFunc), FAKE_ENTRY(DepthMask),
    FAKE_ENTRY(DetachShader), FAKE_ENTRY(Disable), FAKE_ENTRY(DisableVertexAttribArray),
    FAKE_ENTRY(DrawArrays), FAKE_ENTRY(DrawElements), FAKE_ENTRY(DrawRangeElements),
    FAKE_ENTRY(Enable), FAKE_ENTRY(EnableVertexAttribArray), FAKE_ENTRY(Finish),
    FAKE_ENTRY(Flush), FAKE_ENTRY(FramebufferTexture2D), FAKE_ENTRY(GenBuffers),
    FAKE_ENTRY(GenFramebuffers), FAKE_ENTRY(GenTextures), FAKE_ENTRY(GenVertexArrays),
    FAKE_ENTRY(GenerateMipmap), FAKE_ENTRY(GetError), FAKE_ENTRY(GetIntegerv),
    FAKE_ENTRY(GetProgramInfoLog), FAKE_ENTRY(GetProgramiv), FAKE_ENTRY(GetShaderInfoLog),
    FAKE_ENTRY(GetShaderiv), FAKE_ENTRY(GetString), FAKE_ENTRY(GetTexLevelParameteriv),
    FAKE_ENTRY(GetUniformLocation), FAKE_ENTRY(LinkProgram), FAKE_ENTRY(PixelStorei),
    FAKE_ENTRY(ReadPixels), FAKE_ENTRY(ShaderSource), FAKE_ENTRY(TexImage2D),
    FAKE_ENTRY(TexParameterf), FAKE_ENTRY(TexParameterfv), FAKE_ENTRY(TexParameteri),
    FAKE_ENTRY(TexSubImage2D), FAKE_ENTRY(Uniform1f), FAKE_ENTRY(Uniform1i),
    FAKE_ENTRY(Uniform2fv), FAKE_ENTRY(Uniform3fv), FAKE_ENTRY(Uniform4fv),
    FAKE_ENTRY(UniformMatrix3fv), FAKE_ENTRY(UniformMatrix4fv), FAKE_ENTRY(UseProgram),
    FAKE_ENTRY(VertexAttrib4f), FAKE_ENTRY(VertexAttribPointer), FAKE_ENTRY(Viewport),
};
#undef FAKE_ENTRY

}  // namespace

// Names listed in unknown_entry_points return null even when the table has them; otherwise the
// table is searched for an exact match and any other name returns null.
void* fake_gl_get_proc(const char* name)
{
    if (f.unknown_entry_points.count(name))
        return nullptr;
    for (const Entry& e : kEntries)
        if (std::string_view(e.name) == name)
            return e.address;
    return nullptr;
}
