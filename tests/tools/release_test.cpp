// Checks of the base archive that the build made.
#include "base_archive_digest.h"
#include "files/digest.h"
#include "png_reader.h"
#include "saf_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// SL_BUILD_DIR comes from the build, so the tests read the archive the build just wrote.
const std::string kReleasePath = std::string(SL_BUILD_DIR) + "/zzzz.saf";

// Member offsets and sizes from `archive` index into `bytes`.
struct Release {
    std::vector<unsigned char> bytes;
    SafArchive archive;
};

// Read and parsed once, on first use, and shared by every test. The first test reports an empty
// read as the archive being missing.
const Release& release()
{
    static Release r = [] {
        Release loaded;
        loaded.bytes = read_whole_file(kReleasePath);
        loaded.archive = read_saf(loaded.bytes);
        return loaded;
    }();
    return r;
}

// Copies the member's byte range out of the archive; a name not in the archive gives an empty
// vector.
std::vector<unsigned char> member_bytes(const std::string& name)
{
    const SafMember* member = find_member(release().archive, name);
    if (!member)
        return {};
    const std::vector<unsigned char>& bytes = release().bytes;
    return std::vector<unsigned char>(bytes.begin() + long(member->offset),
                                      bytes.begin() + long(member->offset + member->size));
}

std::string member_text(const std::string& name)
{
    std::vector<unsigned char> bytes = member_bytes(name);
    return std::string(bytes.begin(), bytes.end());
}

// `size` is the side of the square height grid. `heights` holds size × size values, row by row,
// already scaled into lowest..highest.
struct Terrain {
    int exponent = 0;
    int size = 0;
    float spacing = 0, lowest = 0, highest = 0;
    std::vector<float> heights;
    std::string error;
};

// The header of "terrain.hf" alone, then the samples from "terrain.png".
Terrain read_terrain()
{
    Terrain t;
    std::string header = member_text("hillside/terrain.hf");
    int used = 0;
    // %n stores how many characters were consumed, including whitespace after the fourth value,
    // and does not count toward the return of 4.
    if (sscanf(header.c_str(), "%d %f %f %f %n", &t.exponent, &t.spacing, &t.lowest, &t.highest, &used) != 4) {
        t.error = "header does not give four values";
        return t;
    }
    // If everything read equals the whole text, nothing but whitespace follows the four values, so
    // the samples cannot be hiding in the header.
    if (size_t(used) != header.size()) {
        t.error = "more than the header in terrain.hf";
        return t;
    }
    // Example: exponent 10 gives (1 << 11) + 1 = 2049 samples per side.
    t.size = (1 << (t.exponent + 1)) + 1;
    DecodedPng png = decode_png(member_bytes("hillside/terrain.png"));
    if (!png.error.empty()) {
        t.error = "terrain.png: " + png.error;
        return t;
    }
    if (png.width != t.size || png.height != t.size || png.channels != 1 || png.bit_depth != 16) {
        t.error = "terrain.png is not an N x N 16-bit grey image";
        return t;
    }
    t.heights.resize(png.samples.size());
    // Sample 0 maps to lowest and 65535 to highest; with lowest 0 and highest 100, sample 32768
    // gives about 50.
    for (size_t i = 0; i < png.samples.size(); i++)
        t.heights[i] = t.lowest + (t.highest - t.lowest) * float(png.samples[i]) / 65535.0f;
    return t;
}

const Terrain& hillside()
{
    static Terrain t = read_terrain();
    return t;
}

// Row-major lookup with no bounds check; callers keep column and row below t.size.
float height_at(const Terrain& t, int column, int row)
{
    return t.heights[size_t(row) * size_t(t.size) + size_t(column)];
}

// `friction_mu` keeps only the first number of each friction line. `erode` is keyed by the full
// keyword, e.g. "erode_depth".
struct TileType {
    std::string name;
    std::string texture;
    std::vector<float> friction_mu;
    std::vector<float> roll_g;
    std::map<std::string, float> erode;
};

// Keywords fill a pending tile that "addtile" appends and then clears. Settings after the last
// addtile are dropped, and a tile's position in the result is the value the tile map uses for it.
std::vector<TileType> read_tileinfo()
{
    std::vector<TileType> types;
    TileType pending;
    std::istringstream lines(member_text("hillside/tileinfo"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "addtile") {
            types.push_back(pending);
            pending = TileType{};
        } else if (keyword == "name") {
            words >> pending.name;
        } else if (keyword == "texture") {
            words >> pending.texture;
        } else if (keyword == "friction") {
            // The second number is read only to move past it; it is not kept.
            float mu = 0, speed = 0;
            words >> mu >> speed;
            pending.friction_mu.push_back(mu);
        } else if (keyword == "roll_resist") {
            float g = 0;
            words >> g;
            pending.roll_g.push_back(g);
        } else if (keyword.rfind("erode_", 0) == 0 && keyword != "erode_limit") {
            float value = 0;
            words >> value;
            pending.erode[keyword] = value;
        }
    }
    return types;
}

// A failed gunzip is recorded as a test failure but does not stop the calling test, which then
// checks the size.
std::vector<unsigned char> tilemap()
{
    std::string error;
    std::vector<unsigned char> map = gunzip(member_bytes("hillside/tilemap.gz"), error);
    EXPECT_EQ(error, "");
    return map;
}

// Prefix match, so "loam" finds the first of several loam looks in tileinfo order.
const TileType* type_named(const std::vector<TileType>& types, const std::string& prefix)
{
    for (const TileType& type : types)
        if (type.name.rfind(prefix, 0) == 0)
            return &type;
    return nullptr;
}

}  // namespace

// The header plus every member's size must come to exactly the file's length.
TEST(tools_release, ArchiveParsesAndSizesAddUpToTheFile)
{
    ASSERT_FALSE(release().bytes.empty()) << "missing " << kReleasePath;
    EXPECT_EQ(release().archive.error, "");
    EXPECT_FALSE(release().archive.members.empty());
    size_t total = release().archive.header_size;
    for (const SafMember& member : release().archive.members)
        total += member.size;
    EXPECT_EQ(total, release().bytes.size());
}

// Folds ASCII capitals only. Each name must also have no empty path segment and no leading slash.
TEST(tools_release, MemberNamesAreUniqueEvenIgnoringCase)
{
    std::set<std::string> seen;
    for (const SafMember& member : release().archive.members) {
        std::string folded = member.name;
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        EXPECT_TRUE(seen.insert(folded).second) << member.name;
        EXPECT_EQ(member.name.find("//"), std::string::npos) << member.name;
        EXPECT_NE(member.name[0], '/') << member.name;
    }
}

// The digest covers at most the first 1048576 bytes. The compiled constant must be 40 lowercase
// hex digits.
TEST(tools_release, CompiledDigestIsThatOfTheFirstMiB)
{
    const std::vector<unsigned char>& bytes = release().bytes;
    ASSERT_FALSE(bytes.empty());
    char hex[41];
    ripemd160_hex(bytes.data(), bytes.size() < 1048576 ? bytes.size() : 1048576, hex);
    EXPECT_STREQ(kBaseArchiveDigest, hex);
    ASSERT_EQ(strlen(kBaseArchiveDigest), 40u);
    for (const char* c = kBaseArchiveDigest; *c; c++)
        EXPECT_TRUE((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f')) << kBaseArchiveDigest;
}

TEST(tools_release, TrackFolderHasEveryFile)
{
    const char* const tracks[][2] = {{"hillside", "Hillside"}, {"stadium", "Stadium Supercross"}};
    for (const auto& track : tracks) {
        std::string folder = std::string(track[0]) + "/";
        for (const char* name : {"desc", "terrain.hf", "terrain.png", "tileinfo", "tilemap.gz", "shadows.pgm.gz",
                                 "lighting", "map.png", "sky_n.png", "sky_e.png", "sky_s.png", "sky_w.png",
                                 "sky_u.png", "sky_env.png", "billboards", "statues", "flaggers", "cameras",
                                 "timing_gates"})
            EXPECT_NE(find_member(release().archive, folder + name), nullptr) << folder << name;
        std::string text = member_text(folder + "desc");
        // Without a newline, find gives npos and the whole text is compared.
        EXPECT_EQ(text.substr(0, text.find('\n')), track[1]);
    }
}

TEST(tools_release, TerrainHeaderLeavesTheSamplesToThePng)
{
    const Terrain& t = hillside();
    ASSERT_EQ(t.error, "");
    EXPECT_EQ(t.exponent, 10);
    EXPECT_EQ(t.size, 2049);
    EXPECT_EQ(t.spacing, 0.5f);
    EXPECT_LT(t.lowest, t.highest);
}

// Variance above 25 means a standard deviation above 5. The last two checks keep the samples
// within 1 of each end of the header's stored range.
TEST(tools_release, TerrainIsHillyButNotWild)
{
    const Terrain& t = hillside();
    ASSERT_EQ(t.error, "");
    float low = t.heights[0], high = t.heights[0];
    double sum = 0.0;
    for (float h : t.heights) {
        low = h < low ? h : low;
        high = h > high ? h : high;
        sum += h;
    }
    EXPECT_GE(high - low, 30.0f);  // hills around the course
    EXPECT_LE(high - low, 150.0f);
    double mean = sum / double(t.heights.size());
    double spread = 0.0;
    for (float h : t.heights)
        spread += (h - mean) * (h - mean);
    EXPECT_GT(spread / double(t.heights.size()), 25.0);  // variance in square feet: far from flat
    // Samples use most of the stored range rather than a sliver of it.
    EXPECT_LE(low - t.lowest, 1.0f);
    EXPECT_LE(t.highest - high, 1.0f);
}

TEST(tools_release, NoCliffsBetweenNeighbouringSamples)
{
    const Terrain& t = hillside();
    ASSERT_EQ(t.error, "");
    // Jump faces and the sides of berms are the steepest ground; anything
    // past a 60 degree slope would be a seam in the shaping, not a feature.
    float limit = 1.75f * t.spacing;
    float worst = 0.0f;
    for (int r = 0; r < t.size; r++) {
        for (int c = 0; c + 1 < t.size; c++) {
            float dx = height_at(t, c + 1, r) - height_at(t, c, r);
            float dz = r + 1 < t.size ? height_at(t, c, r + 1) - height_at(t, c, r) : 0.0f;
            worst = std::fabs(dx) > worst ? std::fabs(dx) : worst;
            worst = std::fabs(dz) > worst ? std::fabs(dz) : worst;
        }
    }
    EXPECT_LE(worst, limit);
}

TEST(tools_release, TileinfoDefinesEveryTileOfTheMapWithItsTexture)
{
    std::vector<TileType> types = read_tileinfo();
    ASSERT_FALSE(types.empty());
    // The tile map stores one byte per cell, and each index must name a tileinfo entry and appear
    // at least once.
    EXPECT_LE(types.size(), 64u);  // one atlas of 8 x 8 cells
    for (const TileType& type : types) {
        ASSERT_EQ(type.texture.substr(0, 1), "@") << type.name;
        EXPECT_NE(find_member(release().archive, type.texture.substr(1)), nullptr) << type.texture;
        EXPECT_NE(type.texture.find("-repeat."), std::string::npos) << type.texture;
        EXPECT_FALSE(type.friction_mu.empty()) << type.name;
        EXPECT_FALSE(type.roll_g.empty()) << type.name;
    }
    std::vector<unsigned char> map = tilemap();
    ASSERT_EQ(map.size(), size_t(1024) * 1024);
    std::vector<size_t> used(types.size(), 0);
    for (unsigned char tile : map) {
        ASSERT_LT(tile, types.size());
        used[tile]++;
    }
    // Every look of every material shows up somewhere.
    for (size_t i = 0; i < types.size(); i++)
        EXPECT_GT(used[i], 0u) << types[i].name;
}

TEST(tools_release, SurfacesBehaveAsARiderExpects)
{
    std::vector<TileType> types = read_tileinfo();
    const TileType* loam = type_named(types, "loam");
    const TileType* hardpack = type_named(types, "hardpack");
    const TileType* sand = type_named(types, "sand");
    const TileType* grass = type_named(types, "grass");
    const TileType* concrete = type_named(types, "concrete");
    ASSERT_TRUE(loam && hardpack && sand && grass && concrete);
    // Rolling resistance: sand drags most, concrete least.
    EXPECT_GT(sand->roll_g[0], 2.0f * loam->roll_g[0]);
    EXPECT_GT(loam->roll_g[0], hardpack->roll_g[0]);
    EXPECT_GT(hardpack->roll_g[0], concrete->roll_g[0]);
    // Grip: loam best, grass worst; every surface loses grip as it slides.
    EXPECT_GT(loam->friction_mu[0], sand->friction_mu[0]);
    EXPECT_GT(sand->friction_mu[0], grass->friction_mu[0]);
    for (const TileType* type : {loam, hardpack, sand, grass, concrete})
        EXPECT_LT(type->friction_mu.back(), type->friction_mu.front()) << type->name;
    // Sand digs deepest; concrete does not dig.
    EXPECT_GT(sand->erode.at("erode_depth"), loam->erode.at("erode_depth"));
    EXPECT_GT(loam->erode.at("erode_depth"), hardpack->erode.at("erode_depth"));
    EXPECT_EQ(concrete->erode.at("erode_depth"), 0.0f);
    EXPECT_EQ(concrete->erode.at("erode_inner_depth"), 0.0f);
}

TEST(tools_release, RidersWithoutStartGatesLineUpOnTheConcretePad)
{
    const Terrain& t = hillside();
    ASSERT_EQ(t.error, "");
    std::vector<TileType> types = read_tileinfo();
    std::vector<unsigned char> map = tilemap();
    ASSERT_EQ(map.size(), size_t(1024) * 1024);
    // Without gates rider k starts at (extent / 2 + 5k, extent / 2).
    float extent = t.spacing * float(t.size - 1);
    float first = 0.0f;
    for (int k = 0; k < 40; k++) {
        float x = extent / 2 + 5.0f * float(k);
        float z = extent / 2;
        float h = height_at(t, int(x / t.spacing + 0.5f), int(z / t.spacing + 0.5f));
        if (k == 0)
            first = h;
        EXPECT_NEAR(h, first, 0.05f) << "rider " << k;
        unsigned char tile = map[size_t(z / (2 * t.spacing)) * 1024 + size_t(x / (2 * t.spacing))];
        ASSERT_LT(tile, types.size());
        EXPECT_EQ(types[tile].name.rfind("concrete", 0), 0u) << "rider " << k << " on " << types[tile].name;
    }
}

TEST(tools_release, ShadowsCoverTheGridAndShadeSomeOfIt)
{
    std::string error;
    std::vector<unsigned char> pgm = gunzip(member_bytes("hillside/shadows.pgm.gz"), error);
    ASSERT_EQ(error, "");
    // The expected header fixes the format, the 2049 × 2049 grid and the maximum value 255.
    std::string header = "P5\n2049 2049\n255\n";
    ASSERT_GT(pgm.size(), header.size());
    EXPECT_EQ(std::string(pgm.begin(), pgm.begin() + long(header.size())), header);
    ASSERT_EQ(pgm.size(), header.size() + size_t(2049) * 2049);
    size_t dark = 0, lit = 0;
    for (size_t i = header.size(); i < pgm.size(); i++) {
        dark += pgm[i] < 128;
        lit += pgm[i] == 255;
    }
    size_t samples = size_t(2049) * 2049;
    // With 4198401 samples: more than about 4198 dark, fewer than about 1049600, and over half
    // fully lit.
    EXPECT_GT(dark, samples / 1000);  // jumps, berms and hillsides cast shadows...
    EXPECT_LT(dark, samples / 4);
    EXPECT_GT(lit, samples / 2);      // ...but most of the ground is in the sun
}

TEST(tools_release, LightingGivesASunAboveTheHorizon)
{
    std::string text = member_text("hillside/lighting");
    float x = 0, y = 0, z = 0;
    // Spaces in the sscanf format match any run of whitespace, including none. The remaining keys
    // are searched after a newline, so none of them can be the first line.
    ASSERT_EQ(sscanf(text.c_str(), "sun_vector [ %f %f %f ]", &x, &y, &z), 3) << text;
    EXPECT_GT(y, 0.2f);
    EXPECT_NEAR(x * x + y * y + z * z, 1.0f, 1e-3f);
    for (const char* name : {"sun_color", "ambient", "global_ambient", "near_plane", "far_plane"})
        EXPECT_NE(text.find(std::string("\n") + name + " "), std::string::npos) << name;
}

TEST(tools_release, MapShowsTheTrackOnATransparentSquare)
{
    DecodedPng map = decode_png(member_bytes("hillside/map.png"));
    ASSERT_EQ(map.error, "");
    EXPECT_EQ(map.width, 256);
    EXPECT_EQ(map.height, 256);
    ASSERT_EQ(map.channels, 4);
    size_t opaque = 0;
    // Alpha is every fourth sample, starting at index 3.
    for (size_t i = 3; i < map.samples.size(); i += 4)
        opaque += map.samples[i] == 255;
    size_t pixels = size_t(map.width) * size_t(map.height);
    // For 65536 pixels that is more than 2184 and fewer than 32768 opaque pixels.
    EXPECT_GT(opaque, pixels / 30);
    EXPECT_LT(opaque, pixels / 2);
}

TEST(tools_release, WhiteTextureIsWhite)
{
    DecodedPng white = decode_png(member_bytes("colors/white.png"));
    ASSERT_EQ(white.error, "");
    EXPECT_GT(white.width, 0);
    // w & (w - 1) is 0 only for powers of two once w is above 0. Requiring every sample to be 255
    // also rules out 16-bit data.
    EXPECT_EQ(white.width & (white.width - 1), 0);
    EXPECT_EQ(white.height & (white.height - 1), 0);
    for (uint16_t sample : white.samples)
        ASSERT_EQ(sample, 255);
}
