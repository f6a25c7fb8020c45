// Reading ".rg" model files: both header versions and the older layout, the
// v flip, bone weight limits, degenerate triangles, tangents, and files that
// are broken or cut short; then the cache by name with its generations and
// the coarser levels found by file name. No GL is involved.
#include "render/model.h"

#include "../files/file_test_support.h"
#include "log_capture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

bool parse(const std::string& text, ModelFile& out, const char* name = "@test.rg")
{
    return model_parse(text.data(), text.size(), name, out);
}

// A version 1 file with a lit mesh (mode 8, reflectivity ignored), a
// reflective mesh and a self-lit mesh.
const char* const kThreeMeshes =
    "RG1\n"
    "8 0.5  0.1 0.2 0.3  3 1\n"
    "0 0 0  0 0 1  0 0\n"
    "1 0 0  0 0 1  1 0.25\n"
    "0 1 0  0 0 1  0 1\n"
    "0 1 2\n"
    "-1 0.75  0.4 0.5 0.6  3 1\n"
    "0 0 1  0 1 0  0.5 0.5\n"
    "2 0 1  0 1 0  1e0 -0.5\n"
    "0 2 1  0 1 0  0 2\n"
    "2 1 0\n"
    "-2 0.25  1 1 1  3 1\n"
    "0 0 0  1 0 0  0 0\n"
    "0 1 0  1 0 0  0 0\n"
    "0 0 1  1 0 0  0 0\n"
    "0 1 2\n";

TEST(ModelFile, VersionOneReadsEveryMeshWithItsMaterial)
{
    ModelFile model;
    ASSERT_TRUE(parse(kThreeMeshes, model)) << model.error;
    EXPECT_EQ(model.version, 1);
    EXPECT_EQ(model.bone_count, 0);
    ASSERT_EQ(model.meshes.size(), 3u);
    EXPECT_TRUE(model.has_reflective);
    EXPECT_TRUE(model.warnings.empty());

    const ModelMesh& lit = model.meshes[0];
    EXPECT_EQ(lit.mode, 8.0f);
    EXPECT_EQ(lit.reflectivity, 1.0f);  // only negative modes keep theirs
    EXPECT_EQ(lit.colour[0], 0.1f);
    EXPECT_EQ(lit.colour[1], 0.2f);
    EXPECT_EQ(lit.colour[2], 0.3f);
    EXPECT_EQ(lit.vertex_count, 3);
    EXPECT_EQ(lit.triangle_count, 1);
    EXPECT_EQ(lit.bone_count, 0);
    EXPECT_TRUE(lit.weights.empty());
    EXPECT_TRUE(lit.bones.empty());
    EXPECT_EQ(lit.positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(lit.normals, (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(lit.uvs, (std::vector<float>{0, 1, 1, 0.75f, 0, 0}));
    EXPECT_EQ(lit.triangles, (std::vector<uint32_t>{0, 1, 2}));

    const ModelMesh& shiny = model.meshes[1];
    EXPECT_EQ(shiny.mode, kMeshReflective);
    EXPECT_EQ(shiny.reflectivity, 0.75f);
    EXPECT_EQ(shiny.colour[2], 0.6f);
    EXPECT_EQ(shiny.normals, (std::vector<float>{0, 1, 0, 0, 1, 0, 0, 1, 0}));
    EXPECT_EQ(shiny.uvs, (std::vector<float>{0.5f, 0.5f, 1, 1.5f, 0, -1}));
    EXPECT_EQ(shiny.triangles, (std::vector<uint32_t>{2, 1, 0}));

    const ModelMesh& glow = model.meshes[2];
    EXPECT_EQ(glow.mode, kMeshSelfLit);
    EXPECT_EQ(glow.reflectivity, 0.25f);
}

TEST(ModelFile, OlderLayoutIsOneLitWhiteMesh)
{
    ModelFile model;
    ASSERT_TRUE(parse("  3 1\n"
                      "0 0 0 0 0 1 0.25 0.25\n"
                      "1 0 0 0 0 1 0.5 0.75\n"
                      "0 1 0 0 0 1 1 0\n"
                      "2 0 1\n",
                      model))
        << model.error;
    EXPECT_EQ(model.version, 0);
    EXPECT_FALSE(model.has_reflective);
    ASSERT_EQ(model.meshes.size(), 1u);
    const ModelMesh& mesh = model.meshes[0];
    EXPECT_EQ(mesh.mode, 32.0f);
    EXPECT_EQ(mesh.reflectivity, 1.0f);
    EXPECT_EQ(mesh.colour[0], 1.0f);
    EXPECT_EQ(mesh.colour[1], 1.0f);
    EXPECT_EQ(mesh.colour[2], 1.0f);
    EXPECT_EQ(mesh.positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(mesh.uvs, (std::vector<float>{0.25f, 0.75f, 0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(mesh.triangles, (std::vector<uint32_t>{2, 0, 1}));
}

// Vertices of a version 2 file with five bones; the header word after the
// bone count is skipped whatever it says.
std::string bone_file(const std::vector<std::string>& weight_rows)
{
    std::string text = "RG2 5 rider_skeleton.v3\n1 0 0.5 0.5 0.5 " + std::to_string(weight_rows.size()) +
                       " 0\n";
    for (size_t i = 0; i < weight_rows.size(); ++i)
        text += std::to_string(i) + " 0 0  0 0 1  0 0  " + weight_rows[i] + "\n";
    return text;
}

TEST(ModelFile, BoneWeightsKeepFourInfluencesAndSumToOne)
{
    struct Case {
        const char* weights;
        float kept[4];
        int32_t bones[4];
    };
    const Case cases[] = {
        // The fifth influence takes the slot of the smallest weight.
        {"0.5 0.3 0.1 0.05 0.05", {0.5f / 0.95f, 0.3f / 0.95f, 0.1f / 0.95f, 0.05f / 0.95f}, {0, 1, 2, 4}},
        // Ties go to the lowest slot.
        {"0.2 0.2 0.2 0.2 0.2", {0.25f, 0.25f, 0.25f, 0.25f}, {4, 1, 2, 3}},
        // The stronger late influence replaces the weakest early one.
        {"0.1 0.4 0.2 0.3 0.9", {0.9f / 1.8f, 0.4f / 1.8f, 0.2f / 1.8f, 0.3f / 1.8f}, {4, 1, 2, 3}},
        // Without influences the vertex follows bone 0.
        {"0 0 0 0 0", {0.25f, 0.25f, 0.25f, 0.25f}, {0, 0, 0, 0}},
        // Negative weights are not influences.
        {"0 -1 2 0 0", {1, 0, 0, 0}, {2, 0, 0, 0}},
        {"0 0 0 1 3", {0.25f, 0.75f, 0, 0}, {3, 4, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weights);
        ModelFile model;
        ASSERT_TRUE(parse(bone_file({c.weights}), model)) << model.error;
        EXPECT_EQ(model.version, 2);
        EXPECT_EQ(model.bone_count, 5);
        ASSERT_EQ(model.meshes.size(), 1u);
        const ModelMesh& mesh = model.meshes[0];
        EXPECT_EQ(mesh.bone_count, 5);
        ASSERT_EQ(mesh.weights.size(), 4u);
        ASSERT_EQ(mesh.bones.size(), 4u);
        float sum = 0.0f;
        for (int slot = 0; slot < 4; ++slot) {
            EXPECT_NEAR(mesh.weights[slot], c.kept[slot], 1e-6f) << "slot " << slot;
            EXPECT_EQ(mesh.bones[slot], c.bones[slot]) << "slot " << slot;
            sum += mesh.weights[slot];
        }
        EXPECT_NEAR(sum, 1.0f, 1e-6f);
    }
}

TEST(ModelFile, MoreThanFourInfluencesWarnOncePerMesh)
{
    const std::string warning = "Warning: vertex with more than 4 bone influences in '@bones.rg'";
    ModelFile model;
    ASSERT_TRUE(parse(bone_file({"0.5 0.3 0.1 0.05 0.05", "1 0 0 0 0", "1 1 1 1 1"}), model, "@bones.rg"));
    EXPECT_EQ(model.warnings, std::vector<std::string>{warning});

    ASSERT_TRUE(parse(bone_file({"0.5 0.3 0.1 0.05 0", "1 1 1 1 0"}), model, "@bones.rg"));
    EXPECT_TRUE(model.warnings.empty());

    // A second mesh with its own extra influences warns again.
    std::string two = bone_file({"1 1 1 1 1"}) + "1 0 1 1 1 1 0\n0 0 0 0 0 1 0 0 1 1 1 1 1\n";
    ASSERT_TRUE(parse(two, model, "@bones.rg")) << model.error;
    ASSERT_EQ(model.meshes.size(), 2u);
    EXPECT_EQ(model.warnings, (std::vector<std::string>{warning, warning}));
}

TEST(ModelFile, DegenerateTrianglesAreRemovedInOrderAndCounted)
{
    ModelFile model;
    ASSERT_TRUE(parse("RG1\n"
                      "4 1 1 1 1 4 5\n"
                      "0 0 0 0 0 1 0 0\n"
                      "1 0 0 0 0 1 1 0\n"
                      "0 1 0 0 0 1 0 1\n"
                      "2 0 0 0 0 1 1 1\n"
                      "0 1 2\n"
                      "0 1 1\n"  // two identical vertices
                      "1 3 2\n"
                      "0 1 3\n"  // three points on a line
                      "0 4 2\n"  // past the vertices
                      "4 1 1 1 1 3 2\n"
                      "0 0 0 0 0 1 0 0\n"
                      "1 0 0 0 0 1 1 0\n"
                      "0 1 0 0 0 1 0 1\n"
                      "0 1 -1\n"  // negative, so past the vertices too
                      "2 1 0\n",
                      model, "@junk/statue.rg"))
        << model.error;
    ASSERT_EQ(model.meshes.size(), 2u);
    EXPECT_EQ(model.meshes[0].triangles, (std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(model.meshes[0].triangle_count, 2);
    EXPECT_EQ(model.meshes[1].triangles, (std::vector<uint32_t>{2, 1, 0}));
    EXPECT_EQ(model.meshes[1].triangle_count, 1);
    EXPECT_EQ(model.degenerate_removed, 4);
    EXPECT_EQ(model.warnings, std::vector<std::string>{"4 degenerate triangles deleted in @junk/statue.rg"});

    // The name in that line is cut at 100 characters.
    const std::string long_name = "@" + std::string(150, 'x');
    ASSERT_TRUE(parse("RG1 1 1 1 1 1 1 1 0 0 0 0 0 1 0 0 0 0 0", model, long_name.c_str())) << model.error;
    EXPECT_EQ(model.warnings, std::vector<std::string>{"1 degenerate triangles deleted in " + long_name.substr(0, 100)});
}

std::vector<float> tangents_of(const std::string& text)
{
    ModelFile model;
    EXPECT_TRUE(parse(text, model)) << model.error;
    if (model.meshes.empty())
        return {};
    return model.meshes[0].tangents;
}

TEST(ModelFile, TangentsFollowTheTextureMapping)
{
    const float h = std::sqrt(0.5f);
    const float r = 1.0f / std::sqrt(3.0f);
    struct Case {
        const char* what;
        const char* text;
        std::vector<float> tangents;
    };
    const Case cases[] = {
        // u rises along x, v (file) along y. With v counted from the top the
        // mapping flips handedness, so the tangent turns to -x.
        {"plain", "RG1 1 1 1 1 1 3 1  0 0 0 0 0 1 0 0  2 0 0 0 0 1 1 0  0 3 0 0 0 1 0 1  0 1 2",
         {-1, 0, 0, -1, 0, 0, -1, 0, 0}},
        // u = x - y over the triangle; the tangent runs against its rise.
        {"sheared", "RG1 1 1 1 1 1 3 1  0 0 0 0 0 1 0 0  1 0 0 0 0 1 1 0.5  1 1 0 0 0 1 0 1  0 1 2",
         {-h, h, 0, -h, h, 0, -h, h, 0}},
        // u mirrored: u rises along -x and the handedness agrees, so the
        // tangent keeps the direction of rising u.
        {"mirrored", "RG1 1 1 1 1 1 3 1  0 0 0 0 0 1 0 0  1 0 0 0 0 1 -1 0  0 1 0 0 0 1 0 1  0 1 2",
         {-1, 0, 0, -1, 0, 0, -1, 0, 0}},
        // One texel for the whole triangle: the longer edge (to vertex 1).
        {"flat mapping", "RG1 1 1 1 1 1 3 1  0 0 0 0 0 1 5 5  0 0 3 0 0 1 5 5  1 0 0 0 0 1 5 5  0 1 2",
         {0, 0, 1, 0, 0, 1, 0, 0, 1}},
        // Edges of equal length: the second one (to vertex 2).
        {"flat, equal edges", "RG1 1 1 1 1 1 3 1  0 0 0 0 0 1 0 0  2 0 0 0 0 1 0 0  0 2 0 0 0 1 0 0  0 1 2",
         {0, 1, 0, 0, 1, 0, 0, 1, 0}},
        // A point-sized triangle, and a vertex no triangle uses, get +x.
        {"point", "RG1 1 1 1 1 1 4 1  0 0 0 0 0 1 0 0  0 0 0 0 0 1 0 0  0 0 0 0 0 1 0 0  0 5 0 0 0 1 0 0  0 1 2",
         {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}},
        // Two triangles sharing vertices 0 and 2: those sum both tangents.
        // The first gives (-1, 0, 0) (as "plain"); the second lies in the
        // y-z plane with u = z, the handedness agrees, and along constant v
        // the tangent is (0, -1, 1).
        {"shared", "RG1 1 1 1 1 1 4 2  0 0 0 0 0 1 0 0  1 0 0 0 0 1 1 0  0 1 0 0 0 1 0 1"
                   "  0 0 1 0 0 1 1 1  0 1 2  0 2 3",
         {-r, -r, r, -1, 0, 0, -r, -r, r, 0, -h, h}},
        // A triangle pointing past the vertices adds nothing.
        {"out of range", "RG1 1 1 1 1 1 3 2  0 0 0 0 0 1 0 0  2 0 0 0 0 1 1 0  0 3 0 0 0 1 0 1  0 1 2  0 2 7",
         {-1, 0, 0, -1, 0, 0, -1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> tangents = tangents_of(c.text);
        ASSERT_EQ(tangents.size(), c.tangents.size());
        for (size_t i = 0; i < tangents.size(); ++i)
            EXPECT_NEAR(tangents[i], c.tangents[i], 1e-6f) << "component " << i;
    }
}

TEST(ModelFile, BrokenHeadersFail)
{
    const char* const texts[] = {
        "RG0 1 1 1 1 1 3 1  0 0 0 0 0 1 0 0  1 0 0 0 0 1 1 0  0 1 0 0 0 1 0 1  0 1 2",
        "RG3 1 1 1 1 1 3 1  0 0 0 0 0 1 0 0  1 0 0 0 0 1 1 0  0 1 0 0 0 1 0 1  0 1 2",
        "RG-1 1 1 1 1 1 3 1  0 0 0 0 0 1 0 0  1 0 0 0 0 1 1 0  0 1 0 0 0 1 0 1  0 1 2",
        "RG99999999999 1 1 1 1 1 3 1  0 0 0 0 0 1 0 0  1 0 0 0 0 1 1 0  0 1 0 0 0 1 0 1  0 1 2",
        "RG2 -1 x 1 1 1 1 1 0 0",  // negative bone count
        "RG2 100000 x 1 1 1 1 1 0 0",
        "RG1",                  // no mesh at all
        "RG1 1 1 1 1 1 -3 1",   // negative vertex count
        "RG1 1 1 1 1 1 3 -1  0 0 0 0 0 1 0 0  1 0 0 0 0 1 1 0  0 1 0 0 0 1 0 1",
        "RG1 1 1 1 1 1 2000000000 1  0 0 0 0 0 1 0 0",  // more vertices than bytes
        "RG1 1 1 1 1 1 3 1  0 0 0 0 0 1 0 0  1 0 0 0 0 1 1 0  0 1 0 0 nan 1 0 1  0 1 2",
        "RG1 1 1 1 1 1 3 1  0 0 0 0 0 1 0 0  1 0 0 0 0 1 1 0  0 1 0 0 0 1e39 0 1  0 1 2",
        "RG1 1 1 1 1 1 3 1  0 0 0 0 0 1 0 0  1 0 0 0 0 1 1 0  0 1 0 0 0 1 0 1  0 x 2",
        "",
        "hello",
        "RGB 3 1",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        ModelFile model;
        model.version = 7;
        EXPECT_FALSE(parse(text, model));
        EXPECT_TRUE(model.meshes.empty());
        EXPECT_FALSE(model.error.empty());
        EXPECT_EQ(model.version, 0);
    }
}

TEST(ModelFile, CutShortFilesFailCleanly)
{
    // Two meshes: a cut inside the first fails; a cut inside the second
    // fails too unless it falls in the second mesh's header, which just ends
    // the list after the first mesh.
    const std::string first = "RG1\n8 1 1 1 1 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n";
    const std::string second_header = "-1 0.5 1 1 1 3 1\n";
    const std::string second_body = "0 0 1 0 0 1 0 0\n1 0 1 0 0 1 1 0\n0 1 1 0 0 1 0 1\n2 1 0\n";
    const std::string whole = first + second_header + second_body;
    ModelFile model;
    ASSERT_TRUE(parse(whole, model));
    ASSERT_EQ(model.meshes.size(), 2u);

    // Cuts just before a separator end a field cleanly; only those are
    // predictable, cuts inside a number may still read a shorter number.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        if (cut > 0 && !isspace(static_cast<unsigned char>(whole[cut])))
            continue;
        SCOPED_TRACE(cut);
        const std::string text = whole.substr(0, cut);
        const bool in_second_header = cut >= first.size() - 1 && cut < first.size() + second_header.size() - 1;
        const bool ok = parse(text, model);
        if (cut == whole.size() - 1) {
            EXPECT_TRUE(ok) << model.error;
            EXPECT_EQ(model.meshes.size(), 2u);
        } else if (cut < first.size() - 1) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(model.meshes.empty());
        } else if (in_second_header) {
            EXPECT_TRUE(ok) << model.error;
            EXPECT_EQ(model.meshes.size(), 1u);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(model.meshes.empty());
        }
    }
    // Every other cut must at least never read past the end or leave half
    // a model behind.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        const bool ok = model_parse(whole.data(), cut, "@cut.rg", model);
        if (!ok) {
            EXPECT_TRUE(model.meshes.empty());
        }
        for (const ModelMesh& mesh : model.meshes) {
            EXPECT_EQ(mesh.positions.size(), size_t(mesh.vertex_count) * 3);
            EXPECT_EQ(mesh.tangents.size(), size_t(mesh.vertex_count) * 3);
            EXPECT_EQ(mesh.triangles.size(), size_t(mesh.triangle_count) * 3);
        }
    }
}

TEST(ModelFile, ReadingAFileLogsItsWarnings)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("sl_model_" + std::to_string(getpid()) + ".rg")).string();
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("RG1 2 1 1 1 1 3 2  0 0 0 0 0 1 0 0  1 0 0 0 0 1 1 0  0 1 0 0 0 1 0 1  0 1 2  2 2 2\n", file);
    std::fclose(file);
    {
        LogCapture log;
        ModelFile model;
        ASSERT_TRUE(model_file_read(path.c_str(), model)) << model.error;
        EXPECT_EQ(model.meshes.size(), 1u);
        EXPECT_EQ(log.count("1 degenerate triangles deleted in " + path.substr(0, 100)), 1);
    }
    std::remove(path.c_str());
    ModelFile model;
    EXPECT_FALSE(model_file_read(path.c_str(), model));
    EXPECT_TRUE(model.meshes.empty());
}

TEST(ModelCache, CoarserLevelsAreFoundByFileName)
{
    const char* const names[] = {
        "bikes/frame.rg",       "bikes/frame_lod5.rg", "bikes/frame_lod3.rg.gz", "bikes/frame_lodx.rg",
        "bikes/frame2_lod1.rg", "BIKES/Frame_lod10.rg", "bikes/frame_lod99.rg",  "bikes/frame_lod",
        "frame_lod2.rg",        nullptr,
    };
    const std::vector<ModelLodName> levels = model_lod_names("@bikes/frame.rg", names);
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0].name, "@bikes/frame_lod3.rg");
    EXPECT_EQ(levels[0].threshold, 8.0);
    EXPECT_EQ(levels[1].name, "@bikes/frame_lod5.rg");
    EXPECT_EQ(levels[1].threshold, 32.0);
    EXPECT_EQ(levels[2].name, "@BIKES/Frame_lod10.rg");
    EXPECT_EQ(levels[2].threshold, 1024.0);

    // Without a "." the whole name is the base.
    const char* const plain[] = {"tree_lod0", "tree_lod1.rg", "tree.rg", nullptr};
    const std::vector<ModelLodName> tree = model_lod_names("@tree", plain);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].name, "@tree_lod0");
    EXPECT_EQ(tree[0].threshold, 1.0);
    EXPECT_EQ(tree[1].threshold, 2.0);

    // Only data names have levels.
    EXPECT_TRUE(model_lod_names("bikes/frame.rg", names).empty());
}

class ModelCacheFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        delete_models(true);
        g_models.generation = 0;
        g_models.verbose = true;
        folder_ = std::filesystem::temp_directory_path() / ("sl_models_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        delete_models(true);
        g_models.generation = 0;
        g_models.verbose = false;
        std::filesystem::remove_all(folder_);
    }
    // Writes a one-triangle model whose mode tells the files apart.
    std::string write(const char* file, int mode)
    {
        const std::string path = (folder_ / file).string();
        FILE* out = std::fopen(path.c_str(), "wb");
        EXPECT_NE(out, nullptr);
        if (out) {
            std::fprintf(out, "RG1 %d 1 1 1 1 3 1  0 0 0 0 0 1 0 0  1 0 0 0 0 1 1 0  0 1 0 0 0 1 0 1  0 1 2\n", mode);
            std::fclose(out);
        }
        return path;
    }
    std::filesystem::path folder_;
};

TEST_F(ModelCacheFiles, SameNameGivesTheCachedModel)
{
    const std::string path = write("wheel.rg", 7);
    LogCapture log;
    const Model* model = load_model(path.c_str());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->name, path);
    ASSERT_EQ(model->levels.size(), 1u);  // a path, not a data name: no coarser levels
    EXPECT_EQ(model->levels[0].threshold, 0.0);
    ASSERT_EQ(model->levels[0].file.meshes.size(), 1u);
    EXPECT_EQ(model->levels[0].file.meshes[0].mode, 7.0f);

    // Changing the file does not matter any more: the cache answers.
    write("wheel.rg", 9);
    EXPECT_EQ(load_model(path.c_str()), model);
    std::string shouted = path;
    for (char& c : shouted)
        c = char(toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(load_model(shouted.c_str()), model);
    EXPECT_EQ(log.count("Warning: case mismatch on '" + shouted + "'"), 1);
    EXPECT_EQ(g_models.models.size(), 1u);

    EXPECT_EQ(load_model((folder_ / "missing.rg").string().c_str()), nullptr);
    EXPECT_EQ(g_models.models.size(), 1u);
}

TEST_F(ModelCacheFiles, GenerationsDecideWhatIsFreed)
{
    const std::string start = write("start.rg", 1);
    const std::string old_track = write("old.rg", 2);
    const std::string track = write("track.rg", 3);
    LogCapture log;
    ASSERT_NE(load_model(start.c_str()), nullptr);
    EXPECT_EQ(model_next_generation(), 1);
    ASSERT_NE(load_model(old_track.c_str()), nullptr);
    EXPECT_EQ(model_next_generation(), 2);
    ASSERT_NE(load_model(track.c_str()), nullptr);

    delete_models(false);
    ASSERT_EQ(g_models.models.size(), 2u);
    EXPECT_EQ(g_models.models[0]->name, start);
    EXPECT_EQ(g_models.models[1]->name, track);
    EXPECT_EQ(log.count("deleting model " + old_track), 1);
    EXPECT_EQ(log.count("deleting model " + track), 0);

    // Asked for again in the next generation, the track's model stays.
    model_next_generation();
    EXPECT_EQ(load_model(track.c_str())->generation, 3);
    EXPECT_EQ(load_model(start.c_str())->generation, 0);
    delete_models(false);
    EXPECT_EQ(g_models.models.size(), 2u);
    model_next_generation();
    delete_models(false);
    ASSERT_EQ(g_models.models.size(), 1u);
    EXPECT_EQ(g_models.models[0]->name, start);
    EXPECT_EQ(log.count("deleting model " + track), 1);

    delete_models(true);
    EXPECT_TRUE(g_models.models.empty());
    EXPECT_EQ(log.count("deleting model " + start), 1);
}

// Data names go through the data folder, where the coarser levels are
// found by their file names, compressed or not.
class ModelDataFiles : public FileLayerTest {
protected:
    void TearDown() override
    {
        delete_models(true);
        FileLayerTest::TearDown();
    }
};

std::string one_triangle(int mode)
{
    return "RG1 " + std::to_string(mode) +
           " 1 1 1 1 3 1  0 0 0 0 0 1 0 0  1 0 0 0 0 1 1 0  0 1 0 0 0 1 0 1  0 1 2\n";
}

TEST_F(ModelDataFiles, CoarserLevelsLoadWithTheModelInThresholdOrder)
{
    write_file(data + "bikes/frame.rg", one_triangle(1));
    write_file(data + "bikes/frame_lod5.rg", one_triangle(5));
    write_file(data + "bikes/frame_lod3.rg.gz", gzip_of(one_triangle(3)));
    write_file(data + "bikes/frame_lod7.rg", "not a model");
    const Model* model = load_model("@bikes/frame.rg");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->levels.size(), 3u);
    const double thresholds[] = {0.0, 8.0, 32.0};
    const float modes[] = {1.0f, 3.0f, 5.0f};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(model->levels[i].threshold, thresholds[i]);
        ASSERT_EQ(model->levels[i].file.meshes.size(), 1u);
        EXPECT_EQ(model->levels[i].file.meshes[0].mode, modes[i]);
    }
    EXPECT_EQ(model->levels[1].name, "@bikes/frame_lod3.rg");
    EXPECT_EQ(load_model("@bikes/frame.rg"), model);
    EXPECT_EQ(load_model("@bikes/none.rg"), nullptr);
}

}  // namespace
