// The sky and scenery of every track in the generated release, read through
// the game's own readers: the lighting and its sky box (faces that meet
// without seams, the sun where the sun vector points, the horizon in the fog
// colour), the lens flare pictures, the statues with their models, maps and
// shapes, the billboards, flag men and cameras standing on the ground, and
// the timing gates file.
#include "../files/file_test_support.h"
#include "files/alloc.h"
#include "files/file_index.h"
#include "files/folders.h"
#include "files/image.h"
#include "race/lighting.h"
#include "race/race_messages.h"
#include "race/scenery.h"
#include "render/model.h"
#include "sim/shape.h"
#include "terrain/terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Per track: its folder under "@", lower bounds on the billboards and statues read, and the exact
// number of extra flag men.
struct TrackCase {
    const char* folder;
    size_t min_billboards;
    size_t min_statues;
    size_t extra_flaggers;
};

// Each test below runs its checks for every track in this table.
const TrackCase kTracks[] = {
    {"hillside", 600, 80, 3},  // hundreds of trees and bushes on the hills
    {"stadium", 150, 200, 3},  // walls and stands all round
};

// Lines the race message hook posts while a reader runs; an empty list after a read means the
// reader complained about nothing.
std::vector<std::string> g_posted;

// Stores a copy of each posted line so a failing check can print the first one.
void catch_line(const char* line)
{
    g_posted.emplace_back(line);
}

// The sky box's corners in the order the scene draws them; texture
// coordinates (a, a), (a, b), (b, b), (b, a) go with corners 1 to 4.
const double kCorners[5][4][3] = {
    {{-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}},
    {{1, 1, -1}, {1, -1, -1}, {1, -1, 1}, {1, 1, 1}},
    {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}},
    {{-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}},
    {{-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}},
};
// The outward axis each sky face looks along, in kCorners' row order: face 0 has every corner at z
// = -1, face 1 at x = 1, face 2 at z = 1, face 3 at x = -1, and face 4, the up face, at y = 1.
const double kFaceAxes[5][3] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}};

// Texels row by row, channels bytes each; a picture that failed to load has width 0 and no pixels.
struct Picture {
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> pixels;
    // No bounds check: with width 256 and 3 channels, at(2, 1) points at byte (256 + 2) * 3 = 774.
    const unsigned char* at(int x, int y) const { return &pixels[(size_t(y) * width + x) * channels]; }
};

// alpha picks the RGBA loader over the RGB one; on failure this returns an empty Picture, so size
// checks on it fail instead of crashing.
Picture load_picture(const std::string& name, bool alpha)
{
    Image image{};
    Picture p;
    if (!(alpha ? image_load_rgba(name.c_str(), &image) : image_load_rgb(name.c_str(), &image)))
        return p;
    p.width = image.width, p.height = image.height, p.channels = image.channels;
    // Copies width * height * channels bytes before image_free releases the loader's buffer.
    p.pixels.assign(image.pixels, image.pixels + size_t(image.width) * image.height * image.channels);
    image_free(&image);
    return p;
}

// An unreadable file gives "", which read_timing_gates_text reports as "no gate list first".
std::string text_of(const std::string& name)
{
    char* text = file_to_string(name.c_str());
    std::string out = text ? text : "";
    mem_free(text);
    return out;
}

// One checkpoint line as scanned: a radius, a centre and a direction, the last two written in
// brackets.
struct Checkpoint {
    float radius;
    float centre[3];
    float direction[3];
};

// "timing_gates" as the game writes it: the gate lines, the checkpoints and
// the two lap sequences.
struct TimingGates {
    std::vector<std::vector<std::string>> gates;  // "[x", "y", "z]", angle, model, picture, shape
    std::vector<Checkpoint> checkpoints;
    // Checkpoint numbers in the order a lap passes them.
    std::vector<int> first_lap, normal_lap;
    std::string error;
};

// Sections must come in this order: a "startinggate:" line, gate lines up to "checkpoints:",
// checkpoint lines up to "firstlap:", one line of first-lap numbers, "normallap:", then one line
// of normal-lap numbers. If "checkpoints:" never comes, every later line becomes a gate and the
// rest stays empty without an error.
TimingGates read_timing_gates_text(const std::string& text)
{
    TimingGates t;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    // An exact match, so trailing spaces or a carriage return on this line fail the whole file.
    if (line != "startinggate:") {
        t.error = "no gate list first";
        return t;
    }
    // Gate fields are only split on whitespace here; the tests check that each gate has seven.
    while (std::getline(lines, line) && line != "checkpoints:") {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string w; words >> w;)
            fields.push_back(w);
        t.gates.push_back(fields);
    }
    while (std::getline(lines, line) && line != "firstlap:") {
        Checkpoint c{};
        // A line such as "12.5 [100 2 300] [0 0 1]" scans all seven numbers; any other count stops
        // the read with an error.
        if (sscanf(line.c_str(), "%f [%f %f %f] [%f %f %f]", &c.radius, &c.centre[0], &c.centre[1], &c.centre[2],
                   &c.direction[0], &c.direction[1], &c.direction[2]) != 7) {
            t.error = "a checkpoint line does not scan: " + line;
            return t;
        }
        t.checkpoints.push_back(c);
    }
    // Two passes: the first reads the first-lap line and then expects "normallap:", the second
    // reads the normal-lap line. The numbers on a line end at the first token that is not an
    // integer.
    for (std::vector<int>* lap : {&t.first_lap, &t.normal_lap}) {
        std::getline(lines, line);
        std::istringstream numbers(line);
        for (int n; numbers >> n;)
            lap->push_back(n);
        // A missing "normallap:" line sets the error, but the second pass still reads one more
        // line as the normal lap.
        if (lap == &t.first_lap && (!std::getline(lines, line) || line != "normallap:"))
            t.error = "no normal lap after the first";
    }
    return t;
}

class ReleaseScenery : public FileLayerTest {
protected:
    // SL_HOME is set before the search folders are reset and the file index is rebuilt, so both
    // are built with that setting; the hook goes in before any reader runs.
    void SetUp() override
    {
        FileLayerTest::SetUp();
        setenv("SL_HOME", SL_BUILD_DIR, 1);
        search_folders_reset();
        file_index_build();
        g_posted.clear();
        race_set_message_hook(catch_line);
        scenery_reset();
        lighting_reset();
    }
    void TearDown() override
    {
        scenery_reset();
        lighting_reset();
        // ground() and shape_load leave the terrain and shapes loaded across a test, so they are
        // freed here.
        terrain_free();
        shape_free_all();
        race_set_message_hook(nullptr);
        FileLayerTest::TearDown();
    }

    // Loads the track's ground; the scenery readers put things on it.
    const Terrain* ground(const char* folder)
    {
        // Frees the previous track's ground first; the returned pointer is g_terrain, valid until
        // the next ground() call or TearDown.
        terrain_free();
        return terrain_load(folder) ? g_terrain : nullptr;
    }

    // x and z must lie within [0, extent], and y within 1e-3 of the ground height there plus
    // above.
    static void expect_on_ground(const Terrain& t, const float p[3], float above, const std::string& what)
    {
        EXPECT_GE(p[0], 0.0f) << what;
        EXPECT_GE(p[2], 0.0f) << what;
        EXPECT_LE(p[0], t.extent) << what;
        EXPECT_LE(p[2], t.extent) << what;
        EXPECT_NEAR(p[1], terrain_height(t, p[0], p[2]) + above, 1e-3f) << what;
    }

    // Reads each model file once per test; a failed read is not stored, so it is tried again. The
    // pointer stays valid because std::map nodes do not move when others are added.
    const ModelFile* model(const std::string& name)
    {
        auto found = models.find(name);
        if (found == models.end()) {
            ModelFile file{};
            if (!model_file_read(name.c_str(), file))
                return nullptr;
            found = models.emplace(name, std::move(file)).first;
        }
        return &found->second;
    }
    // Decodes a picture once; its size, or 0 x 0 when it does not load.
    const Picture& picture(const std::string& name, bool alpha)
    {
        // The suffix keeps RGB and RGBA decodes of the same file apart; a failed load is cached
        // too, as 0 x 0.
        std::string key = name + (alpha ? "#rgba" : "#rgb");
        auto found = pictures.find(key);
        if (found == pictures.end())
            found = pictures.emplace(key, load_picture(name, alpha)).first;
        return found->second;
    }

    std::map<std::string, ModelFile> models;
    std::map<std::string, Picture> pictures;
};

// "" for any number scenery_name has no name for.
std::string name_of(int32_t number)
{
    const char* name = scenery_name(number);
    return name ? name : "";
}

TEST_F(ReleaseScenery, LightingNamesItsOwnSkyAndAFlareAlongTheSun)
{
    for (const TrackCase& track : kTracks) {
        SCOPED_TRACE(track.folder);
        lighting_reset();
        g_posted.clear();
        // Reads the track's lighting file; no posted line may follow.
        ASSERT_TRUE(read_lighting((std::string("@") + track.folder + "/lighting").c_str()));
        EXPECT_TRUE(g_posted.empty()) << g_posted.front();
        const LightingState& l = g_lighting;
        EXPECT_GT(l.lighting.sun_vector[1], 0.1f) << "the sun is above the horizon";
        EXPECT_GT(l.fog_density, 0.0f);
        for (int i = 0; i < kSkyPictures; i++) {
            std::string name = l.sky[i];
            // Each sky picture's name must begin with "@<folder>/", so no track borrows another's
            // sky.
            EXPECT_EQ(name.find(std::string("@") + track.folder + "/"), 0u) << name;
            const Picture& p = picture(name, false);
            EXPECT_EQ(p.width, 256) << name;
            EXPECT_EQ(p.height, 256) << name;
        }
        // Exactly one flare, and not a point source.
        ASSERT_EQ(l.flare_count, 1);
        const LensFlare& flare = l.flares[0];
        EXPECT_FALSE(flare.is_point);
        // Normalising the source and matching it to the sun vector within 1e-4 per axis means the
        // flare lies along the sun, and that the sun vector has unit length.
        float length = std::sqrt(flare.source[0] * flare.source[0] + flare.source[1] * flare.source[1] +
                                 flare.source[2] * flare.source[2]);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(flare.source[k] / length, l.lighting.sun_vector[k], 1e-4f);
        EXPECT_GE(flare.element_count, 3);
        EXPECT_LE(flare.element_count, kMaxFlareElements);
        EXPECT_FLOAT_EQ(flare.elements[0].placement[0], 1.0f) << "the first element sits on the sun";
        for (int e = 0; e < flare.element_count; e++) {
            const Picture& p = picture(flare.elements[e].picture, true);
            ASSERT_EQ(p.width, 128) << flare.elements[e].picture;
            ASSERT_EQ(p.channels, 4);
            // A soft shape in alpha: clear corners, something solid inside.
            EXPECT_EQ(p.at(0, 0)[3], 0) << flare.elements[e].picture;
            // Starting at byte 3 and stepping by 4 visits only the alpha bytes; the largest must
            // exceed 100.
            int most = 0;
            for (size_t i = 3; i < p.pixels.size(); i += 4)
                most = std::max(most, int(p.pixels[i]));
            EXPECT_GT(most, 100) << flare.elements[e].picture;
        }
    }
}

// The five faces painted from one direction per texel join along their
// edges, the sun's disc is where the sun vector meets the box, and the
// horizon row has the fog's colour.
TEST_F(ReleaseScenery, SkyBoxFacesJoinWithTheSunInPlace)
{
    for (const TrackCase& track : kTracks) {
        SCOPED_TRACE(track.folder);
        lighting_reset();
        ASSERT_TRUE(read_lighting((std::string("@") + track.folder + "/lighting").c_str()));
        std::vector<const Picture*> face;
        // Only the five faces that kCorners and kFaceAxes describe are checked.
        for (int i = 0; i < 5; i++) {
            face.push_back(&picture(g_lighting.sky[i], false));
            ASSERT_EQ(face.back()->width, 256);
            ASSERT_EQ(face.back()->height, 256);
        }
        const int n = 256;
        // The box draws each face's edge at the inset texture coordinate
        // (1/128 of the way in), where the GL blends the second and third
        // texels from the edge: that blend is what meets the next face.
        enum Side { kLeft, kRight, kTop, kBottom };
        struct Edge {
            int face;
            Side side;
            bool reversed;  // runs the other way along the seam
        };
        // Averages the two texels next to an edge: with n = 256, a left or top edge uses indices 1
        // and 2, a right or bottom edge uses 253 and 254. reversed reads position k as n - 1 - k.
        auto edge_colour = [&](const Edge& e, int k, int c) {
            int along = e.reversed ? n - 1 - k : k;
            int in0 = e.side == kLeft || e.side == kTop ? 1 : n - 3;
            const Picture& p = *face[size_t(e.face)];
            bool column = e.side == kLeft || e.side == kRight;
            int a = column ? p.at(in0, along)[c] : p.at(along, in0)[c];
            int b = column ? p.at(in0 + 1, along)[c] : p.at(along, in0 + 1)[c];
            return 0.5 * (a + b);
        };
        // Each pair names the two edges that lie on one edge of the box; reversed marks a face
        // whose texture runs the other way along it.
        const Edge seams[][2] = {
            {{0, kRight, false}, {1, kLeft, false}},  // north, east, south and west side by side
            {{1, kRight, false}, {2, kLeft, false}},
            {{2, kRight, false}, {3, kLeft, false}},
            {{3, kRight, false}, {0, kLeft, false}},
            {{4, kBottom, false}, {0, kTop, false}},  // the up face over each
            {{4, kTop, false}, {2, kTop, true}},
            {{4, kLeft, false}, {3, kTop, false}},
            {{4, kRight, false}, {1, kTop, true}},
        };
        // Over 256 positions times 3 channels, the mean difference must stay under 1.5 and the
        // single worst under 12.
        for (const auto& seam : seams) {
            double sum = 0.0, worst = 0.0;
            for (int k = 0; k < n; k++)
                for (int c = 0; c < 3; c++) {
                    double d = std::fabs(edge_colour(seam[0], k, c) - edge_colour(seam[1], k, c));
                    sum += d;
                    worst = std::max(worst, d);
                }
            EXPECT_LT(sum / (3 * n), 1.5) << "seam between faces " << seam[0].face << " and " << seam[1].face;
            EXPECT_LT(worst, 12.0) << "seam between faces " << seam[0].face << " and " << seam[1].face;
        }
        // The horizon (the middle rows of the side faces) in the fog's colour.
        for (int f = 0; f < 4; f++) {
            for (int c = 0; c < 3; c++) {
                double mean = 0.0;
                for (int x = 0; x < n; x++)
                    mean += 0.5 * (face[f]->at(x, n / 2 - 1)[c] + face[f]->at(x, n / 2)[c]);
                EXPECT_NEAR(mean / n, 255.0 * g_lighting.fog_colour[c], 16.0) << "face " << f << " channel " << c;
            }
        }
        // The sun: on the face it looks through most, at the texel its
        // direction crosses, within a few texels.
        const float* sun = g_lighting.lighting.sun_vector;
        // The face whose axis has the largest dot product with the sun looks at it most; along
        // starts at -2, below any dot product of unit vectors.
        int best = 0;
        double along = -2.0;
        for (int f = 0; f < 5; f++) {
            double d = sun[0] * kFaceAxes[f][0] + sun[1] * kFaceAxes[f][1] + sun[2] * kFaceAxes[f][2];
            if (d > along)
                along = d, best = f;
        }
        // Dividing by along puts the point on that face's plane: with sun (0.6, 0.8, 0) the up
        // face wins with 0.8, and hit is (0.75, 1, 0).
        double hit[3] = {sun[0] / along, sun[1] / along, sun[2] / along};
        const double(*c)[3] = kCorners[best];
        double across[3], down[3], rel[3];
        // across runs from corner 1 to corner 4 and down from corner 1 to corner 2, each 2 long
        // along one axis.
        for (int k = 0; k < 3; k++)
            across[k] = c[3][k] - c[0][k], down[k] = c[1][k] - c[0][k], rel[k] = hit[k] - c[0][k];
        // Dividing by 4 (length squared) gives u and v from 0 to 1: for the hit above, c[0] is
        // (-1, 1, 1) and rel is (1.75, 0, -1), so u = 3.5 / 4 = 0.875 and v = 2 / 4 = 0.5.
        double u = (rel[0] * across[0] + rel[1] * across[1] + rel[2] * across[2]) / 4.0;
        double v = (rel[0] * down[0] + rel[1] * down[1] + rel[2] * down[2]) / 4.0;
        const double inset = 1.0 / 128.0;
        // Maps u and v through the same 1/128 inset the box draws with: u = 0.875 gives sx =
        // (0.0078125 + 0.875 * 0.984375) * 256 = 222.5, and v = 0.5 gives sy = 128.
        double sx = (inset + u * (1.0 - 2.0 * inset)) * n, sy = (inset + v * (1.0 - 2.0 * inset)) * n;
        // The brightest texel by its RGB sum; strict > keeps the first one found on ties.
        int brightest_x = 0, brightest_y = 0, brightest = -1;
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++) {
                const unsigned char* p = face[best]->at(x, y);
                int sum = p[0] + p[1] + p[2];
                if (sum > brightest)
                    brightest = sum, brightest_x = x, brightest_y = y;
            }
        // A sum of at least 735, nearly white in every channel; its texel centre must then lie
        // within 3 of the predicted spot.
        EXPECT_GE(brightest, 3 * 245) << "the sun's disc is nearly white";
        EXPECT_NEAR(brightest_x + 0.5, sx, 3.0) << "face " << best;
        EXPECT_NEAR(brightest_y + 0.5, sy, 3.0) << "face " << best;
    }
}

TEST_F(ReleaseScenery, StatuesStandOnTheGroundWithModelsMapsAndShapes)
{
    for (const TrackCase& track : kTracks) {
        SCOPED_TRACE(track.folder);
        const Terrain* t = ground(track.folder);
        ASSERT_NE(t, nullptr);
        scenery_reset();
        g_posted.clear();
        // Statues are placed on the loaded ground; any posted line here means a shape was missing.
        ASSERT_TRUE(read_statues((std::string("@") + track.folder + "/statues").c_str(), t));
        EXPECT_TRUE(g_posted.empty()) << g_posted.front();  // no missing shape
        const std::vector<Statue>& statues = g_scenery.statues;
        EXPECT_GE(statues.size(), track.min_statues);
        EXPECT_LE(statues.size(), size_t(2000));
        size_t shaped = 0;
        for (size_t i = 0; i < statues.size(); i++) {
            const Statue& s = statues[i];
            std::string what = "statue " + std::to_string(i) + " " + name_of(s.model);
            expect_on_ground(*t, s.position, 0.0f, what);
            const ModelFile* m = model(name_of(s.model));
            ASSERT_NE(m, nullptr) << what;
            EXPECT_EQ(m->degenerate_removed, 0) << what;
            // Meshes must come lit first, then reflective: once a reflective mesh appears, every
            // later one must be reflective too.
            bool reflective = false;
            for (const ModelMesh& mesh : m->meshes) {
                if (reflective) {
                    EXPECT_EQ(mesh.mode, kMeshReflective) << what << ": a lit mesh after a reflective one";
                }
                reflective = reflective || mesh.mode == kMeshReflective;
            }
            // The picture, normal and specular numbers must all be set and name 512 x 512
            // pictures.
            for (int32_t map : {s.picture, s.normal_map, s.specular_map}) {
                ASSERT_GE(map, 0) << what;
                const Picture& p = picture(name_of(map), false);
                EXPECT_EQ(p.width, 512) << name_of(map);
                EXPECT_EQ(p.height, 512) << name_of(map);
            }
            // A named shape must have loaded and hold at least one sphere.
            if (s.shape_name >= 0) {
                ASSERT_NE(s.shape, nullptr) << what;
                EXPECT_FALSE(s.shape->spheres.empty()) << what;
                shaped++;
            }
        }
        // Everything a rider can reach has a shape: at least the turn markers.
        EXPECT_GE(shaped, track.min_statues / 2);
    }
}

TEST_F(ReleaseScenery, BillboardsStandOnTheGroundWithCutOutPictures)
{
    for (const TrackCase& track : kTracks) {
        SCOPED_TRACE(track.folder);
        const Terrain* t = ground(track.folder);
        ASSERT_NE(t, nullptr);
        scenery_reset();
        g_posted.clear();
        ASSERT_TRUE(read_billboards((std::string("@") + track.folder + "/billboards").c_str(), t));
        EXPECT_TRUE(g_posted.empty()) << g_posted.front();
        const std::vector<Billboard>& boards = g_scenery.billboards;
        EXPECT_GE(boards.size(), track.min_billboards);
        std::set<std::string> kinds;
        for (size_t i = 0; i < boards.size(); i++) {
            const Billboard& b = boards[i];
            std::string name = name_of(b.picture);
            std::string what = "billboard " + std::to_string(i) + " " + name;
            expect_on_ground(*t, b.position, 0.0f, what);
            // Sizes outside 1 to 60 mark a misplaced or wrongly scaled board.
            EXPECT_GE(b.size, 1.0f) << what;
            EXPECT_LE(b.size, 60.0f) << what;
            kinds.insert(name);
        }
        // Distinct picture names; at least three kinds of board.
        EXPECT_GE(kinds.size(), 3u);
        // Each picture: RGBA, its shape cut out by alpha, a size the texture
        // loader takes as it is.
        for (const std::string& name : kinds) {
            const Picture& p = picture(name, true);
            ASSERT_EQ(p.channels, 4) << name;
            EXPECT_GE(p.width, 128) << name;
            EXPECT_LE(p.width, 512) << name;
            EXPECT_GE(p.height, 128) << name;
            // Power of two: 256 & 255 is 0, while 384 & 383 is 256 and fails.
            EXPECT_EQ(p.width & (p.width - 1), 0) << name;
            EXPECT_EQ(p.height & (p.height - 1), 0) << name;
            // pixels.size() / 4 is the texel count: over 10% must be fully clear and over 2% fully
            // solid.
            size_t clear = 0, solid = 0;
            for (size_t i = 3; i < p.pixels.size(); i += 4) {
                clear += p.pixels[i] == 0;
                solid += p.pixels[i] == 255;
            }
            EXPECT_GT(clear, p.pixels.size() / 4 / 10) << name;
            EXPECT_GT(solid, p.pixels.size() / 4 / 50) << name;
        }
    }
}

TEST_F(ReleaseScenery, TimingGatesPutAGateRowCheckpointsAndBothLapsOnTheCourse)
{
    for (const TrackCase& track : kTracks) {
        SCOPED_TRACE(track.folder);
        const Terrain* t = ground(track.folder);
        ASSERT_NE(t, nullptr);
        TimingGates gates = read_timing_gates_text(text_of(std::string("@") + track.folder + "/timing_gates"));
        ASSERT_EQ(gates.error, "");
        // A full gate of twenty, one rider behind each piece.
        EXPECT_GE(gates.gates.size(), 20u);
        EXPECT_LE(gates.gates.size(), 40u);
        // The row stands on the level pad: both ends of every piece (4.9 ft
        // wide, its x axis along the row) are as high as the first piece's
        // middle, and neighbours do not overlap.
        float level = 0.0f, last_x = 0.0f, last_z = 0.0f;
        for (size_t i = 0; i < gates.gates.size(); i++) {
            const std::vector<std::string>& g = gates.gates[i];
            ASSERT_EQ(g.size(), 7u);
            // g[0] is "[x", so substr(1) drops the bracket; g[1] holds y and goes unused; g[3] is
            // the angle in radians, bounded by pi below.
            float x = std::stof(g[0].substr(1)), z = std::stof(g[2]), angle = std::stof(g[3]);
            // The first gate's middle sets the pad height every later end is held to.
            if (i == 0)
                level = terrain_height(*t, x, z);
            else
                EXPECT_GE(std::hypot(x - last_x, z - last_z), 4.9f) << "gate " << i;
            last_x = x;
            last_z = z;
            // ±2.45 is half of the 4.9 width, stepped along (cos angle, -sin angle) in x and z to
            // reach each end of the piece.
            for (float side : {-2.45f, 2.45f})
                EXPECT_NEAR(terrain_height(*t, x + side * std::cos(angle), z - side * std::sin(angle)), level, 0.05f)
                    << "gate " << i << " end " << side;
        }
        // A second pass over the same gates checks bounds, model, picture and shape per piece.
        for (const std::vector<std::string>& g : gates.gates) {
            ASSERT_EQ(g.size(), 7u);
            float x = std::stof(g[0].substr(1)), z = std::stof(g[2]), angle = std::stof(g[3]);
            EXPECT_GT(x, 0.0f);
            EXPECT_LT(x, t->extent);
            EXPECT_GT(z, 0.0f);
            EXPECT_LT(z, t->extent);
            EXPECT_LE(std::fabs(angle), 3.1416f);
            const ModelFile* m = model(g[4]);
            ASSERT_NE(m, nullptr) << g[4];
            EXPECT_TRUE(m->has_reflective) << "the gate's hinge shines";
            EXPECT_EQ(picture(g[5], false).width, 512) << g[5];
            // Shapes loaded here stay until shape_free_all in TearDown.
            const CollisionShape* shape = shape_load(g[6].c_str());
            ASSERT_NE(shape, nullptr) << g[6];
            EXPECT_FALSE(shape->spheres.empty());
        }
        // Between 8 and 1024 checkpoints.
        size_t count = gates.checkpoints.size();
        ASSERT_GE(count, 8u);
        EXPECT_LE(count, 1024u);
        for (size_t i = 0; i < count; i++) {
            const Checkpoint& c = gates.checkpoints[i];
            EXPECT_GT(c.radius, 5.0f) << i;
            EXPECT_LT(c.radius, 40.0f) << i;
            EXPECT_GT(c.centre[0], 0.0f) << i;
            EXPECT_LT(c.centre[0], t->extent) << i;
            // Only the horizontal part of the direction must have unit length.
            EXPECT_NEAR(std::hypot(c.direction[0], c.direction[2]), 1.0f, 1e-3f) << i;
            // Consecutive checkpoints follow each other down the course.
            const Checkpoint& next = gates.checkpoints[(i + 1) % count];
            float gap = std::hypot(next.centre[0] - c.centre[0], next.centre[2] - c.centre[2]);
            EXPECT_GT(gap, 10.0f) << i;
            EXPECT_LT(gap, 80.0f) << i;
            // The step to the next centre must have a positive dot product with this direction, so
            // the next checkpoint lies ahead; (i + 1) % count wraps the last one to checkpoint 0.
            EXPECT_GT((next.centre[0] - c.centre[0]) * c.direction[0] + (next.centre[2] - c.centre[2]) * c.direction[2],
                      0.0f) << i;
        }
        // Every later lap runs through every checkpoint once and ends on the
        // finish line, checkpoint 0; the first lap is its tail.
        ASSERT_EQ(gates.normal_lap.size(), count);
        // count entries, all distinct, with count - 1 the largest, ending on 0.
        std::set<int> seen(gates.normal_lap.begin(), gates.normal_lap.end());
        EXPECT_EQ(seen.size(), count);
        EXPECT_EQ(*seen.rbegin(), int(count) - 1);
        EXPECT_EQ(gates.normal_lap.back(), 0);
        ASSERT_GE(gates.first_lap.size(), 3u);
        EXPECT_LE(gates.first_lap.size(), count);
        EXPECT_EQ(gates.first_lap.back(), 0);
        // Compared from the back: with a normal lap of 1 to 7 then 0, a first lap of 5, 6, 7, 0
        // passes.
        for (size_t i = 0; i < gates.first_lap.size(); i++)
            EXPECT_EQ(gates.first_lap[gates.first_lap.size() - 1 - i],
                      gates.normal_lap[gates.normal_lap.size() - 1 - i]);
    }
}

TEST_F(ReleaseScenery, FlagMenAndCamerasCoverTheLap)
{
    for (const TrackCase& track : kTracks) {
        SCOPED_TRACE(track.folder);
        const Terrain* t = ground(track.folder);
        ASSERT_NE(t, nullptr);
        TimingGates gates = read_timing_gates_text(text_of(std::string("@") + track.folder + "/timing_gates"));
        ASSERT_EQ(gates.error, "");
        int32_t checkpoints = int32_t(gates.checkpoints.size());
        scenery_reset();
        g_posted.clear();
        std::string at = std::string("@") + track.folder + "/";
        // Flag men get the checkpoint count so their checkpoint numbers can be checked against it.
        ASSERT_TRUE(read_flaggers((at + "flaggers").c_str(), t, checkpoints));
        ASSERT_TRUE(read_cameras((at + "cameras").c_str(), t, 0));
        EXPECT_TRUE(g_posted.empty()) << g_posted.front();

        const Flaggers& f = g_scenery.flaggers;
        ASSERT_TRUE(f.has_starter);
        ASSERT_TRUE(f.has_lap_board);
        EXPECT_EQ(f.extra.size(), track.extra_flaggers);
        // people holds billboard indices into g_scenery.billboards; shown holds every pose's
        // picture number.
        std::vector<int32_t> people = {f.starter.billboard, f.lap_board.billboard};
        std::vector<int32_t> shown(f.starter.pictures, f.starter.pictures + kStartFlaggerPictures);
        shown.insert(shown.end(), f.lap_board.pictures, f.lap_board.pictures + kLapBoardPictures);
        for (const ExtraFlagger& e : f.extra) {
            people.push_back(e.billboard);
            shown.insert(shown.end(), e.pictures, e.pictures + kExtraFlaggerPictures);
            for (int32_t c : e.checkpoints) {
                EXPECT_GE(c, 0);
                EXPECT_LT(c, checkpoints);
            }
        }
        // The distinct picture numbers across all poses must count exactly the starter's and lap
        // board's poses plus two.
        EXPECT_EQ(std::set<int32_t>(shown.begin(), shown.end()).size(), size_t(kStartFlaggerPictures + kLapBoardPictures + 2))
            << "every pose its own picture";
        for (int32_t b : people) {
            ASSERT_GE(b, 0);
            expect_on_ground(*t, g_scenery.billboards[size_t(b)].position, 0.0f, "flag man");
        }
        for (int32_t p : shown) {
            // Every pose is 128 x 256 with a clear top-left corner.
            const Picture& pic = picture(name_of(p), true);
            EXPECT_EQ(pic.width, 128) << name_of(p);
            EXPECT_EQ(pic.height, 256) << name_of(p);
            EXPECT_EQ(pic.at(0, 0)[3], 0) << name_of(p);
        }

        const std::vector<TrackCamera>& cameras = g_scenery.cameras;
        ASSERT_GE(cameras.size(), 5u);
        // Passing the camera's own height above ground as above makes this check only that x and z
        // lie on the ground's extent.
        for (const TrackCamera& c : cameras)
            expect_on_ground(*t, c.position, c.position[1] - terrain_height(*t, c.position[0], c.position[2]),
                             "camera");
        for (const TrackCamera& c : cameras) {
            // At least 8 above the ground, with a field of view strictly between 20 and 90.
            EXPECT_GT(c.position[1] - terrain_height(*t, c.position[0], c.position[2]), 8.0f);
            EXPECT_GT(c.fov, 20.0f);
            EXPECT_LT(c.fov, 90.0f);
        }
        // Every checkpoint has a camera, and it is the one close by.
        std::set<int32_t> used;
        // Each checkpoint's camera must be a valid index within 200 horizontally of its centre,
        // and the cameras picked must include every camera.
        for (int32_t i = 0; i < checkpoints; i++) {
            int32_t c = camera_for_checkpoint(i);
            ASSERT_GE(c, 0) << "checkpoint " << i;
            ASSERT_LT(c, int32_t(cameras.size())) << "checkpoint " << i;
            used.insert(c);
            const Checkpoint& k = gates.checkpoints[size_t(i)];
            EXPECT_LT(std::hypot(cameras[size_t(c)].position[0] - k.centre[0], cameras[size_t(c)].position[2] - k.centre[2]),
                      200.0f) << "checkpoint " << i;
        }
        EXPECT_EQ(used.size(), cameras.size()) << "every camera covers some of the lap";
    }
}

}  // namespace
