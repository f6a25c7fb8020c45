// MT19937: the 32-bit Mersenne Twister with its standard parameters and
// tempering, and the few ways the game turns an output into a value.
#include "sim/random.h"

#include <ctime>

namespace {

constexpr int32_t kShift = 397;  // the middle word of the recurrence
constexpr uint32_t kMatrix = 0x9908b0dfu;
constexpr uint32_t kUpperBit = 0x80000000u;
constexpr uint32_t kLowerBits = 0x7fffffffu;

// Refills all 624 words from the previous ones.
void regenerate(RandomState& state)
{
    uint32_t* w = state.words;
    for (int32_t i = 0; i < kRandomStateWords; i++) {
        uint32_t y = (w[i] & kUpperBit) | (w[(i + 1) % kRandomStateWords] & kLowerBits);
        uint32_t next = w[(i + kShift) % kRandomStateWords] ^ (y >> 1);
        if (y & 1u)
            next ^= kMatrix;
        w[i] = next;
    }
    state.index = 0;
}

}  // namespace

// A fixed seed until the first reset, so anything drawn before one still
// gets a proper sequence.
RandomState g_random = {{}, -1};

void random_seed(uint32_t seed)
{
    g_random.words[0] = seed;
    for (int32_t i = 1; i < kRandomStateWords; i++) {
        uint32_t previous = g_random.words[i - 1];
        g_random.words[i] = 1812433253u * (previous ^ (previous >> 30)) + uint32_t(i);
    }
    g_random.index = kRandomStateWords;
}

uint32_t random_next()
{
    if (g_random.index < 0)
        random_seed(5489u);
    if (g_random.index >= kRandomStateWords)
        regenerate(g_random);
    uint32_t y = g_random.words[g_random.index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

uint32_t random_seed_from_clock()
{
    uint32_t seed = uint32_t(uint64_t(time(nullptr)));
    random_seed(seed);
    return seed;
}

double random_unit(uint32_t r)
{
    return double(r & 0x7fffffffu) * (1.0 / 2147483648.0);
}

double random_spread(uint32_t r)
{
    return double(r & 0xffffffu) * (1.0 / 16777216.0) - 0.5;
}

int32_t random_percent(uint32_t r)
{
    return int32_t(r % 100u);
}

int32_t random_pick(uint32_t r, int32_t n)
{
    return int32_t((r >> 16) % uint32_t(n));
}

void random_shuffle(int32_t* entries, int32_t count)
{
    for (int32_t n = count - 1; n >= 1; n--) {
        int32_t other = random_pick(random_next(), n);
        int32_t kept = entries[n];
        entries[n] = entries[other];
        entries[other] = kept;
    }
}
