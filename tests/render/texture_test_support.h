// Texture and image files made by the tests themselves, and a fixture with a
// fresh data folder for each test (through the file layer's test fixture).
#pragma once

#include "../files/file_test_support.h"

#include <cstdint>
#include <string>
#include <vector>

// Top-level pixels, 8 bits per channel, rows top to bottom.
struct Pixels {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> data;

    const uint8_t* at(int x, int y) const { return &data[(size_t(y) * width + x) * channels]; }
};

// A busy pattern: neighbouring texels differ by far more than the detail
// test's tolerance, so no level of it is ever dropped as redundant.
Pixels noise_image(int width, int height, int channels, unsigned seed = 1);
// Every texel the same.
Pixels solid_image(int width, int height, int channels, const std::vector<uint8_t>& texel);
// The same pixels with 3 or 4 channels (alpha 255 added or dropped).
Pixels with_channels(const Pixels& image, int channels);

struct PngText {
    std::string key;
    std::string text;
    bool after_image = false;  // written after the image data
    bool compressed = false;   // zTXt instead of tEXt
};

// A PNG of any colour type and bit depth, samples given per channel at that
// depth; palette entries as RGB triples with optional transparency.
struct PngLayout {
    int width = 0;
    int height = 0;
    int colour_type = 0;  // PNG_COLOR_TYPE_...
    int bit_depth = 8;
    std::vector<uint16_t> samples;
    std::vector<uint8_t> palette;
    std::vector<uint8_t> transparency;
    std::vector<PngText> texts;
    bool interlaced = false;
};
std::string png_file(const PngLayout& layout);
// An 8-bit grey, RGB or RGBA PNG of the pixels.
std::string png_of(const Pixels& image, const std::vector<PngText>& texts = {});

// Netpbm files with a comment line between every two header fields.
std::string ppm_file(const Pixels& rgb, bool ascii, int maxval = 255);
std::string pgm_file(const Pixels& grey, bool ascii);
// "R6" (3 channels) or "R7" (4 channels), with comment lines before the
// sizes when asked.
std::string predictive_file(const Pixels& image, bool comments = false);

// A ".seq" file: header, sequence, then the images given as their text
// (predictive files, or "PNG <name>\n" lines).
std::string seq_file(int period, bool loop, const std::vector<int>& sequence,
                     const std::vector<std::string>& images);

// A fresh home and data folder per test; the texture loader's state and
// options are reset before and freed after (the allocation check of the file
// fixture then sees whether the loader gave everything back).
class TextureFolderTest : public FileLayerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file into the data folder; its data name is "@" + relative.
    void put(const std::string& relative, const std::string& contents);
    // Log lines with their time stamps removed.
    std::vector<std::string> log_lines() const;
    int log_count(const std::string& line) const;
    bool log_contains(const std::string& piece) const;
};

// A texture file that loads, with every file it needs, and the top level it
// holds as stored (before any resampling).
struct GoodFile {
    std::string name;                                        // data name to load
    std::vector<std::pair<std::string, std::string>> files;  // relative name, contents
    Pixels expected;  // 3 or 4 channels, as the loader keeps them
};
std::vector<GoodFile> good_files();

// A file that does not load, and the line its failure logs.
struct BrokenFile {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string message;
};
std::vector<BrokenFile> broken_files();
