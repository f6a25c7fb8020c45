// Bitmap fonts: cutting a font image into glyph cells, and the two digit
// fonts kept in memory to paint race numbers into number-plate images.
//
// A font image is RGBA, cut into cells by separator lines drawn in the
// colour of its top-left pixel: the separator columns are those whose pixel
// in row 0 has that colour, the separator rows those whose pixel in column
// 0 has it. Cells are read left to right within a band of rows, bands top to
// bottom, and given to the characters of a list in order. Text is measured
// in line heights: a glyph's advance is its cell width over its height.
//
// Everything here works on memory; only loading reads files, and no GL is
// involved (the screen font's texture is made by its own code).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Advance of a byte the font image does not draw.
constexpr float kDefaultAdvance = 0.6666667f;

// A glyph's cell in pixels of the font image.
struct GlyphCell {
    int x, y;  // top-left
    int width, height;
};

struct FontCells {
    // Per byte value: the cell in texture coordinates (left, top, right,
    // bottom), the advance, and the pixel cell; `present` is false for bytes
    // the list did not name or the image had no cell left for.
    float rects[256][4];
    float advances[256];
    GlyphCell cells[256];
    bool present[256];
    int cell_count;  // characters that got a cell
};

// Cuts the image (`width` x `height` RGBA, rows top to bottom) for the
// characters in cell order, and turns every separator pixel into
// transparent white so that it never bleeds into a glyph when filtered.
// Each cell starts one past the separator before it, so two adjacent
// separator lines enclose an empty cell (no width, or in a band of rows no
// height, and advance 0) that still takes its character. The blank (byte 32)
// gets the advance of "-" when "-" is in the list. An image one pixel high
// is a single band whose row is the glyph row (its separator columns are
// still cleared). Null pixels or an empty size give no cells.
FontCells font_cut(uint8_t* rgba, int width, int height, std::string_view characters);

// --- Digit fonts for number plates -------------------------------------------

enum DigitFontKind { kDigitFontNormal = 0, kDigitFontCondensed = 1 };

struct DigitFont {
    std::vector<uint8_t> pixels;  // RGBA after the cut; empty when the font is missing
    int width;
    int height;
    FontCells cells;
};

extern DigitFont g_digit_fonts[2];

// The characters both digit fonts hold, in cell order.
constexpr std::string_view kDigitCharacters = "0123456789";

// Reads "@numbers.png" and "@numbers-condensed.png" and cuts them. A file
// that cannot be read logs "Can't open font '%.512s'" and leaves its font
// empty. True when both were read.
bool digit_fonts_load();
// Sets one digit font from pixels in memory (copied, then cut); the loader
// and tests use it. Null pixels or an empty size leave the font empty.
void digit_font_set(DigitFontKind kind, const uint8_t* rgba, int width, int height);
void digit_fonts_free();

// Composites the digits into an RGBA image, tinted by (r, g, b, a): measured
// with the normal font (sum of cell widths, tallest cell) and set with the
// condensed one when that is wider than 9/8 of the image and the condensed
// font is there; centred, clipped to the image. Each glyph pixel blends with
// a = glyph alpha x tint alpha / 255^2: colour = glyph x tint / 255 x a +
// old x (1 - a), alpha = old x (1 - a) + 255 x a^2, truncated to bytes.
// Characters the font lacks are skipped; with no font nothing is painted.
void paint_number(uint8_t* rgba, int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                  std::string_view digits);
