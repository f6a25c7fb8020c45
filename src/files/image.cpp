// Images in memory: every texture file kind decoded to its top level, with
// no GL, and PNG writing.
#include "files/image.h"

#include "files/alloc.h"
#include "files/image_decode.h"
#include "files/stream.h"
#include "platform/log.h"

#include <cstring>

namespace {

// Links nested deeper than this fail with a log line, in addition to the loop check.
constexpr int kLinkDepthLimit = 32;
// Size of the buffer a link's target name is read into.
constexpr size_t kNameLimit = 1024;

// Missing files are logged only when asked, as the texture loader does.
bool g_verbose = false;

// The names of the links being followed, innermost first.
struct LinkChain {
    // Each node lives in the frame of the load_top_level call that follows that link, so the chain
    // needs no freeing.
    const char* name;
    const LinkChain* outer;
};

bool on_chain(const LinkChain* chain, const char* name)
{
    // Walks outward to the first link; names compare exactly, letter case included.
    for (; chain; chain = chain->outer) {
        if (strcmp(chain->name, name) == 0)
            return true;
    }
    return false;
}

DataStream* open_image(const char* name)
{
    // Null or empty names are never opened; when verbose, an empty name is still logged, a null
    // one is not.
    DataStream* stream = name && name[0] ? stream_open(name, "rb") : nullptr;
    if (!stream && name && g_verbose)
        koru_log("Can't open image \"%.900s\"\n", name);
    return stream;
}

bool load_png_top(const char* name, Image* out)
{
    DataStream* stream = open_image(name);
    if (!stream)
        return false;
    ByteSource source = source_of_stream(stream);
    bool decoded = decode_png(&source, name, out, nullptr);
    stream_close(stream);
    return decoded;
}

// Whatever the file kind, its top level as stored: 3 or 4 channels. A link
// is followed; one that comes back to a name on the way ends on white, as
// the texture loader's does. An animation gives the image of its first step.
bool load_top_level(const char* name, const LinkChain* links, int depth, Image* out)
{
    *out = Image{};
    // A leading '!' is dropped before opening; a link's target loses its '!' the same way before
    // the loop check.
    if (name && name[0] == '!')
        ++name;
    DataStream* stream = open_image(name);
    if (!stream)
        return false;
    ByteSource source = source_of_stream(stream);
    char token[16];
    // A file whose first token cannot be read is treated as PNG.
    TextureFileKind kind = read_token(&source, token) ? texture_file_kind(token) : kFilePng;
    switch (kind) {
    case kFileLink: {
        char target[kNameLimit];
        read_rest_trimmed(&source, target, sizeof target);
        // Closed before following the link, so a chain of links keeps at most one file open at a
        // time.
        stream_close(stream);
        if (depth >= kLinkDepthLimit) {
            koru_log("Too many links loading image '%.900s'\n", name);
            return false;
        }
        // The chain includes the current name, so a link to itself is caught at once. For a
        // linking to b and b to a, the chain at b holds b and a, so the target a leads to white.
        const LinkChain here = {name, links};
        const char* next = target[0] == '!' ? target + 1 : target;
        if (on_chain(&here, next))
            return load_png_top("@colors/white.png", out);
        return load_top_level(target, &here, depth + 1, out);
    }
    case kFileAnimation: {
        SeqFile seq{};
        bool read = read_seq(&source, name, true, &seq);
        stream_close(stream);
        // A sequence that fails to read is tried again as a PNG.
        if (!read)
            return load_png_top(name, out);
        // The first step's image is moved into `out` and its slot cleared, so seq_free does not
        // free the pixels the caller now owns.
        const int shown = seq.sequence[0];
        *out = seq.images[shown];
        seq.images[shown] = Image{};
        seq_free(&seq);
        return true;
    }
    case kFilePredictiveRgb:
    case kFilePredictiveRgba: {
        // The kind alone decides the channel count: 3 for RGB, 4 for RGBA.
        bool decoded = decode_predictive(&source, kind == kFilePredictiveRgb ? 3 : 4, name, out);
        stream_close(stream);
        return decoded;
    }
    case kFilePpm:
    case kFilePpmAscii: {
        bool decoded = decode_ppm(&source, kind == kFilePpmAscii, name, out);
        stream_close(stream);
        return decoded;
    }
    case kFilePng:
        break;
    }
    // Reopened from the start by load_png_top, since the token read has already consumed bytes
    // from this stream.
    stream_close(stream);
    return load_png_top(name, out);
}

// Adds or drops the alpha channel.
bool convert_channels(Image* image, int channels)
{
    if (image->channels == channels)
        return true;
    // Computed in size_t so the texel count is not limited to the range of int.
    const size_t texels = size_t(image->width) * size_t(image->height);
    auto* pixels = static_cast<unsigned char*>(mem_alloc(texels * size_t(channels)));
    if (!pixels)
        return false;
    for (size_t i = 0; i < texels; ++i) {
        const unsigned char* from = image->pixels + i * size_t(image->channels);
        unsigned char* to = pixels + i * size_t(channels);
        // Colour always comes from the first three channels: going 4 to 3 drops alpha, going 3 to
        // 4 adds an opaque 255.
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
        if (channels == 4)
            to[3] = 255;
    }
    // The old pixels are freed only after the copy succeeded; on failure the image is left
    // untouched.
    mem_free(image->pixels);
    image->pixels = pixels;
    image->channels = channels;
    return true;
}

bool load_with_channels(const char* name, int channels, Image* out)
{
    if (!out)
        return false;
    if (!load_top_level(name, nullptr, 0, out))
        return false;
    // convert_channels fails only when allocation fails, hence the out-of-memory message.
    if (!convert_channels(out, channels)) {
        koru_log("Out of memory loading image '%.900s'\n", name);
        image_free(out);
        return false;
    }
    return true;
}

}  // namespace

void image_set_verbose(bool on)
{
    g_verbose = on;
}

bool image_load_rgb(const char* name, Image* out)
{
    return load_with_channels(name, 3, out);
}

bool image_load_rgba(const char* name, Image* out)
{
    return load_with_channels(name, 4, out);
}

bool image_load_pgm(const char* name, Image* out)
{
    if (!out)
        return false;
    *out = Image{};
    DataStream* stream = open_image(name);
    if (!stream)
        return false;
    ByteSource source = source_of_stream(stream);
    char token[16];
    bool decoded = false;
    // Only the binary "P5" and ASCII "P2" headers are accepted; the second character picks ASCII.
    if (read_token(&source, token) && (strcmp(token, "P5") == 0 || strcmp(token, "P2") == 0))
        decoded = decode_pgm(&source, token[1] == '2', name, out);
    else
        koru_log("Can't parse PGM header\n");
    stream_close(stream);
    return decoded;
}

bool image_load_grey16(const char* name, int* width, int* height, uint16_t** samples)
{
    if (!width || !height || !samples)
        return false;
    *samples = nullptr;
    DataStream* stream = open_image(name);
    if (!stream)
        return false;
    ByteSource source = source_of_stream(stream);
    bool decoded = decode_png_grey16(&source, name, width, height, samples);
    stream_close(stream);
    return decoded;
}

void image_free(Image* image)
{
    if (!image)
        return;
    mem_free(image->pixels);
    *image = Image{};
}

bool image_write_png(const char* name, const void* pixels, int width, int height, int channels,
                     int bit_depth)
{
    DataStream* stream = name ? stream_open(name, "wb") : nullptr;
    bool written = stream && encode_png(stream, pixels, width, height, channels, bit_depth);
    bool closed = stream_close(stream);
    // A close that fails also counts as a failed write.
    if (!written || !closed) {
        // A null name is logged as an empty one.
        koru_log("Can't write PNG '%.900s'\n", name ? name : "");
        return false;
    }
    return true;
}
