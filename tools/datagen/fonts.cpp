/*
 * Renders the ten digits of a font face with FreeType into one RGBA picture of separated cells,
 * and stores a normal and a horizontally squeezed picture in the archive as PNG. FaceHandle
 * releases the FreeType objects on every return path. Each glyph's coverage is copied out before
 * the next load replaces the slot's bitmap. Once every digit is measured, the picture is sized
 * from the cells, cleared, given separator lines, and each glyph is painted on a shared baseline.
 */
#include "fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <vector>

namespace {

// Holds a private copy of the coverage, because the face's glyph slot is overwritten by the next
// FT_Load_Char.
struct Glyph {
    int cell_width = 0;
    int width = 0, rows = 0;
    int top = 0;                      // ink rows above the baseline
    std::vector<unsigned char> cover; // width x rows
};

// Owns the library and the face for the length of one rendering.
struct FaceHandle {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face is released before the library that created it.
    ~FaceHandle()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// Writes one RGBA pixel at byte offset (y * width + x) * 4 without bounds checks, so callers keep
// x and y inside the picture.
void put(Picture& p, int x, int y, const unsigned char rgba[4])
{
    unsigned char* at = &p.pixels[(size_t(y) * size_t(p.width) + size_t(x)) * 4];
    for (int k = 0; k < 4; k++)
        at[k] = rgba[k];
}

}  // namespace

bool digit_font_picture(const char* face_path, double squeeze, Picture& out, std::string& error)
{
    FaceHandle h;
    FT_Error status = FT_Init_FreeType(&h.library);
    if (status) {
        error = "FreeType did not start (error " + std::to_string(status) + ")";
        return false;
    }
    status = FT_New_Face(h.library, face_path, 0, &h.face);
    if (status) {
        error = "can't open font '" + std::string(face_path) + "' (FreeType error " + std::to_string(status) +
                "; it comes with fonts-dejavu-core)";
        return false;
    }
    FT_Set_Pixel_Sizes(h.face, 0, kDigitFontPixels);
    FT_Matrix matrix;
    // FreeType matrices are 16.16 fixed point; 0.68 * 65536 + 0.5 = 44564.98, which truncates to
    // 44564. yy = 0x10000 (1.0) leaves the height unscaled.
    matrix.xx = FT_Fixed(squeeze * 65536.0 + 0.5);
    matrix.xy = 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    FT_Set_Transform(h.face, &matrix, nullptr);

    // Unhinted outlines: the same coverage whatever the hinting settings.
    std::vector<Glyph> glyphs;
    int top = 0, bottom = 0;
    for (char c = '0'; c <= '9'; c++) {
        status = FT_Load_Char(h.face, FT_ULong(c), FT_LOAD_NO_HINTING | FT_LOAD_RENDER);
        FT_GlyphSlot slot = h.face->glyph;
        if (status || slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
            error = std::string("digit '") + c + "' of '" + face_path + "' does not render";
            return false;
        }
        Glyph g;
        // The advance is in 26.6 fixed point, and +32 >> 6 rounds it to whole pixels: 3700 becomes
        // 3732 >> 6 = 58.
        g.cell_width = int((slot->advance.x + 32) >> 6);
        g.width = int(slot->bitmap.width);
        g.rows = int(slot->bitmap.rows);
        g.top = slot->bitmap_top;
        // The bitmap pitch can exceed its width, so rows are copied one at a time into a tight
        // width x rows array.
        for (int y = 0; y < g.rows; y++)
            for (int x = 0; x < g.width; x++)
                g.cover.push_back(slot->bitmap.buffer[y * slot->bitmap.pitch + x]);
        // This keeps at least one clear column between the ink and each separator once the ink is
        // centred.
        if (g.cell_width < g.width + 2)
            g.cell_width = g.width + 2;
        // Over all digits, top is the most ink above the baseline and bottom the most below it, so
        // their sum is the shared ink height.
        top = g.top > top ? g.top : top;
        bottom = g.rows - g.top > bottom ? g.rows - g.top : bottom;
        glyphs.push_back(std::move(g));
    }
    if (top + bottom > kDigitCellHeight) {
        error = "digits of '" + std::string(face_path) + "' are taller than the cell";
        return false;
    }

    // Column 0, plus each cell and the separator column that follows it.
    int width = 1;
    for (const Glyph& g : glyphs)
        width += g.cell_width + 1;
    // Row 0, the cell rows, then the bottom separator row.
    out = Picture{width, kDigitCellHeight + 2, 4, {}};
    // White with zero alpha, so edge pixels blended with the clear background stay white.
    const unsigned char clear[4] = {255, 255, 255, 0};
    out.pixels.resize(size_t(out.width) * size_t(out.height) * 4);
    for (int y = 0; y < out.height; y++)
        for (int x = 0; x < out.width; x++)
            put(out, x, y, clear);
    // Separators: the top-left pixel, the bottom row, and a full line after
    // every cell. Column 0 and row 0 carry the colour only where they mark a
    // separator, since the cutter reads them as the index of lines.
    put(out, 0, 0, kFontSeparator);
    for (int x = 0; x < out.width; x++)
        put(out, x, out.height - 1, kFontSeparator);
    // The ink is centred in its cell and the baseline is shared, so the
    // digits of a number line up.
    int baseline = 1 + (kDigitCellHeight - (top + bottom)) / 2 + top;
    int left = 1;
    for (const Glyph& g : glyphs) {
        int x0 = left + (g.cell_width - g.width) / 2;
        int y0 = baseline - g.top;
        for (int y = 0; y < g.rows; y++)
            for (int x = 0; x < g.width; x++) {
                const unsigned char ink[4] = {255, 255, 255, g.cover[size_t(y) * size_t(g.width) + size_t(x)]};
                put(out, x0 + x, y0 + y, ink);
            }
        left += g.cell_width;
        // The column runs from row 0, so its row-0 pixel marks it as a separator for the cutter.
        for (int y = 0; y < out.height; y++)
            put(out, left, y, kFontSeparator);
        left++;
    }
    return true;
}

// Stops at the first failure, so a font added before it stays in the archive.
bool add_digit_fonts(Archive& archive)
{
    const struct {
        const char* name;
        double squeeze;
    } fonts[] = {{"numbers.png", 1.0}, {"numbers-condensed.png", kCondensedSqueeze}};
    for (const auto& font : fonts) {
        Picture picture;
        std::string error;
        if (!digit_font_picture(kDigitFontFace, font.squeeze, picture, error)) {
            fprintf(stderr, "sl_datagen: %s: %s\n", font.name, error.c_str());
            return false;
        }
        if (!archive_add(archive, font.name, picture_png(picture)))
            return false;
    }
    return true;
}
