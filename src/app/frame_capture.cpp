/*
 * Turns GL frame readbacks into a stream of binary PPM images. capture_frame reads the frame into
 * the pixels buffer and hands it to write_ppm_frame, which flips the rows and drops alpha one row
 * at a time through the row buffer. Both buffers live in FrameCapture and are reused across frames
 * until frame_capture_free releases them.
 */
#include "app/frame_capture.h"

#include "render/gl_wrapper.h"

bool write_ppm_frame(FrameCapture& capture, FILE* out, int width, int height,
                     const uint8_t* rgba_bottom_up)
{
    if (width <= 0 || height <= 0)
        return false;
    if (fprintf(out, "P6\n%d %d\n255\n", width, height) < 0)
        return false;
    size_t w = size_t(width);
    capture.row.resize(w * 3);
    // GL rows run bottom first and PPM rows top first, so y walks down from the last row.
    for (int y = height - 1; y >= 0; y--) {
        // Each RGBA row is w*4 bytes; with width 4, row y starts at byte y*16.
        const uint8_t* in = rgba_bottom_up + size_t(y) * w * 4;
        uint8_t* o = capture.row.data();
        for (size_t x = 0; x < w; x++) {
            o[x * 3 + 0] = in[x * 4 + 0];
            o[x * 3 + 1] = in[x * 4 + 1];
            o[x * 3 + 2] = in[x * 4 + 2];
        }
        // A short write stops the image part-way, and the caller gets false.
        if (fwrite(o, 1, w * 3, out) != w * 3)
            return false;
    }
    // Whoever reads the stream sees each frame whole, as soon as it is drawn.
    return fflush(out) == 0;
}

bool capture_frame(FrameCapture& capture, FILE* out, int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    capture.pixels.resize(size_t(width) * size_t(height) * 4);
    // Alignment 1 packs the rows tightly, matching the w*4 stride write_ppm_frame assumes.
    slglPixelStorei(GL_PACK_ALIGNMENT, 1);
    slglReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, capture.pixels.data());
    return write_ppm_frame(capture, out, width, height, capture.pixels.data());
}

void frame_capture_free(FrameCapture& capture)
{
    capture.pixels = {};
    capture.row = {};
}
