// RIPEMD-160 digests, compared everywhere as 40-digit lower-case hex text.
#pragma once
#include <cstddef>
#include <cstdint>

struct Ripemd160 {
    alignas(8) unsigned char state[128];  // nettle's context, kept opaque here
};

void ripemd160_begin(Ripemd160& context);
void ripemd160_add(Ripemd160& context, const void* data, size_t size);
// Writes the 40 hex digits and a terminating NUL.
void ripemd160_end(Ripemd160& context, char hex[41]);
// One-shot digest of a block of memory.
void ripemd160_hex(const void* data, size_t size, char hex[41]);
// The value of one hexadecimal digit of either case, -1 for any other
// character.
int hex_digit_value(char c);
