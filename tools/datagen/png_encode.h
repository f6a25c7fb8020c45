// PNG and gzip encoding for generated data, with fixed settings so that the
// same pixels always give the same bytes: zlib at one compression level, one
// filter rule, no time or text chunks, and a gzip header with no name and a
// zero time stamp.
#pragma once
#include "archive.h"

#include <cstdint>
#include <vector>

// A non-interlaced PNG. `samples` holds width x height x channels values row
// by row, top row first; channels is 1 (grey), 2 (grey and alpha), 3 (RGB) or
// 4 (RGBA); bit_depth is 8 or 16 (each sample then below 256 or 65536).
Bytes png_encode(const std::vector<uint16_t>& samples, int width, int height, int channels, int bit_depth);

// The common 8-bit case.
Bytes png_encode8(const std::vector<unsigned char>& samples, int width, int height, int channels);

// A gzip file holding `data` as one member.
Bytes gzip_encode(const Bytes& data);
