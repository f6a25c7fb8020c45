// Checks of the base archive that the build made.
#include "base_archive_digest.h"
#include "files/digest.h"
#include "saf_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string kReleasePath = std::string(SL_BUILD_DIR) + "/zzzz.saf";

struct Release {
    std::vector<unsigned char> bytes;
    SafArchive archive;
};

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

std::string member_text(const SafMember& member)
{
    const std::vector<unsigned char>& bytes = release().bytes;
    return std::string(bytes.begin() + long(member.offset), bytes.begin() + long(member.offset + member.size));
}

struct Terrain {
    int exponent = 0;
    int size = 0;
    float spacing = 0, lowest = 0, highest = 0;
    std::vector<float> heights;
    std::string error;
};

Terrain read_terrain(const std::string& data)
{
    Terrain t;
    std::string head = data.substr(0, 200);
    int used = 0;
    if (sscanf(head.c_str(), "%d %f %f %f %n", &t.exponent, &t.spacing, &t.lowest, &t.highest, &used) != 4) {
        t.error = "header does not give four values";
        return t;
    }
    if (t.exponent < 1 || t.exponent > 12) {
        t.error = "size exponent out of range";
        return t;
    }
    t.size = (1 << (t.exponent + 1)) + 1;
    if (size_t(used) >= data.size() || data[size_t(used)] != ':') {
        t.error = "no ':' after the header";
        return t;
    }
    size_t samples = size_t(t.size) * size_t(t.size);
    if (data.size() - size_t(used) - 1 != samples * 2) {
        t.error = "sample bytes: " + std::to_string(data.size() - size_t(used) - 1) + ", expected " +
                  std::to_string(samples * 2);
        return t;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data()) + used + 1;
    t.heights.resize(samples);
    for (size_t i = 0; i < samples; i++) {
        unsigned v = unsigned(p[2 * i]) | (unsigned(p[2 * i + 1]) << 8);
        t.heights[i] = t.lowest + (t.highest - t.lowest) * float(v) / 65535.0f;
    }
    return t;
}

const Terrain& hillside()
{
    static Terrain t = [] {
        const SafMember* member = find_member(release().archive, "hillside/terrain.hf");
        if (!member) {
            Terrain missing;
            missing.error = "no hillside/terrain.hf";
            return missing;
        }
        return read_terrain(member_text(*member));
    }();
    return t;
}

float height_at(const Terrain& t, int column, int row)
{
    return t.heights[size_t(row) * size_t(t.size) + size_t(column)];
}

}  // namespace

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

TEST(tools_release, TrackFolderHasADisplayName)
{
    const SafMember* desc = find_member(release().archive, "hillside/desc");
    ASSERT_NE(desc, nullptr);
    std::string text = member_text(*desc);
    EXPECT_EQ(text.substr(0, text.find('\n')), "Hillside");
}

TEST(tools_release, TerrainHeaderAndInlineSamples)
{
    const Terrain& t = hillside();
    ASSERT_EQ(t.error, "");
    EXPECT_EQ(t.exponent, 8);
    EXPECT_EQ(t.size, 513);
    EXPECT_GE(t.spacing, 2.0f);
    EXPECT_LE(t.spacing, 4.0f);
    EXPECT_LT(t.lowest, t.highest);
}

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
    EXPECT_GE(high - low, 20.0f);   // rim hills above the course
    EXPECT_LE(high - low, 150.0f);
    double mean = sum / double(t.heights.size());
    double spread = 0.0;
    for (float h : t.heights)
        spread += (h - mean) * (h - mean);
    EXPECT_GT(spread / double(t.heights.size()), 4.0);  // variance in square feet: far from flat
    // Samples use most of the stored range rather than a sliver of it.
    EXPECT_LE(low - t.lowest, 1.0f);
    EXPECT_LE(t.highest - high, 1.0f);
}

TEST(tools_release, NoCliffsBetweenNeighbouringSamples)
{
    const Terrain& t = hillside();
    ASSERT_EQ(t.error, "");
    // Jump faces are the steepest ground; anything past a 60 degree slope
    // would be a seam in the shaping, not a feature.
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

TEST(tools_release, RidersWithoutStartGatesLineUpOnFlatGround)
{
    const Terrain& t = hillside();
    ASSERT_EQ(t.error, "");
    // Without gates rider k starts at (extent / 2 + 5k, extent / 2); the first forty fit on the start area.
    float extent = t.spacing * float(t.size - 1);
    float first = 0.0f;
    for (int k = 0; k < 40; k++) {
        float x = extent / 2 + 5.0f * float(k);
        float z = extent / 2;
        float h = height_at(t, int(x / t.spacing + 0.5f), int(z / t.spacing + 0.5f));
        if (k == 0)
            first = h;
        EXPECT_NEAR(h, first, 0.5f) << "rider " << k;
    }
}
