// The game's MT19937 against the standard library's, the derived values and
// the shuffle.
#include "sim/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <random>
#include <vector>

TEST(sim_random, matches_the_standard_generator_for_many_seeds)
{
    const uint32_t seeds[] = {0u, 1u, 5489u, 19650218u, 0x7fffffffu, 0x80000000u, 0xffffffffu, 1700000000u};
    for (uint32_t seed : seeds) {
        random_seed(seed);
        std::mt19937 oracle(seed);
        for (int i = 0; i < 10000; i++) {
            uint32_t expected = oracle();
            uint32_t got = random_next();
            ASSERT_EQ(got, expected) << "seed " << seed << " draw " << i;
        }
    }
}

// The standard's own check value: the 10,000th output for the default seed.
TEST(sim_random, ten_thousandth_output_of_the_default_seed)
{
    random_seed(5489u);
    uint32_t r = 0;
    for (int i = 0; i < 10000; i++)
        r = random_next();
    EXPECT_EQ(r, 4123659995u);
}

TEST(sim_random, unseeded_generator_uses_the_customary_seed)
{
    RandomState saved = g_random;
    g_random.index = -1;
    std::mt19937 oracle(5489u);
    EXPECT_EQ(random_next(), oracle());
    EXPECT_EQ(random_next(), oracle());
    g_random = saved;
}

TEST(sim_random, same_second_same_sequence)
{
    time_t before = time(nullptr);
    uint32_t seed = random_seed_from_clock();
    time_t after = time(nullptr);
    EXPECT_GE(seed, uint32_t(before));
    EXPECT_LE(seed, uint32_t(after));
    std::vector<uint32_t> first;
    for (int i = 0; i < 100; i++)
        first.push_back(random_next());
    // A second reset within that second seeds the same way.
    random_seed(seed);
    for (int i = 0; i < 100; i++)
        EXPECT_EQ(random_next(), first[i]) << i;
    std::mt19937 oracle(seed);
    EXPECT_EQ(first[0], oracle());
}

TEST(sim_random, unit_value)
{
    EXPECT_EQ(random_unit(0u), 0.0);
    EXPECT_EQ(random_unit(0x80000000u), 0.0);  // the top bit is dropped
    EXPECT_EQ(random_unit(0x40000000u), 0.5);
    EXPECT_EQ(random_unit(0xffffffffu), 2147483647.0 / 2147483648.0);
    EXPECT_LT(random_unit(0xffffffffu), 1.0);
    // The scaled forms the callers use are exact multiples of it.
    uint32_t r = 0x5a5a5a5au;
    EXPECT_EQ(random_unit(r) * 2.0, double(r & 0x7fffffffu) * 0x1p-30);
    EXPECT_EQ(random_unit(r) * 0.5, double(r & 0x7fffffffu) * 0x1p-32);
    EXPECT_EQ(random_unit(r) * 0.375, double(r & 0x7fffffffu) * 3.0 * 0x1p-34);
}

TEST(sim_random, spread_percent_and_pick)
{
    EXPECT_EQ(random_spread(0u), -0.5);
    EXPECT_EQ(random_spread(0xff000000u), -0.5);  // only the low 24 bits count
    EXPECT_EQ(random_spread(0x800000u), 0.0);
    EXPECT_EQ(random_spread(0xffffffu), 0.5 - 0x1p-24);
    EXPECT_EQ(random_percent(0u), 0);
    EXPECT_EQ(random_percent(199u), 99);
    EXPECT_EQ(random_percent(0xffffffffu), int32_t(4294967295u % 100u));
    EXPECT_EQ(random_pick(0xffffu, 7), 0);       // the low half is ignored
    EXPECT_EQ(random_pick(0x00050000u, 7), 5);
    EXPECT_EQ(random_pick(0x00090000u, 7), 2);
    EXPECT_EQ(random_pick(0xffffffffu, 79), int32_t(65535u % 79u));
}

namespace {

// The shuffle rule worked by hand against the standard generator.
std::vector<int32_t> shuffled_by_hand(uint32_t seed, int32_t count)
{
    std::mt19937 oracle(seed);
    std::vector<int32_t> v(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; i++)
        v[size_t(i)] = i;
    for (int32_t n = count - 1; n >= 1; n--) {
        uint32_t r = oracle();
        int32_t j = int32_t((r / 65536u) % uint32_t(n));
        std::swap(v[size_t(n)], v[size_t(j)]);
    }
    return v;
}

}  // namespace

TEST(sim_random, shuffle_follows_the_rule)
{
    for (uint32_t seed : {1u, 42u, 1700000000u}) {
        int32_t entries[80];
        for (int32_t i = 0; i < 80; i++)
            entries[i] = i;
        random_seed(seed);
        random_shuffle(entries, 80);
        std::vector<int32_t> expected = shuffled_by_hand(seed, 80);
        for (int32_t i = 0; i < 80; i++)
            ASSERT_EQ(entries[i], expected[size_t(i)]) << "seed " << seed << " entry " << i;
        // It used exactly 79 outputs.
        std::mt19937 oracle(seed);
        oracle.discard(79);
        EXPECT_EQ(random_next(), oracle());
    }
}

TEST(sim_random, shuffle_is_one_cycle_through_all_entries)
{
    random_seed(2024u);
    for (int round = 0; round < 20; round++) {
        int32_t entries[80];
        for (int32_t i = 0; i < 80; i++)
            entries[i] = i;
        random_shuffle(entries, 80);
        std::vector<int32_t> sorted(entries, entries + 80);
        std::sort(sorted.begin(), sorted.end());
        for (int32_t i = 0; i < 80; i++)
            ASSERT_EQ(sorted[size_t(i)], i) << "not a permutation";
        // The pick never lands on the current end, so following the
        // permutation from 0 visits every entry before coming back.
        int32_t at = 0;
        int32_t steps = 0;
        do {
            at = entries[at];
            steps++;
        } while (at != 0 && steps <= 80);
        EXPECT_EQ(steps, 80) << "round " << round;
    }
}

TEST(sim_random, shuffle_of_one_or_none_draws_nothing)
{
    random_seed(7u);
    int32_t one[1] = {5};
    random_shuffle(one, 1);
    random_shuffle(one, 0);
    EXPECT_EQ(one[0], 5);
    std::mt19937 oracle(7u);
    EXPECT_EQ(random_next(), oracle());
}
