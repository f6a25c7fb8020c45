#include "png_encode.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Level 6: level 9 takes ten times as long for a few per cent less. The
// window and memory settings are zlib's defaults, written out so that a
// change of defaults cannot change the bytes.
const int kLevel = 6;
const int kWindowBits = 15;
const int kMemoryLevel = 8;

void put32(Bytes& out, uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

void put32_le(Bytes& out, uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 24));
}

// Deflates `data` into a zlib stream (window_bits > 0) or raw deflate data
// (window_bits < 0). Running out of memory here leaves nothing sensible to
// write, so it ends the generator.
Bytes deflate_bytes(const Bytes& data, int window_bits)
{
    z_stream stream{};
    if (deflateInit2(&stream, kLevel, Z_DEFLATED, window_bits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        fprintf(stderr, "sl_datagen: can't start deflate\n");
        exit(1);
    }
    Bytes out(deflateBound(&stream, uLong(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = uInt(data.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    int result = deflate(&stream, Z_FINISH);
    size_t produced = out.size() - stream.avail_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        fprintf(stderr, "sl_datagen: deflate failed\n");
        exit(1);
    }
    out.resize(produced);
    return out;
}

void put_chunk(Bytes& out, const char type[4], const Bytes& body)
{
    put32(out, uint32_t(body.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    uLong crc = crc32(0L, out.data() + start, uInt(out.size() - start));
    put32(out, uint32_t(crc));
}

int paeth(int a, int b, int c)
{
    int p = a + b - c;
    int pa = abs(p - a);
    int pb = abs(p - b);
    int pc = abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Filters one row with each of the five filters and keeps the one whose
// bytes, taken as signed values, sum smallest: the usual rule, and integer
// only, so it picks the same filter everywhere.
void filter_row(const unsigned char* row, const unsigned char* above, size_t length, size_t pixel, Bytes& out)
{
    Bytes best;
    long best_sum = -1;
    Bytes trial(length + 1);
    for (int filter = 0; filter < 5; filter++) {
        trial[0] = static_cast<unsigned char>(filter);
        long sum = 0;
        for (size_t i = 0; i < length; i++) {
            int a = i >= pixel ? row[i - pixel] : 0;
            int b = above ? above[i] : 0;
            int c = above && i >= pixel ? above[i - pixel] : 0;
            int predicted = 0;
            switch (filter) {
            case 1: predicted = a; break;
            case 2: predicted = b; break;
            case 3: predicted = (a + b) / 2; break;
            case 4: predicted = paeth(a, b, c); break;
            default: break;
            }
            unsigned char v = static_cast<unsigned char>(row[i] - predicted);
            trial[i + 1] = v;
            sum += v < 128 ? v : 256 - v;
        }
        if (best_sum < 0 || sum < best_sum) {
            best_sum = sum;
            best = trial;
        }
    }
    out.insert(out.end(), best.begin(), best.end());
}

}  // namespace

Bytes png_encode(const std::vector<uint16_t>& samples, int width, int height, int channels, int bit_depth)
{
    static const unsigned char kColourType[5] = {0, 0, 4, 2, 6};
    size_t bytes_per_sample = bit_depth == 16 ? 2 : 1;
    size_t row_length = size_t(width) * size_t(channels) * bytes_per_sample;
    size_t pixel = size_t(channels) * bytes_per_sample;

    Bytes raw(row_length * size_t(height));
    for (size_t i = 0; i < samples.size() && i * bytes_per_sample < raw.size(); i++) {
        if (bytes_per_sample == 2) {
            raw[2 * i] = static_cast<unsigned char>(samples[i] >> 8);
            raw[2 * i + 1] = static_cast<unsigned char>(samples[i]);
        } else {
            raw[i] = static_cast<unsigned char>(samples[i]);
        }
    }
    Bytes filtered;
    filtered.reserve((row_length + 1) * size_t(height));
    for (int y = 0; y < height; y++) {
        const unsigned char* row = raw.data() + row_length * size_t(y);
        filter_row(row, y > 0 ? row - row_length : nullptr, row_length, pixel, filtered);
    }

    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32(header, uint32_t(width));
    put32(header, uint32_t(height));
    header.push_back(static_cast<unsigned char>(bit_depth));
    header.push_back(kColourType[channels]);
    header.push_back(0);  // deflate
    header.push_back(0);  // adaptive filtering
    header.push_back(0);  // not interlaced
    put_chunk(out, "IHDR", header);
    put_chunk(out, "IDAT", deflate_bytes(filtered, kWindowBits));
    put_chunk(out, "IEND", Bytes{});
    return out;
}

Bytes png_encode8(const std::vector<unsigned char>& samples, int width, int height, int channels)
{
    return png_encode(std::vector<uint16_t>(samples.begin(), samples.end()), width, height, channels, 8);
}

Bytes gzip_encode(const Bytes& data)
{
    // Magic, deflate, no flags, no time stamp, no extra flags, unknown system.
    Bytes out = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 0xFF};
    Bytes body = deflate_bytes(data, -kWindowBits);
    out.insert(out.end(), body.begin(), body.end());
    put32_le(out, uint32_t(crc32(0L, data.data(), uInt(data.size()))));
    put32_le(out, uint32_t(data.size()));
    return out;
}
