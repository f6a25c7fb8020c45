// A recording stand-in for a GL driver, handed to slgl_init through its
// procedure lookup. It keeps just enough state (buffers, bindings, shaders,
// uniform locations) to check what the wrapper asks of the GL: every call is
// logged as text, and every draw is resolved into the positions the GPU
// would have received from the bound buffers.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct FakeDraw {
    GLenum mode;  // as passed to the GL
    std::vector<std::array<float, 4>> positions;  // in draw order
    std::vector<std::array<float, 4>> colors;
};

struct FakeUniformWrite {
    std::string name;
    GLuint program;
    std::vector<float> values;  // floats, or the integer as a float
    int count;                  // array count passed to the GL
};

struct FakeGl {
    // Strings the driver reports; null means the driver returns none.
    const char* version = "3.3.0 Fake";
    const char* shading_language = "3.30 Fake";
    const char* extensions = "GL_FAKE_one GL_FAKE_two";
    // Entry points the lookup pretends not to know.
    std::set<std::string> unknown_entry_points;

    // Benchmarks only count: no call text, uniform or draw is kept, so the
    // fake's own bookkeeping does not swamp what is measured.
    bool counting_only = false;
    int64_t call_count = 0;  // every entry point called, in either mode

    std::vector<std::string> calls;
    std::vector<FakeDraw> draws;
    std::vector<FakeUniformWrite> uniform_writes;
    std::vector<std::string> uniform_lookups;  // names asked for, in order

    // Shaders: sources as received, and which ones fail.
    std::map<GLuint, std::string> shader_sources;
    std::map<GLuint, GLenum> shader_types;
    std::string failing_source_marker;  // a shader whose text contains it fails
    std::string info_log;               // returned for every shader and program
    bool link_fails = false;
    std::set<GLuint> live_shaders;
    std::set<GLuint> live_programs;
    GLuint current_program = 0;

    // Uniform names no program has.
    std::set<std::string> absent_uniforms;
    std::vector<std::string> uniform_names;  // location = index

    // Buffers and bindings.
    std::map<GLuint, std::vector<unsigned char>> buffers;
    GLuint array_binding = 0;
    GLuint vertex_array_binding = 0;
    std::map<GLuint, GLuint> element_binding;          // per vertex array
    std::map<GLuint, GLuint> position_buffer;          // attribute 0's buffer per vertex array
    std::map<GLuint, GLuint> color_buffer;             // attribute 3's buffer per vertex array
    GLuint next_name = 100;

    // Calls whose text starts with prefix.
    std::vector<std::string> calls_starting(const std::string& prefix) const;
};

extern FakeGl fake_gl;

// Clears the fake back to a fresh driver.
void fake_gl_reset();
// The procedure lookup to hand to slgl_init.
void* fake_gl_get_proc(const char* name);
