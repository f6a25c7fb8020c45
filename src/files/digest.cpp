/*
 * Wraps nettle's RIPEMD-160 behind an opaque byte buffer: ripemd160_begin, any number of
 * ripemd160_add calls, then ripemd160_end writing lower-case hex. ripemd160_hex runs all three for
 * one block, and hex_digit_value reads such digits back.
 */
#include "files/digest.h"

#include <nettle/ripemd160.h>

// nettle's context is built in place inside Ripemd160::state, so the build stops if it ever needs
// more than the 128 bytes reserved.
static_assert(sizeof(ripemd160_ctx) <= sizeof(Ripemd160::state), "Ripemd160 too small for nettle's context");

static ripemd160_ctx* context_of(Ripemd160& c)
{
    return reinterpret_cast<ripemd160_ctx*>(c.state);
}

void ripemd160_begin(Ripemd160& context)
{
    ripemd160_init(context_of(context));
}

void ripemd160_add(Ripemd160& context, const void* data, size_t size)
{
    ripemd160_update(context_of(context), size, static_cast<const uint8_t*>(data));
}

void ripemd160_end(Ripemd160& context, char hex[41])
{
    uint8_t digest[RIPEMD160_DIGEST_SIZE];
    ripemd160_digest(context_of(context), sizeof digest, digest);
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < RIPEMD160_DIGEST_SIZE; i++) {
        // The high nibble is written first, so a byte 0x3f becomes '3' then 'f'.
        hex[2 * i] = digits[digest[i] >> 4];
        hex[2 * i + 1] = digits[digest[i] & 15];
    }
    hex[40] = '\0';
}

void ripemd160_hex(const void* data, size_t size, char hex[41])
{
    Ripemd160 context;
    ripemd160_begin(context);
    ripemd160_add(context, data, size);
    ripemd160_end(context, hex);
}

int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
