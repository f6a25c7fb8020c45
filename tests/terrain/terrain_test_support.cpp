/*
 * Test helpers for the terrain code: strings holding heightfield and PGM file contents, a catcher
 * for the terrain's messages, and the fixture's teardown. TerrainMessages points the terrain's
 * reporting hooks at two file-level vectors, so every instance reads and clears the same lines and
 * texts. Only one should be alive at a time, and its destructor removes the hooks before clearing.
 */
#include "terrain_test_support.h"

#include <algorithm>
#include <cstdio>

namespace {

// Shared by all TerrainMessages objects; filled only while one is installed as the reporter.
std::vector<std::string> g_lines;
std::vector<std::string> g_texts;

void catch_line(const char* line)
{
    g_lines.emplace_back(line);
}

void catch_text(const char* text)
{
    g_texts.emplace_back(text);
}

}  // namespace

std::string hf_header(int exponent, float spacing, float lowest, float highest)
{
    char text[128];
    // %g keeps the header short: (7, 0.5, 0, 100) gives "7 0.5 0 100\n".
    snprintf(text, sizeof text, "%d %g %g %g\n", exponent, double(spacing), double(lowest), double(highest));
    return text;
}

std::string hf_inline(int exponent, float spacing, float lowest, float highest, const std::vector<uint16_t>& samples)
{
    std::string out = hf_header(exponent, spacing, lowest, highest) + ":";
    for (uint16_t v : samples) {
        // Low byte first, so 0x1234 is written as 0x34 then 0x12.
        out += char(v & 0xFF);
        out += char(v >> 8);
    }
    return out;
}

std::string pgm(int width, int height, const std::vector<uint8_t>& pixels)
{
    std::string out = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    out.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
    return out;
}

TerrainMessages::TerrainMessages()
{
    clear();
    terrain_set_reporting(TerrainReporting{catch_line, catch_text, 2});
}

TerrainMessages::~TerrainMessages()
{
    terrain_set_reporting(TerrainReporting{});
    clear();
}

const std::vector<std::string>& TerrainMessages::lines() const
{
    return g_lines;
}

const std::vector<std::string>& TerrainMessages::texts() const
{
    return g_texts;
}

void TerrainMessages::clear()
{
    g_lines.clear();
    g_texts.clear();
}

bool TerrainMessages::has(const std::string& line) const
{
    return std::find(g_lines.begin(), g_lines.end(), line) != g_lines.end();
}

void make_grid(Grid& grid, int exponent, float spacing, const std::vector<float>& heights)
{
    terrain_store_build(grid, exponent, spacing, heights, {});
}

void TerrainFileTest::TearDown()
{
    // Any terrain loaded during the test is freed before the file layer's own teardown runs.
    terrain_free();
    FileLayerTest::TearDown();
}

void TerrainFileTest::write_track(const std::string& folder,
                                  const std::vector<std::pair<std::string, std::string>>& files)
{
    for (const auto& [name, contents] : files)
        write_file(data + folder + "/" + name, contents);
}
