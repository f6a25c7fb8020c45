// Font images cut into cells by their separator lines, and race numbers
// painted into plate images with the two digit fonts. Images are made in
// memory (and once as PNG files through the data folder); no GL.
#include "render/font.h"

#include "../files/file_test_support.h"
#include "files/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using Pixel = std::array<uint8_t, 4>;
constexpr Pixel kSeparator = {255, 0, 255, 255};
constexpr Pixel kCleared = {255, 255, 255, 0};

struct Rgba {
    int width, height;
    std::vector<uint8_t> bytes;
    Rgba(int w, int h, Pixel fill = {0, 0, 0, 0}) : width(w), height(h), bytes(size_t(w * h) * 4)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                set(x, y, fill);
    }
    void set(int x, int y, Pixel p) { std::copy(p.begin(), p.end(), &bytes[size_t(y * width + x) * 4]); }
    Pixel at(int x, int y) const
    {
        const uint8_t* p = &bytes[size_t(y * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

// A pixel no separator has, different at every place.
Pixel ink(int x, int y)
{
    return {uint8_t(x * 10), uint8_t(y * 10), 7, 200};
}

// A font image: separator columns marked in row 0, separator rows marked in
// column 0, full separator lines at the marked columns and rows, and ink
// everywhere else.
Rgba font_image(int width, int height, std::vector<int> columns, std::vector<int> rows)
{
    Rgba image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.set(x, y, ink(x, y));
    image.set(0, 0, kSeparator);
    for (int x : columns)
        for (int y = 0; y < height; ++y)
            if (y == 0 || std::find(rows.begin(), rows.end(), y) != rows.end() || x != 0)
                image.set(x, y, kSeparator);
    for (int y : rows)
        for (int x = 0; x < width; ++x)
            image.set(x, y, kSeparator);
    return image;
}

TEST(FontCut, CellsFollowTheSeparatorsBandByBand)
{
    // Columns 0, 3 and 8; rows 0 and 3: two bands of two cells, 2 and 4
    // pixels wide, 2 high.
    const std::vector<int> columns = {3, 8}, rows = {3};
    Rgba image = font_image(9, 6, columns, rows);
    const Rgba before = image;
    const FontCells cells = font_cut(image.bytes.data(), 9, 6, "AB-DE");

    struct Expected {
        char c;
        GlyphCell cell;
    };
    const Expected expected[] = {
        {'A', {1, 1, 2, 2}}, {'B', {4, 1, 4, 2}}, {'-', {1, 4, 2, 2}}, {'D', {4, 4, 4, 2}}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.c);
        const uint8_t b = uint8_t(e.c);
        ASSERT_TRUE(cells.present[b]);
        EXPECT_EQ(cells.cells[b].x, e.cell.x);
        EXPECT_EQ(cells.cells[b].y, e.cell.y);
        EXPECT_EQ(cells.cells[b].width, e.cell.width);
        EXPECT_EQ(cells.cells[b].height, e.cell.height);
        EXPECT_FLOAT_EQ(cells.advances[b], float(e.cell.width) / float(e.cell.height));
        EXPECT_FLOAT_EQ(cells.rects[b][0], e.cell.x / 9.0f);
        EXPECT_FLOAT_EQ(cells.rects[b][1], e.cell.y / 6.0f);
        EXPECT_FLOAT_EQ(cells.rects[b][2], (e.cell.x + e.cell.width) / 9.0f);
        EXPECT_FLOAT_EQ(cells.rects[b][3], (e.cell.y + e.cell.height) / 6.0f);
    }
    // The image had four cells for five characters.
    EXPECT_EQ(cells.cell_count, 4);
    EXPECT_FALSE(cells.present[uint8_t('E')]);
    EXPECT_FLOAT_EQ(cells.advances[uint8_t('E')], kDefaultAdvance);
    EXPECT_FLOAT_EQ(cells.advances[uint8_t('z')], kDefaultAdvance);
    // The blank is as wide as "-".
    EXPECT_FLOAT_EQ(cells.advances[uint8_t(' ')], 1.0f);

    // Separator rows and columns turned transparent white, ink untouched.
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 9; ++x) {
            const bool line = y == 0 || y == 3 || x == 0 || x == 3 || x == 8;
            EXPECT_EQ(image.at(x, y), line ? kCleared : before.at(x, y)) << x << ", " << y;
        }
    }
}

// Two separator lines side by side enclose one empty cell, which still
// takes its character, so the glyphs after it stay on their own
// characters. The same holds for rows (an empty band) and for a separator
// right after the left edge.
TEST(FontCut, AdjacentSeparatorLinesHoldOneEmptyCellPerGap)
{
    // Columns 0, 1, 4, 5 (none at the right edge); rows 0, 3, 4 (none at
    // the bottom).
    const std::vector<int> columns = {1, 4, 5}, rows = {3, 4};
    Rgba image = font_image(8, 7, columns, rows);
    const Rgba before = image;
    const std::string characters = "ABCDEFGHIJKLMN";
    const FontCells cells = font_cut(image.bytes.data(), 8, 7, characters);

    // Per band the cells start at columns 1, 2, 5 and 6 and are 0, 2, 0
    // and 2 wide; the bands start at rows 1, 4 and 5 and are 2, 0 and 2
    // high.
    const int xs[] = {1, 2, 5, 6}, widths[] = {0, 2, 0, 2};
    const int ys[] = {1, 4, 5}, heights[] = {2, 0, 2};
    ASSERT_EQ(cells.cell_count, 12);
    for (int band = 0; band < 3; ++band) {
        for (int i = 0; i < 4; ++i) {
            const char c = characters[size_t(band * 4 + i)];
            SCOPED_TRACE(c);
            const uint8_t b = uint8_t(c);
            ASSERT_TRUE(cells.present[b]);
            EXPECT_EQ(cells.cells[b].x, xs[i]);
            EXPECT_EQ(cells.cells[b].y, ys[band]);
            EXPECT_EQ(cells.cells[b].width, widths[i]);
            EXPECT_EQ(cells.cells[b].height, heights[band]);
            EXPECT_FLOAT_EQ(cells.advances[b], heights[band] ? float(widths[i]) / float(heights[band]) : 0.0f);
            EXPECT_FLOAT_EQ(cells.rects[b][0], xs[i] / 8.0f);
            EXPECT_FLOAT_EQ(cells.rects[b][2], (xs[i] + widths[i]) / 8.0f);
            EXPECT_FLOAT_EQ(cells.rects[b][1], ys[band] / 7.0f);
            EXPECT_FLOAT_EQ(cells.rects[b][3], (ys[band] + heights[band]) / 7.0f);
        }
    }
    EXPECT_FALSE(cells.present[uint8_t('M')]);
    EXPECT_FALSE(cells.present[uint8_t('N')]);

    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool line = y == 0 || y == 3 || y == 4 || x == 0 || x == 1 || x == 4 || x == 5;
            EXPECT_EQ(image.at(x, y), line ? kCleared : before.at(x, y)) << x << ", " << y;
        }
    }
}

TEST(FontCut, BlankKeepsTheDefaultAdvanceWithoutADash)
{
    Rgba image = font_image(5, 3, {4}, {});
    const FontCells cells = font_cut(image.bytes.data(), 5, 3, "A");
    EXPECT_FLOAT_EQ(cells.advances[uint8_t('A')], 1.5f);
    EXPECT_FLOAT_EQ(cells.advances[uint8_t(' ')], kDefaultAdvance);
}

TEST(FontCut, OnePixelHighImageIsOneBandOfItsOwnRow)
{
    Rgba image(7, 1);
    for (int x = 0; x < 7; ++x)
        image.set(x, 0, (x == 0 || x == 3 || x == 5) ? kSeparator : ink(x, 0));
    const FontCells cells = font_cut(image.bytes.data(), 7, 1, "xyz");
    EXPECT_EQ(cells.cell_count, 3);
    const int starts[] = {1, 4, 6}, widths[] = {2, 1, 1};
    for (int i = 0; i < 3; ++i) {
        const uint8_t b = uint8_t("xyz"[i]);
        EXPECT_EQ(cells.cells[b].x, starts[i]);
        EXPECT_EQ(cells.cells[b].y, 0);
        EXPECT_EQ(cells.cells[b].width, widths[i]);
        EXPECT_EQ(cells.cells[b].height, 1);
        EXPECT_FLOAT_EQ(cells.advances[b], float(widths[i]));
    }
    // Only the separator columns are cleared: the row is the glyphs' own.
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(image.at(x, 0), (x == 0 || x == 3 || x == 5) ? kCleared : ink(x, 0)) << x;
}

TEST(FontCut, EmptyImagesGiveNoCells)
{
    EXPECT_EQ(font_cut(nullptr, 4, 4, "0").cell_count, 0);
    Rgba image(1, 1, kSeparator);
    EXPECT_EQ(font_cut(image.bytes.data(), 1, 1, "0").cell_count, 0);
    EXPECT_EQ(font_cut(image.bytes.data(), 0, 1, "0").cell_count, 0);
}

// --- Painting numbers ----------------------------------------------------------

// A digit font of ten cells `cell_width` x `cell_height` in one band, each
// cell filled with (zero red + d, zero green + 2d, zero blue, zero alpha)
// for its digit d.
Rgba digit_font(int cell_width, int cell_height, Pixel zero)
{
    const int width = 1 + 10 * (cell_width + 1);
    Rgba image(width, cell_height + 1, {9, 9, 9, 9});
    image.set(0, 0, kSeparator);
    for (int d = 0; d < 10; ++d) {
        const int left = 1 + d * (cell_width + 1);
        image.set(left + cell_width, 0, kSeparator);
        for (int y = 1; y <= cell_height; ++y)
            for (int x = left; x < left + cell_width; ++x)
                image.set(x, y, {uint8_t(zero[0] + d), uint8_t(zero[1] + 2 * d), zero[2], zero[3]});
    }
    return image;
}

class PaintNumber : public ::testing::Test {
protected:
    void SetUp() override { digit_fonts_free(); }
    void TearDown() override { digit_fonts_free(); }
    static void set_font(DigitFontKind kind, const Rgba& image)
    {
        digit_font_set(kind, image.bytes.data(), image.width, image.height);
    }
    static void paint(Rgba& plate, Pixel tint, const char* digits)
    {
        paint_number(plate.bytes.data(), plate.width, plate.height, tint[0], tint[1], tint[2], tint[3], digits);
    }
};

constexpr Pixel kWhite = {255, 255, 255, 255};

TEST_F(PaintNumber, DigitsAreCentredSideBySide)
{
    set_font(kDigitFontNormal, digit_font(2, 2, {100, 100, 3, 255}));
    const Pixel old = {0, 0, 0, 255};
    Rgba plate(12, 4, old);
    // "a" is not in the font and takes no room.
    paint(plate, kWhite, "1a2");
    // 4 x 2 pixels of text: x from 6 - 2, y from 2 - 1.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 12; ++x) {
            Pixel want = old;
            if (y >= 1 && y <= 2 && x >= 4 && x < 6)
                want = {101, 102, 3, 255};
            if (y >= 1 && y <= 2 && x >= 6 && x < 8)
                want = {102, 104, 3, 255};
            EXPECT_EQ(plate.at(x, y), want) << x << ", " << y;
        }
    }
}

TEST_F(PaintNumber, CompositesWithTheSquareOfCoverageForAlpha)
{
    struct Case {
        const char* what;
        uint8_t glyph_alpha;  // of the glyph (200, 100, 3)
        Pixel tint;
        Pixel old;
        Pixel want;
    };
    const Case cases[] = {
        // a = 128 / 255: colour 200 a, 100 a, 3 a; alpha 255 (1 - a) + 255 a^2 = 191.25.
        {"half tint alpha", 255, {255, 255, 255, 128}, {0, 0, 0, 255}, {100, 50, 1, 191}},
        // a = 200 / 255: red 200 x 30 / 255 x a + 90 (1 - a) = 37.87, green
        // 100 x 60 / 255 x a + 10 (1 - a) = 20.61, blue 50 (1 - a) = 10.78,
        // alpha 100 (1 - a) + 255 a^2 = 178.43 (a plain "over" would give 221).
        {"partial glyph alpha", 200, {30, 60, 0, 255}, {90, 10, 50, 100}, {37, 20, 10, 178}},
        {"transparent glyph", 0, kWhite, {1, 2, 3, 4}, {1, 2, 3, 4}},
        // a = 1: the tinted glyph replaces the pixel; 100 x 128 / 255 = 50.2.
        {"opaque", 255, {255, 128, 0, 255}, {9, 9, 9, 9}, {200, 50, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_font(kDigitFontNormal, digit_font(1, 1, {200, 100, 3, c.glyph_alpha}));
        Rgba plate(1, 1, c.old);
        paint(plate, c.tint, "0");
        EXPECT_EQ(plate.at(0, 0), c.want);
    }
}

TEST_F(PaintNumber, CondensedDigitsWhenWiderThanNineEighths)
{
    const Pixel normal = {10, 10, 10, 255}, condensed = {200, 200, 200, 255};
    set_font(kDigitFontNormal, digit_font(3, 1, normal));
    set_font(kDigitFontCondensed, digit_font(1, 1, condensed));
    struct Case {
        const char* digits;
        bool condensed;
    };
    // Plate 8 wide: 9 pixels of normal digits is exactly 9/8 and stays.
    const Case cases[] = {{"000", false}, {"0000", true}, {"00", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digits);
        Rgba plate(8, 1, {0, 0, 0, 0});
        paint(plate, kWhite, c.digits);
        const int count = int(std::string(c.digits).size());
        int normal_pixels = 0, condensed_pixels = 0;
        for (int x = 0; x < 8; ++x) {
            normal_pixels += plate.at(x, 0)[0] == 10;
            condensed_pixels += plate.at(x, 0)[0] == 200;
        }
        EXPECT_EQ(condensed_pixels, c.condensed ? count : 0);
        EXPECT_EQ(normal_pixels, c.condensed ? 0 : std::min(8, 3 * count));
    }
    // Without the condensed font the normal digits are kept, and clipped.
    set_font(kDigitFontCondensed, Rgba(0, 0));
    Rgba plate(8, 1, {0, 0, 0, 0});
    paint(plate, kWhite, "0000");
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(plate.at(x, 0)[0], 10) << x;
}

TEST_F(PaintNumber, ClippedAtEveryEdge)
{
    // Digits 3 wide and 4 high on a 4 x 2 plate: 12 x 4 of text from
    // (-4, -1); the plate sits between guard bytes that must stay.
    set_font(kDigitFontNormal, digit_font(3, 4, {50, 50, 50, 255}));
    constexpr size_t kGuard = 64;
    std::vector<uint8_t> memory(kGuard + 4 * 2 * 4 + kGuard, 0xAB);
    uint8_t* plate = memory.data() + kGuard;
    std::fill(plate, plate + 32, uint8_t(0));
    paint_number(plate, 4, 2, 255, 255, 255, 255, "0123");
    for (size_t i = 0; i < kGuard; ++i) {
        ASSERT_EQ(memory[i], 0xAB) << i;
        ASSERT_EQ(memory[kGuard + 32 + i], 0xAB) << i;
    }
    // Columns 0..3 of the plate show text columns 4..7: digits 1 (x 0..1)
    // and 2 (x 2..3).
    const uint8_t reds[4] = {51, 51, 52, 52};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(plate[(y * 4 + x) * 4], reds[x]) << x << ", " << y;
}

TEST_F(PaintNumber, MissingFontsPaintNothing)
{
    Rgba plate(8, 8, {1, 2, 3, 4});
    const Rgba before = plate;
    paint(plate, kWhite, "42");
    EXPECT_EQ(plate.bytes, before.bytes);
    // The condensed font alone still paints.
    set_font(kDigitFontCondensed, digit_font(1, 1, {100, 0, 0, 255}));
    paint(plate, kWhite, "4");
    EXPECT_EQ(plate.at(4, 4), (Pixel{104, 8, 0, 255}));
}

// The digit fonts come from two data files; a missing one is logged and
// stays empty.
class DigitFontFiles : public FileLayerTest {
protected:
    void TearDown() override
    {
        digit_fonts_free();
        FileLayerTest::TearDown();
    }
};

TEST_F(DigitFontFiles, LoadsWhatIsThereAndNamesWhatIsNot)
{
    const Rgba font = digit_font(2, 3, {100, 0, 0, 255});
    ASSERT_TRUE(image_write_png((data + "numbers.png").c_str(), font.bytes.data(), font.width, font.height, 4, 8));
    EXPECT_FALSE(digit_fonts_load());
    EXPECT_NE(log_text().find("Can't open font '@numbers-condensed.png'"), std::string::npos) << log_text();
    EXPECT_EQ(log_text().find("Can't open font '@numbers.png'"), std::string::npos) << log_text();

    const DigitFont& normal = g_digit_fonts[kDigitFontNormal];
    EXPECT_EQ(normal.width, font.width);
    EXPECT_EQ(normal.cells.cell_count, 10);
    EXPECT_EQ(normal.cells.cells[uint8_t('9')].x, 1 + 9 * 3);
    EXPECT_TRUE(g_digit_fonts[kDigitFontCondensed].pixels.empty());

    Rgba plate(2, 3, {0, 0, 0, 0});
    paint_number(plate.bytes.data(), 2, 3, 255, 255, 255, 255, "7");
    EXPECT_EQ(plate.at(1, 2), (Pixel{107, 14, 0, 255}));
}

}  // namespace
