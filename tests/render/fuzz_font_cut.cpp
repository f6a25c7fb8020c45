// Font images of any size and content cut with the digit list, then used to
// paint a number into a small plate: neither may read or write outside its
// buffers. The first two bytes give the width and height (1 to 32), the
// rest are the pixels, padded with zeros.
#include "render/font.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int width = 1 + data[0] % 32;
    const int height = 1 + data[1] % 32;
    std::vector<uint8_t> pixels(size_t(width * height) * 4, 0);
    memcpy(pixels.data(), data + 2, std::min(pixels.size(), size - 2));

    FontCells cells = font_cut(pixels.data(), width, height, kDigitCharacters);
    (void)cells;

    digit_font_set(kDigitFontNormal, pixels.data(), width, height);
    digit_font_set(kDigitFontCondensed, pixels.data(), height > 1 ? width : 1, 1);
    std::vector<uint8_t> plate(size_t(7 * 5) * 4, 0x80);
    paint_number(plate.data(), 7, 5, 255, 128, 0, 200, "0123456789");
    paint_number(plate.data(), 7, 5, 255, 255, 255, 255, "8");
    digit_fonts_free();
    return 0;
}
