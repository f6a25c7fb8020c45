// Random numbers: the one 32-bit Mersenne Twister (MT19937) the whole game
// draws from. The simulation itself is deterministic; only roost, the offline
// start time, robot timing and the robot line-up draw from here, and the
// generator is reseeded from the wall clock at every track reset, so those
// differ between runs while two resets in the same second repeat exactly.
#pragma once
#include <cstdint>

constexpr int32_t kRandomStateWords = 624;

struct RandomState {
    uint32_t words[kRandomStateWords];
    // Next word to temper; kRandomStateWords means the words are used up and
    // are regenerated first, -1 that nothing has seeded the generator yet (it
    // then seeds itself with the customary 5489).
    int32_t index;
};

extern RandomState g_random;

// The standard initialisation from a 32-bit seed (multiplier 1812433253).
void random_seed(uint32_t seed);
// The next 32-bit output.
uint32_t random_next();
// Seeds from the wall clock in whole seconds (the low 32 bits) and returns
// the seed. A track reset calls this.
uint32_t random_seed_from_clock();

// Derived values, each from one raw output r.
// (r & 0x7fffffff) * 2^-31: uniform in [0, 1). Callers scale it: robot timing
// by 2 (0..2 s), 0.5 and 0.375; the offline race start is 13 s + 2 * this.
double random_unit(uint32_t r);
// (r & 0xffffff) * 2^-24 - 0.5: uniform in [-0.5, 0.5), roost spread per axis.
double random_spread(uint32_t r);
// r mod 100: the roost density remainder test.
int32_t random_percent(uint32_t r);
// (r / 65536) mod n, n > 0: the shuffle's pick; the high half of the word is
// the better half of a raw output for small ranges.
int32_t random_pick(uint32_t r, int32_t n);

// Shuffles count entries in place: for n from count - 1 down to 1 the entry
// at n is swapped with entry random_pick(random_next(), n). The pick never
// lands on n itself, so every entry moves and the result is one single cycle
// through all entries.
void random_shuffle(int32_t* entries, int32_t count);
