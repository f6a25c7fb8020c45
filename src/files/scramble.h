// Scrambled data files (".scram"): a small container that keeps shipped data
// from being read casually with a text editor. It is obfuscation, not
// protection: the key travels in the container.
//
// Container layout (all integers little-endian):
//   bytes 0-7    magic "SLSCRAM1"
//   bytes 8-11   plain length P, uint32
//   bytes 12-19  key K, uint64
//   bytes 20-    P enciphered bytes
// Byte i of the contents is plain[i] XOR keystream[i]. The keystream is the
// splitmix64 sequence seeded with K: for block b = 0, 1, 2, ... the state
// advances by 0x9E3779B97F4A7C15 and the mixed 64-bit output gives keystream
// bytes 8b..8b+7, least significant byte first. Anything after the P
// enciphered bytes is ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

constexpr size_t kScrambleHeaderSize = 20;

struct ScrambledReader;

// Reads the container header from `file` at its current position. `available`
// is how many bytes of the file from there belong to the container; a header
// that is short, has the wrong magic or records more plain bytes than
// `available` leaves room for is invalid and gives null. The reader reads the
// file sequentially from then on and never seeks.
ScrambledReader* scrambled_reader_open(FILE* file, uint64_t available);
// Up to `size` deciphered bytes, never past the recorded plain length.
// Returns the count; 0 at the end or when the file runs short.
size_t scrambled_reader_read(ScrambledReader* reader, void* out, size_t size);
uint32_t scrambled_reader_plain_length(const ScrambledReader* reader);
// Frees the reader; the file stays open and belongs to the caller.
void scrambled_reader_close(ScrambledReader* reader);

// Builds a whole container for `size` plain bytes with the given key.
// False when the data is too large for the 32-bit plain length.
bool scramble_buffer(const void* plain, size_t size, uint64_t key, std::vector<unsigned char>& container);
