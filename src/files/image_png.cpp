// PNG reading and writing through libpng, from and to the file layer's
// streams. libpng reports errors by longjmp, so the functions that call it
// keep everything they allocate in a record outside their own frame and use
// no objects with destructors.
#include "files/alloc.h"
#include "files/image_decode.h"
#include "files/stream.h"
#include "platform/log.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

// PNG stores 16-bit samples most significant byte first, so on little-endian hosts libpng is told
// to swap them to and from native order.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Reached from the read, write and error callbacks through libpng's io and error pointers. message
// keeps the last error text that fail recorded.
struct PngIo {
    ByteSource* source;
    DataStream* stream;  // for writing
    char message[200];
};

void read_bytes(png_structp png, png_bytep data, size_t length)
{
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    // A short read stops libpng through png_error, which ends in fail's longjmp.
    if (source_read(io->source, data, length) != length)
        png_error(png, "file is truncated");
}

void write_bytes(png_structp png, png_bytep data, size_t length)
{
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    if (stream_write(io->stream, data, length) != length)
        png_error(png, "write failed");
}

// Does nothing: the stream needs no flush step from libpng, and the caller closes it.
void flush_bytes(png_structp)
{
}

void fail(png_structp png, png_const_charp message)
{
    auto* io = static_cast<PngIo*>(png_get_error_ptr(png));
    // snprintf cuts a long message to fit the 200-byte buffer.
    snprintf(io->message, sizeof io->message, "%s", message);
    // Never returns: control goes back to the setjmp in read_png or write_png, which then returns
    // false.
    png_longjmp(png, 1);
}

// libpng's warnings (unknown chunks, odd colour profiles) never stop a load.
void warn(png_structp, png_const_charp)
{
}

// Everything one read allocates, outside the frame libpng may jump out of.
struct PngRead {
    PngIo io;
    png_structp png;
    png_infop info;
    // pixels and text survive finish_read; the caller either hands them out or frees them.
    unsigned char* pixels;
    // Row pointers into pixels, the form png_read_image needs; finish_read frees them.
    png_bytep* rows;
    char* text;
    int width;
    int height;
    int channels;
    int depth;
};

// Tears down libpng's state and the row array whether or not the read worked. info is passed only
// once it exists.
void finish_read(PngRead* r)
{
    if (r->png)
        png_destroy_read_struct(&r->png, r->info ? &r->info : nullptr, nullptr);
    mem_free(r->rows);
    r->rows = nullptr;
}

// Reads the whole image. For textures: 8-bit RGB or RGBA. For grey16: one
// channel, native 16-bit samples when the file has 16 bits, else 8.
bool read_png(PngRead* r, bool grey16, bool want_text)
{
    // The early returns before setjmp can leave png or info null, and finish_read checks both.
    r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r->io, fail, warn);
    if (!r->png)
        return false;
    r->info = png_create_info_struct(r->png);
    if (!r->info)
        return false;
    // From here on every png_error jumps back here. That is why state that must outlive the jump
    // lives in r, not in locals.
    if (setjmp(png_jmpbuf(r->png)))
        return false;
    png_set_read_fn(r->png, &r->io, read_bytes);
    // libpng refuses sides over kMaxImageSide. The product check below adds the texel limit before
    // any buffer is made.
    png_set_user_limits(r->png, kMaxImageSide, kMaxImageSide);
    png_read_info(r->png, r->info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0;
    png_get_IHDR(r->png, r->info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
    if (int64_t(width) * int64_t(height) > kMaxImageTexels)
        png_error(r->png, "image too large");
    // Grey16 path: colour images are refused, low-bit grey is widened to 8 bits and alpha is
    // dropped. What remains is one channel of 8 or 16 bits.
    if (grey16) {
        if (colour & PNG_COLOR_MASK_COLOR)
            png_error(r->png, "not a greyscale image");
        if (depth < 8)
            png_set_expand_gray_1_2_4_to_8(r->png);
        if (colour & PNG_COLOR_MASK_ALPHA)
            png_set_strip_alpha(r->png);
        if (depth == 16 && kLittleEndian)
            png_set_swap(r->png);
    } else {
        // Texture path, ending at 8-bit RGB or RGBA. Palettes become RGB, tRNS becomes alpha and
        // grey becomes RGB, so grey with alpha comes out as 4 channels.
        if (colour == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(r->png);
        if (colour == PNG_COLOR_TYPE_GRAY && depth < 8)
            png_set_expand_gray_1_2_4_to_8(r->png);
        if (png_get_valid(r->png, r->info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(r->png);
        if (depth == 16)
            png_set_strip_16(r->png);
        if (!(colour & PNG_COLOR_MASK_COLOR))
            png_set_gray_to_rgb(r->png);
    }
    // With interlacing handled, png_read_image runs every pass and the rows end up complete.
    png_set_interlace_handling(r->png);
    png_read_update_info(r->png, r->info);

    // Taken after png_read_update_info, so these values reflect the transforms: a palette image
    // now has 3 bytes per texel.
    size_t row_bytes = png_get_rowbytes(r->png, r->info);
    r->channels = png_get_channels(r->png, r->info);
    r->depth = png_get_bit_depth(r->png, r->info);
    r->width = int(width);
    r->height = int(height);
    // One block with rows top to bottom, each row_bytes long: the layout Image expects.
    r->pixels = static_cast<unsigned char*>(mem_alloc(row_bytes * height));
    r->rows = static_cast<png_bytep*>(mem_alloc(sizeof(png_bytep) * height));
    if (!r->pixels || !r->rows)
        png_error(r->png, "out of memory");
    for (png_uint_32 y = 0; y < height; ++y)
        r->rows[y] = r->pixels + row_bytes * y;
    png_read_image(r->png, r->rows);
    // Text chunks may also follow the image data.
    png_read_end(r->png, r->info);

    // Text chunks found before and after the image data are all listed here. Each one with text is
    // joined to the rest with a line feed.
    if (want_text) {
        png_textp chunks = nullptr;
        int count = png_get_text(r->png, r->info, &chunks, nullptr);
        for (int i = 0; i < count; ++i) {
            if (chunks[i].text)
                append_text(&r->text, chunks[i].text);
        }
    }
    return true;
}

}  // namespace

bool decode_png(ByteSource* source, const char* name, Image* out, char** text)
{
    *out = Image{};
    PngRead r{};
    r.io.source = source;
    // Text is gathered only when the caller passed a place for it.
    bool ok = read_png(&r, false, text != nullptr);
    finish_read(&r);
    // Any channel count other than 3 or 4 is treated as a failed read.
    if (!ok || (r.channels != 3 && r.channels != 4)) {
        koru_log("Can't read %.900s\n", name ? name : "(memory)");
        mem_free(r.pixels);
        mem_free(r.text);
        return false;
    }
    out->width = r.width;
    out->height = r.height;
    out->channels = r.channels;
    out->pixels = r.pixels;
    // The gathered text is appended as one piece after whatever *text already held.
    if (text) {
        if (r.text)
            append_text(text, r.text);
        mem_free(r.text);
    }
    return true;
}

bool decode_png_grey16(ByteSource* source, const char* name, int* width, int* height,
                       uint16_t** samples)
{
    PngRead r{};
    r.io.source = source;
    bool ok = read_png(&r, true, false);
    finish_read(&r);
    uint16_t* wide = nullptr;
    // Only one channel is accepted. A failed allocation of wide takes the same failure path.
    if (ok && r.channels == 1)
        wide = static_cast<uint16_t*>(
            mem_alloc(sizeof(uint16_t) * size_t(r.width) * size_t(r.height)));
    if (!wide) {
        // libpng's message is added after ": " only when fail recorded one.
        koru_log("Can't read %.900s%s%s\n", name ? name : "(memory)", r.io.message[0] ? ": " : "",
                 r.io.message);
        mem_free(r.pixels);
        return false;
    }
    size_t count = size_t(r.width) * size_t(r.height);
    // 16-bit samples are already in native order because of png_set_swap. 8-bit ones are widened
    // by 257, so 255 becomes 65535 and 128 becomes 32896.
    if (r.depth == 16) {
        memcpy(wide, r.pixels, count * sizeof(uint16_t));
    } else {
        for (size_t i = 0; i < count; ++i)
            wide[i] = uint16_t(r.pixels[i] * 257);
    }
    mem_free(r.pixels);
    *width = r.width;
    *height = r.height;
    *samples = wide;
    return true;
}

namespace {

// Everything a write allocates is kept here, for the same longjmp reason as PngRead.
struct PngWrite {
    PngIo io;
    png_structp png;
    png_infop info;
};

bool write_png(PngWrite* w, const unsigned char* pixels, int width, int height, int channels,
               int bit_depth)
{
    w->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w->io, fail, warn);
    if (!w->png)
        return false;
    w->info = png_create_info_struct(w->png);
    if (!w->info)
        return false;
    if (setjmp(png_jmpbuf(w->png)))
        return false;
    // Indexed by channel count 1..4. Entry 0 is never reached, since encode_png refuses 0
    // channels.
    static const int kColourTypes[5] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                                        PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
    png_set_write_fn(w->png, &w->io, write_bytes, flush_bytes);
    png_set_IHDR(w->png, w->info, png_uint_32(width), png_uint_32(height), bit_depth,
                 kColourTypes[channels], PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w->png, w->info);
    if (bit_depth == 16 && kLittleEndian)
        png_set_swap(w->png);
    // Rows are taken as packed: 100 texels of 1 channel at 16 bits make 200-byte rows.
    size_t row_bytes = size_t(width) * size_t(channels) * size_t(bit_depth / 8);
    for (int y = 0; y < height; ++y)
        png_write_row(w->png, pixels + row_bytes * size_t(y));
    png_write_end(w->png, nullptr);
    return true;
}

}  // namespace

bool encode_png(DataStream* stream, const void* pixels, int width, int height, int channels,
                int bit_depth)
{
    // Every argument is checked before libpng is touched, so the colour-type table is only ever
    // indexed with 1..4.
    if (!stream || !pixels || width <= 0 || height <= 0 || channels < 1 || channels > 4 ||
        (bit_depth != 8 && bit_depth != 16))
        return false;
    PngWrite w{};
    w.io.stream = stream;
    bool ok = write_png(&w, static_cast<const unsigned char*>(pixels), width, height, channels,
                        bit_depth);
    // libpng's state is torn down on success and failure alike. The stream is left open for the
    // caller.
    if (w.png)
        png_destroy_write_struct(&w.png, w.info ? &w.info : nullptr);
    return ok;
}
