// Inside a DataStream: the record itself and the entry points the stream
// sources share (plain reads, gzip inflation, the formatted reader). Only
// the file layer and its tests include this.
#pragma once

#include "files/stream.h"

#include <cstdint>
#include <cstdio>
#include <zlib.h>

struct ScrambledReader;

// Bytes a loose file or a decompressed stream may deliver.
constexpr int32_t kUnlimitedLength = 0x7FFFFFFF;
constexpr size_t kInflateInputSize = 16384;
constexpr size_t kInflateWindowSize = 1024;

struct DataStream {
    FILE* file;               // the loose file or the archive holding the member
    int32_t base;             // offset of the data's first byte in `file`
    int32_t length;           // bytes that may be delivered
    int32_t position;         // bytes taken from the source so far
    int32_t pushed_back;      // byte read ahead by the formatted reader, -1 when none
    int32_t compressed;       // inflated from gzip
    int32_t scrambled;        // read through `reader`
    uint32_t stored_size;     // compressed bytes not yet read into `input`
    int32_t end_of_stream;    // the inflater reached the end of the deflate data
    z_stream inflater;        // raw-deflate decoder
    unsigned char input[kInflateInputSize];
    unsigned char window[kInflateWindowSize];  // inflated bytes not yet delivered
    unsigned char* read_pointer;               // next undelivered byte in `window`
    ScrambledReader* reader;
    unsigned char* window_end;  // end of the inflated bytes in `window`
    int32_t inflater_started;   // inflateEnd is owed
};

// Makes a stream of data that starts at the current position of `file` and
// spans `available` bytes of it. `member_size` >= 0 bounds delivery to that
// many bytes (an archive member); -1 means a loose file. `base` is where the
// data starts, for seeking. Takes over the file: on failure it is closed.
DataStream* stream_attach(FILE* file, int32_t base, int32_t member_size, int64_t available, bool compressed,
                          bool scrambled);

// Stored bytes of the data: through the scrambled reader when there is one,
// else straight from the file.
size_t stream_source_read(DataStream& stream, void* out, size_t size);

// gzip member handling (stream_gzip.cpp). Start reads and checks the member
// header and readies the inflater; false when the header is short or wrong.
bool inflater_start(DataStream& stream);
// Up to `size` inflated bytes; short at the end of the deflate data or on a
// decoding error.
size_t inflater_read(DataStream& stream, unsigned char* out, size_t size);
void inflater_end(DataStream& stream);
