// The wrapper against a recording fake driver: start-up, the queue replay,
// immediate-mode batching and splitting, uniform plumbing, program creation
// and the fatal conditions. The fake resolves every draw into the vertices
// the GPU would have read from the uploaded buffers, so the checks are on
// what would reach the screen.
#include "fake_gl.h"
#include "log_capture.h"
#include "render/gl_wrapper.h"
#include "render/shader_sources.h"
#include "render/shaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Each test starts from a freshly reset fake driver and an initialized wrapper, but without shader
// programs. Tests that draw call start_drawing, and the death tests rely on no program being
// current.
class RenderWrapper : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first because slgl_init queries the fake for its version and entry
        // points and creates the batch objects in it.
        fake_gl_reset();
        ASSERT_TRUE(slgl_init(fake_gl_get_proc));
    }

    // Init, programs, "unlit" current, and a clean call record.
    void start_drawing()
    {
        ASSERT_TRUE(slgl_create_programs());
        slglUseProgram(kProgramUnlit);
        // The record is cleared after program creation and the switch to unlit, so the checks see
        // only the calls the test itself causes.
        fake_gl.calls.clear();
        fake_gl.draws.clear();
        fake_gl.uniform_writes.clear();
        fake_gl.uniform_lookups.clear();
    }

    // Returns one copy of name per matching write; callers use only its size, as a count.
    std::vector<std::string> writes_named(const std::string& name)
    {
        std::vector<std::string> out;
        for (const FakeUniformWrite& w : fake_gl.uniform_writes)
            if (w.name == name)
                out.push_back(name);
        return out;
    }

    // Scans all writes and keeps the last match, so it reports the value most recently sent.
    // Returns nullptr when the uniform was never written.
    const FakeUniformWrite* last_write(const std::string& name)
    {
        const FakeUniformWrite* found = nullptr;
        for (const FakeUniformWrite& w : fake_gl.uniform_writes)
            if (w.name == name)
                found = &w;
        return found;
    }
};

// --- Start-up ----------------------------------------------------------------

TEST(RenderWrapperInit, ParsesVersionsAndDialect)
{
    // Each case gives the two driver strings and what slgl_init should parse from them. The
    // numbers come from the leading version, the ES flag from the "OpenGL ES" prefix, and the
    // shading language minor as written, so "4.60" gives 60 and "3.00" gives 0.
    struct Case {
        const char* version;
        const char* shading_language;
        int major, minor;
        bool es;
        int glsl_major, glsl_minor;
        bool supported;
    };
    // Desktop 3.1 and later and ES 3.0 are supported. Desktop 3.0 and 2.1 and ES 2.0 are refused,
    // and so is an unparsable version with a null shading language, which leaves every number at
    // 0.
    const Case cases[] = {
        {"4.6.0 NVIDIA 535.1", "4.60 NVIDIA", 4, 6, false, 4, 60, true},
        {"3.3 (Core Profile) Mesa 22.3.6", "3.30", 3, 3, false, 3, 30, true},
        {"3.1 Mesa 10.0", "1.40", 3, 1, false, 1, 40, true},
        {"3.0 Mesa 9.0", "1.30", 3, 0, false, 1, 30, false},
        {"2.1 Mesa 8.0", "1.20", 2, 1, false, 1, 20, false},
        {"OpenGL ES 3.0 Mesa 22.3.6", "OpenGL ES GLSL ES 3.00", 3, 0, true, 3, 0, true},
        {"OpenGL ES 3.2 V@415.0", "OpenGL ES GLSL ES 3.20", 3, 2, true, 3, 20, true},
        {"OpenGL ES 2.0 Mesa", "OpenGL ES GLSL ES 1.0.16", 2, 0, true, 1, 0, false},
        {"garbage", nullptr, 0, 0, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        fake_gl_reset();
        fake_gl.version = c.version;
        fake_gl.shading_language = c.shading_language;
        // The return value is not checked because some cases describe drivers that fail or are
        // refused; the parsed fields are compared either way.
        slgl_init(fake_gl_get_proc);
        const GlInfo& info = g_slgl.info;
        EXPECT_STREQ(info.version, c.version);
        EXPECT_EQ(info.major, c.major);
        EXPECT_EQ(info.minor, c.minor);
        EXPECT_EQ(info.es, c.es);
        EXPECT_EQ(info.glsl_major, c.glsl_major);
        EXPECT_EQ(info.glsl_minor, c.glsl_minor);
        EXPECT_EQ(slgl_version_supported(), c.supported);
        // The batch objects exist from GL 3 on.
        EXPECT_EQ(g_slgl.batch.vertex_array != 0, c.major > 2);
    }
}

TEST(RenderWrapperInit, LogsTheDriverStringsWithNullForMissingOnes)
{
    fake_gl_reset();
    fake_gl.extensions = nullptr;  // what a core profile returns
    LogCapture log;
    ASSERT_TRUE(slgl_init(fake_gl_get_proc));
    slgl_log_info();
    std::vector<std::string> lines = log.lines();
    ASSERT_GE(lines.size(), 4u);
    // Only the last four log lines are compared, so anything slgl_init logs before them does not
    // matter.
    std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"GL_VENDOR: Fake vendor",
                                              "GL_RENDERER: Fake renderer",
                                              "GL_VERSION: 3.3.0 Fake", "GL_EXTENSIONS: NULL"}));
}

TEST(RenderWrapperInit, CreatesTheBatchWithItsFixedLayout)
{
    fake_gl_reset();
    ASSERT_TRUE(slgl_init(fake_gl_get_proc));
    // The stride is the size of one ImmediateVertex, which appears as 48 in the attribute pointers
    // below.
    const std::string stride = std::to_string(sizeof(ImmediateVertex));
    // The array buffer is 393216 bytes, that is 8192 vertices of 48 bytes, the batch capacity the
    // splitting tests run into. Both buffers are created for dynamic drawing.
    EXPECT_EQ(fake_gl.calls_starting("BufferData"),
              (std::vector<std::string>{"BufferData " + std::to_string(GL_ARRAY_BUFFER) +
                                            " 393216 " + std::to_string(GL_DYNAMIC_DRAW),
                                        "BufferData " + std::to_string(GL_ELEMENT_ARRAY_BUFFER) +
                                            " 49152 " + std::to_string(GL_DYNAMIC_DRAW)}));
    const std::string f = std::to_string(GL_FLOAT);
    // Locations 0, 8 and 3 are the position, texcoord and colour attributes bound in every
    // program. They sit at offsets 0, 16 and 32, each four unnormalized floats.
    EXPECT_EQ(fake_gl.calls_starting("VertexAttribPointer"),
              (std::vector<std::string>{"VertexAttribPointer 0 4 " + f + " 0 48 0",
                                        "VertexAttribPointer 8 4 " + f + " 0 48 16",
                                        "VertexAttribPointer 3 4 " + f + " 0 48 32"}));
    EXPECT_EQ(fake_gl.calls_starting("EnableVertexAttribArray"),
              (std::vector<std::string>{"EnableVertexAttribArray 0", "EnableVertexAttribArray 8",
                                        "EnableVertexAttribArray 3"}));
    // The caller's bindings are left as they were.
    EXPECT_EQ(fake_gl.vertex_array_binding, 0u);
    EXPECT_EQ(fake_gl.array_binding, 0u);
}

TEST(RenderWrapperInit, MissingEntryPointFailsOnlyOnAUsableVersion)
{
    // On the default fake version, 3.3, glGenVertexArrays is required, so init fails and logs the
    // missing name once.
    fake_gl_reset();
    fake_gl.unknown_entry_points = {"glGenVertexArrays"};
    {
        LogCapture log;
        EXPECT_FALSE(slgl_init(fake_gl_get_proc));
        EXPECT_EQ(log.count("Can't load GL entry point glGenVertexArrays"), 1);
    }
    // An old driver is the caller's to refuse, with its own message.
    fake_gl.version = "2.1 Mesa";
    EXPECT_TRUE(slgl_init(fake_gl_get_proc));
    EXPECT_FALSE(slgl_version_supported());

    // glGetTexLevelParameteriv is optional: OpenGL ES 3.0 has none.
    fake_gl_reset();
    fake_gl.unknown_entry_points = {"glGetTexLevelParameteriv"};
    ASSERT_TRUE(slgl_init(fake_gl_get_proc));
    // The value starts at -1 so the test can see that the wrapper itself wrote 0 when the entry
    // point is absent; with the entry point present, the fake answers 7.
    GLint value = -1;
    slglGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
    EXPECT_EQ(value, 0);
    fake_gl_reset();
    ASSERT_TRUE(slgl_init(fake_gl_get_proc));
    slglGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
    EXPECT_EQ(value, 7);

    // Without a lookup function, init fails outright.
    EXPECT_FALSE(slgl_init(nullptr));
}

// --- Queue -------------------------------------------------------------------------

TEST_F(RenderWrapper, StateChangesWaitForTheNextImmediateOperation)
{
    // Each state change is queued without a GL call. The clear is an immediate operation, so it
    // first replays the queue in call order and then runs, leaving the queue empty.
    start_drawing();
    slglEnable(GL_BLEND);
    slglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    slglBindTexture(GL_TEXTURE_2D, 42);
    slglDepthMask(GL_FALSE);
    slglDepthFunc(GL_LEQUAL);
    slglDisable(GL_CULL_FACE);
    EXPECT_TRUE(fake_gl.calls.empty());
    slglClear(GL_COLOR_BUFFER_BIT);
    auto n = [](GLenum e) { return std::to_string(e); };
    EXPECT_EQ(fake_gl.calls, (std::vector<std::string>{
                                 "Enable " + n(GL_BLEND),
                                 "BlendFunc " + n(GL_SRC_ALPHA) + " " + n(GL_ONE_MINUS_SRC_ALPHA),
                                 "BindTexture " + n(GL_TEXTURE_2D) + " 42",
                                 "DepthMask 0",
                                 "DepthFunc " + n(GL_LEQUAL),
                                 "Disable " + n(GL_CULL_FACE),
                                 "Clear " + n(GL_COLOR_BUFFER_BIT),
                             }));
    EXPECT_EQ(g_slgl.queue_fill, 0u);

    // slglFlush replays the queue and then flushes the GL.
    fake_gl.calls.clear();
    slglEnable(GL_DEPTH_TEST);
    slglFlush();
    EXPECT_EQ(fake_gl.calls, (std::vector<std::string>{"Enable " + n(GL_DEPTH_TEST), "Flush"}));
}

TEST_F(RenderWrapper, TextureUnitSelectsItsTextureStack)
{
    start_drawing();
    slglBegin(GL_POINTS);
    slglVertex(0, 0);
    slglEnd();
    slgl_flush_queue();  // uploads every matrix once after the program switch
    fake_gl.uniform_writes.clear();

    // Selecting unit 3 and texture mode and then translating dirties only that unit's texture
    // stack, which the test expects as the single bit 1 << 5.
    slglActiveTexture(GL_TEXTURE3);
    slglMatrixMode(GL_TEXTURE);
    slglTranslate(0.5f, 0, 0);
    slgl_flush_queue();
    EXPECT_EQ(g_slgl.active_unit, 3);
    EXPECT_EQ(g_slgl.current_stack, kStackTexture0 + 3);
    EXPECT_EQ(g_slgl.dirty, 1u << 5);

    // Switching unit while in texture mode follows to the new unit's stack.
    slglActiveTexture(GL_TEXTURE1);
    slgl_flush_queue();
    EXPECT_EQ(g_slgl.current_stack, kStackTexture0 + 1);

    // The draw uploads only the dirty matrix: u_texture3, with the translation in element 12 of
    // the column-major array. Unit 1's stack was only selected and never changed, so nothing is
    // sent for it.
    slglBegin(GL_POINTS);
    slglVertex(0, 0);
    slglEnd();
    slgl_flush_queue();
    ASSERT_EQ(fake_gl.uniform_writes.size(), 1u);
    EXPECT_EQ(fake_gl.uniform_writes[0].name, "u_texture3");
    EXPECT_EQ(fake_gl.uniform_writes[0].values[12], 0.5f);
    EXPECT_EQ(g_slgl.dirty, 0u);
}

TEST_F(RenderWrapper, TextureUnitOutOfRangeIsLoggedAndIgnored)
{
    start_drawing();
    LogCapture log;
    slglActiveTexture(GL_TEXTURE2);
    // Unit 8 is outside the range the wrapper tracks, so it logs once and keeps unit 2, yet both
    // calls are still forwarded.
    slglActiveTexture(GL_TEXTURE0 + 8);
    slgl_flush_queue();
    EXPECT_EQ(log.count("Error: glActiveTexture out of range"), 1);
    EXPECT_EQ(g_slgl.active_unit, 2);
    // The GL still hears about it and reports its own error.
    EXPECT_EQ(fake_gl.calls_starting("ActiveTexture").size(), 2u);
}

TEST_F(RenderWrapper, MatrixUniformsAreLookedUpOnceAndSentOnlyWhenChanged)
{
    // u_texture0 is made absent before the programs are created, so the first matrix upload finds
    // it missing.
    fake_gl.absent_uniforms = {"u_texture0"};
    start_drawing();
    // Three translations of 1, each followed by a draw: the modelview changes every time and
    // accumulates to an x offset of 3.
    for (int i = 0; i < 3; ++i) {
        slglTranslate(1, 0, 0);
        slglBegin(GL_POINTS);
        slglVertex(0, 0);
        slglEnd();
        slgl_flush_queue();
    }
    // The first draw sends modelview and projection; the texture matrix
    // uniform is missing and is not looked up again. Later draws send only
    // the modelview, which changed.
    EXPECT_EQ(std::count(fake_gl.uniform_lookups.begin(), fake_gl.uniform_lookups.end(),
                         "u_modelview"),
              1);
    EXPECT_EQ(std::count(fake_gl.uniform_lookups.begin(), fake_gl.uniform_lookups.end(),
                         "u_texture0"),
              1);
    EXPECT_EQ(writes_named("u_modelview").size(), 3u);
    EXPECT_EQ(writes_named("u_projection").size(), 1u);
    EXPECT_EQ(last_write("u_modelview")->values[12], 3.0f);
    // Also checks that no matrix upload was recorded as transposed.
    EXPECT_TRUE(fake_gl.calls_starting("transposed").empty());
}

TEST_F(RenderWrapper, DirectDrawsUploadMatricesFirst)
{
    // Direct draws bypass the batch but still upload changed matrices before calling the GL; the
    // scale shows up as 2 in element 0 of the modelview.
    start_drawing();
    slglScale(2, 2, 2);
    slglDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    ASSERT_NE(last_write("u_modelview"), nullptr);
    EXPECT_EQ(last_write("u_modelview")->values[0], 2.0f);
    EXPECT_EQ(fake_gl.calls_starting("DrawElements").size(), 1u);
    // Direct draw calls pass their arguments through unchanged, as the recorded "4 2" shows.
    slglDrawArrays(GL_LINES, 4, 2);
    slglDrawRangeElements(GL_TRIANGLES, 0, 3, 6, GL_UNSIGNED_SHORT, nullptr);
    EXPECT_EQ(fake_gl.calls_starting("DrawArrays"),
              (std::vector<std::string>{"DrawArrays " + std::to_string(GL_LINES) + " 4 2"}));
    EXPECT_EQ(fake_gl.calls_starting("DrawRangeElements").size(), 1u);
}

TEST_F(RenderWrapper, ProgramSwitchesAreCountedOnlyWhenTheyHappen)
{
    // Only real changes count and reach the GL. The repeated terrain switch and the unknown slot 7
    // are dropped, which leaves two switches and two UseProgram calls.
    ASSERT_TRUE(slgl_create_programs());
    slgl_begin_frame_stats();
    fake_gl.calls.clear();
    slglUseProgram(kProgramTerrain);
    slglUseProgram(kProgramTerrain);
    slglUseProgram(7);
    slglUseProgram(kProgramUnlit);
    EXPECT_EQ(g_slgl.stats.program_switches, 2);
    EXPECT_EQ(g_slgl.current_slot, kProgramUnlit);
    EXPECT_EQ(fake_gl.calls_starting("UseProgram"),
              (std::vector<std::string>{
                  "UseProgram " + std::to_string(g_slgl.slots[kProgramTerrain].program),
                  "UseProgram " + std::to_string(g_slgl.slots[kProgramUnlit].program)}));
    // After a switch every dirty bit is set, so the next draw sends all matrices to the new
    // program.
    EXPECT_EQ(g_slgl.dirty, 0xFFFFFFFFu);
    // Starting the frame stats resets the switch counter.
    slgl_begin_frame_stats();
    EXPECT_EQ(g_slgl.stats.program_switches, 0);
}

// --- Immediate mode ------------------------------------------------------------

// Vertex i is placed at x = i, so draws can be traced back to the calls.
void emit(GLenum mode, int count, int first_id = 0)
{
    slglBegin(mode);
    for (int i = 0; i < count; ++i)
        slglVertex(float(first_id + i), 0);
    slglEnd();
}

using Primitive = std::vector<int>;

// Triangles keep their winding: rotated so the smallest id leads.
Primitive canonical(Primitive p, bool oriented)
{
    // Lines and points are sorted, so a segment matches whichever way it was drawn. Oriented
    // triangles are only rotated, so 0 1 2 and 1 2 0 match but 0 2 1 does not.
    if (p.size() == 3 && oriented)
        std::rotate(p.begin(), std::min_element(p.begin(), p.end()), p.end());
    else
        std::sort(p.begin(), p.end());
    return p;
}

// The points, segments or triangles a GL draw of the given ids produces.
std::vector<Primitive> primitives(GLenum mode, const std::vector<int>& v)
{
    std::vector<Primitive> out;
    size_t n = v.size();
    switch (mode) {
    case GL_POINTS:
        for (int id : v)
            out.push_back({id});
        break;
    case GL_LINES:
        for (size_t i = 0; i + 1 < n; i += 2)
            out.push_back({v[i], v[i + 1]});
        break;
    case GL_LINE_LOOP:
    case GL_LINE_STRIP:
        for (size_t i = 0; i + 1 < n; ++i)
            out.push_back({v[i], v[i + 1]});
        // A loop adds its closing segment only when it has at least two vertices.
        if (mode == GL_LINE_LOOP && n > 1)
            out.push_back({v[n - 1], v[0]});
        break;
    case GL_TRIANGLES:
        for (size_t i = 0; i + 2 < n; i += 3)
            out.push_back({v[i], v[i + 1], v[i + 2]});
        break;
    case GL_TRIANGLE_STRIP:
        // Odd triangles of a strip swap their first two ids so every triangle keeps the strip's
        // winding. Example: ids 0 1 2 3 give 0 1 2 and 2 1 3.
        for (size_t i = 0; i + 2 < n; ++i)
            out.push_back(i % 2 ? Primitive{v[i + 1], v[i], v[i + 2]}
                                : Primitive{v[i], v[i + 1], v[i + 2]});
        break;
    case GL_TRIANGLE_FAN:
        for (size_t i = 1; i + 1 < n; ++i)
            out.push_back({v[0], v[i], v[i + 1]});
        break;
    }
    return out;
}

// What a primitive of count ids 0..count-1 in the given mode should draw.
std::vector<Primitive> expected_primitives(GLenum mode, int count)
{
    std::vector<int> ids(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        ids[size_t(i)] = i;
    std::vector<Primitive> out;
    switch (mode) {
    // Each quad q..q+3 becomes triangles (q, q+1, q+3) and (q+3, q+1, q+2). Vertices left over
    // after the last full quad draw nothing.
    case GL_QUADS:
        for (int q = 0; q + 3 < count; q += 4) {
            out.push_back({q, q + 1, q + 3});
            out.push_back({q + 3, q + 1, q + 2});
        }
        return out;
    // A quad strip advances two vertices per quad. Example: ids 0..5 give the triangles 0 1 2, 1 3
    // 2, 2 3 4 and 3 5 4.
    case GL_QUAD_STRIP:
        for (int k = 0; k + 3 < count; k += 2) {
            out.push_back({k, k + 1, k + 2});
            out.push_back({k + 1, k + 3, k + 2});
        }
        return out;
    // A polygon is a fan around vertex 0. Example: 5 vertices give 0 1 2, 0 2 3 and 0 3 4.
    case GL_POLYGON:
        for (int i = 2; i < count; ++i)
            out.push_back({0, i - 1, i});
        return out;
    default:
        return primitives(mode, ids);
    }
}

// Reads ids back from the x positions of each recorded draw, which emit set to the vertex ids, and
// expands them with that draw's own mode. Primitives split over several draws are thereby gathered
// into one list.
std::vector<Primitive> drawn_primitives()
{
    std::vector<Primitive> out;
    for (const FakeDraw& d : fake_gl.draws) {
        std::vector<int> ids;
        for (const auto& p : d.positions)
            ids.push_back(int(p[0]));
        for (const Primitive& p : primitives(d.mode, ids))
            out.push_back(p);
    }
    return out;
}

// Compares the two lists as multisets after putting each primitive in canonical order. Draw order
// and batch boundaries therefore do not matter, but a lost, repeated or reversed primitive does.
void expect_same_primitives(std::vector<Primitive> drawn, std::vector<Primitive> expected,
                            bool oriented)
{
    for (Primitive& p : drawn)
        p = canonical(p, oriented);
    for (Primitive& p : expected)
        p = canonical(p, oriented);
    std::sort(drawn.begin(), drawn.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(drawn.size(), expected.size());
    EXPECT_TRUE(drawn == expected) << "primitives lost, duplicated or wound the wrong way";
}

TEST_F(RenderWrapper, EveryModeSurvivesSplittingAcrossBatches)
{
    start_drawing();
    struct Case {
        GLenum mode;
        const char* name;
    };
    const Case cases[] = {
        {GL_POINTS, "points"},         {GL_LINES, "lines"},
        {GL_LINE_LOOP, "line loop"},   {GL_LINE_STRIP, "line strip"},
        {GL_TRIANGLES, "triangles"},   {GL_TRIANGLE_STRIP, "triangle strip"},
        {GL_TRIANGLE_FAN, "triangle fan"}, {GL_QUADS, "quads"},
        {GL_QUAD_STRIP, "quad strip"}, {GL_POLYGON, "polygon"},
    };
    // Two full batches and a bit: every mode splits twice, the line loop
    // once as a loop and once as the strip it continues as.
    for (int count : {5, 8192 * 2 + 101, 8192 * 2 + 100}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(count));
            // The draw record is cleared for each case so each mode is judged on its own. The
            // flush draws the final partial batch.
            fake_gl.draws.clear();
            emit(c.mode, count);
            slgl_flush_queue();
            // GL_POINTS through GL_LINE_STRIP are the enum values 0 to 3, so points and line modes
            // are compared without orientation, and modes that produce triangles must keep their
            // winding.
            bool lines = c.mode <= GL_LINE_STRIP;
            expect_same_primitives(drawn_primitives(), expected_primitives(c.mode, count), !lines);
        }
    }
}

TEST_F(RenderWrapper, TenThousandTrianglesAreDrawnAs8190And1810)
{
    start_drawing();
    // 8190 is the largest multiple of 3 not over 8192, so the first batch draws 2730 triangles.
    // The remaining 1810 vertices restart at the start of the buffer, and the first of them is id
    // 8190.
    emit(GL_TRIANGLES, 10000);
    slgl_flush_queue();
    const std::string t = std::to_string(GL_TRIANGLES);
    EXPECT_EQ(fake_gl.calls_starting("DrawArrays"),
              (std::vector<std::string>{"DrawArrays " + t + " 0 8190", "DrawArrays " + t + " 0 1810"}));
    ASSERT_EQ(fake_gl.draws.size(), 2u);
    EXPECT_EQ(fake_gl.draws[1].positions[0][0], 8190.0f);
    EXPECT_EQ(fake_gl.draws[1].positions[1][0], 8191.0f);
}

TEST_F(RenderWrapper, LineLoopOf9000ClosesOnItsFirstVertex)
{
    start_drawing();
    // Ids start at 1. The loop is drawn as two strips: the first holds ids 1 to 8192, and the
    // second repeats 8192 to join them and ends with id 1 to close the loop, 810 positions in all.
    emit(GL_LINE_LOOP, 9000, 1);
    slgl_flush_queue();
    ASSERT_EQ(fake_gl.draws.size(), 2u);
    EXPECT_EQ(fake_gl.draws[0].mode, GLenum(GL_LINE_STRIP));
    EXPECT_EQ(fake_gl.draws[1].mode, GLenum(GL_LINE_STRIP));
    EXPECT_EQ(fake_gl.draws[0].positions.size(), 8192u);
    EXPECT_EQ(fake_gl.draws[1].positions.front()[0], 8192.0f);
    EXPECT_EQ(fake_gl.draws[1].positions.back()[0], 1.0f);
}

TEST_F(RenderWrapper, QuadCountsRoundDown)
{
    start_drawing();
    struct Case {
        GLenum mode;
        int vertices;
        int indices;  // 0: nothing drawn
    };
    // Vertices that do not complete a primitive are dropped, and a primitive with nothing complete
    // issues no draw. Example: 9 quad vertices make two quads, 12 indices; 8 quad-strip vertices
    // make three quads, 18; a 6-vertex polygon makes four triangles, 12.
    const Case cases[] = {
        {GL_QUADS, 3, 0},      {GL_QUADS, 9, 12},     {GL_QUADS, 4, 6},
        {GL_QUAD_STRIP, 3, 0}, {GL_QUAD_STRIP, 5, 6}, {GL_QUAD_STRIP, 8, 18},
        {GL_POLYGON, 2, 0},    {GL_POLYGON, 3, 3},    {GL_POLYGON, 6, 12},
        {GL_TRIANGLES, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " with " + std::to_string(c.vertices));
        fake_gl.calls.clear();
        emit(c.mode, c.vertices);
        slgl_flush_queue();
        std::vector<std::string> draws = fake_gl.calls_starting("Draw");
        if (c.indices == 0) {
            EXPECT_TRUE(draws.empty());
            continue;
        }
        ASSERT_EQ(draws.size(), 1u);
        // Quads, quad strips and polygons are drawn as indexed triangles from vertex 0, using
        // unsigned short indices read from offset 0.
        EXPECT_EQ(fake_gl.calls_starting("DrawRangeElements " + std::to_string(GL_TRIANGLES) +
                                         " 0 ")
                      .size(),
                  1u);
        EXPECT_NE(draws[0].find(" " + std::to_string(c.indices) + " " +
                                std::to_string(GL_UNSIGNED_SHORT) + " 0"),
                  std::string::npos)
            << draws[0];
    }
}

TEST_F(RenderWrapper, ManySmallPrimitivesShareOneUploadUntilTheBatchIsFull)
{
    start_drawing();
    // 4000 separate triangles, 12,000 vertices. 8192 is no multiple of 3, so
    // the triangle that does not fit is moved to the start of the emptied
    // batch after everything before it was drawn.
    std::vector<Primitive> expected;
    for (int t = 0; t < 4000; ++t) {
        slglColor(float(t % 7) / 7.0f, 0, 0, 1);
        emit(GL_TRIANGLES, 3, t * 3);
        expected.push_back({t * 3, t * 3 + 1, t * 3 + 2});
    }
    slgl_flush_queue();
    const std::string upload = "BufferSubData " + std::to_string(GL_ARRAY_BUFFER) + " 0 ";
    // Uploads take 48 bytes per vertex: 8190 vertices go in the first batch and the remaining 3810
    // in the second, each written from offset 0.
    EXPECT_EQ(fake_gl.calls_starting(upload),
              (std::vector<std::string>{upload + std::to_string(8190 * 48),
                                        upload + std::to_string(3810 * 48)}));
    expect_same_primitives(drawn_primitives(), expected, true);
    // Colours travel with their vertices through the move.
    for (const FakeDraw& d : fake_gl.draws)
        for (size_t i = 0; i < d.positions.size(); ++i)
            ASSERT_FLOAT_EQ(d.colors[i][0], float(int(d.positions[i][0]) / 3 % 7) / 7.0f);
}

// The test binds its own vertex array and buffers. Drawing uses the batch's objects, so a flush
// must restore those bindings afterwards, including element buffer 9, which belongs to vertex
// array 7.
TEST_F(RenderWrapper, FlushRestoresTheCallersBindings)
{
    start_drawing();
    slglBindVertexArray(7);
    slglBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 9);
    slglBindBuffer(GL_ARRAY_BUFFER, 8);
    emit(GL_QUADS, 4);
    slglClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(fake_gl.vertex_array_binding, 7u);
    EXPECT_EQ(fake_gl.array_binding, 8u);
    EXPECT_EQ(fake_gl.element_binding[7], 9u);
    ASSERT_EQ(fake_gl.draws.size(), 1u);
    // Orphan both buffers, then upload what the batch holds.
    const std::string a = std::to_string(GL_ARRAY_BUFFER), e = std::to_string(GL_ELEMENT_ARRAY_BUFFER);
    // A quad is 4 vertices of 48 bytes, 192 bytes, plus two triangles of 2-byte indices, 12 bytes.
    EXPECT_EQ(fake_gl.calls_starting("Buffer"),
              (std::vector<std::string>{
                  "BufferData " + a + " 393216 " + std::to_string(GL_DYNAMIC_DRAW),
                  "BufferData " + e + " 49152 " + std::to_string(GL_DYNAMIC_DRAW),
                  "BufferSubData " + a + " 0 192",
                  "BufferSubData " + e + " 0 12",
              }));
}

TEST_F(RenderWrapper, CurrentColourAndTextureCoordinateReachEachVertex)
{
    start_drawing();
    slglBegin(GL_TRIANGLES);
    slglColor(0.25f, 0.5f, 0.75f, 1.0f);
    slglTexCoord(0.125f, 0.875f);
    slglVertex(1, 2, 3);
    slglColor(1, 0, 0, 0.5f);
    slglVertex(4, 5);
    slglEnd();
    // Inspects the batch before any flush. An unspecified z defaults to 0 and w to 1, an
    // unspecified texture r to 0 and q to 1, and a colour set before a vertex applies to it and to
    // later vertices until changed.
    const ImmediateVertex* v = g_slgl.batch.vertices;
    EXPECT_EQ(std::vector<float>(v[0].position, v[0].position + 4), (std::vector<float>{1, 2, 3, 1}));
    EXPECT_EQ(std::vector<float>(v[0].texcoord, v[0].texcoord + 4),
              (std::vector<float>{0.125f, 0.875f, 0, 1}));
    EXPECT_EQ(std::vector<float>(v[0].color, v[0].color + 4),
              (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
    EXPECT_EQ(std::vector<float>(v[1].position, v[1].position + 4), (std::vector<float>{4, 5, 0, 1}));
    EXPECT_EQ(std::vector<float>(v[1].color, v[1].color + 4), (std::vector<float>{1, 0, 0, 0.5f}));
    slgl_flush_queue();
}

// --- Uniforms ---------------------------------------------------------------------

TEST_F(RenderWrapper, SettersWriteToTheCurrentProgram)
{
    // u_fog_color is made absent before the programs exist, so norm_spec_lit has no location for
    // it.
    fake_gl.absent_uniforms = {"u_fog_color"};
    start_drawing();
    slglUseProgram(kProgramNormSpecLit);
    GLuint program = g_slgl.slots[kProgramNormSpecLit].program;
    slglSetAmbient(0.1f, 0.2f, 0.3f, 0.4f);
    slglSetDiffuse(1, 2, 3);
    slglSetShininess(16);
    slglSetSpecularColor(4, 5, 6);
    slglSetLightPosition(0, 1, 0);
    slglSetFogDensity(0.5f);
    slglSetFogColor(1, 1, 1);
    slglSetFogColor(1, 1, 1);

    struct Expect {
        const char* name;
        std::vector<float> values;
    };
    const Expect expected[] = {
        {"u_ambient", {0.1f, 0.2f, 0.3f, 0.4f}}, {"u_diffuse", {1, 2, 3}},
        {"u_shininess", {16}},                   {"u_specular_color", {4, 5, 6}},
        {"u_light_position", {0, 1, 0}},         {"u_fog_density", {0.5f}},
    };
    // Each setter's last write must carry its values and land on the program that was current at
    // the time.
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        const FakeUniformWrite* w = last_write(e.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->values, e.values);
        EXPECT_EQ(w->program, program);
    }
    // A uniform the program lacks is looked for again on each call.
    EXPECT_TRUE(writes_named("u_fog_color").empty());
    EXPECT_EQ(std::count(fake_gl.uniform_lookups.begin(), fake_gl.uniform_lookups.end(),
                         "u_fog_color"),
              2);
    // Uniforms that are found are looked up once and then reused.
    EXPECT_EQ(std::count(fake_gl.uniform_lookups.begin(), fake_gl.uniform_lookups.end(),
                         "u_ambient"),
              1);

    // With no program nothing is written.
    slglUseProgram(kProgramNone);
    fake_gl.uniform_writes.clear();
    slglSetDiffuse(1, 1, 1);
    // With no program current, neither the diffuse setter nor a zero-bone call writes anything.
    slglSetBones(0, nullptr, nullptr, nullptr);
    EXPECT_TRUE(fake_gl.uniform_writes.empty());
}

TEST_F(RenderWrapper, SettersFlushQueuedDrawsFirst)
{
    // The triangle stays queued until the setter runs. The setter draws it before changing a
    // uniform, then leaves the queue empty.
    start_drawing();
    emit(GL_TRIANGLES, 3);
    EXPECT_TRUE(fake_gl.calls_starting("DrawArrays").empty());
    slglSetFogDensity(0.25f);
    EXPECT_EQ(fake_gl.calls_starting("DrawArrays").size(), 1u)
        << "the draw queued before the setter ran before it";
    EXPECT_EQ(g_slgl.queue_fill, 0u);
}

TEST_F(RenderWrapper, BonesAreSentAsArrays)
{
    start_drawing();
    slglUseProgram(kProgramNormSpecLit);
    const float centres[6] = {1, 2, 3, 4, 5, 6};
    const float translations[6] = {7, 8, 9, 10, 11, 12};
    float rotations[18];
    for (int i = 0; i < 18; ++i)
        rotations[i] = float(i);
    // Two bones: centres and translations as two three-float vectors each, rotations as two 3x3
    // matrices of 9 floats. The recorded counts are two array elements, and nothing is transposed.
    slglSetBones(2, centres, translations, rotations);
    EXPECT_EQ(last_write("u_nbones")->values, (std::vector<float>{2}));
    EXPECT_EQ(last_write("u_bone_c")->values, std::vector<float>(centres, centres + 6));
    EXPECT_EQ(last_write("u_bone_c")->count, 2);
    EXPECT_EQ(last_write("u_bone_t")->values, std::vector<float>(translations, translations + 6));
    EXPECT_EQ(last_write("u_bone_r")->values, std::vector<float>(rotations, rotations + 18));
    EXPECT_EQ(last_write("u_bone_r")->count, 2);
    EXPECT_TRUE(fake_gl.calls_starting("transposed").empty());

    fake_gl.uniform_writes.clear();
    // With zero bones only the count is sent, whatever the array pointers hold.
    slglSetBones(0, centres, translations, rotations);
    ASSERT_EQ(fake_gl.uniform_writes.size(), 1u);
    EXPECT_EQ(fake_gl.uniform_writes[0].name, "u_nbones");
    EXPECT_EQ(fake_gl.uniform_writes[0].values, (std::vector<float>{0}));
}

TEST_F(RenderWrapper, EnvironmentMatrixGoesToNormEnvAndLeavesUnlitCurrent)
{
    // The environment matrix is written to norm_env whatever program is current. Afterwards unlit
    // is current, not the terrain program that was current before the call.
    start_drawing();
    slglUseProgram(kProgramTerrain);
    const float rows[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    slglSetEnvMatrix(rows);
    const FakeUniformWrite* w = last_write("u_envmat");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->program, g_slgl.slots[kProgramNormEnv].program);
    // Rows read as columns: the upload is the transpose.
    EXPECT_EQ(w->values, std::vector<float>(rows, rows + 9));
    EXPECT_TRUE(fake_gl.calls_starting("transposed").empty());
    EXPECT_EQ(g_slgl.current_slot, kProgramUnlit);
}

TEST_F(RenderWrapper, TerrainAndTilemapSetters)
{
    start_drawing();
    slglUseProgram(kProgramTerrain);
    GLuint terrain = g_slgl.slots[kProgramTerrain].program;
    // Setting the spacing also writes its reciprocal, 1 / 0.25 = 4, to u_spacing_inv of the same
    // program.
    slglSetTerrainSpacing(0.25f);
    slglSetTerrainMesh(10, 20, 2);
    slglSetTerrainTexture(-1, -2, 0.5f);
    slglSetHeightsDimInv(1.0f / 1024);
    EXPECT_EQ(last_write("u_spacing")->values, (std::vector<float>{0.25f}));
    EXPECT_EQ(last_write("u_spacing_inv")->values, (std::vector<float>{4}));
    EXPECT_EQ(last_write("u_spacing_inv")->program, terrain);
    EXPECT_EQ(last_write("u_meshoffset")->values, (std::vector<float>{10, 20}));
    EXPECT_EQ(last_write("u_meshscale")->values, (std::vector<float>{2}));
    EXPECT_EQ(last_write("u_texoffset")->values, (std::vector<float>{-1, -2}));
    EXPECT_EQ(last_write("u_texscale")->values, (std::vector<float>{0.5f}));
    EXPECT_EQ(last_write("u_heights_dim_inv")->values, (std::vector<float>{1.0f / 1024}));

    slglUseProgram(kProgramTilemap);
    // For the tilemap, the first argument goes to u_spacing_inv as given, 0.5, without inversion.
    slglSetTilemap(0.5f, 1.0f / 256, 0.125f);
    EXPECT_EQ(last_write("u_spacing_inv")->values, (std::vector<float>{0.5f}));
    EXPECT_EQ(last_write("u_spacing_inv")->program, g_slgl.slots[kProgramTilemap].program);
    EXPECT_EQ(last_write("u_tilemap_dim_inv")->values, (std::vector<float>{1.0f / 256}));
    EXPECT_EQ(last_write("u_atlas_dim_inv")->values, (std::vector<float>{0.125f}));
}

// --- Programs -------------------------------------------------------------------------

TEST_F(RenderWrapper, ProgramsAreBuiltInSlotOrderWithFixedAttributes)
{
    LogCapture log;
    // With a non-empty info log in the fake, every compile and link logs it, so the log shows each
    // stage's message.
    fake_gl.info_log = "0:1(1): warning: fake";
    ASSERT_TRUE(slgl_create_programs());
    std::vector<std::string> creating;
    for (const std::string& line : log.lines())
        if (line.rfind("Creating ", 0) == 0)
            creating.push_back(line);
    EXPECT_EQ(creating, (std::vector<std::string>{
                            "Creating \"unlit\" shader", "Creating \"norm_env\" shader",
                            "Creating \"norm_spec_lit\" shader",
                            "Creating \"terrain_normals\" shader", "Creating \"terrain\" shader",
                            "Creating \"tilemap\" shader"}));
    // Non-empty compiler and linker messages are logged with what and where.
    std::string text = log.text();
    for (const char* what : {"vertex shader status", "fragment shader status", "link status"})
        EXPECT_NE(text.find(std::string(what) + " for terrain:\n0:1(1): warning: fake\n"),
                  std::string::npos)
            << what;

    // Every slot from 1 up gets a program with both shaders and the same seven attribute
    // locations. Sorting compares the strings as text, which puts "10" and "11" before "2".
    for (int slot = 1; slot < kProgramSlotCount; ++slot) {
        SCOPED_TRACE(kProgramSources[slot].name);
        GLuint program = g_slgl.slots[slot].program;
        ASSERT_NE(program, 0u);
        EXPECT_NE(g_slgl.slots[slot].vertex_shader, 0u);
        EXPECT_NE(g_slgl.slots[slot].fragment_shader, 0u);
        std::vector<std::string> bindings =
            fake_gl.calls_starting("BindAttribLocation " + std::to_string(program) + " ");
        std::sort(bindings.begin(), bindings.end());
        const std::string p = "BindAttribLocation " + std::to_string(program) + " ";
        EXPECT_EQ(bindings,
                  (std::vector<std::string>{p + "0 vattr_position", p + "10 vattr_weights",
                                            p + "11 vattr_bones", p + "2 vattr_normal",
                                            p + "3 vattr_color", p + "8 vattr_texcoord",
                                            p + "9 vattr_tangent"}));
    }
    // Creation leaves no program current, so drawing needs an explicit UseProgram first.
    EXPECT_EQ(g_slgl.current_slot, kProgramNone);
}

TEST_F(RenderWrapper, SamplerUnitsAreSetOnce)
{
    ASSERT_TRUE(slgl_create_programs());
    // Eight sampler writes in all, made once at creation. Each write is mapped back to its
    // program's source name through its program id.
    EXPECT_EQ(fake_gl.uniform_writes.size(), 8u);
    std::map<std::string, float> units;
    for (const FakeUniformWrite& w : fake_gl.uniform_writes) {
        int slot = 0;
        for (int s = 1; s < kProgramSlotCount; ++s)
            if (g_slgl.slots[s].program == w.program)
                slot = s;
        units[std::string(kProgramSources[slot].name) + "." + w.name] = w.values[0];
    }
    EXPECT_EQ(units, (std::map<std::string, float>{
                         {"norm_env.u_nmap", 1},
                         {"norm_spec_lit.u_nmap", 1},
                         {"norm_spec_lit.u_smap", 2},
                         {"terrain_normals.u_shadows", 1},
                         {"terrain.u_nmap", 1},
                         {"terrain.u_smap", 2},
                         {"terrain.u_heights", 3},
                         {"tilemap.u_tilemap", 1},
                     }));
}

TEST_F(RenderWrapper, SourcesFollowTheContextDialect)
{
    struct Case {
        const char* version;
        const char* shading_language;
        const char* starts;
    };
    // Desktop 3.3 and 4.6 contexts get "#version 150", a 3.1 context "#version 140", and ES gets
    // "#version 300 es" with the desktop line kept as a comment; each is followed by the bone
    // limit define.
    const Case cases[] = {
        {"3.3 (Core Profile) Mesa", "3.30", "#version 150\n#define MAX_BONE 32\n"},
        {"4.6.0 NVIDIA", "4.60 NVIDIA", "#version 150\n#define MAX_BONE 32\n"},
        // A 3.1 context only promises shading language 1.40.
        {"3.1 Mesa", "1.40", "#version 140\n#define MAX_BONE 32\n"},
        {"OpenGL ES 3.0 Mesa", "OpenGL ES GLSL ES 3.00",
         "#version 300 es\n//#version 150\n#define MAX_BONE 32\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        fake_gl_reset();
        fake_gl.version = c.version;
        fake_gl.shading_language = c.shading_language;
        ASSERT_TRUE(slgl_init(fake_gl_get_proc));
        ASSERT_TRUE(slgl_create_programs());
        // Six programs of two shaders each give twelve sources.
        ASSERT_EQ(fake_gl.shader_sources.size(), 12u);
        for (const auto& [shader, text] : fake_gl.shader_sources) {
            EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text.substr(0, 60);
            // Only fragment shaders carry the GL_ES precision block, and each fragment shader
            // declares the f_fragcolor output.
            bool fragment = fake_gl.shader_types[shader] == GL_FRAGMENT_SHADER;
            EXPECT_EQ(text.find("#ifdef GL_ES\nprecision mediump float;\n#endif\n") !=
                          std::string::npos,
                      fragment);
            if (fragment) {
                EXPECT_NE(text.find("out vec4 f_fragcolor;"), std::string::npos);
            }
        }
    }
}

TEST_F(RenderWrapper, FailedProgramTearsDownEverySlotMadeSoFar)
{
    struct Case {
        const char* marker;  // fails the shader whose text contains it
        bool link_fails;
        const char* logged;
    };
    // The first marker fails tilemap's fragment shader and the second terrain's vertex shader. The
    // third case compiles everything but fails the first link, unlit's.
    const Case cases[] = {
        {"u_tilemap_dim_inv", false, "fragment shader status for tilemap:"},
        {"u_meshoffset", false, "vertex shader status for terrain:"},
        {"", true, "link status for unlit:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        fake_gl_reset();
        fake_gl.failing_source_marker = c.marker;
        fake_gl.link_fails = c.link_fails;
        fake_gl.info_log = "error: fake";
        ASSERT_TRUE(slgl_init(fake_gl_get_proc));
        LogCapture log;
        // A failure must delete every program and shader made before it and zero all slots, which
        // leaves the fake with no live objects.
        EXPECT_FALSE(slgl_create_programs());
        EXPECT_EQ(log.count(c.logged), 1);
        EXPECT_TRUE(fake_gl.live_programs.empty());
        EXPECT_TRUE(fake_gl.live_shaders.empty());
        for (const ProgramSlotObjects& slot : g_slgl.slots) {
            EXPECT_EQ(slot.program, 0u);
            EXPECT_EQ(slot.vertex_shader, 0u);
            EXPECT_EQ(slot.fragment_shader, 0u);
        }
    }
}

// --- Fatal conditions --------------------------------------------------------------

using RenderWrapperDeathTest = RenderWrapper;

TEST_F(RenderWrapperDeathTest, DrawingWithoutAProgramEndsTheProcess)
{
    // The threadsafe style re-runs the test binary for the child process, so the fixture set-up
    // runs again and the child starts with no program current.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both the batched path and a direct draw must exit with code 1 and this message when no
    // program is current.
    EXPECT_EXIT(
        {
            emit(GL_TRIANGLES, 3);
            slgl_flush_queue();
        },
        ::testing::ExitedWithCode(1), "Error: Fixed shader used");
    EXPECT_EXIT(slglDrawArrays(GL_TRIANGLES, 0, 3), ::testing::ExitedWithCode(1),
                "Error: Fixed shader used");
}

TEST_F(RenderWrapperDeathTest, UnknownQueuedCommandEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each opcode is written straight into the queue after a valid queued command. 0, 21 and the
    // all-ones value must all be rejected on replay with exit code 1.
    for (uint32_t opcode : {0u, 21u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(opcode);
        EXPECT_EXIT(
            {
                slglEnable(GL_BLEND);
                g_slgl.queue[g_slgl.queue_fill++] = opcode;
                slgl_flush_queue();
            },
            ::testing::ExitedWithCode(1), "Invalid GL command queued");
    }
}

}  // namespace
