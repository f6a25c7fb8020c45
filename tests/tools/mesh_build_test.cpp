// Pieces built in code, written as model text and read back through the
// game's own model reader: counts, outward faces, texture v, bone weights
// and placements that mirror.
#include "datagen/mesh_build.h"
#include "render/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Renders the build as model text and reads it back. A parse failure is reported with the reader's
// error, but the file is still returned.
ModelFile parse(const ModelBuild& build)
{
    std::string text = model_text(build);
    ModelFile file{};
    EXPECT_TRUE(model_parse(text.data(), text.size(), "test", file)) << file.error;
    return file;
}

// Every triangle's face agrees with its corners' normals and points away
// from `centre`, or with `ring` set from the nearest point of a circle of
// that radius about the x axis through it (a torus's tube).
void expect_outward(const ModelMesh& mesh, const float centre[3], float ring = 0)
{
    // For each triangle, `f` is the face normal from its winding (e1 × e2) and `n` the sum of its
    // corner normals. Both must point the same way as `mid`, the direction from the centre to the
    // triangle's middle.
    for (int t = 0; t < mesh.triangle_count; t++) {
        const float* p[3];
        float n[3] = {0, 0, 0};
        for (int k = 0; k < 3; k++) {
            uint32_t v = mesh.triangles[static_cast<size_t>(3 * t + k)];
            p[k] = &mesh.positions[3 * v];
            for (int i = 0; i < 3; i++)
                n[i] += mesh.normals[3 * v + i];
        }
        float e1[3], e2[3], f[3], mid[3];
        for (int i = 0; i < 3; i++) {
            e1[i] = p[1][i] - p[0][i];
            e2[i] = p[2][i] - p[0][i];
            mid[i] = (p[0][i] + p[1][i] + p[2][i]) / 3 - centre[i];
        }
        // Moves the reference to the nearest point of the tube's core circle. For example, with
        // ring 1, mid (0, 1.2, 0) becomes (0, 0.2, 0), which points out of the tube.
        if (ring > 0) {
            float across = std::hypot(mid[1], mid[2]);
            mid[1] -= ring * mid[1] / across;
            mid[2] -= ring * mid[2] / across;
        }
        f[0] = e1[1] * e2[2] - e1[2] * e2[1];
        f[1] = e1[2] * e2[0] - e1[0] * e2[2];
        f[2] = e1[0] * e2[1] - e1[1] * e2[0];
        ASSERT_GT(f[0] * mid[0] + f[1] * mid[1] + f[2] * mid[2], 0) << "triangle " << t;
        ASSERT_GT(f[0] * n[0] + f[1] * n[1] + f[2] * n[2], 0) << "triangle " << t;
    }
}

TEST(MeshBuild, PiecesReadBackWithTheirCountsFacingOutward)
{
    struct Case {
        const char* name;
        void (*build)(MeshBuild&, const Place&);
        int vertices, triangles;
    };
    // Expected counts. Box: 4 vertices and 2 triangles per face. Tube with 8 segments: 9 vertices
    // per rim twice, plus 10 per cap (a centre and 9); 16 side triangles and 8 per cap. Torus: 17
    // × 7 vertices, since the seams repeat; 16 × 6 quads of 2 triangles.
    static const Case cases[] = {
        {"box", [](MeshBuild& m, const Place& p) { mesh_box(m, p, 1, 2, 3, UvRect{}); }, 24, 12},
        {"tube", [](MeshBuild& m, const Place& p) { mesh_tube(m, p, -1, 1, 0.5, 0.3, 8, true, UvRect{}); },
         18 + 2 * 10, 16 + 16},
        {"torus", [](MeshBuild& m, const Place& p) { mesh_torus(m, p, 1.0, 0.25, 16, 6, UvRect{}); }, 17 * 7,
         16 * 6 * 2},
        // The poles' slivers are left out: one triangle per quad there.
        {"ellipsoid", [](MeshBuild& m, const Place& p) { mesh_ellipsoid(m, p, 1, 2, 0.5, 6, 8, UvRect{}); }, 7 * 9,
         6 * 8 * 2 - 2 * 8},
        // An L outline: 6 corners, 4 triangles a face, 6 side quads.
        {"extrude",
         [](MeshBuild& m, const Place& p) {
             // Six x,y corners, (−1,−1), (−1,1), (0,1), (0,0), (1,0), (1,−1), form the L. That
             // gives 12 face vertices plus 4 for each of the 6 sides.
             mesh_extrude(m, p, {-1, -1, -1, 1, 0, 1, 0, 0, 1, 0, 1, -1}, 0.2, UvRect{});
         },
         12 + 24, 8 + 12},
    };
    const double axis[3] = {1, 2, -1};
    // Each piece is built at the origin and under a turned placement. The placement's translation
    // `t` is the centre the faces are tested against.
    const Place placements[] = {place_at(0, 0, 0), place_turned(axis, 0.7, 3, -2, 5)};
    for (const Case& c : cases) {
        for (const Place& place : placements) {
            SCOPED_TRACE(c.name);
            ModelBuild build;
            build.meshes.emplace_back();
            c.build(build.meshes[0], place);
            ModelFile file = parse(build);
            ASSERT_EQ(file.meshes.size(), 1u);
            EXPECT_EQ(file.meshes[0].vertex_count, c.vertices);
            EXPECT_EQ(file.meshes[0].triangle_count, c.triangles);
            EXPECT_EQ(file.degenerate_removed, 0);
            const float centre[3] = {static_cast<float>(place.t[0]), static_cast<float>(place.t[1]),
                                     static_cast<float>(place.t[2])};
            std::string name = c.name;
            // The tube-core test assumes the torus's axis along x, so only the first, unturned
            // placement checks the torus.
            if (name == "torus" && place.t[0] == 0)
                expect_outward(file.meshes[0], centre, 1.0f);
            else if (name != "extrude" && name != "torus")  // the L is not convex
                expect_outward(file.meshes[0], centre);
        }
    }
}

TEST(MeshBuild, MirroredPlacementStillFacesOutward)
{
    // Setting x[0] to −1 flips the x axis, with the result moved to x = 2. Faces must still point
    // outward, so the mirrored winding has to come out right.
    Place mirror;
    mirror.x[0] = -1;
    mirror.t[0] = 2;
    ModelBuild build;
    build.meshes.emplace_back();
    mesh_tube(build.meshes[0], mirror, 0, 1, 0.5, 0.5, 6, true, UvRect{});
    ModelFile file = parse(build);
    const float centre[3] = {2, 0.5f, 0};
    expect_outward(file.meshes[0], centre);
}

TEST(MeshBuild, TorusSitsOnItsRadiiAndVComesBackFromTheTop)
{
    ModelBuild build;
    build.meshes.emplace_back();
    // Radii 1.1 and 0.35 give a nearest ring radius of 0.75, a farthest of 1.45 and a half-width
    // along x of 0.35. Every v must stay within the rectangle's v range, 0.5 to 0.625.
    mesh_torus(build.meshes[0], place_at(0, 0, 0), 1.1, 0.35, 24, 8, UvRect{0.25, 0.5, 0.75, 0.625});
    ModelFile file = parse(build);
    const ModelMesh& mesh = file.meshes[0];
    double nearest = 1e9, farthest = 0, widest = 0;
    for (int v = 0; v < mesh.vertex_count; v++) {
        const float* p = &mesh.positions[static_cast<size_t>(3 * v)];
        double ring = std::hypot(p[1], p[2]);
        nearest = std::fmin(nearest, ring);
        farthest = std::fmax(farthest, ring);
        widest = std::fmax(widest, std::fabs(p[0]));
        EXPECT_GE(mesh.uvs[static_cast<size_t>(2 * v + 1)], 0.5f - 1e-5f);
        EXPECT_LE(mesh.uvs[static_cast<size_t>(2 * v + 1)], 0.625f + 1e-5f);
    }
    EXPECT_NEAR(nearest, 0.75, 1e-4);
    EXPECT_NEAR(farthest, 1.45, 1e-4);
    EXPECT_NEAR(widest, 0.35, 1e-4);
}

TEST(MeshBuild, BonesWriteVersionTwoWithTheirWeights)
{
    ModelBuild build;
    build.bone_names = {"hip", "knee", "foot"};
    build.meshes.emplace_back();
    MeshBuild& mesh = build.meshes[0];
    const int bones[2] = {0, 2};
    const float weights[2] = {0.25f, 0.75f};
    // Weights are set before the box, so the box's vertices carry them: a quarter on bone 0 and
    // three quarters on bone 2.
    mesh_weights(mesh, bones, weights, 2);
    mesh_box(mesh, place_at(0, 0, 0), 1, 1, 1, UvRect{});
    mesh.mode = -1;
    mesh.reflectivity = 0.5f;
    std::string text = model_text(build);
    // The header must open the text: RG2, then the bone count, then the comma-separated names.
    EXPECT_EQ(text.rfind("RG2 3 hip,knee,foot\n", 0), 0u);
    ModelFile file = parse(build);
    EXPECT_EQ(file.bone_count, 3);
    ASSERT_EQ(file.meshes.size(), 1u);
    EXPECT_TRUE(file.has_reflective);
    EXPECT_FLOAT_EQ(file.meshes[0].reflectivity, 0.5f);
    EXPECT_FLOAT_EQ(file.meshes[0].weights[0] + file.meshes[0].weights[1], 1.0f);
    // The two influences are bones 0 and 2 with a quarter and three quarters.
    float on_two = 0;
    // The first vertex has four bone slots; the weights of every slot naming bone 2 are added.
    for (int k = 0; k < 4; k++)
        if (file.meshes[0].bones[static_cast<size_t>(k)] == 2)
            on_two += file.meshes[0].weights[static_cast<size_t>(k)];
    EXPECT_FLOAT_EQ(on_two, 0.75f);
}

TEST(MeshBuild, TextIsTheSameOnEveryRun)
{
    // Builds and renders the same turned torus twice. The text must match exactly and contain no
    // "-0 " or "e-" exponent forms.
    auto make = [] {
        ModelBuild build;
        build.meshes.emplace_back();
        const double axis[3] = {0, 1, 0};
        mesh_torus(build.meshes[0], place_turned(axis, 1.234, 0, 0, 0), 1.0, 0.2, 12, 6, UvRect{});
        return model_text(build);
    };
    std::string first = make();
    EXPECT_EQ(first, make());
    EXPECT_EQ(first.find("-0 "), std::string::npos);
    EXPECT_EQ(first.find("e-"), std::string::npos);
}

}  // namespace
