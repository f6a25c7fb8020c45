// Reading ".seq" texture animations: the header, the step sequence and the
// images, inline predictive data or PNG files named by the file. Playing
// them is the texture loader's.
#include "files/alloc.h"
#include "files/image_decode.h"
#include "files/stream.h"
#include "platform/log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Bounds on what a ".seq" header may ask for.
constexpr int kMaxSeqLength = 1 << 20;
constexpr int kMaxSeqImages = 4096;

// Three results, so the log can tell running out of data apart from a malformed number.
enum NumberRead { kNumberRead, kNotANumber, kNoMoreData };

NumberRead read_seq_number(ByteSource* source, int* value)
{
    char token[16];
    if (!read_token(source, token))
        return kNoMoreData;
    char* end = nullptr;
    errno = 0;
    // The whole token must parse in base 10, with an optional sign, and fit in int. "12x" and
    // "3000000000" are both kNotANumber.
    long number = strtol(token, &end, 10);
    if (*end != '\0' || errno != 0 || number < -2147483647L || number > 2147483647L)
        return kNotANumber;
    *value = int(number);
    return kNumberRead;
}

// Logs, frees what was read so far and returns false, so callers can return its result directly.
bool seq_failure(SeqFile* seq, const char* message)
{
    koru_log("%s", message);
    seq_free(seq);
    return false;
}

// One image of the file: inline "R6"/"R7" data or "PNG" and a file name.
// Logs its own failure.
bool read_seq_image(ByteSource* source, const char* name, bool open_frames, int frame, Image* out)
{
    char token[16];
    if (!read_token(source, token)) {
        koru_log("EOF while reading .seq\n");
        return false;
    }
    TextureFileKind kind = texture_file_kind(token);
    // Inline images decode from the same source, so the next image's token starts right after this
    // one's pixels.
    if (kind == kFilePredictiveRgb || kind == kFilePredictiveRgba)
        return decode_predictive(source, kind == kFilePredictiveRgb ? 3 : 4, name, out);
    // Any other token fails with the frame number, and so does "PNG" when frames may not be
    // opened.
    if (strcmp(token, "PNG") != 0 || !open_frames) {
        koru_log("Error reading .seq frame %d\n", frame);
        return false;
    }
    char png_name[1024];
    // The file name is the rest of the line, trimmed. Longer names are cut to 1023 bytes.
    if (!read_rest_of_line(source, png_name, sizeof png_name)) {
        koru_log("EOF while reading .seq\n");
        return false;
    }
    DataStream* stream = stream_open(png_name, "rb");
    if (!stream) {
        koru_log("Can't read %.900s\n", png_name);
        return false;
    }
    ByteSource png = source_of_stream(stream);
    bool decoded = decode_png(&png, png_name, out, nullptr);
    // The stream is closed whether or not decoding worked. Text chunks are not gathered for
    // frames.
    stream_close(stream);
    return decoded;
}

}  // namespace

void seq_free(SeqFile* seq)
{
    // image_count is only set after images was allocated, so the loop never walks a missing array.
    if (seq->images) {
        for (int i = 0; i < seq->image_count; ++i)
            image_free(&seq->images[i]);
    }
    mem_free(seq->images);
    mem_free(seq->sequence);
    *seq = SeqFile{};
}

bool read_seq(ByteSource* source, const char* name, bool open_frames, SeqFile* out)
{
    *out = SeqFile{};
    // Header order: step count, image count, period, then the loop flag, where any nonzero value
    // loops.
    int header[4];
    for (int& field : header) {
        NumberRead read = read_seq_number(source, &field);
        if (read == kNoMoreData)
            return seq_failure(out, "EOF while reading .seq\n");
        if (read == kNotANumber)
            return seq_failure(out, "Error reading .seq header\n");
    }
    // Example: "3 2 10 1 0 1 0" gives three steps over two images, period 10, looping, with the
    // sequence 0, 1, 0.
    if (header[0] <= 0 || header[0] > kMaxSeqLength || header[1] <= 0 ||
        header[1] > kMaxSeqImages || header[2] <= 0)
        return seq_failure(out, "Error reading .seq header\n");
    out->length = header[0];
    out->period = header[2];
    out->loop = header[3] != 0;
    out->sequence = static_cast<int*>(mem_alloc(sizeof(int) * size_t(out->length)));
    out->images = static_cast<Image*>(mem_calloc(size_t(header[1]), sizeof(Image)));
    if (!out->sequence || !out->images)
        return seq_failure(out, "Out of memory reading .seq\n");
    // Set only once both allocations have succeeded.
    out->image_count = header[1];
    for (int i = 0; i < out->length; ++i) {
        NumberRead read = read_seq_number(source, &out->sequence[i]);
        if (read == kNoMoreData)
            return seq_failure(out, "EOF while reading .seq\n");
        // Each step must name an existing image, 0 to image_count - 1.
        if (read == kNotANumber || out->sequence[i] < 0 || out->sequence[i] >= out->image_count)
            return seq_failure(out, "Error reading .seq sequence\n");
    }
    for (int i = 0; i < out->image_count; ++i) {
        Image& image = out->images[i];
        // read_seq_image has already logged, so only the freeing is left.
        if (!read_seq_image(source, name, open_frames, i, &image)) {
            seq_free(out);
            return false;
        }
        // Every image is compared with the first one; the first matches itself.
        if (image.width != out->images[0].width || image.height != out->images[0].height)
            return seq_failure(out, "Width/height mismatch reading .seq\n");
        if (image.channels != out->images[0].channels)
            return seq_failure(out, "Depth mismatch reading .seq\n");
    }
    return true;
}

bool decode_seq_memory(const void* data, size_t size, SeqFile* out)
{
    *out = SeqFile{};
    ByteSource source = source_of_memory(data, size);
    char token[16];
    // Only "ANIM1" files are taken here. open_frames is false, so any "PNG" frame fails.
    if (!read_token(&source, token) || texture_file_kind(token) != kFileAnimation)
        return false;
    return read_seq(&source, nullptr, false, out);
}
