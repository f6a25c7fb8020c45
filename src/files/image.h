// Images in memory, without any GL: decoding every file kind the texture
// loader knows (PNG, PPM/PGM, the predictive "R6"/"R7" formats), and PNG
// writing. The terrain, fonts and tools use these directly; the texture
// loader (render/texture.h) builds on them.
#pragma once
#include <cstdint>

struct Image {
    int width;
    int height;
    int channels;           // 1 (grey), 3 (RGB) or 4 (RGBA), 8 bits each
    unsigned char* pixels;  // rows top to bottom, allocated with mem_alloc
};

// With `on`, a file that cannot be opened is logged ("Can't open image");
// the texture loader passes its verbose flag on. Off at start.
void image_set_verbose(bool on);

// Loads a data file as RGB (3 channels) or RGBA (4 channels), whatever its
// kind; false (and a log line where the texture loader would give one) when
// it cannot be read.
bool image_load_rgb(const char* name, Image* out);
bool image_load_rgba(const char* name, Image* out);
// An 8-bit greyscale PGM ("P5"/"P2").
bool image_load_pgm(const char* name, Image* out);
// A greyscale PNG at 16 bits per sample (8-bit images are widened by 257);
// the samples are freed with mem_free.
bool image_load_grey16(const char* name, int* width, int* height, uint16_t** samples);
void image_free(Image* image);

// Writes a PNG (1, 3 or 4 channels of 8 bits, or 1 channel of 16 bits given
// as native uint16_t samples) to a data name or path; false on failure.
bool image_write_png(const char* name, const void* pixels, int width, int height, int channels, int bit_depth);
