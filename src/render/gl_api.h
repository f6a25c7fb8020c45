// The GL entry points the wrapper calls, loaded by name from the context's
// procedure lookup. Only the wrapper's own files include this: the rest of
// the game calls the slgl functions, which is what keeps the queue in order.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

// Every entry point the wrapper uses, GL 1.1 ones included: on this platform
// the GL library is opened at run time, so nothing is linked directly.
// X(return type, name without the "gl" prefix, parameter list)
#define SLGL_ENTRY_POINTS(X)                                                                     \
    X(void, ActiveTexture, (GLenum texture))                                                     \
    X(void, AttachShader, (GLuint program, GLuint shader))                                       \
    X(void, BindAttribLocation, (GLuint program, GLuint index, const GLchar* name))             \
    X(void, BindBuffer, (GLenum target, GLuint buffer))                                          \
    X(void, BindFramebuffer, (GLenum target, GLuint framebuffer))                                \
    X(void, BindTexture, (GLenum target, GLuint texture))                                        \
    X(void, BindVertexArray, (GLuint array))                                                     \
    X(void, BlendFunc, (GLenum sfactor, GLenum dfactor))                                         \
    X(void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage))       \
    X(void, BufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data)) \
    X(GLenum, CheckFramebufferStatus, (GLenum target))                                           \
    X(void, Clear, (GLbitfield mask))                                                            \
    X(void, ClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha))              \
    X(void, CompileShader, (GLuint shader))                                                      \
    X(GLuint, CreateProgram, (void))                                                             \
    X(GLuint, CreateShader, (GLenum type))                                                       \
    X(void, DeleteBuffers, (GLsizei n, const GLuint* buffers))                                   \
    X(void, DeleteFramebuffers, (GLsizei n, const GLuint* framebuffers))                         \
    X(void, DeleteProgram, (GLuint program))                                                     \
    X(void, DeleteShader, (GLuint shader))                                                       \
    X(void, DeleteTextures, (GLsizei n, const GLuint* textures))                                 \
    X(void, DeleteVertexArrays, (GLsizei n, const GLuint* arrays))                               \
    X(void, DepthFunc, (GLenum func))                                                            \
    X(void, DepthMask, (GLboolean flag))                                                         \
    X(void, DetachShader, (GLuint program, GLuint shader))                                       \
    X(void, Disable, (GLenum cap))                                                               \
    X(void, DisableVertexAttribArray, (GLuint index))                                            \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count))                               \
    X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices))       \
    X(void, DrawRangeElements,                                                                   \
      (GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices))   \
    X(void, Enable, (GLenum cap))                                                                \
    X(void, EnableVertexAttribArray, (GLuint index))                                             \
    X(void, Finish, (void))                                                                      \
    X(void, Flush, (void))                                                                       \
    X(void, FramebufferTexture2D,                                                                \
      (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level))         \
    X(void, GenBuffers, (GLsizei n, GLuint* buffers))                                            \
    X(void, GenFramebuffers, (GLsizei n, GLuint* framebuffers))                                  \
    X(void, GenTextures, (GLsizei n, GLuint* textures))                                          \
    X(void, GenVertexArrays, (GLsizei n, GLuint* arrays))                                        \
    X(void, GenerateMipmap, (GLenum target))                                                     \
    X(GLenum, GetError, (void))                                                                  \
    X(void, GetIntegerv, (GLenum pname, GLint* data))                                            \
    X(void, GetProgramInfoLog, (GLuint program, GLsizei size, GLsizei* length, GLchar* log))    \
    X(void, GetProgramiv, (GLuint program, GLenum pname, GLint* params))                         \
    X(void, GetShaderInfoLog, (GLuint shader, GLsizei size, GLsizei* length, GLchar* log))      \
    X(void, GetShaderiv, (GLuint shader, GLenum pname, GLint* params))                           \
    X(const GLubyte*, GetString, (GLenum name))                                                  \
    X(void, GetTexLevelParameteriv, (GLenum target, GLint level, GLenum pname, GLint* params))  \
    X(GLint, GetUniformLocation, (GLuint program, const GLchar* name))                           \
    X(void, LinkProgram, (GLuint program))                                                       \
    X(void, PixelStorei, (GLenum pname, GLint param))                                            \
    X(void, ReadPixels,                                                                          \
      (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)) \
    X(void, ShaderSource,                                                                        \
      (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length))          \
    X(void, TexImage2D,                                                                          \
      (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,          \
       GLint border, GLenum format, GLenum type, const void* pixels))                            \
    X(void, TexParameterf, (GLenum target, GLenum pname, GLfloat param))                         \
    X(void, TexParameterfv, (GLenum target, GLenum pname, const GLfloat* params))                \
    X(void, TexParameteri, (GLenum target, GLenum pname, GLint param))                           \
    X(void, TexSubImage2D,                                                                       \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,  \
       GLenum format, GLenum type, const void* pixels))                                          \
    X(void, Uniform1f, (GLint location, GLfloat v0))                                             \
    X(void, Uniform1i, (GLint location, GLint v0))                                               \
    X(void, Uniform2fv, (GLint location, GLsizei count, const GLfloat* value))                   \
    X(void, Uniform3fv, (GLint location, GLsizei count, const GLfloat* value))                   \
    X(void, Uniform4fv, (GLint location, GLsizei count, const GLfloat* value))                   \
    X(void, UniformMatrix3fv,                                                                    \
      (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                \
    X(void, UniformMatrix4fv,                                                                    \
      (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                \
    X(void, UseProgram, (GLuint program))                                                        \
    X(void, VertexAttrib4f, (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w))         \
    X(void, VertexAttribPointer,                                                                 \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,              \
       const void* pointer))                                                                     \
    X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height))

// Turns one X(return type, name, parameters) entry of the list into a field declaration. APIENTRYP
// makes the field a pointer with the GL calling convention, so the field's type matches what the
// lookup returns once the loader casts it. The macro is used by the struct below and then
// undefined.
#define SLGL_DECLARE_ENTRY_POINT(ret, name, params) ret(APIENTRYP name) params;

// One function pointer per entry of SLGL_ENTRY_POINTS, in list order. gl_load_entry_points expands
// the same list with its own X, so an entry added to the list gets both its field here and its
// lookup there, and the two cannot fall out of step. After loading, a field can still be null: a
// missing required entry is only logged and counted, and GetTexLevelParameteriv may be absent
// without being counted, so code that calls it has to test the pointer first.
struct GlEntryPoints {
    // For example, X(void, Clear, (GLbitfield mask)) becomes a field named Clear that points to a
    // void function taking a GLbitfield, called as gl.Clear(mask). Field names drop the "gl"
    // prefix; the loader puts it back when it looks the name up, so this field is filled from
    // "glClear".
    SLGL_ENTRY_POINTS(SLGL_DECLARE_ENTRY_POINT)
};

#undef SLGL_DECLARE_ENTRY_POINT

// The loaded table; all null before the wrapper is initialised.
extern GlEntryPoints gl;

// Looks every entry point up by its GL name. Logs "Can't load GL entry point
// %s\n" for each required one that is missing and returns how many were.
// glGetTexLevelParameteriv is optional (OpenGL ES 3.0 lacks it).
int gl_load_entry_points(void* (*get_proc)(const char* name));
