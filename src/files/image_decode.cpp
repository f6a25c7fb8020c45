// The byte source, token and header reading, and the predictive and Netpbm
// readers. PNG is in image_png.cpp, ".seq" in image_seq.cpp.
#include "files/image_decode.h"

#include "files/alloc.h"
#include "files/stream.h"
#include "platform/log.h"

#include <algorithm>
#include <cstring>

namespace {

// Only the six C-locale white-space bytes count. The end-of-data value -1 is not white space, so
// every loop that skips white space stops at the end.
bool is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Gives log lines a label when a reader runs on a memory source, whose name is null.
const char* label(const char* name)
{
    return name ? name : "(memory)";
}

// The sides are checked first, and the product is taken in 64 bits. So 32768 x 32768 (2^30 texels)
// passes the side test, fails against kMaxImageTexels (2^26) and never overflows int.
bool size_allowed(int width, int height)
{
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
        int64_t(width) * height <= kMaxImageTexels;
}

// A pixel buffer that grows with the rows actually read, so a header that
// promises more than its file holds costs no more memory than the file.
struct RowBuffer {
    unsigned char* pixels;
    size_t capacity;
    size_t total;  // what the header promised
};

// Grows to at least twice the old capacity and at least 64 KiB, but never past the promised total.
// Example: 1000-texel RGB rows (3000 bytes) with 100 rows promised (300000): row 0 gets 65536, row
// 21 needs 66000 and gets 131072, and later growth stops at 300000. A 4x4 grey image (total 16)
// gets exactly 16. When mem_realloc fails, the old block stays in place for fail_rows to free.
bool reserve_rows(RowBuffer* buffer, size_t needed)
{
    if (needed <= buffer->capacity)
        return true;
    size_t grown = std::max({needed, buffer->capacity * 2, size_t(65536)});
    grown = std::min(grown, buffer->total);
    auto* bigger = static_cast<unsigned char*>(mem_realloc(buffer->pixels, grown));
    if (!bigger)
        return false;
    buffer->pixels = bigger;
    buffer->capacity = grown;
    return true;
}

// Frees the rows read so far. Both readers call it before each failing return once the first
// reserve has been made.
void fail_rows(RowBuffer* buffer)
{
    mem_free(buffer->pixels);
    buffer->pixels = nullptr;
}

// Netpbm images: "P6"/"P3" (3 channels) and "P5"/"P2" (1 channel).
bool decode_netpbm(ByteSource* source, bool ascii, int channels, const char* name, Image* out)
{
    // Width, height and maxval are read in that order through read_header_number, so '#' comment
    // lines may sit between them.
    const char* kind = channels == 3 ? "PPM" : "PGM";
    *out = Image{};
    int width = 0, height = 0, maxval = 0;
    if (!read_header_number(source, &width) || !read_header_number(source, &height) || width <= 0 ||
        height <= 0) {
        koru_log("Can't get %s dimensions\n", kind);
        return false;
    }
    // From maxval 256 upward, every binary sample takes two bytes, most significant first.
    if (!read_header_number(source, &maxval) || maxval < 1 || maxval > 65535) {
        koru_log("Can't parse %s header\n", kind);
        return false;
    }
    if (!size_allowed(width, height)) {
        koru_log("%s image '%.900s' too large (%dx%d)\n", kind, label(name), width, height);
        return false;
    }
    // Binary samples start after exactly one white-space byte.
    if (!ascii && !is_space(source_getc(source))) {
        koru_log("Can't parse %s header\n", kind);
        return false;
    }
    // Only binary data uses sample_bytes. ASCII samples are decimal numbers of up to nine digits,
    // whatever maxval is.
    const int sample_bytes = maxval > 255 ? 2 : 1;
    const size_t row = size_t(width) * size_t(channels);
    // total is the whole size the header promises. reserve_rows only grows toward it, row by row,
    // so memory follows the rows actually present.
    RowBuffer buffer = {nullptr, 0, row * size_t(height)};
    for (int y = 0; y < height; ++y) {
        // Room for rows 0..y is secured before row y is written.
        if (!reserve_rows(&buffer, row * size_t(y + 1))) {
            fail_rows(&buffer);
            koru_log("Out of memory reading %s image '%.900s'\n", kind, label(name));
            return false;
        }
        unsigned char* p = buffer.pixels + row * size_t(y);
        for (size_t i = 0; i < row; ++i) {
            int value = 0;
            bool ok;
            if (ascii) {
                ok = read_header_number(source, &value);
            } else if (sample_bytes == 1) {
                value = source_getc(source);
                ok = value >= 0;
            } else {
                unsigned char pair[2];
                ok = source_read(source, pair, 2) == 2;
                value = pair[0] << 8 | pair[1];
            }
            if (!ok) {
                fail_rows(&buffer);
                koru_log("Can't read %s pixels of '%.900s'\n", kind, label(name));
                return false;
            }
            // Samples above maxval are cut to maxval, then rescaled to 0..255 with rounding. With
            // maxval 1023, a sample of 512 becomes (512*255 + 511) / 1023 = 128. At maxval 255
            // samples are stored as read. The largest product, 65535 * 255, fits in int.
            value = std::min(value, maxval);
            if (maxval != 255)
                value = (value * 255 + maxval / 2) / maxval;
            p[i] = (unsigned char)value;
        }
    }
    // out is filled only here; every failure leaves the empty Image set at the start.
    out->width = width;
    out->height = height;
    out->channels = channels;
    out->pixels = buffer.pixels;
    return true;
}

}  // namespace

ByteSource source_of_stream(DataStream* stream)
{
    // A put_back of -1 means no byte is put back.
    return ByteSource{stream, nullptr, 0, 0, -1};
}

ByteSource source_of_memory(const void* data, size_t size)
{
    return ByteSource{nullptr, static_cast<const unsigned char*>(data), size, 0, -1};
}

int source_getc(ByteSource* source)
{
    // A put-back byte is returned before anything new from the stream or memory.
    if (source->put_back >= 0) {
        int c = source->put_back;
        source->put_back = -1;
        return c;
    }
    if (source->stream)
        return stream_getc(source->stream);
    if (source->position >= source->size)
        return -1;
    // data is unsigned, so bytes come back as 0..255 and never collide with the -1 end value.
    return source->data[source->position++];
}

void source_ungetc(ByteSource* source, int c)
{
    // Only one byte is held; a second ungetc before a getc replaces the first.
    source->put_back = c;
}

size_t source_read(ByteSource* source, void* out, size_t size)
{
    auto* bytes = static_cast<unsigned char*>(out);
    size_t got = 0;
    // The put-back byte goes first, so it stays in its original order ahead of the bytes that
    // followed it.
    if (size > 0 && source->put_back >= 0) {
        bytes[got++] = (unsigned char)source->put_back;
        source->put_back = -1;
    }
    if (source->stream)
        return got + stream_read(source->stream, bytes + got, size - got);
    // A memory source copies what is left and gives a short count at the end.
    size_t n = std::min(size - got, source->size - source->position);
    memcpy(bytes + got, source->data + source->position, n);
    source->position += n;
    return got + n;
}

bool read_token(ByteSource* source, char token[16])
{
    int c;
    do {
        c = source_getc(source);
    } while (is_space(c));
    int length = 0;
    // Stops at white space, at the end or after 15 bytes. A longer word has its 16th byte put
    // back, so the next read continues inside that word.
    while (c >= 0 && !is_space(c) && length < 15) {
        token[length++] = char(c);
        c = source_getc(source);
    }
    token[length] = '\0';
    // The byte that ended the token goes back to the source for the caller's next read.
    if (c >= 0)
        source_ungetc(source, c);
    return length > 0;
}

bool read_header_number(ByteSource* source, int* value)
{
    // Alternates between skipping white space and skipping '#' comments up to their line feed, so
    // "  # a\n# b\n 12" yields 12.
    int c = source_getc(source);
    for (;;) {
        while (is_space(c))
            c = source_getc(source);
        if (c != '#')
            break;
        while (c >= 0 && c != '\n')
            c = source_getc(source);
    }
    if (c < '0' || c > '9') {
        if (c >= 0)
            source_ungetc(source, c);
        return false;
    }
    int64_t number = 0;
    int digits = 0;
    while (c >= '0' && c <= '9') {
        // At most nine digits (999999999) are taken, so the number always fits in int; a tenth
        // digit gives false.
        number = number * 10 + (c - '0');
        if (++digits > 9)
            return false;
        c = source_getc(source);
    }
    // After a binary header the put-back byte is the single separator that the readers consume
    // next.
    if (c >= 0)
        source_ungetc(source, c);
    *value = int(number);
    return true;
}

namespace {

// Cuts white space off both ends of a NUL-terminated buffer in place.
void trim(char* text)
{
    // Trailing white space is cut first, so the memmove moves the shortened string and its
    // terminator: length - start + 1 bytes.
    size_t length = strlen(text);
    while (length > 0 && is_space((unsigned char)text[length - 1]))
        text[--length] = '\0';
    size_t start = 0;
    while (is_space((unsigned char)text[start]))
        ++start;
    memmove(text, text + start, length - start + 1);
}

}  // namespace

bool read_rest_of_line(ByteSource* source, char* out, size_t size)
{
    size_t length = 0;
    // Only an immediate end of data gives false. A last line with no line feed is still returned.
    int c = source_getc(source);
    if (c < 0) {
        out[0] = '\0';
        return false;
    }
    while (c >= 0 && c != '\n') {
        // Bytes past size - 1 are dropped but still consumed up to the line feed, so the next read
        // starts on the next line. A carriage return before the line feed is removed by trim.
        if (length + 1 < size)
            out[length++] = char(c);
        c = source_getc(source);
    }
    out[length] = '\0';
    trim(out);
    return true;
}

void read_rest_trimmed(ByteSource* source, char* out, size_t size)
{
    size_t length = 0;
    int c = source_getc(source);
    while (is_space(c))
        c = source_getc(source);
    // Unlike read_rest_of_line it does not stop at line feeds: it reads until the end or a full
    // buffer and leaves anything beyond unread.
    while (c >= 0 && length + 1 < size) {
        out[length++] = char(c);
        c = source_getc(source);
    }
    out[length] = '\0';
    trim(out);
}

// Matches are exact and case-sensitive. Any other token, "P5" and "P2" among them, is reported as
// kFilePng.
TextureFileKind texture_file_kind(const char* token)
{
    if (strcmp(token, "R7") == 0)
        return kFilePredictiveRgba;
    if (strcmp(token, "R6") == 0)
        return kFilePredictiveRgb;
    if (strcmp(token, "P6") == 0)
        return kFilePpm;
    if (strcmp(token, "P3") == 0)
        return kFilePpmAscii;
    if (strcmp(token, "ANIM1") == 0)
        return kFileAnimation;
    if (strcmp(token, "LINK") == 0)
        return kFileLink;
    return kFilePng;
}

bool decode_predictive(ByteSource* source, int channels, const char* name, Image* out)
{
    // Used only to put the format's digit into log lines.
    const int magic = channels == 3 ? 6 : 7;
    *out = Image{};
    int width = 0, height = 0;
    if (!read_header_number(source, &width) || !read_header_number(source, &height) || width <= 0 ||
        height <= 0) {
        koru_log("Can't get R%d dimensions of '%.900s'\n", magic, label(name));
        return false;
    }
    if (!size_allowed(width, height)) {
        koru_log("R%d image '%.900s' too large (%dx%d)\n", magic, label(name), width, height);
        return false;
    }
    // Exactly one separator byte, whatever it is.
    if (source_getc(source) < 0) {
        koru_log("Can't read R%d pixels of '%.900s'\n", magic, label(name));
        return false;
    }
    const size_t row = size_t(width) * size_t(channels);
    RowBuffer buffer = {nullptr, 0, row * size_t(height)};
    for (int y = 0; y < height; ++y) {
        if (!reserve_rows(&buffer, row * size_t(y + 1))) {
            fail_rows(&buffer);
            koru_log("Out of memory reading R%d image '%.900s'\n", magic, label(name));
            return false;
        }
        unsigned char* p = buffer.pixels + row * size_t(y);
        // Each row is read raw into place and then decoded in place. This works because the
        // predictor only looks at bytes already decoded: earlier in this row, or in the row above.
        if (source_read(source, p, row) != row) {
            fail_rows(&buffer);
            koru_log("Can't read R%d pixels of '%.900s'\n", magic, label(name));
            return false;
        }
        // Each stored byte is the difference from a prediction made from
        // texels already decoded: left on the first row, above at the start
        // of a row, else the plane through left, above and above-left.
        const unsigned char* up = y > 0 ? p - row : nullptr;
        for (size_t i = 0; i < row; ++i) {
            int prediction;
            if (!up)
                prediction = i >= size_t(channels) ? p[i - channels] : 0;
            else if (i < size_t(channels))
                prediction = up[i];
            else
                prediction = std::clamp(p[i - channels] + up[i] - up[i - channels], 0, 255);
            // The addition wraps modulo 256 through the unsigned char cast: a stored 200 on a
            // prediction of 100 gives 44. With left 100, above 120 and above-left 90, the plane
            // predicts 130. Left means channels bytes back, so each channel is predicted from its
            // own kind.
            p[i] = (unsigned char)(p[i] + prediction);
        }
    }
    out->width = width;
    out->height = height;
    out->channels = channels;
    out->pixels = buffer.pixels;
    return true;
}

bool decode_ppm(ByteSource* source, bool ascii, const char* name, Image* out)
{
    return decode_netpbm(source, ascii, 3, name, out);
}

bool decode_pgm(ByteSource* source, bool ascii, const char* name, Image* out)
{
    return decode_netpbm(source, ascii, 1, name, out);
}

bool append_text(char** text, const char* more)
{
    // A null *text counts as empty.
    size_t old_length = *text ? strlen(*text) : 0;
    size_t more_length = strlen(more);
    // The line feed goes between the parts only when both are non-empty. "a" plus "b" becomes
    // "a\nb"; "" plus "b" becomes "b".
    size_t separator = old_length > 0 && more_length > 0 ? 1 : 0;
    auto* joined = static_cast<char*>(mem_realloc(*text, old_length + separator + more_length + 1));
    if (!joined)
        return false;
    if (separator)
        joined[old_length] = '\n';
    // Copies the terminator of more as well, so the result is always NUL-terminated.
    memcpy(joined + old_length + separator, more, more_length + 1);
    *text = joined;
    return true;
}

bool decode_netpbm_memory(const void* data, size_t size, Image* out)
{
    *out = Image{};
    ByteSource source = source_of_memory(data, size);
    char token[16];
    if (!read_token(&source, token))
        return false;
    // The token's second character picks ASCII ("P3", "P2") over binary.
    if (strcmp(token, "P6") == 0 || strcmp(token, "P3") == 0)
        return decode_ppm(&source, token[1] == '3', nullptr, out);
    if (strcmp(token, "P5") == 0 || strcmp(token, "P2") == 0)
        return decode_pgm(&source, token[1] == '2', nullptr, out);
    return false;
}

bool decode_predictive_memory(const void* data, size_t size, Image* out)
{
    *out = Image{};
    ByteSource source = source_of_memory(data, size);
    char token[16];
    if (!read_token(&source, token))
        return false;
    // Any token but "R6" or "R7" is refused here without a log line.
    TextureFileKind kind = texture_file_kind(token);
    if (kind != kFilePredictiveRgb && kind != kFilePredictiveRgba)
        return false;
    return decode_predictive(&source, kind == kFilePredictiveRgb ? 3 : 4, nullptr, out);
}
