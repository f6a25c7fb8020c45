// Cutting font images into cells, and the digit fonts that paint race
// numbers into number-plate images.
#include "render/font.h"

#include "files/image.h"
#include "platform/log.h"

#include <algorithm>
#include <cstring>

DigitFont g_digit_fonts[2];

namespace {

bool same_pixel(const uint8_t* a, const uint8_t* b)
{
    return memcmp(a, b, 4) == 0;
}

int next_separator(const std::vector<bool>& separator, int at)
{
    while (at < int(separator.size()) && !separator[size_t(at)])
        ++at;
    return at;
}

}  // namespace

FontCells font_cut(uint8_t* rgba, int width, int height, std::string_view characters)
{
    FontCells cells{};
    for (float& advance : cells.advances)
        advance = kDefaultAdvance;
    if (!rgba || width <= 0 || height <= 0)
        return cells;
    const size_t w = size_t(width), h = size_t(height);
    uint8_t separator_colour[4];
    memcpy(separator_colour, rgba, 4);

    std::vector<bool> column_is_separator(w), row_is_separator(h);
    for (size_t x = 0; x < w; ++x)
        column_is_separator[x] = same_pixel(rgba + x * 4, separator_colour);
    // In an image one pixel high, row 0 only marks the columns: it is also
    // the glyph row, so it is not a separator row.
    if (height > 1)
        for (size_t y = 0; y < h; ++y)
            row_is_separator[y] = same_pixel(rgba + y * w * 4, separator_colour);

    // Every cell starts one past the separator before it, so two adjacent
    // separator lines hold an empty cell between them: an artist leaves a
    // gap to skip a character, and merging the lines would shift every
    // later glyph onto the wrong character. Column 0 and row 0 are always
    // separators, except that an image one pixel high is its own band.
    int top = height > 1 ? 1 : 0;
    int bottom = next_separator(row_is_separator, top);
    int column = 1;
    for (char c : characters) {
        // A band out of columns: the next band of rows, from the left.
        while (column >= width && top < height) {
            top = bottom + 1;
            bottom = next_separator(row_is_separator, top);
            column = 1;
        }
        if (top >= height || column >= width)
            break;
        const int right = next_separator(column_is_separator, column);
        const uint8_t byte = uint8_t(c);
        GlyphCell& cell = cells.cells[byte];
        cell = {column, top, right - column, bottom - top};
        cells.rects[byte][0] = float(column) / float(width);
        cells.rects[byte][1] = float(top) / float(height);
        cells.rects[byte][2] = float(right) / float(width);
        cells.rects[byte][3] = float(bottom) / float(height);
        // An empty band has no height to measure by: its cells take no room.
        cells.advances[byte] = cell.height > 0 ? float(cell.width) / float(cell.height) : 0.0f;
        cells.present[byte] = true;
        ++cells.cell_count;
        column = right + 1;
    }
    if (characters.find('-') != std::string_view::npos)
        cells.advances[uint8_t(' ')] = cells.advances[uint8_t('-')];

    // Transparent white: filtering down the mip chain then blends glyph
    // edges towards nothing rather than towards the line colour.
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) {
            if (!row_is_separator[y] && !column_is_separator[x])
                continue;
            uint8_t* p = rgba + (y * w + x) * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = 0;
        }
    }
    return cells;
}

// --- Digit fonts -------------------------------------------------------------

namespace {

const char* const kDigitFontFiles[2] = {"@numbers.png", "@numbers-condensed.png"};

struct Extent {
    int64_t width;  // sum of the cell widths
    int height;     // tallest cell
};

Extent measure(const DigitFont& font, std::string_view digits)
{
    Extent extent{0, 0};
    for (char c : digits) {
        const uint8_t byte = uint8_t(c);
        if (!font.cells.present[byte])
            continue;
        extent.width += font.cells.cells[byte].width;
        extent.height = std::max(extent.height, font.cells.cells[byte].height);
    }
    return extent;
}

bool present(const DigitFont& font)
{
    return !font.pixels.empty();
}

void blend(uint8_t* pixel, const uint8_t* glyph, const float tint[4])
{
    const float a = float(glyph[3]) * tint[3] / (255.0f * 255.0f);
    for (int c = 0; c < 3; ++c) {
        const float v = float(glyph[c]) * tint[c] / 255.0f * a + float(pixel[c]) * (1.0f - a);
        pixel[c] = uint8_t(std::min(v, 255.0f));
    }
    // The square of a, so that a half-covered edge pixel keeps less of its
    // own alpha than a plain "over" would give.
    const float alpha = float(pixel[3]) * (1.0f - a) + 255.0f * a * a;
    pixel[3] = uint8_t(std::min(alpha, 255.0f));
}

}  // namespace

void digit_font_set(DigitFontKind kind, const uint8_t* rgba, int width, int height)
{
    DigitFont& font = g_digit_fonts[kind];
    font = DigitFont{};
    if (!rgba || width <= 0 || height <= 0)
        return;
    font.pixels.assign(rgba, rgba + size_t(width) * size_t(height) * 4);
    font.width = width;
    font.height = height;
    font.cells = font_cut(font.pixels.data(), width, height, kDigitCharacters);
}

bool digit_fonts_load()
{
    bool all = true;
    for (int kind = 0; kind < 2; ++kind) {
        Image image{};
        if (!image_load_rgba(kDigitFontFiles[kind], &image) || image.channels != 4) {
            koru_log("Can't open font '%.512s'\n", kDigitFontFiles[kind]);
            image_free(&image);
            g_digit_fonts[kind] = DigitFont{};
            all = false;
            continue;
        }
        digit_font_set(DigitFontKind(kind), image.pixels, image.width, image.height);
        image_free(&image);
    }
    return all;
}

void digit_fonts_free()
{
    for (DigitFont& font : g_digit_fonts)
        font = DigitFont{};
}

void paint_number(uint8_t* rgba, int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                  std::string_view digits)
{
    if (!rgba || width <= 0 || height <= 0)
        return;
    const DigitFont& normal = g_digit_fonts[kDigitFontNormal];
    const DigitFont& condensed = g_digit_fonts[kDigitFontCondensed];
    const DigitFont* font = &normal;
    if (!present(normal))
        font = &condensed;
    else if (measure(normal, digits).width * 8 > int64_t(width) * 9 && present(condensed))
        font = &condensed;
    if (!present(*font))
        return;

    const Extent extent = measure(*font, digits);
    int64_t x = width / 2 - extent.width / 2;
    const int64_t y = height / 2 - extent.height / 2;
    const float tint[4] = {float(r), float(g), float(b), float(a)};
    const size_t font_width = size_t(font->width);
    for (char c : digits) {
        const uint8_t byte = uint8_t(c);
        if (!font->cells.present[byte])
            continue;
        const GlyphCell& cell = font->cells.cells[byte];
        for (int gy = 0; gy < cell.height; ++gy) {
            const int64_t py = y + gy;
            if (py < 0 || py >= height)
                continue;
            // Only the columns that land inside the image.
            const int64_t first = std::max<int64_t>(0, -x), last = std::min<int64_t>(cell.width, width - x);
            for (int64_t gx = first; gx < last; ++gx) {
                const uint8_t* glyph = &font->pixels[(size_t(cell.y + gy) * font_width + size_t(cell.x + gx)) * 4];
                blend(rgba + (size_t(py) * size_t(width) + size_t(x + gx)) * 4, glyph, tint);
            }
        }
        x += cell.width;
    }
}
