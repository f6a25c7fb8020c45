// The rider's models, pictures and number-plate fonts as the generated
// release ships them, read with the game's own model reader: skinned to the
// shared skeleton in the seated pose, hands on the grips and boots on the
// foot rests, lighter levels of detail, and digits that fit the plate.
#include "datagen/fonts.h"
#include "datagen/rider_textures.h"
#include "png_reader.h"
#include "render/model.h"
#include "saf_reader.h"
#include "sim/bike_table.h"
#include "sim/rider_bones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Release {
    std::vector<unsigned char> bytes;
    SafArchive archive;
};

const Release& release()
{
    static Release r = [] {
        Release loaded;
        loaded.bytes = read_whole_file(std::string(SL_BUILD_DIR) + "/zzzz.saf");
        loaded.archive = read_saf(loaded.bytes);
        return loaded;
    }();
    return r;
}

std::string member(const std::string& name)
{
    const SafMember* m = find_member(release().archive, name);
    if (!m)
        return std::string();
    return std::string(release().bytes.begin() + long(m->offset), release().bytes.begin() + long(m->offset + m->size));
}

ModelFile model(const std::string& name)
{
    std::string text = member(name);
    ModelFile file{};
    EXPECT_FALSE(text.empty()) << name << " is not in the release";
    EXPECT_TRUE(model_parse(text.data(), text.size(), name.c_str(), file)) << name << ": " << file.error;
    return file;
}

// Each vertex's weights exactly as the file writes them, summed; the reader
// normalises them, so the sums have to be read from the text itself.
std::vector<double> written_weight_sums(const std::string& text)
{
    std::istringstream in(text);
    std::string version, names;
    int bones = 0;
    in >> version >> bones >> names;
    std::vector<double> sums;
    double mode, reflectivity, r, g, b;
    int vertices, triangles;
    while (in >> mode >> reflectivity >> r >> g >> b >> vertices >> triangles) {
        for (int v = 0; v < vertices; v++) {
            double field, sum = 0;
            for (int k = 0; k < 8; k++)
                in >> field;
            for (int k = 0; k < bones; k++) {
                in >> field;
                sum += field;
            }
            sums.push_back(sum);
        }
        for (int t = 0; t < 3 * triangles; t++)
            in >> vertices;
    }
    return sums;
}

const RiderSkeleton& skeleton()
{
    return bike_record(0).skeleton;
}

double distance(const float* a, const float* b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The weight bone `bone` has on vertex v of a mesh.
float weight_of(const ModelMesh& mesh, int v, int bone)
{
    float w = 0;
    for (int k = 0; k < kMaxBoneInfluences; k++)
        if (mesh.bones[size_t(4 * v + k)] == bone)
            w += mesh.weights[size_t(4 * v + k)];
    return w;
}

const char* const kSkinned[] = {"rider_body.rg", "rider_body_lod4.rg", "rider_body_lod6.rg",
                                "rider_body_firstperson.rg", "rider_plate.rg"};
const char* const kBodies[] = {"rider_body.rg", "rider_body_lod4.rg", "rider_body_lod6.rg",
                               "rider_body_firstperson.rg"};

}  // namespace

TEST(tools_rider_content, SkinnedModelsReadCleanWithTheRidersBones)
{
    std::string names;
    for (int b = 0; b < kRiderBoneCount; b++)
        names += std::string(b ? "," : "") + kRiderBoneNames[b];
    for (const char* name : kSkinned) {
        SCOPED_TRACE(name);
        ModelFile file = model(name);
        EXPECT_EQ(file.version, 2);
        EXPECT_EQ(file.bone_count, kRiderBoneCount);
        EXPECT_TRUE(file.warnings.empty()) << file.warnings.front();
        EXPECT_EQ(file.degenerate_removed, 0);
        EXPECT_FALSE(file.has_reflective);
        std::string text = member(name);
        EXPECT_EQ(text.substr(0, text.find('\n')), "RG2 " + std::to_string(kRiderBoneCount) + " " + names);
        std::vector<double> sums = written_weight_sums(text);
        size_t vertices = 0;
        for (const ModelMesh& mesh : file.meshes)
            vertices += size_t(mesh.vertex_count);
        ASSERT_EQ(sums.size(), vertices);
        for (double sum : sums)
            ASSERT_NEAR(sum, 1.0, 1e-5);
    }
}

// Every bone moves some of the rider; the first-person body has nothing on
// the head bone and nothing near the eye, where the camera sits.
TEST(tools_rider_content, EveryBoneCarriesSkinAndTheFirstPersonBodyKeepsClearOfTheEye)
{
    for (const char* name : kBodies) {
        SCOPED_TRACE(name);
        bool first_person = std::string(name) == "rider_body_firstperson.rg";
        ModelFile file = model(name);
        std::vector<int> count(kRiderBoneCount, 0);
        double nearest_to_eye = 1e9;
        for (const ModelMesh& mesh : file.meshes)
            for (int v = 0; v < mesh.vertex_count; v++) {
                for (int b = 0; b < kRiderBoneCount; b++)
                    if (weight_of(mesh, v, b) > 0.5f)
                        count[size_t(b)]++;
                nearest_to_eye = std::fmin(nearest_to_eye, distance(&mesh.positions[size_t(3 * v)], skeleton().head));
            }
        for (int b = 0; b < kRiderBoneCount; b++) {
            if (first_person && b == kBoneHead)
                EXPECT_EQ(count[size_t(b)], 0);
            else
                EXPECT_GT(count[size_t(b)], 0) << kRiderBoneNames[b];
        }
        if (first_person)
            EXPECT_GT(nearest_to_eye, 0.5);
        else
            EXPECT_LT(nearest_to_eye, 0.5);  // the neck reaches up into the helmet
    }
}

// The seated pose is the pose the game's bones start from: the gloves close
// around the grip points and the soles stand on the foot rest points.
TEST(tools_rider_content, HandsHoldTheGripsAndBootsStandOnTheFootRests)
{
    const int hands[2] = {kBoneHandLeft, kBoneHandRight};
    const int feet[2] = {kBoneFootLeft, kBoneFootRight};
    for (const char* name : kBodies) {
        SCOPED_TRACE(name);
        ModelFile file = model(name);
        for (int side = 0; side < 2; side++) {
            const float* grip = skeleton().hand[side];
            const float* rest = skeleton().foot[side];
            int palm = 0;
            double lowest = 1e9, farthest = 0;
            double x0 = 1e9, x1 = -1e9, z0 = 1e9, z1 = -1e9;
            for (const ModelMesh& mesh : file.meshes)
                for (int v = 0; v < mesh.vertex_count; v++) {
                    const float* p = &mesh.positions[size_t(3 * v)];
                    if (weight_of(mesh, v, hands[side]) > 0.99f) {
                        palm++;
                        farthest = std::fmax(farthest, distance(p, grip));
                    }
                    if (weight_of(mesh, v, feet[side]) > 0.99f)
                        lowest = std::fmin(lowest, p[1]);
                }
            for (const ModelMesh& mesh : file.meshes)
                for (int v = 0; v < mesh.vertex_count; v++) {
                    const float* p = &mesh.positions[size_t(3 * v)];
                    if (weight_of(mesh, v, feet[side]) > 0.99f && p[1] < lowest + 0.01) {
                        x0 = std::fmin(x0, p[0]), x1 = std::fmax(x1, p[0]);
                        z0 = std::fmin(z0, p[2]), z1 = std::fmax(z1, p[2]);
                    }
                }
            EXPECT_GT(palm, 20);
            EXPECT_LT(farthest, 0.3);
            // The sole is the boot's lowest part, level with the foot point,
            // and the foot point lies under it, between heel and toe.
            EXPECT_NEAR(lowest, rest[1], 0.005);
            EXPECT_LT(x0, rest[0]);
            EXPECT_GT(x1, rest[0]);
            EXPECT_LT(z0, rest[2] - 0.3);
            EXPECT_GT(z1, rest[2] + 0.2);
        }
    }
}

TEST(tools_rider_content, HelmetSitsAroundTheHeadPointWithItsLensLast)
{
    ModelFile file = model("rider_head.rg");
    EXPECT_EQ(file.version, 1);
    EXPECT_TRUE(file.warnings.empty()) << file.warnings.front();
    EXPECT_EQ(file.degenerate_removed, 0);
    ASSERT_GE(file.meshes.size(), 2u);
    for (size_t m = 0; m + 1 < file.meshes.size(); m++)
        EXPECT_GE(file.meshes[m].mode, 0.0f);
    EXPECT_EQ(file.meshes.back().mode, kMeshReflective);
    EXPECT_GT(file.meshes.back().reflectivity, 0.0f);
    float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
    for (const ModelMesh& mesh : file.meshes)
        for (int v = 0; v < 3 * mesh.vertex_count; v++) {
            low[v % 3] = std::fmin(low[v % 3], mesh.positions[size_t(v)]);
            high[v % 3] = std::fmax(high[v % 3], mesh.positions[size_t(v)]);
        }
    // A head-sized shell about the origin, the chin bar and peak reaching
    // forward (-z) further than the back reaches behind.
    for (int i = 0; i < 3; i++) {
        EXPECT_LT(low[i], -0.3f);
        EXPECT_GT(high[i], 0.3f);
        EXPECT_LT(high[i] - low[i], 1.5f);
    }
    EXPECT_LT(low[2], -(high[2] + 0.1f));
    // The lens is in front of the face.
    for (int v = 0; v < file.meshes.back().vertex_count; v++)
        EXPECT_LT(file.meshes.back().positions[size_t(3 * v + 2)], -0.2f);
}

// Each coarser level, found by the game's own naming rule, is lighter than
// the one before it.
TEST(tools_rider_content, CoarserLevelsAreFoundByNameAndLighter)
{
    std::vector<const char*> names;
    for (const SafMember& m : release().archive.members)
        names.push_back(m.name.c_str());
    names.push_back(nullptr);
    for (const char* base : {"rider_body", "rider_head"}) {
        SCOPED_TRACE(base);
        std::vector<ModelLodName> levels = model_lod_names(("@" + std::string(base) + ".rg").c_str(), names.data());
        ASSERT_EQ(levels.size(), 2u);
        EXPECT_EQ(levels[0].name, "@" + std::string(base) + "_lod4.rg");
        EXPECT_EQ(levels[1].name, "@" + std::string(base) + "_lod6.rg");
        int previous = 1 << 30;
        for (const std::string& name : {std::string(base) + ".rg", levels[0].name.substr(1), levels[1].name.substr(1)}) {
            int triangles = 0;
            for (const ModelMesh& mesh : model(name).meshes)
                triangles += mesh.triangle_count;
            EXPECT_LT(triangles, previous) << name;
            previous = triangles;
        }
    }
}

// The plate lies on the jersey's back, moves with the torso, and reads the
// right way round from behind: u left to right, v top to bottom.
TEST(tools_rider_content, BackPlateFacesBackwardsOnTheTorsoAndReadsFromBehind)
{
    ModelFile file = model("rider_plate.rg");
    ASSERT_EQ(file.meshes.size(), 1u);
    const ModelMesh& plate = file.meshes[0];
    float u_low = 1, u_high = 0, v_low = 1, v_high = 0;
    for (int v = 0; v < plate.vertex_count; v++) {
        EXPECT_FLOAT_EQ(weight_of(plate, v, kBoneTorso), 1.0f);
        EXPECT_GT(plate.normals[size_t(3 * v + 2)], 0.5f);  // +z is behind the rider
        u_low = std::fmin(u_low, plate.uvs[size_t(2 * v)]), u_high = std::fmax(u_high, plate.uvs[size_t(2 * v)]);
        v_low = std::fmin(v_low, plate.uvs[size_t(2 * v + 1)]), v_high = std::fmax(v_high, plate.uvs[size_t(2 * v + 1)]);
        for (int w = 0; w < plate.vertex_count; w++) {
            const float* a = &plate.positions[size_t(3 * v)];
            const float* b = &plate.positions[size_t(3 * w)];
            if (plate.uvs[size_t(2 * w)] > plate.uvs[size_t(2 * v)] + 0.05f) {
                EXPECT_GT(b[0], a[0]);
            }
            if (plate.uvs[size_t(2 * w + 1)] > plate.uvs[size_t(2 * v + 1)] + 0.05f) {
                EXPECT_LT(b[1], a[1]);
            }
        }
    }
    EXPECT_FLOAT_EQ(u_low, 0.0f);
    EXPECT_FLOAT_EQ(u_high, 1.0f);
    EXPECT_FLOAT_EQ(v_low, 0.0f);
    EXPECT_FLOAT_EQ(v_high, 1.0f);
    // Between the shoulders and the waist, behind the spine.
    const float* shoulder = skeleton().shoulder[0];
    for (int v = 0; v < plate.vertex_count; v++) {
        const float* p = &plate.positions[size_t(3 * v)];
        EXPECT_LT(p[1], shoulder[1]);
        EXPECT_GT(p[1], skeleton().hip[0][1] + 0.5f);
        EXPECT_LT(std::fabs(p[0]), std::fabs(shoulder[0]));
    }
}

// Every look offered as a skin ships with its normal and specular maps, and
// differs from the default; normal maps point out of the surface. The looks
// differ in colour only, so their maps are links to the default's.
TEST(tools_rider_content, SkinsComeWithTheirMaps)
{
    for (const std::string base : {"rider_body", "rider_head"}) {
        SCOPED_TRACE(base);
        std::vector<std::string> looks;
        for (const SafMember& m : release().archive.members) {
            const std::string& n = m.name;
            auto ends = [&](const std::string& tail) {
                return n.size() >= tail.size() && n.compare(n.size() - tail.size(), tail.size(), tail) == 0;
            };
            if (n.rfind(base + "-", 0) == 0 && ends(".png") && !ends("_norm.png") && !ends("_spec.png"))
                looks.push_back(n.substr(0, n.size() - 4));
        }
        ASSERT_EQ(looks.size(), size_t(rider_scheme_count() - 1));
        std::string plain_bytes = member(base + ".png");
        DecodedPng plain = decode_png(std::vector<unsigned char>(plain_bytes.begin(), plain_bytes.end()));
        ASSERT_EQ(plain.error, "");
        EXPECT_EQ(plain.width, 512);
        EXPECT_EQ(plain.height, 512);
        looks.push_back(base);
        for (const std::string& look : looks) {
            SCOPED_TRACE(look);
            std::string colour = member(look + ".png"), normal = member(look + "_norm.png"), gloss = member(look + "_spec.png");
            ASSERT_FALSE(colour.empty());
            ASSERT_FALSE(normal.empty());
            ASSERT_FALSE(gloss.empty());
            if (look != base) {
                EXPECT_NE(colour, plain_bytes);
                DecodedPng own = decode_png(std::vector<unsigned char>(colour.begin(), colour.end()));
                EXPECT_EQ(own.error, "");
                EXPECT_EQ(own.width, 512);
                EXPECT_EQ(own.height, 512);
                EXPECT_EQ(normal, "LINK @" + base + "_norm.png\n");
                EXPECT_EQ(gloss, "LINK @" + base + "_spec.png\n");
                normal = member(base + "_norm.png");
            }
            DecodedPng map = decode_png(std::vector<unsigned char>(normal.begin(), normal.end()));
            ASSERT_EQ(map.error, "");
            ASSERT_EQ(map.channels, 3);
            int bumped = 0;
            for (size_t i = 0; i < map.samples.size(); i += 3) {
                ASSERT_GE(map.samples[i + 2], 128);
                if (map.samples[i] != 128 || map.samples[i + 1] != 128)
                    bumped++;
            }
            EXPECT_GT(bumped, 512 * 512 / 20);
        }
    }
}

namespace {

// A font image cut the way the game cuts it: separator columns marked in
// row 0 and separator rows in column 0, in the colour of the top-left pixel.
struct Cell {
    int x0, y0, x1, y1;  // inclusive start, exclusive end
};

std::vector<Cell> cut(const DecodedPng& png)
{
    auto pixel = [&](int x, int y, int c) {
        return png.samples[(size_t(y) * size_t(png.width) + size_t(x)) * 4 + size_t(c)];
    };
    auto separator = [&](int x, int y) {
        for (int c = 0; c < 4; c++)
            if (pixel(x, y, c) != pixel(0, 0, c))
                return false;
        return true;
    };
    std::vector<int> columns, rows;
    for (int x = 0; x < png.width; x++)
        if (separator(x, 0))
            columns.push_back(x);
    for (int y = 0; y < png.height; y++)
        if (separator(0, y))
            rows.push_back(y);
    columns.push_back(png.width);
    rows.push_back(png.height);
    std::vector<Cell> cells;
    for (size_t r = 0; r + 1 < rows.size(); r++)
        for (size_t c = 0; c + 1 < columns.size(); c++)
            if (columns[c + 1] > columns[c] + 1 && rows[r + 1] > rows[r] + 1)
                cells.push_back({columns[c] + 1, rows[r] + 1, columns[c + 1], rows[r + 1]});
    return cells;
}

}  // namespace

TEST(tools_rider_content, DigitFontsCutIntoTenWhiteGlyphsThatFitThePlate)
{
    const double plate = 128.0, allowed = plate * 9.0 / 8.0;
    struct Case {
        const char* name;
        bool two_fit, three_fit;
    } cases[] = {{"numbers.png", true, false}, {"numbers-condensed.png", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = member(c.name);
        DecodedPng png = decode_png(std::vector<unsigned char>(bytes.begin(), bytes.end()));
        ASSERT_EQ(png.error, "");
        ASSERT_EQ(png.channels, 4);
        std::vector<Cell> cells = cut(png);
        ASSERT_EQ(cells.size(), 10u);
        for (int d = 0; d < 10; d++) {
            const Cell& cell = cells[size_t(d)];
            EXPECT_LE(cell.y1 - cell.y0, int(plate));
            int inked = 0;
            for (int y = cell.y0; y < cell.y1; y++)
                for (int x = cell.x0; x < cell.x1; x++) {
                    const uint16_t* p = &png.samples[(size_t(y) * size_t(png.width) + size_t(x)) * 4];
                    if (p[3] > 0) {
                        ASSERT_EQ(p[0], 255);
                        ASSERT_EQ(p[1], 255);
                        ASSERT_EQ(p[2], 255);
                    }
                    inked += p[3] > 128;
                }
            EXPECT_GT(inked, 300) << "digit " << d;
        }
        auto width = [&](const char* digits) {
            int w = 0;
            for (const char* p = digits; *p; p++)
                w += cells[size_t(*p - '0')].x1 - cells[size_t(*p - '0')].x0;
            return w;
        };
        EXPECT_EQ(width("12") <= allowed, c.two_fit);
        EXPECT_EQ(width("888") <= allowed, c.three_fit);
    }
}

// Without its font face the generator cannot make the digits and says so
// in one line naming the file.
TEST(tools_rider_content, MissingFontFaceFailsWithOneLine)
{
    Picture picture;
    std::string error;
    EXPECT_FALSE(digit_font_picture("/nonexistent/NoSuchFace.ttf", 1.0, picture, error));
    EXPECT_NE(error.find("/nonexistent/NoSuchFace.ttf"), std::string::npos);
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_TRUE(digit_font_picture(kDigitFontFace, 1.0, picture, error)) << error;
}
