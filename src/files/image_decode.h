// Decoding texture files to pixels, with no GL: the byte source the readers
// share, the first-token sniffing of file kinds, the predictive "R6"/"R7"
// reader, the PPM and PGM readers, PNG reading and writing, and the ".seq"
// animation reader. For the image loaders here and the texture loader
// (render/texture.h), their tests and fuzz targets; the rest of the game
// goes through image.h and texture.h.
#pragma once

#include "files/image.h"

#include <cstddef>
#include <cstdint>

struct DataStream;

// Sides and texel counts beyond these are refused before any pixel buffer
// is made, so a damaged header cannot ask for gigabytes.
constexpr int kMaxImageSide = 32768;
constexpr int64_t kMaxImageTexels = int64_t(1) << 26;

// Where the readers take their bytes from: an open data stream, or a block
// of memory (tests and fuzz targets). One byte can be put back, which is how
// a header number leaves the byte that ended it for the next read.
struct ByteSource {
    DataStream* stream;  // null for memory
    const unsigned char* data;
    size_t size;
    size_t position;
    int put_back;  // -1 when none
};

ByteSource source_of_stream(DataStream* stream);
ByteSource source_of_memory(const void* data, size_t size);
// One byte, or -1 at the end.
int source_getc(ByteSource* source);
void source_ungetc(ByteSource* source, int c);
// Up to size bytes; short only at the end.
size_t source_read(ByteSource* source, void* out, size_t size);

// Skips white space and reads up to 15 further non-white bytes, like "%15s";
// the byte that ended the token is put back. False at the end of the data.
bool read_token(ByteSource* source, char token[16]);
// A decimal header number, after white space and any comment lines that
// begin with '#'; the byte that ended it is put back. False when no digit
// is found or the number is absurdly long.
bool read_header_number(ByteSource* source, int* value);
// The rest of the current line (its line feed consumed), trimmed of white
// space at both ends and cut to size - 1 bytes. False at the end of data
// when not even a line feed could be read.
bool read_rest_of_line(ByteSource* source, char* out, size_t size);
// Everything left, trimmed at both ends and cut to size - 1 bytes.
void read_rest_trimmed(ByteSource* source, char* out, size_t size);

// What a texture file holds, told by its first token.
enum TextureFileKind {
    kFilePng,             // anything not listed below
    kFilePredictiveRgb,   // "R6"
    kFilePredictiveRgba,  // "R7"
    kFilePpm,             // "P6", binary
    kFilePpmAscii,        // "P3"
    kFileAnimation,       // "ANIM1"
    kFileLink,            // "LINK"
};
TextureFileKind texture_file_kind(const char* token);

// The readers below start just after the magic token and give an image of
// level 0 only, pixels allocated with mem_alloc. On failure they log one
// line and leave *out empty. `name` only labels the log lines; it may be
// null.

// "R6" (3 channels) or "R7" (4 channels).
bool decode_predictive(ByteSource* source, int channels, const char* name, Image* out);
// "P6" (binary) or "P3" (ASCII), 3 channels; samples above 255 are scaled.
bool decode_ppm(ByteSource* source, bool ascii, const char* name, Image* out);
// "P5" (binary) or "P2" (ASCII), 1 channel.
bool decode_pgm(ByteSource* source, bool ascii, const char* name, Image* out);

// A PNG from the start of its file, as RGB or RGBA (palettes and low-bit
// grey expanded, 16-bit samples stripped, grey turned into RGB). With
// `text` the text chunks are appended to *text (a mem_alloc string, null
// when there were none). Logs "Can't read %.900s" with the name on failure.
bool decode_png(ByteSource* source, const char* name, Image* out, char** text);
// A greyscale PNG as native 16-bit samples; 8-bit samples are widened by 257.
bool decode_png_grey16(ByteSource* source, const char* name, int* width, int* height,
                       uint16_t** samples);
// Writes a PNG of 1 to 4 channels at 8 or 16 bits (16-bit samples given
// native) to an open stream.
bool encode_png(DataStream* stream, const void* pixels, int width, int height, int channels,
                int bit_depth);

// Appends text to a mem_alloc string (null counts as empty), with a line feed
// between the two parts. False, leaving *text as it was, when memory ran out.
bool append_text(char** text, const char* more);

// A ".seq" animation as read from its file: the images at their stored size
// (level 0 only), all of one size and channel count.
struct SeqFile {
    int length;  // steps in the sequence
    int image_count;
    int period;  // time units per step
    bool loop;
    int* sequence;  // image number of each step
    Image* images;
};
// Reads the rest of an "ANIM1" file. On failure logs the reason ("Error
// reading .seq frame %d", "EOF while reading .seq", "Width/height mismatch
// reading .seq", "Depth mismatch reading .seq", "Can't read %.900s", ...)
// and frees what it read. `name` labels the log lines of inline images (it
// may be null). Without `open_frames` a "PNG" frame is an error
// (memory sources name no files).
bool read_seq(ByteSource* source, const char* name, bool open_frames, SeqFile* out);
void seq_free(SeqFile* seq);

// Entry points for the fuzz targets: a whole file in memory, first token
// included. The first takes "P6", "P3", "P5" and "P2" files, the second "R6"
// and "R7" files, the third "ANIM1" files (with inline images only: a "PNG"
// frame names a data file, and none is opened from memory).
bool decode_netpbm_memory(const void* data, size_t size, Image* out);
bool decode_predictive_memory(const void* data, size_t size, Image* out);
bool decode_seq_memory(const void* data, size_t size, SeqFile* out);
