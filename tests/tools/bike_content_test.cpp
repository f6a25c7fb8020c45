// The bike models and pictures of the generated release, loaded through the
// game's own loaders for every bike of the table: their levels of detail,
// the tyre on the contact torus, the plates where they belong, reflective
// meshes last, and the plate colours in every bike picture's info text.
#include "../files/file_test_support.h"
#include "release_files.h"
#include "datagen/bike_models.h"
#include "files/alloc.h"
#include "files/file_index.h"
#include "files/folders.h"
#include "files/image.h"
#include "files/stream.h"
#include "render/model.h"
#include "sim/bike_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The eight model files every bike names in its file table; the first test looks up two coarser
// levels for each of them.
const BikeFile kModelFiles[] = {kFileFrameModel,     kFileForkUpperModel,  kFileForkLowerModel,
                                kFileSwingarmModel,  kFileFrontWheelModel, kFileRearWheelModel,
                                kFileSidePlatesModel, kFileFrontPlateModel};

// The three numbers after `key`, or false.
bool colour_after(const std::string& info, const char* key, int out[3])
{
    // Only the first occurrence of `key` is read. strtol skips leading blanks, so
    // "[numberbackground: 12 34 56]" yields 12, 34 and 56. On failure `out` may already be partly
    // written.
    size_t at = info.find(key);
    if (at == std::string::npos)
        return false;
    const char* p = info.c_str() + at + std::strlen(key);
    for (int i = 0; i < 3; i++) {
        char* end = nullptr;
        long v = std::strtol(p, &end, 10);
        // `end == p` means no digits were read at this position. Text after the third number is
        // not checked.
        if (end == p || v < 0 || v > 255)
            return false;
        out[i] = int(v);
        p = end;
    }
    return true;
}

// Adds up the triangle counts of all meshes, so levels of detail can be compared as whole models.
int64_t triangles(const ModelFile& file)
{
    int64_t count = 0;
    for (const ModelMesh& m : file.meshes)
        count += m.triangle_count;
    return count;
}

// Fixture that reads the release of this build: the home variable is set first, then the search
// folders are reset so they pick it up, and only then is the file index built.
class BikeRelease : public FileLayerTest {
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        // The last argument overwrites any value already in the environment, so the build folder
        // always wins.
        setenv("SL_HOME", SL_BUILD_DIR, 1);
        search_folders_reset();
        // `names` is a null-terminated list of indexed file names. The third test walks it until
        // the null entry, and level-of-detail lookups search it.
        names = file_index_build();
    }

    // Reads a model once; later asks get the same.
    const ModelFile* model(const std::string& name)
    {
        // A failed read returns nullptr and caches nothing, so the same name is read again next
        // time. std::map nodes never move on insert, so earlier returned pointers stay valid.
        auto found = loaded.find(name);
        if (found == loaded.end()) {
            ModelFile file{};
            if (!model_file_read(name.c_str(), file))
                return nullptr;
            found = loaded.emplace(name, std::move(file)).first;
        }
        return &found->second;
    }

    const char* const* names = nullptr;
    // Parsed models keyed by the name they were read under. The coarser levels share this cache
    // with the full-detail files.
    std::map<std::string, ModelFile> loaded;
};

TEST_F(BikeRelease, EveryBikesModelsLoadWithLighterLevelsAndReflectionsLast)
{
    ASSERT_NE(names, nullptr);
    for (int32_t i = 0; i < kBikeCount; i++) {
        const BikeSpec& bike = bike_record(i);
        SCOPED_TRACE(bike.name);
        for (BikeFile f : kModelFiles) {
            std::string name = bike.file[f];
            SCOPED_TRACE(name);
            const ModelFile* file = model(name);
            ASSERT_NE(file, nullptr);
            ASSERT_FALSE(file->meshes.empty());
            // A nonzero count would mean the reader dropped degenerate triangles from the file.
            EXPECT_EQ(file->degenerate_removed, 0);
            // The coarser levels are found by name in the index. There must be exactly two,
            // switching at distances 16 and 64.
            std::vector<ModelLodName> levels = model_lod_names(name.c_str(), names);
            ASSERT_EQ(levels.size(), 2u);
            EXPECT_EQ(levels[0].threshold, 16.0);
            EXPECT_EQ(levels[1].threshold, 64.0);
            // `before` carries the previous level's count, so counts must strictly fall from full
            // detail to the first level and then to the second.
            int64_t before = triangles(*file);
            std::vector<const ModelFile*> chain = {file};
            for (const ModelLodName& level : levels) {
                const ModelFile* coarser = model(level.name);
                ASSERT_NE(coarser, nullptr) << level.name;
                EXPECT_LT(triangles(*coarser), before) << level.name;
                before = triangles(*coarser);
                chain.push_back(coarser);
            }
            // Within each level, once a reflective mesh appears every later mesh must be
            // reflective. For example, modes lit, reflective, reflective pass, but reflective then
            // lit fails. Self-lit meshes are not allowed at any level.
            for (const ModelFile* m : chain) {
                bool reflective = false;
                for (const ModelMesh& mesh : m->meshes) {
                    if (reflective) {
                        EXPECT_EQ(mesh.mode, kMeshReflective) << "a lit mesh after a reflective one";
                    }
                    reflective = reflective || mesh.mode == kMeshReflective;
                    EXPECT_NE(mesh.mode, kMeshSelfLit);
                }
            }
        }
    }
}

TEST_F(BikeRelease, EveryBikesPicturesLoadWithTheirMapsAndPlateColours)
{
    // Pictures checked: each bike's texture, the first bike's wheel texture and
    // "@wheels-gold.png". Only the bike textures go on to the link and plate-colour checks.
    std::vector<std::string> pictures;
    for (int32_t i = 0; i < kBikeCount; i++)
        pictures.push_back(bike_record(i).file[kFileBikeTexture]);
    pictures.push_back(bike_record(0).file[kFileWheelTexture]);
    pictures.push_back("@wheels-gold.png");
    for (size_t p = 0; p < pictures.size(); p++) {
        const std::string& name = pictures[p];
        SCOPED_TRACE(name);
        // Drops the last four characters, which assumes a ".png" ending. For example, "x.png"
        // becomes "x", so the maps are "x_norm.png" and "x_spec.png".
        std::string stem = name.substr(0, name.size() - 4);
        for (const std::string& map : {name, stem + "_norm.png", stem + "_spec.png"}) {
            Image image{};
            ASSERT_TRUE(image_load_rgb(map.c_str(), &image)) << map;
            EXPECT_EQ(image.width, 512);
            EXPECT_EQ(image.height, 512);
            image_free(&image);
        }
        // Wheel pictures have no plate colours, so they stop after the size checks.
        if (name.find("wheels") != std::string::npos)
            continue;
        // A bike picture must resolve to a different name. The plate colours are read from that
        // target's ".info" text, not from the picture's own name.
        std::string target = resolve_link(name);
        ASSERT_FALSE(target.empty());
        EXPECT_NE(target, name) << "bike pictures are links to the shared schemes";
        std::string info = release_text(target + ".info");
        int background[3], digits[3];
        EXPECT_TRUE(colour_after(info, "[numberbackground:", background)) << info;
        EXPECT_TRUE(colour_after(info, "[numberforeground:", digits)) << info;
        // Compares the sums of the three channels, so the digits must differ from the background
        // in total brightness, not just in hue.
        EXPECT_NE(background[0] + background[1] + background[2], digits[0] + digits[1] + digits[2]);
    }
}

TEST_F(BikeRelease, AlternativeSkinsAreOfferedUnderEachPrefix)
{
    for (int32_t i = 0; i < kBikeCount; i++) {
        // A skin is any indexed file that starts with the bike's prefix and ends in ".png",
        // excluding the normal and specular maps. Each skin is loaded with an "@" in front, and
        // each bike needs at least one.
        std::string prefix = bike_graphics_prefix(i);
        int skins = 0;
        for (const char* const* n = names; *n; n++) {
            std::string name = *n;
            bool map = name.find("_norm.png") != std::string::npos || name.find("_spec.png") != std::string::npos;
            // `rfind(prefix, 0) == 0` is a starts-with test. The size guard keeps the
            // four-character compare inside the string.
            if (name.rfind(prefix, 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 &&
                !map) {
                skins++;
                Image image{};
                EXPECT_TRUE(image_load_rgb(("@" + name).c_str(), &image)) << name;
                image_free(&image);
            }
        }
        EXPECT_GE(skins, 1) << prefix;
    }
}

// Radii are measured in the y–z plane (hypot of y and z), so the wheel axle runs along x. The tyre
// mesh's radii must match the table's torus to within 0.02, at full detail and at every coarser
// level.
TEST_F(BikeRelease, TyresSitOnTheContactTorusAtEveryLevel)
{
    for (int32_t i = 0; i < kBikeCount; i++) {
        const BikeSpec& bike = bike_record(i);
        for (bool front : {true, false}) {
            const BikeWheel& wheel = front ? bike.front_wheel : bike.rear_wheel;
            std::string name = bike.file[front ? kFileFrontWheelModel : kFileRearWheelModel];
            std::vector<std::string> all = {name};
            for (const ModelLodName& level : model_lod_names(name.c_str(), names))
                all.push_back(level.name);
            for (size_t l = 0; l < all.size(); l++) {
                SCOPED_TRACE(all[l]);
                const ModelFile* file = model(all[l]);
                ASSERT_NE(file, nullptr);
                // The first mesh is the tyre alone.
                const ModelMesh& tyre = file->meshes[0];
                // `inner` starts huge so the first vertex sets it.
                double inner = 1e9, outer = 0;
                for (int v = 0; v < tyre.vertex_count; v++) {
                    const float* p = &tyre.positions[size_t(3 * v)];
                    double r = std::hypot(double(p[1]), double(p[2]));
                    inner = std::fmin(inner, r);
                    outer = std::fmax(outer, r);
                }
                EXPECT_NEAR(inner, wheel.torus_major - wheel.torus_minor, 0.02);
                EXPECT_NEAR(outer, wheel.torus_major + wheel.torus_minor, 0.02);
                // Nothing else of the wheel reaches far past the tread.
                for (const ModelMesh& mesh : file->meshes)
                    for (int v = 0; v < mesh.vertex_count; v++) {
                        const float* p = &mesh.positions[size_t(3 * v)];
                        // Every mesh of the wheel, not only the tyre, must stay within 0.1 outside
                        // the outer tread radius.
                        ASSERT_LT(std::hypot(double(p[1]), double(p[2])), wheel.torus_major + wheel.torus_minor + 0.1);
                    }
            }
            // Knobs stand out of the full-detail tyre; the coarsest has none.
            auto beyond_tread = [&](const ModelFile* file) {
                int count = 0;
                for (const ModelMesh& mesh : file->meshes)
                    for (int v = 0; v < mesh.vertex_count; v++) {
                        const float* p = &mesh.positions[size_t(3 * v)];
                        count += std::hypot(double(p[1]), double(p[2])) > wheel.torus_major + wheel.torus_minor + 0.005;
                    }
                return count;
            };
            EXPECT_GT(beyond_tread(model(all[0])), 100) << name;
            EXPECT_EQ(beyond_tread(model(all.back())), 0) << name;
        }
    }
}

TEST_F(BikeRelease, PlatesFaceOutwardWithTheWholePlatePicture)
{
    // Only the "cr125" bike is checked here; the lookup result is passed straight to bike_record.
    const BikeSpec& bike = bike_record(bike_lookup("cr125"));
    const ModelFile* front = model(bike.file[kFileFrontPlateModel]);
    const ModelFile* sides = model(bike.file[kFileSidePlatesModel]);
    ASSERT_TRUE(front && sides);
    // The front plate is ahead of the bars (grips on the fork-upper body),
    // between them across the bike.
    double grip_z = std::fmin(bike.skeleton.grip[0][2], bike.skeleton.grip[1][2]);
    for (const ModelMesh& mesh : front->meshes)
        for (int v = 0; v < mesh.vertex_count; v++) {
            const float* p = &mesh.positions[size_t(3 * v)];
            EXPECT_LT(p[2], grip_z - 0.4);
            EXPECT_LT(std::fabs(p[0]), bike.skeleton.grip[1][0]);
        }
    // Side plates: one each side of the frame, clear of the middle.
    bool left = false, right = false;
    for (const ModelMesh& mesh : sides->meshes)
        for (int v = 0; v < mesh.vertex_count; v++) {
            float x = mesh.positions[size_t(3 * v)];
            // No side-plate vertex may come within 0.25 of the centre plane, and both signs of x
            // must occur.
            EXPECT_GT(std::fabs(x), 0.25f);
            left = left || x < 0;
            right = right || x > 0;
        }
    EXPECT_TRUE(left && right);
    // Each plate face spans the whole picture: u and v from 0 to 1 over the
    // vertices whose normal looks straight out of the face.
    for (const ModelFile* file : {front, sides}) {
        float lo[2] = {1, 1}, hi[2] = {0, 0};
        for (const ModelMesh& mesh : file->meshes)
            for (int v = 0; v < mesh.vertex_count; v++) {
                const float* n = &mesh.normals[size_t(3 * v)];
                bool face = file == sides ? std::fabs(n[0]) > 0.99f : std::fabs(n[2]) > 0.85f;
                if (!face)
                    continue;
                for (int k = 0; k < 2; k++) {
                    lo[k] = std::fmin(lo[k], mesh.uvs[size_t(2 * v + k)]);
                    hi[k] = std::fmax(hi[k], mesh.uvs[size_t(2 * v + k)]);
                }
            }
        for (int k = 0; k < 2; k++) {
            EXPECT_NEAR(lo[k], 0, 0.01);
            EXPECT_NEAR(hi[k], 1, 0.01);
        }
    }
}

TEST(BikeModels, FullDetailBikesStayWithinTheirTriangleBudget)
{
    // Builds the first bike's parts in memory rather than reading files. It prints a per-part
    // table of the first three levels and requires the full-detail total to stay under 12000
    // triangles, for both two-stroke and four-stroke.
    const BikeSpec& bike = bike_record(0);
    for (bool two_stroke : {true, false}) {
        int64_t total = 0;
        std::string summary;
        for (int part = 0; part < kBikePartCount; part++) {
            int64_t counts[kBikeLevelCount];
            for (int level = 0; level < kBikeLevelCount; level++)
                counts[level] = model_triangle_count(bike_part_model(bike, BikePart(part), two_stroke, level));
            total += counts[0];
            char line[160];
            std::snprintf(line, sizeof line, "  %-12s %6lld %6lld %6lld\n", kBikePartSuffix[part],
                          static_cast<long long>(counts[0]), static_cast<long long>(counts[1]),
                          static_cast<long long>(counts[2]));
            summary += line;
        }
        std::printf("%s-stroke bike triangles (full, lod4, lod6):\n%s  total %lld\n", two_stroke ? "two" : "four",
                    summary.c_str(), static_cast<long long>(total));
        EXPECT_LT(total, 12000);
    }
}

}  // namespace
