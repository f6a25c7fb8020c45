// Models on the GL. The level choice needs no GL; the buffer layout, the
// uniforms of each mesh kind and the passes are checked against the
// recording GL stand-in (which keeps every buffer's bytes); buffer sizes,
// skinning through the bone attributes, a drawn pixel and freeing by
// generation run on real contexts of the three kinds.
//
// The real-context tests need an X server (run under xvfb-run).
#include "fake_gl.h"
#include "gl_test_context.h"
#include "render/gl_wrapper.h"
#include "render/model_draw.h"
#include "render/shaders.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A model made of files given as text, levels in order with their thresholds.
Model make_model(const std::vector<std::string>& texts, const std::vector<double>& thresholds)
{
    // Each text is parsed into its own level; a parse failure is reported with the file's error
    // but the level is still added, and thresholds needs an entry for every text.
    Model model{"@test.rg", 0, {}, 0};
    for (size_t i = 0; i < texts.size(); ++i) {
        ModelLevel level{"@test_level" + std::to_string(i) + ".rg", thresholds[i], {}};
        EXPECT_TRUE(model_parse(texts[i].data(), texts[i].size(), level.name.c_str(), level.file))
            << level.file.error;
        model.levels.push_back(std::move(level));
    }
    return model;
}

// One triangle as a mesh of the given header (mode, reflectivity, colour).
std::string triangle_mesh(const char* header, float x = 0)
{
    // After the header come 3 and 1, matching the three vertex lines (position, normal, texture
    // coordinate) and the one triangle that follow; with x = 2 the corners are (2, 0, 0), (3, 0,
    // 0) and (2, 1, 0), as the wireframe test reads them back.
    char text[256];
    std::snprintf(text, sizeof text,
                  "%s 3 1\n%g 0 0 0 0 1 0 0\n%g 0 0 0 0 1 1 0\n%g 1 0 0 0 1 0 1\n0 1 2\n", header, x,
                  x + 1, x);
    return text;
}

// --- Level choice ------------------------------------------------------------

TEST(ModelLevelChoice, ThresholdsBiasAndScale)
{
    const std::string one = "RG1\n" + triangle_mesh("1 1 1 1 1");
    // Three identical levels, so only the thresholds 0, 8 and 32 decide which is returned.
    const Model model = make_model({one, one, one}, {0, 8, 32});
    struct Case {
        float distance;  // along x from the camera at (1, 2, 3)
        float scale;
        float bias;
        int level;
    };
    // The level taken is the last whose threshold is at most distance * scale + bias: 4 at scale 2
    // gives 8, level 1; 23.9 with bias 8 gives 31.9, still level 1; 9 with bias -2 gives 7, level
    // 0; scale 0 keeps level 0 at any distance.
    const Case cases[] = {
        {0, 1, 0, 0},     {7.9f, 1, 0, 0},  {8, 1, 0, 1},   {31.9f, 1, 0, 1}, {32, 1, 0, 2},
        {500, 1, 0, 2},   {4, 2, 0, 1},     {16, 2, 0, 2},  {500, 0, 0, 0},
        // Bias: a threshold at or below the bias is taken at any distance.
        {0, 1, 8, 1},     {23.9f, 1, 8, 1}, {24, 1, 8, 2},  {0, 1, 40, 2},
        {9, 1, -2, 0},    {10, 1, -2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance << " scale " << c.scale << " bias " << c.bias);
        // A copy, so the loop never touches the global scene.
        ModelScene scene = g_model_scene;
        scene.camera[0] = 1;
        scene.camera[1] = 2;
        scene.camera[2] = 3;
        scene.lod_scale = c.scale;
        scene.lod_bias = c.bias;
        const float position[3] = {1 + c.distance, 2, 3};
        EXPECT_EQ(model_choose_level(&model, position, scene), &model.levels[size_t(c.level)]);
    }
    // The distance is measured in all three directions: 3, 4, 0 is 5.
    ModelScene scene = g_model_scene;
    scene.camera[0] = scene.camera[1] = scene.camera[2] = 0;
    scene.lod_scale = 2;
    scene.lod_bias = 0;
    const float diagonal[3] = {3, 4, 0};
    // 5 at scale 2 is 10, past the threshold 8 but short of 32.
    EXPECT_EQ(model_choose_level(&model, diagonal, scene), &model.levels[1]);

    EXPECT_EQ(model_choose_level(nullptr, diagonal, scene), nullptr);
    // With one level, even a bias of 100 cannot go past it.
    const Model single = make_model({one}, {0});
    scene.lod_bias = 100;
    EXPECT_EQ(model_choose_level(&single, diagonal, scene), &single.levels[0]);
}

// --- Against the recording GL --------------------------------------------------

const char* const kSkinned =
    "RG2 2 skeleton\n"
    "8 1 1 1 1 3 1\n"
    "0 0 0  0 0 1  0 0  1 0\n"
    "1 0 0  0 0 1  1 0  0.25 0.75\n"
    "0 1 0  0 0 1  0 1  0 1\n"
    "0 1 2\n";

// Installs the recording GL, builds the programs and swaps in a known scene whose ambient (0.1,
// 0.2, 0.3, 0.9) and light (1, 0.5, 0.25) reappear in the uniform checks; teardown puts the saved
// scene back and frees the models.
class ModelDrawFake : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake_gl_reset();
        ASSERT_TRUE(slgl_init(fake_gl_get_proc));
        ASSERT_TRUE(slgl_create_programs());
        saved_scene_ = g_model_scene;
        g_model_scene = ModelScene{{0, 0, 0}, 1, 0, true, {0.1f, 0.2f, 0.3f, 0.9f}, {1, 0.5f, 0.25f}};
        model_counters_reset();
    }
    void TearDown() override
    {
        g_model_scene = saved_scene_;
        delete_models(true);
    }
    // Empties the call, draw and uniform records but not fake_gl.buffers, so buffer contents stay
    // checkable.
    static void clear_record()
    {
        fake_gl.calls.clear();
        fake_gl.draws.clear();
        fake_gl.uniform_writes.clear();
    }
    // The vertex arrays drawn, in order: the array bound at each indexed draw.
    static std::vector<GLuint> drawn_arrays()
    {
        // Tracks the last BindVertexArray name, read after its 16-character prefix, and records it
        // at each DrawElements, which must draw one triangle of unsigned int indices from offset
        // 0.
        std::vector<GLuint> arrays;
        GLuint bound = 0;
        for (const std::string& call : fake_gl.calls) {
            if (call.rfind("BindVertexArray ", 0) == 0)
                bound = GLuint(std::stoul(call.substr(16)));
            if (call.rfind("DrawElements ", 0) == 0) {
                EXPECT_EQ(call, "DrawElements " + std::to_string(GL_TRIANGLES) + " 3 " +
                                    std::to_string(GL_UNSIGNED_INT) + " 0");
                arrays.push_back(bound);
            }
        }
        return arrays;
    }
    static std::vector<std::vector<float>> writes(const char* name)
    {
        // Values of each write to the named uniform, in the order they were made.
        std::vector<std::vector<float>> out;
        for (const FakeUniformWrite& w : fake_gl.uniform_writes)
            if (w.name == name)
                out.push_back(w.values);
        return out;
    }
    template <typename T>
    static std::vector<unsigned char> bytes_of(const std::vector<T>& values)
    {
        // Raw bytes of a vector, to compare with what the fake kept for a buffer.
        std::vector<unsigned char> bytes(values.size() * sizeof(T));
        std::memcpy(bytes.data(), values.data(), bytes.size());
        return bytes;
    }
    ModelScene saved_scene_{};
};

std::string pointer_call(int index, int size, GLenum type, size_t offset)
{
    // The fake's text for an attribute pointer: the trailing 0 0 are normalised false and stride
    // 0, so each attribute is its own tightly packed section, found by its offset.
    return "VertexAttribPointer " + std::to_string(index) + " " + std::to_string(size) + " " +
           std::to_string(type) + " 0 0 " + std::to_string(offset);
}

TEST_F(ModelDrawFake, BuffersHoldTheSectionsOneAfterAnother)
{
    // Level 0 skinned, level 1 plain, so both layouts are uploaded in one call.
    const Model model = make_model({std::string(kSkinned), "RG1\n" + triangle_mesh("4 1 1 1 1")}, {0, 8});
    clear_record();
    model_upload(&model);
    struct Case {
        const ModelMesh* mesh;
        bool skin;
    };
    const Case cases[] = {{&model.levels[0].file.meshes[0], true}, {&model.levels[1].file.meshes[0], false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skin ? "skinned" : "plain");
        const ModelMesh& mesh = *c.mesh;
        ASSERT_NE(mesh.vertex_array, 0u);
        ASSERT_NE(mesh.vertex_buffer, 0u);
        ASSERT_NE(mesh.index_buffer, 0u);
        std::vector<unsigned char> want = bytes_of(mesh.positions);
        for (const auto& section : {bytes_of(mesh.normals), bytes_of(mesh.tangents), bytes_of(mesh.uvs)})
            want.insert(want.end(), section.begin(), section.end());
        if (c.skin) {
            const std::vector<unsigned char> weights = bytes_of(mesh.weights), bones = bytes_of(mesh.bones);
            want.insert(want.end(), weights.begin(), weights.end());
            want.insert(want.end(), bones.begin(), bones.end());
        }
        // Per vertex a plain mesh has 3 + 3 + 3 + 2 floats, 44 bytes; skinning adds 4 weights and
        // 4 bone ints, 32 more, for 76. Three vertices give 132 and 228.
        EXPECT_EQ(want.size(), size_t(c.skin ? 3 * 76 : 3 * 44));
        EXPECT_EQ(fake_gl.buffers[mesh.vertex_buffer], want);
        EXPECT_EQ(fake_gl.buffers[mesh.index_buffer], bytes_of(mesh.triangles));
        EXPECT_EQ(fake_gl.element_binding[mesh.vertex_array], mesh.index_buffer);
    }
    // Attribute pointers: the plain mesh has the first four only.
    const std::vector<std::string> pointers = fake_gl.calls_starting("VertexAttribPointer");
    // Offsets for three vertices: positions take 36 bytes, normals end at 72, tangents at 108,
    // texture coordinates at 132 and weights at 180.
    const std::vector<std::string> want = {
        pointer_call(kAttribPosition, 3, GL_FLOAT, 0), pointer_call(kAttribNormal, 3, GL_FLOAT, 36),
        pointer_call(kAttribTangent, 3, GL_FLOAT, 72), pointer_call(kAttribTexcoord, 2, GL_FLOAT, 108),
        pointer_call(kAttribWeights, 4, GL_FLOAT, 132), pointer_call(kAttribBones, 4, GL_INT, 180),
        pointer_call(kAttribPosition, 3, GL_FLOAT, 0), pointer_call(kAttribNormal, 3, GL_FLOAT, 36),
        pointer_call(kAttribTangent, 3, GL_FLOAT, 72), pointer_call(kAttribTexcoord, 2, GL_FLOAT, 108)};
    EXPECT_EQ(pointers, want);
    // Every usage is static.
    for (const std::string& call : fake_gl.calls_starting("BufferData"))
        EXPECT_EQ(call.substr(call.rfind(' ') + 1), std::to_string(GL_STATIC_DRAW)) << call;

    // Uploaded once: a second call makes nothing new.
    clear_record();
    model_upload(&model);
    // The meshes already have names, so nothing is created again.
    EXPECT_TRUE(fake_gl.calls.empty());
    model_release(&model);
    // Each of the two meshes frees its vertex array and its two buffers, and its names are set
    // back to zero.
    EXPECT_EQ(fake_gl.calls_starting("DeleteVertexArrays 1").size(), 2u);
    EXPECT_EQ(fake_gl.calls_starting("DeleteBuffers 2").size(), 2u);
    EXPECT_EQ(model.levels[0].file.meshes[0].vertex_array, 0u);
}

TEST_F(ModelDrawFake, LitPassStopsAtTheFirstReflectiveMeshWhichOnlyTheEnvironmentPassDraws)
{
    // Headers give mode, reflectivity and colour: a mode 8 lit mesh, a mode -1 reflective one with
    // reflectivity 0.5 and colour (0.2, 0.4, 0.8), then a mode 16 mesh that neither pass draws.
    const std::string text = "RG1\n" + triangle_mesh("8 1 0.5 0.25 1") + triangle_mesh("-1 0.5 0.2 0.4 0.8", 2) +
                             triangle_mesh("16 1 1 1 1", 4);
    const Model model = make_model({text}, {0});
    model_upload(&model);
    const std::vector<ModelMesh>& meshes = model.levels[0].file.meshes;
    const float here[3] = {0, 0, 0};

    slglUseProgram(kProgramNormSpecLit);
    clear_record();
    model_draw_lit(&model, here, nullptr, false);
    // The lit pass draws mesh 0 and stops at mesh 1, so the mesh after it is never reached.
    EXPECT_EQ(drawn_arrays(), std::vector<GLuint>{meshes[0].vertex_array});
    EXPECT_EQ(g_model_counters.polygons, 1);
    EXPECT_EQ(g_model_counters.vertices, 3);

    slglUseProgram(kProgramNormEnv);
    clear_record();
    model_draw_reflections(&model, here, nullptr);
    EXPECT_EQ(drawn_arrays(), std::vector<GLuint>{meshes[1].vertex_array});
    // Tinted with colour x reflectivity.
    EXPECT_EQ(writes("u_specular_color"), (std::vector<std::vector<float>>{{0.1f, 0.2f, 0.4f}}));
    // Counters add up across passes until reset: one triangle from each pass.
    EXPECT_EQ(g_model_counters.polygons, 2);
    EXPECT_EQ(g_model_counters.vertices, 6);
    model_counters_reset();
    EXPECT_EQ(g_model_counters.polygons, 0);

    // True only while the scene has environment mapping on and the model has a reflective mesh.
    EXPECT_TRUE(model_needs_reflections(&model));
    g_model_scene.environment_mapping = false;
    EXPECT_FALSE(model_needs_reflections(&model));
    g_model_scene.environment_mapping = true;
    const Model dull = make_model({"RG1\n" + triangle_mesh("8 1 1 1 1")}, {0});
    EXPECT_FALSE(model_needs_reflections(&dull));
}

TEST_F(ModelDrawFake, EachMeshKindSetsItsOwnLight)
{
    // Lit (mode 8), self-lit, lit with a mode below the shininess floor.
    const std::string text = "RG1\n" + triangle_mesh("8 1 0.5 0.25 1") + triangle_mesh("-2 0.3 0.2 0.4 0.6") +
                             triangle_mesh("0.01 1 1 1 1");
    // Colours: (0.5, 0.25, 1) for the mode 8 mesh, (0.2, 0.4, 0.6) for the mode -2 self-lit one,
    // white for the third.
    const Model model = make_model({text}, {0});
    model_upload(&model);
    const float here[3] = {0, 0, 0};
    slglUseProgram(kProgramNormSpecLit);

    using Writes = std::vector<std::vector<float>>;
    struct Case {
        bool own_specular;
        Writes specular;
    };
    // Without its own specular map, mesh 0 gets the light (1, 0.5, 0.25) times its colour (0.5,
    // 0.25, 1), that is (0.5, 0.125, 0.25); the white third mesh gets the light unchanged; the
    // self-lit mesh gets none.
    const Case cases[] = {
        // The sun's colour alone when the material has its own specular map.
        {true, {{1, 0.5f, 0.25f}, {0, 0, 0}, {1, 0.5f, 0.25f}}},
        // Else the sun's colour times the mesh colour.
        {false, {{0.5f, 0.125f, 0.25f}, {0, 0, 0}, {1, 0.5f, 0.25f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.own_specular);
        clear_record();
        model_draw_lit(&model, here, nullptr, c.own_specular);
        EXPECT_EQ(drawn_arrays().size(), 3u);
        // Lit meshes get the scene ambient and light; the self-lit mesh gets its own colour as
        // ambient with the scene ambient's fourth value 0.9, and no diffuse.
        EXPECT_EQ(writes("u_ambient"), (Writes{{0.1f, 0.2f, 0.3f, 0.9f}, {0.2f, 0.4f, 0.6f, 0.9f}, {0.1f, 0.2f, 0.3f, 0.9f}}));
        EXPECT_EQ(writes("u_diffuse"), (Writes{{1, 0.5f, 0.25f}, {0, 0, 0}, {1, 0.5f, 0.25f}}));
        EXPECT_EQ(writes("u_specular_color"), c.specular);
        // Shininess is the mode for lit meshes and 1 for the self-lit one; the mode 0.01 is raised
        // to the floor 0.125.
        EXPECT_EQ(writes("u_shininess"), (Writes{{8}, {1}, {0.125f}}));
    }
}

TEST_F(ModelDrawFake, PoseBonesAreSentAndClearedForTheNextModel)
{
    const Model model = make_model({std::string(kSkinned)}, {0});
    model_upload(&model);
    const float here[3] = {0, 0, 0};
    slglUseProgram(kProgramNormSpecLit);

    BonePose pose{};
    pose.count = 2;
    // Bone b gets centre (b, 0, 0), translation (0, 10 + b, 0) and an identity rotation, k % 4 ==
    // 0 picking entries 0, 4 and 8 of the 3 x 3.
    for (int b = 0; b < 2; ++b) {
        pose.centres[b][0] = float(b);
        pose.translations[b][1] = float(10 + b);
        for (int k = 0; k < 9; ++k)
            pose.rotations[b][k] = (k % 4 == 0) ? 1.0f : 0.0f;
    }
    clear_record();
    model_draw_lit(&model, here, &pose, false);
    // Drawn again without a pose, the model must not keep the previous bones.
    model_draw_lit(&model, here, nullptr, false);
    // The second draw sends only a count of 0; the arrays were sent once, 3 floats per bone for
    // centres and translations and 9 for rotations.
    EXPECT_EQ(writes("u_nbones"), (std::vector<std::vector<float>>{{2}, {0}}));
    ASSERT_EQ(writes("u_bone_c").size(), 1u);
    EXPECT_EQ(writes("u_bone_c")[0], (std::vector<float>{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(writes("u_bone_t")[0], (std::vector<float>{0, 10, 0, 0, 11, 0}));
    EXPECT_EQ(writes("u_bone_r")[0].size(), 18u);
}

TEST_F(ModelDrawFake, WireframeIsTheCoarsestLevelAsOneLinePrimitive)
{
    // Two triangles in the finer level, one at x = 2 in the coarser, so the vertices drawn show
    // which level was used.
    const std::string fine = "RG1\n" + triangle_mesh("1 1 1 1 1") + triangle_mesh("1 1 1 1 1", 5);
    const std::string coarse = "RG1\n" + triangle_mesh("1 1 1 1 1", 2);
    const Model model = make_model({fine, coarse}, {0, 8});
    slglUseProgram(kProgramUnlit);
    clear_record();
    model_draw_wireframe(&model);
    // Flushed so the line draw is in the record before it is read.
    slgl_flush_queue();
    ASSERT_EQ(fake_gl.draws.size(), 1u);
    EXPECT_EQ(fake_gl.draws[0].mode, GLenum(GL_LINES));
    using P = std::array<float, 4>;
    const P a = {2, 0, 0, 1}, b = {3, 0, 0, 1}, c = {2, 1, 0, 1};
    // Each edge of the coarse triangle as a pair, a-b, b-c, c-a, with w = 1.
    EXPECT_EQ(fake_gl.draws[0].positions, (std::vector<P>{a, b, b, c, c, a}));
}

// Models read from files: uploaded as they load while the GL is up, left
// alone without it, and freed with their generation.
class ModelDrawFiles : public ModelDrawFake {
protected:
    void SetUp() override
    {
        ModelDrawFake::SetUp();
        // Starts from no models and generation 0 so handles and generations do not depend on
        // earlier tests; each process gets its own folder.
        delete_models(true);
        g_models.generation = 0;
        folder_ = std::filesystem::temp_directory_path() / ("sl_model_draw_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        ModelDrawFake::TearDown();
        g_models.generation = 0;
        std::filesystem::remove_all(folder_);
    }
    std::string write(const char* file, const std::string& text)
    {
        const std::string path = (folder_ / file).string();
        // A failed open counts as a test failure, and the path is still returned.
        FILE* out = std::fopen(path.c_str(), "wb");
        EXPECT_NE(out, nullptr);
        if (out) {
            std::fputs(text.c_str(), out);
            std::fclose(out);
        }
        return path;
    }
    std::filesystem::path folder_;
};

TEST_F(ModelDrawFiles, LoadUploadsAndTheGenerationFreesWithHandles)
{
    const std::string start = write("start.rg", "RG1\n" + triangle_mesh("1 1 1 1 1"));
    const std::string track = write("track.rg", "RG1\n" + triangle_mesh("1 1 1 1 1") + triangle_mesh("2 1 1 1 1"));
    const Model* kept = load_model(start.c_str());
    // kept is loaded before the first new generation, doomed after it.
    model_next_generation();
    const Model* doomed = load_model(track.c_str());
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(doomed, nullptr);
    // Loading uploads at once, since the recording GL is up.
    for (const ModelMesh& mesh : doomed->levels[0].file.meshes)
        EXPECT_NE(mesh.vertex_array, 0u);

    const int32_t kept_handle = model_handle(kept), doomed_handle = model_handle(doomed);
    // Handles are positive and distinct, and 0 stands for no model in both directions.
    EXPECT_GT(kept_handle, 0);
    EXPECT_NE(kept_handle, doomed_handle);
    EXPECT_EQ(model_from_handle(kept_handle), kept);
    EXPECT_EQ(model_from_handle(doomed_handle), doomed);
    EXPECT_EQ(model_handle(nullptr), 0);
    EXPECT_EQ(model_from_handle(0), nullptr);

    // A further generation makes doomed's generation the one delete_models(false) frees; kept,
    // loaded before any new generation, survives.
    model_next_generation();
    clear_record();
    delete_models(false);
    // doomed has two meshes, hence two deletions of each kind.
    EXPECT_EQ(fake_gl.calls_starting("DeleteVertexArrays 1").size(), 2u);
    EXPECT_EQ(fake_gl.calls_starting("DeleteBuffers 2").size(), 2u);
    EXPECT_EQ(model_from_handle(doomed_handle), nullptr);
    EXPECT_EQ(model_from_handle(kept_handle), kept);
    // A model loaded again is a new model with a new handle.
    const Model* again = load_model(track.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(model_handle(again), doomed_handle);
}

TEST_F(ModelDrawFiles, WithoutAGlNothingIsUploadedOrDrawn)
{
    const std::string path = write("statue.rg", "RG1\n" + triangle_mesh("1 1 1 1 1"));
    slgl_init(nullptr);  // no entry points: a tool or a server
    const Model* model = load_model(path.c_str());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->levels[0].file.meshes[0].vertex_array, 0u);
    const float here[3] = {0, 0, 0};
    // With no GL the draw does nothing, so no polygon is counted.
    model_draw_lit(model, here, nullptr, false);
    EXPECT_EQ(g_model_counters.polygons, 0);

    // The GL arrives later: the model is uploaded on request.
    fake_gl_reset();
    ASSERT_TRUE(slgl_init(fake_gl_get_proc));
    ASSERT_TRUE(slgl_create_programs());
    model_upload(model);
    EXPECT_NE(model->levels[0].file.meshes[0].vertex_array, 0u);
}

// --- Real contexts -------------------------------------------------------------

constexpr int kSize = 128;

using GetBufferParameteriv = void(APIENTRYP)(GLenum, GLenum, GLint*);
using IsName = GLboolean(APIENTRYP)(GLuint);

class ModelDrawGl : public ::testing::TestWithParam<ContextKind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(video_) << "SDL video: " << SDL_GetError();
        ASSERT_TRUE(open_test_context(GetParam(), "model test", kSize, &window_, &context_)) << SDL_GetError();
        ASSERT_TRUE(slgl_init(SDL_GL_GetProcAddress));
        ASSERT_TRUE(slgl_version_supported()) << g_slgl.info.version;
        ASSERT_TRUE(slgl_create_programs());
        ASSERT_TRUE(slgl_create_default_textures());
        // Fetched straight from SDL for the buffer size and name checks below.
        get_buffer_parameter_ = reinterpret_cast<GetBufferParameteriv>(SDL_GL_GetProcAddress("glGetBufferParameteriv"));
        is_buffer_ = reinterpret_cast<IsName>(SDL_GL_GetProcAddress("glIsBuffer"));
        is_vertex_array_ = reinterpret_cast<IsName>(SDL_GL_GetProcAddress("glIsVertexArray"));
        ASSERT_TRUE(get_buffer_parameter_ && is_buffer_ && is_vertex_array_);
        slglViewport(0, 0, kSize, kSize);
        slglPixelStorei(GL_PACK_ALIGNMENT, 1);
        saved_scene_ = g_model_scene;
        // Environment mapping off, black ambient and a white light, under which the self-lit
        // squares are expected at full colour.
        g_model_scene = ModelScene{{0, 0, 0}, 1, 0, false, {0, 0, 0, 1}, {1, 1, 1}};
        delete_models(true);
        g_models.generation = 0;
        model_counters_reset();
        // Set last: an ASSERT failing above returns from SetUp early, and TearDown then skips the
        // GL clean-up.
        ready_ = true;
    }
    void TearDown() override
    {
        g_model_scene = saved_scene_;
        if (ready_) {
            // GL objects go while their context still exists.
            delete_models(true);
            g_models.generation = 0;
            // Any GL error raised during the test shows up here.
            EXPECT_EQ(slglGetError(), GLenum(GL_NO_ERROR));
            slgl_delete_programs();
        }
        close_test_context(&window_, &context_);
    }
    static void SetUpTestSuite() { video_ = start_test_video(); }
    static void TearDownTestSuite()
    {
        stop_test_video(&video_);
    }

    // Asked through the array target for either kind: binding the element
    // target would change the vertex array bound at the time.
    GLint buffer_size(GLuint buffer)
    {
        // Stays -1 if the query writes nothing.
        GLint size = -1;
        slglBindBuffer(GL_ARRAY_BUFFER, buffer);
        get_buffer_parameter_(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        slglBindBuffer(GL_ARRAY_BUFFER, 0);
        return size;
    }
    std::array<int, 3> pixel(int x, int y)
    {
        // Only red, green and blue are returned; alpha is read but ignored.
        unsigned char p[4] = {};
        slglReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }
    // "norm_spec_lit" with white colour and specular maps, a flat normal
    // map, one unit per pixel.
    void lit_setup()
    {
        slglClearColor(0, 0, 1, 1);
        slglClear(GL_COLOR_BUFFER_BIT);
        slglUseProgram(kProgramNormSpecLit);
        const GLuint units[3] = {g_slgl.white_texture, g_slgl.flat_normal_texture, g_slgl.white_texture};
        for (int unit = 0; unit < 3; ++unit) {
            slglActiveTexture(GLenum(GL_TEXTURE0 + unit));
            slglBindTexture(GL_TEXTURE_2D, units[unit]);
        }
        slglActiveTexture(GL_TEXTURE0);
        slglSetFogDensity(0);
        slglSetLightPosition(0, 0, 1);
        slglMatrixMode(GL_PROJECTION);
        slglLoadIdentity();
        // With the 128-pixel viewport this maps one unit to one pixel, origin at the bottom left.
        slglOrtho(0, kSize, 0, kSize, -1, 1);
        slglMatrixMode(GL_MODELVIEW);
        slglLoadIdentity();
    }

    static inline bool video_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool ready_ = false;
    ModelScene saved_scene_{};
    GetBufferParameteriv get_buffer_parameter_ = nullptr;
    IsName is_buffer_ = nullptr;
    IsName is_vertex_array_ = nullptr;
};

// A 32 x 32 square at (x, y) of the given header, with bones: every vertex
// weighs fully on the last bone.
std::string square(const char* header, int x, int y, int bones)
{
    // Counts 4 and 2: four corners counter-clockwise from (x, y), then the triangles 0 1 2 and 0 2
    // 3 that split the square.
    std::string text = std::string(header) + " 4 2\n";
    const int corners[4][2] = {{x, y}, {x + 32, y}, {x + 32, y + 32}, {x, y + 32}};
    for (const auto& c : corners) {
        text += std::to_string(c[0]) + " " + std::to_string(c[1]) + " 0  0 0 1  0 0";
        // One weight per bone, all 0 but the last; with no bones the line ends at the texture
        // coordinate.
        for (int b = 0; b < bones; ++b)
            text += b + 1 == bones ? " 1" : " 0";
        text += "\n";
    }
    return text + "0 1 2  0 2 3\n";
}

TEST_P(ModelDrawGl, BufferSizesFollowTheLayout)
{
    const Model model = make_model({"RG1\n" + square("8 1 1 1 1", 0, 0, 0),
                                    "RG2 3 skeleton\n" + square("8 1 1 1 1", 0, 0, 3)},
                                   {0, 8});
    model_upload(&model);
    const ModelMesh& plain = model.levels[0].file.meshes[0];
    const ModelMesh& skinned = model.levels[1].file.meshes[0];
    // 4 plain vertices of 44 bytes give 176; with 3 bones the skinned mesh still adds 4 x 32 for 4
    // weights and 4 bones per vertex, 304 in all; 2 triangles of 3 four-byte indices give 24.
    EXPECT_EQ(buffer_size(plain.vertex_buffer), 4 * 44);
    EXPECT_EQ(buffer_size(skinned.vertex_buffer), 4 * 44 + 4 * 32);
    EXPECT_EQ(buffer_size(plain.index_buffer), 2 * 3 * 4);
    model_release(&model);
}

TEST_P(ModelDrawGl, SelfLitSquareAndASkinnedOneMovedByItsBone)
{
    // Red self-lit square at (16, 16); green self-lit square at (16, 64)
    // bound to bone 1, which the pose moves 64 to the right.
    const Model model = make_model({"RG1\n" + square("-2 1 1 0 0", 16, 16, 0)}, {0});
    // The green square spans x 16 to 48, y 64 to 96; moved by 64 it spans x 80 to 112.
    const Model skinned = make_model({"RG2 2 skeleton\n" + square("-2 1 0 1 0", 16, 64, 2)}, {0});
    model_upload(&model);
    model_upload(&skinned);
    lit_setup();
    const float here[3] = {0, 0, 0};
    model_draw_lit(&model, here, nullptr, false);

    BonePose pose{};
    pose.count = 2;
    for (int b = 0; b < 2; ++b)
        for (int k = 0; k < 9; ++k)
            pose.rotations[b][k] = (k % 4 == 0) ? 1.0f : 0.0f;
    pose.translations[1][0] = 64;
    model_draw_lit(&skinned, here, &pose, false);
    // Finished before reading so the pixels hold both draws.
    slglFinish();

    const std::array<int, 3> red = {255, 0, 0}, green = {0, 255, 0}, blue = {0, 0, 255};
    // (32, 32) lies in the red square and (60, 32) right of it on the blue clear colour; (96, 80)
    // is in the moved green square and (32, 80) where it would have been without the bone.
    EXPECT_EQ(pixel(32, 32), red);
    EXPECT_EQ(pixel(60, 32), blue);
    EXPECT_EQ(pixel(96, 80), green);
    EXPECT_EQ(pixel(32, 80), blue);
    // Two squares of two triangles each.
    EXPECT_EQ(g_model_counters.polygons, 4);
    model_release(&model);
    model_release(&skinned);
}

TEST_P(ModelDrawGl, DeletingAGenerationDeletesItsGlObjects)
{
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("sl_model_gl_" + std::to_string(getpid()) + ".rg")).string();
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs(("RG1\n" + square("8 1 1 1 1", 0, 0, 0)).c_str(), out);
    std::fclose(out);

    model_next_generation();
    const Model* model = load_model(path.c_str());
    // Removed right after loading; the checks below use only the loaded model.
    std::remove(path.c_str());
    ASSERT_NE(model, nullptr);
    const ModelMesh& mesh = model->levels[0].file.meshes[0];
    const GLuint array = mesh.vertex_array, vertices = mesh.vertex_buffer, indices = mesh.index_buffer;
    EXPECT_TRUE(is_vertex_array_(array));
    EXPECT_TRUE(is_buffer_(vertices));
    EXPECT_TRUE(is_buffer_(indices));

    // The model's generation is now the one delete_models(false) frees, and its GL names stop
    // being valid.
    model_next_generation();
    delete_models(false);
    EXPECT_TRUE(g_models.models.empty());
    EXPECT_FALSE(is_vertex_array_(array));
    EXPECT_FALSE(is_buffer_(vertices));
    EXPECT_FALSE(is_buffer_(indices));
}

// One instance per entry of kContextKinds, each named after its kind.
INSTANTIATE_TEST_SUITE_P(Contexts, ModelDrawGl, ::testing::ValuesIn(kContextKinds),
                         [](const testing::TestParamInfo<ContextKind>& info) { return std::string(info.param.name); });

}  // namespace
