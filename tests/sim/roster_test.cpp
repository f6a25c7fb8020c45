// The robot roster: its table and how robots are handed out.
#include "sim/bike_table.h"
#include "sim/random.h"
#include "sim/robot_roster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

void reset_order()
{
    for (int32_t i = 0; i < kRosterSize; i++)
        g_roster.order[i] = i;
    g_roster.next = 0;
}

bool is_permutation_of_entries()
{
    std::vector<int32_t> v(g_roster.order, g_roster.order + kRosterSize);
    std::sort(v.begin(), v.end());
    for (int32_t i = 0; i < kRosterSize; i++) {
        if (v[size_t(i)] != i)
            return false;
    }
    return true;
}

}  // namespace

TEST(sim_roster, table)
{
    std::set<std::string> numbers;
    int with_125 = 0;
    int with_250 = 0;
    int pictures = 0;
    for (int32_t i = 0; i < kRosterSize; i++) {
        const RosterEntry& e = roster_entry(i);
        SCOPED_TRACE(e.number);
        numbers.insert(e.number);
        EXPECT_EQ(atoi(e.number), 20 + i);
        std::string personality = e.personality;
        EXPECT_TRUE(personality == "alder" || personality == "birch" || personality == "cedar");
        EXPECT_GE(bike_lookup(e.bike), 0) << e.bike;
        with_125 += strstr(e.bike, "125") != nullptr;
        with_250 += strstr(e.bike, "250") != nullptr;
        for (const char* picture : {e.rider_picture, e.helmet_picture, e.bike_picture, e.wheel_picture}) {
            if (picture) {
                pictures++;
                EXPECT_EQ(picture[0], '@');
            }
        }
        // A bike picture belongs to the bike's graphics.
        if (e.bike_picture) {
            std::string prefix = bike_graphics_prefix(bike_lookup(e.bike));
            EXPECT_EQ(std::string(e.bike_picture).rfind("@" + prefix, 0), 0u) << e.bike_picture;
        }
    }
    EXPECT_EQ(numbers.size(), size_t(kRosterSize));
    EXPECT_TRUE(numbers.count("20"));
    EXPECT_TRUE(numbers.count("99"));
    // Enough of each for a field of one class.
    EXPECT_GE(with_125, 10);
    EXPECT_GE(with_250, 20);
    EXPECT_GT(pictures, 0);
}

TEST(sim_roster, shuffle_follows_the_generator)
{
    reset_order();
    random_seed(1234u);
    roster_shuffle();
    EXPECT_TRUE(is_permutation_of_entries());
    EXPECT_EQ(g_roster.next, 0);
    // The same rule by hand: for n from 79 down to 1 swap n with (r / 65536) mod n.
    std::mt19937 oracle(1234u);
    std::vector<int32_t> expected(kRosterSize);
    for (int32_t i = 0; i < kRosterSize; i++)
        expected[size_t(i)] = i;
    for (int32_t n = kRosterSize - 1; n >= 1; n--)
        std::swap(expected[size_t(n)], expected[size_t((oracle() / 65536u) % uint32_t(n))]);
    for (int32_t i = 0; i < kRosterSize; i++)
        EXPECT_EQ(g_roster.order[i], expected[size_t(i)]) << i;

    // Each reset shuffles what the last one left; the same second repeats.
    std::vector<int32_t> first(g_roster.order, g_roster.order + kRosterSize);
    roster_shuffle();
    EXPECT_TRUE(is_permutation_of_entries());
    EXPECT_NE(std::vector<int32_t>(g_roster.order, g_roster.order + kRosterSize), first);
    reset_order();
    random_seed(1234u);
    roster_shuffle();
    EXPECT_EQ(std::vector<int32_t>(g_roster.order, g_roster.order + kRosterSize), first);
}

TEST(sim_roster, handing_out)
{
    reset_order();
    random_seed(99u);
    roster_shuffle();
    std::vector<int32_t> shuffled(g_roster.order, g_roster.order + kRosterSize);
    EXPECT_EQ(roster_take_next(), shuffled[0]);
    EXPECT_EQ(roster_take_next(), shuffled[1]);

    // A 125 request brings the first 125 from here on forward.
    size_t wanted = 2;
    while (!strstr(roster_entry(shuffled[wanted]).bike, "125"))
        wanted++;
    int32_t got = roster_take_bike("125");
    EXPECT_EQ(got, shuffled[wanted]);
    EXPECT_EQ(g_roster.order[2], got);
    if (wanted != 2) {
        EXPECT_EQ(g_roster.order[wanted], shuffled[2]);  // swapped, not lost
    }
    EXPECT_TRUE(is_permutation_of_entries());
    EXPECT_EQ(g_roster.next, 3);

    // By number: rider "57" is entry 37.
    int32_t by_number = roster_take_number(57);
    EXPECT_EQ(by_number, 37);
    EXPECT_EQ(g_roster.order[3], 37);
    EXPECT_EQ(roster_take_number(57), 37);  // already out: handed out again
    EXPECT_EQ(g_roster.next, 4);
    EXPECT_EQ(roster_take_number(19), -1);
    EXPECT_EQ(roster_take_number(100), -1);
    EXPECT_EQ(roster_take_bike("no such bike"), -1);
    EXPECT_EQ(g_roster.next, 4);  // a request that finds nothing changes nothing
    EXPECT_TRUE(is_permutation_of_entries());

    // A field larger than the roster starts over.
    std::set<int32_t> seen;
    for (int32_t i = 4; i < kRosterSize; i++)
        seen.insert(roster_take_next());
    EXPECT_EQ(seen.size(), size_t(kRosterSize - 4));
    EXPECT_EQ(roster_take_next(), g_roster.order[0]);
    EXPECT_EQ(g_roster.next, 1);

    // Every 125 of the roster can be asked for in turn; then they repeat.
    reset_order();
    int count_125 = 0;
    for (int32_t i = 0; i < kRosterSize; i++)
        count_125 += strstr(roster_entry(i).bike, "125") != nullptr;
    std::set<int32_t> all_125;
    for (int i = 0; i < count_125; i++) {
        int32_t e = roster_take_bike("125");
        ASSERT_GE(e, 0);
        EXPECT_TRUE(strstr(roster_entry(e).bike, "125"));
        all_125.insert(e);
    }
    EXPECT_EQ(all_125.size(), size_t(count_125));
    int32_t again = roster_take_bike("125");
    EXPECT_TRUE(all_125.count(again));
    EXPECT_TRUE(is_permutation_of_entries());
    reset_order();
}
