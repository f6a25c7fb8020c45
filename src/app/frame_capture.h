// Video recording: each drawn frame read back from the GL and written to a
// stream as a binary PPM image ("P6\n<width> <height>\n255\n" and the RGB
// rows, top row first), one image after another.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

struct FrameCapture {
    std::vector<uint8_t> pixels;  // RGBA as read back, bottom row first
    std::vector<uint8_t> row;     // one RGB row on its way out
};

// Writes one PPM image of an RGBA picture stored bottom row first, as GL
// reads it. False when the stream refused the bytes.
bool write_ppm_frame(FrameCapture& capture, FILE* out, int width, int height,
                     const uint8_t* rgba_bottom_up);

// Reads the current frame (width x height from the lower left) through the
// GL wrapper and writes it with write_ppm_frame. Reads RGBA, the one layout
// every GL and GL ES context must deliver, and drops the alpha.
bool capture_frame(FrameCapture& capture, FILE* out, int width, int height);

// Gives the buffers back.
void frame_capture_free(FrameCapture& capture);
