// A strict reader of the non-interlaced PNGs and gzip files the generator
// writes, for checking generated data: CRCs verified, every filter undone.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

// Result of decode_png: on failure `error` is set and the other fields hold whatever was read
// before the failing step, so callers check `error` first.
struct DecodedPng {
    int width = 0;
    int height = 0;
    int channels = 0;   // 1, 2, 3 or 4
    int bit_depth = 0;  // 8 or 16
    std::vector<uint16_t> samples;  // width x height x channels, rows top first
    std::string error;  // empty when the file decoded
};

// Inflates a whole in-memory buffer in one call to inflateInit2, collecting output through a 64
// KiB stack buffer. Success needs Z_STREAM_END with every input byte consumed. On failure the
// output produced so far is still returned, with `error` set.
inline std::vector<unsigned char> inflate_all(const unsigned char* data, size_t size, int window_bits, std::string& error)
{
    std::vector<unsigned char> out;
    z_stream stream{};
    if (inflateInit2(&stream, window_bits) != Z_OK) {
        error = "inflateInit2 failed";
        return out;
    }
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = uInt(size);
    unsigned char buffer[65536];
    int result = Z_OK;
    // Each pass hands inflate a fresh buffer. Any result other than Z_OK ends the loop, and only
    // Z_STREAM_END counts as success below.
    while (result == Z_OK) {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        // Appends just the bytes produced on this pass: the buffer size minus what inflate left
        // unused.
        out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
    }
    // Input left over after the end of the stream is an error, so padding or a second gzip member
    // is rejected rather than ignored.
    if (result != Z_STREAM_END)
        error = "inflate stopped with " + std::to_string(result);
    else if (stream.avail_in != 0)
        error = "bytes after the compressed data";
    inflateEnd(&stream);
    return out;
}

// A gzip file's contents.
inline std::vector<unsigned char> gunzip(const std::vector<unsigned char>& data, std::string& error)
{
    // Adding 16 to zlib's window bits selects the gzip wrapper with a 32 KiB window, so the gzip
    // header and trailer are checked by inflate itself.
    return inflate_all(data.data(), data.size(), 16 + 15, error);
}

// Walks the chunks after the signature, checking every CRC, reading IHDR, joining IDAT bodies and
// stopping at IEND. It then inflates the joined data, undoes each row's filter and widens the
// bytes to 16-bit samples.
inline DecodedPng decode_png(const std::vector<unsigned char>& file)
{
    DecodedPng png;
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || !std::equal(kSignature, kSignature + 8, file.begin())) {
        png.error = "no PNG signature";
        return png;
    }
    // Big-endian 32-bit read; callers have already checked that the four bytes lie inside the
    // file.
    auto be32 = [&](size_t at) {
        return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | uint32_t(file[at + 3]);
    };
    std::vector<unsigned char> compressed;
    bool ended = false;
    size_t at = 8;
    // Twelve bytes cover the length, type and CRC. Bytes after IEND are never looked at.
    while (at + 12 <= file.size() && !ended) {
        uint32_t length = be32(at);
        if (at + 12 + length > file.size()) {
            png.error = "chunk runs past the end";
            return png;
        }
        std::string type(file.begin() + long(at + 4), file.begin() + long(at + 8));
        const unsigned char* body = file.data() + at + 8;
        // The chunk CRC covers the four type bytes plus the body, so length + 4 bytes starting at
        // the type.
        if (uint32_t(crc32(0L, file.data() + at + 4, length + 4)) != be32(at + 8 + length)) {
            png.error = "bad CRC on " + type;
            return png;
        }
        if (type == "IHDR") {
            png.width = int(be32(at + 8));
            png.height = int(be32(at + 12));
            png.bit_depth = body[8];
            // Indexed by the PNG colour type: grey 0 → 1, RGB 2 → 3, grey+alpha 4 → 2, RGBA 6 → 4.
            // Palette (3) and the undefined values map to 0, which means unsupported.
            static const int kChannels[7] = {1, 0, 3, 0, 2, 0, 4};
            png.channels = body[9] <= 6 ? kChannels[body[9]] : 0;
            // body[12] is the interlace method, so any interlaced file is refused, as are bit
            // depths below 8.
            if (body[12] != 0 || png.channels == 0 || (png.bit_depth != 8 && png.bit_depth != 16)) {
                png.error = "unsupported IHDR";
                return png;
            }
        } else if (type == "IDAT") {
            // One zlib stream may be split over several IDAT chunks, so the bodies are joined
            // before inflating.
            compressed.insert(compressed.end(), body, body + length);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    // Without IHDR the width stays 0. A size with its top bit set turns negative through int() and
    // is caught here too.
    if (!ended || png.width <= 0 || png.height <= 0) {
        png.error = "missing IHDR or IEND";
        return png;
    }
    std::vector<unsigned char> raw = inflate_all(compressed.data(), compressed.size(), 15, png.error);
    if (!png.error.empty())
        return png;
    // Example: 16-bit grey, width 2049 gives bytes 2, pixel 2 and row 4098; each raw row is 4099
    // bytes with its filter byte.
    size_t bytes = size_t(png.bit_depth / 8);
    size_t pixel = size_t(png.channels) * bytes;
    size_t row = size_t(png.width) * pixel;
    if (raw.size() != (row + 1) * size_t(png.height)) {
        png.error = "image data of the wrong size";
        return png;
    }
    std::vector<unsigned char> image(row * size_t(png.height));
    for (int y = 0; y < png.height; y++) {
        int filter = raw[size_t(y) * (row + 1)];
        const unsigned char* in = raw.data() + size_t(y) * (row + 1) + 1;
        unsigned char* out = image.data() + size_t(y) * row;
        // Filters refer to the previous row after it has been unfiltered. Row 0 has no row above,
        // so b and c read as 0.
        const unsigned char* above = y > 0 ? out - row : nullptr;
        for (size_t i = 0; i < row; i++) {
            // Neighbours are taken one whole pixel back in bytes, not one sample back. For 16-bit
            // RGB that is 6 bytes.
            int a = i >= pixel ? out[i - pixel] : 0;
            int b = above ? above[i] : 0;
            int c = above && i >= pixel ? above[i - pixel] : 0;
            int predicted = 0;
            // Filter 1 predicts from the left, 2 from above, 3 from the floor of their average, 4
            // by Paeth, and 0 adds nothing.
            if (filter == 1)
                predicted = a;
            else if (filter == 2)
                predicted = b;
            else if (filter == 3)
                predicted = (a + b) / 2;
            else if (filter == 4) {
                // Paeth picks whichever of a, b, c is nearest p = a + b - c, preferring a, then b.
                // Example: a=10, b=20, c=15 gives p=15, pa=5, pb=5, pc=0, so c.
                int p = a + b - c, pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
                predicted = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
            } else if (filter != 0) {
                png.error = "bad filter type";
                return png;
            }
            // The cast wraps the sum modulo 256, as PNG filtering requires.
            out[i] = static_cast<unsigned char>(in[i] + predicted);
        }
    }
    png.samples.resize(image.size() / bytes);
    // 16-bit samples are stored high byte first; 8-bit bytes are copied unchanged, so both depths
    // end up in uint16_t.
    for (size_t i = 0; i < png.samples.size(); i++)
        png.samples[i] = bytes == 2 ? uint16_t(image[2 * i] << 8 | image[2 * i + 1]) : image[i];
    return png;
}
