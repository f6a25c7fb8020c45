// The robot roster's table and the order robots are handed out in.
#include "sim/robot_roster.h"

#include "sim/random.h"

#include <cstdlib>
#include <cstring>

namespace {

// Rider number, personality, bike; riding gear, helmet, bike and wheel
// pictures.
const RosterEntry kRoster[kRosterSize] = {
    {"20", "birch", "crf450(2018)", "@rider_body-red.png", nullptr, "@crf450v2017-red.png", nullptr},
    {"21", "cedar", "yz250f(2018)", nullptr, "@rider_head-white.png", nullptr, nullptr},
    {"22", "alder", "kx450f(2018)", nullptr, nullptr, nullptr, "@wheels-yellow.png"},
    {"23", "birch", "250sxf(2018)", "@rider_body-white.png", nullptr, nullptr, nullptr},
    {"24", "cedar", "rmz450(2018)", nullptr, nullptr, nullptr, nullptr},
    {"25", "birch", "cr125", nullptr, "@rider_head-red.png", "@cr125-blue.png", nullptr},
    {"26", "birch", "fc450(2018)", "@rider_body-yellow.png", nullptr, nullptr, nullptr},
    {"27", "cedar", "kx250f(2017)", nullptr, nullptr, nullptr, nullptr},
    {"28", "alder", "yz450f(2017)", nullptr, nullptr, nullptr, "@wheels-orange.png"},
    {"29", "birch", "crf250(2018)", "@rider_body-black.png", "@rider_head-green.png", nullptr, nullptr},
    {"30", "birch", "450sxf(2017)", nullptr, nullptr, nullptr, nullptr},
    {"31", "alder", "yz125", nullptr, nullptr, nullptr, nullptr},
    {"32", "birch", "rmz250(2018)", "@rider_body-orange.png", nullptr, nullptr, nullptr},
    {"33", "cedar", "kx125", nullptr, "@rider_head-blue.png", nullptr, nullptr},
    {"34", "alder", "350sxf(2017)", nullptr, nullptr, nullptr, "@wheels-green.png"},
    {"35", "birch", "fc250(2018)", "@rider_body-blue.png", nullptr, nullptr, nullptr},
    {"36", "cedar", "crf450(2017)", nullptr, nullptr, nullptr, nullptr},
    {"37", "alder", "250sxf(2017)", nullptr, "@rider_head-orange.png", nullptr, nullptr},
    {"38", "birch", "yz450f(2018)", "@rider_body-green.png", nullptr, nullptr, nullptr},
    {"39", "cedar", "rm125", nullptr, nullptr, nullptr, nullptr},
    {"40", "birch", "kx450f(2016)", nullptr, nullptr, nullptr, "@wheels-white.png"},
    {"41", "birch", "crf250(2016)", "@rider_body-red.png", "@rider_head-black.png", nullptr, nullptr},
    {"42", "cedar", "125sx", nullptr, nullptr, nullptr, nullptr},
    {"43", "alder", "yz250(2012)", nullptr, nullptr, nullptr, nullptr},
    {"44", "birch", "450sxf(2018)", "@rider_body-white.png", nullptr, "@450sxfv2016-orange.png", nullptr},
    {"45", "birch", "kx250f(2018)", nullptr, "@rider_head-yellow.png", nullptr, nullptr},
    {"46", "alder", "rmz450(2017)", nullptr, nullptr, nullptr, "@wheels-black.png"},
    {"47", "birch", "yz250f(2017)", "@rider_body-yellow.png", nullptr, nullptr, nullptr},
    {"48", "cedar", "cr250(2007)", nullptr, nullptr, nullptr, nullptr},
    {"49", "alder", "crf450(2016)", nullptr, "@rider_head-white.png", nullptr, nullptr},
    {"50", "birch", "250sx(2012)", "@rider_body-black.png", nullptr, nullptr, nullptr},
    {"51", "cedar", "fc450(2017)", nullptr, nullptr, nullptr, nullptr},
    {"52", "alder", "yz250f(2016)", nullptr, nullptr, nullptr, "@wheels-blue.png"},
    {"53", "birch", "kx450f(2017)", "@rider_body-orange.png", "@rider_head-red.png", nullptr, nullptr},
    {"54", "cedar", "rm250(2008)", nullptr, nullptr, nullptr, nullptr},
    {"55", "birch", "crf250(2017)", nullptr, nullptr, nullptr, nullptr},
    {"56", "birch", "450sxf(2016)", "@rider_body-blue.png", nullptr, nullptr, nullptr},
    {"57", "cedar", "kx250(2006)", nullptr, "@rider_head-green.png", nullptr, nullptr},
    {"58", "alder", "rmz250(2017)", nullptr, nullptr, nullptr, "@wheels-red.png"},
    {"59", "birch", "yz450f(2016)", "@rider_body-green.png", nullptr, nullptr, nullptr},
    {"60", "birch", "cr125", nullptr, nullptr, "@cr125-white.png", "@wheels-black.png"},
    {"61", "alder", "250sxf(2016)", nullptr, "@rider_head-blue.png", nullptr, nullptr},
    {"62", "birch", "crf450(2013)", "@rider_body-red.png", nullptr, nullptr, nullptr},
    {"63", "cedar", "kx125", nullptr, nullptr, nullptr, nullptr},
    {"64", "alder", "yz250f(2013)", nullptr, nullptr, nullptr, "@wheels-yellow.png"},
    {"65", "birch", "350sxf(2013)", "@rider_body-white.png", "@rider_head-orange.png", nullptr, nullptr},
    {"66", "cedar", "rmz450(2016)", nullptr, nullptr, nullptr, nullptr},
    {"67", "alder", "yz125", nullptr, nullptr, nullptr, nullptr},
    {"68", "birch", "crf250(2013)", "@rider_body-yellow.png", nullptr, nullptr, nullptr},
    {"69", "cedar", "kx250f(2016)", nullptr, "@rider_head-black.png", nullptr, nullptr},
    {"70", "birch", "450sxf(2013)", nullptr, nullptr, nullptr, "@wheels-orange.png"},
    {"71", "birch", "rm125", "@rider_body-black.png", nullptr, nullptr, nullptr},
    {"72", "cedar", "yz450f(2013)", nullptr, nullptr, nullptr, nullptr},
    {"73", "alder", "rmz250(2016)", nullptr, "@rider_head-yellow.png", nullptr, nullptr},
    {"74", "birch", "kx450f(2013)", "@rider_body-orange.png", nullptr, nullptr, nullptr},
    {"75", "birch", "fc250(2017)", nullptr, nullptr, nullptr, nullptr},
    {"76", "alder", "crf450(2011)", nullptr, nullptr, nullptr, "@wheels-green.png"},
    {"77", "birch", "125sx", "@rider_body-blue.png", "@rider_head-white.png", nullptr, nullptr},
    {"78", "cedar", "kx250f(2013)", nullptr, nullptr, nullptr, nullptr},
    {"79", "alder", "yz250f(2009)", nullptr, nullptr, nullptr, nullptr},
    {"80", "birch", "rmz450(2013)", "@rider_body-green.png", nullptr, nullptr, nullptr},
    {"81", "cedar", "250sxf(2013)", nullptr, "@rider_head-red.png", nullptr, nullptr},
    {"82", "alder", "yz450f(2011)", nullptr, nullptr, nullptr, "@wheels-white.png"},
    {"83", "birch", "crf250(2009)", "@rider_body-red.png", nullptr, nullptr, nullptr},
    {"84", "cedar", "450sxf(2011)", nullptr, nullptr, nullptr, nullptr},
    {"85", "birch", "yz125", nullptr, "@rider_head-green.png", nullptr, nullptr},
    {"86", "birch", "kx450f(2011)", "@rider_body-white.png", nullptr, nullptr, nullptr},
    {"87", "cedar", "rmz250(2013)", nullptr, nullptr, nullptr, nullptr},
    {"88", "alder", "350sxf(2011)", nullptr, nullptr, nullptr, "@wheels-black.png"},
    {"89", "birch", "crf250(2008)", "@rider_body-yellow.png", "@rider_head-blue.png", nullptr, nullptr},
    {"90", "birch", "rmz450(2011)", nullptr, nullptr, nullptr, nullptr},
    {"91", "alder", "kx250f(2009)", nullptr, nullptr, nullptr, nullptr},
    {"92", "birch", "yz250f_se(2006)", "@rider_body-black.png", nullptr, nullptr, nullptr},
    {"93", "cedar", "cr125", nullptr, "@rider_head-orange.png", nullptr, nullptr},
    {"94", "alder", "250sxf(2009)", nullptr, nullptr, nullptr, "@wheels-blue.png"},
    {"95", "birch", "rs50cr", "@rider_body-orange.png", nullptr, nullptr, nullptr},
    {"96", "cedar", "rs50yz", nullptr, nullptr, nullptr, nullptr},
    {"97", "alder", "rs50kx", nullptr, "@rider_head-black.png", nullptr, nullptr},
    {"98", "birch", "rs50rm", "@rider_body-blue.png", nullptr, nullptr, nullptr},
    {"99", "cedar", "yz250f(2008)", nullptr, nullptr, nullptr, nullptr},
};

// Gives the identity order, with entry i at position i and next at 0. Because the function is
// constexpr, g_roster is constant-initialized, so this order is in place before any dynamic
// initializer runs and stays until the first roster_shuffle.
constexpr RobotRoster roster_in_table_order()
{
    RobotRoster roster = {};
    for (int32_t i = 0; i < kRosterSize; i++)
        roster.order[i] = i;
    roster.next = 0;
    return roster;
}

// Every take calls this first, so take_from always sees next in 0..kRosterSize-1. Once the last
// position has been handed out, next is 80 and the following take starts again at position 0,
// using the current, already-swapped order.
void wrap_next()
{
    if (g_roster.next >= kRosterSize || g_roster.next < 0)
        g_roster.next = 0;
}

// Brings the entry at `position` to the next position and hands it out.
int32_t take_from(int32_t position)
{
    // The swap keeps the rule that positions before next hold entries handed out this round and
    // positions from next on hold those still to come. Example: order 5,9,2,7 with next 1;
    // take_from(3) gives 5,7,2,9, sets next to 2 and returns 7. When position equals next the swap
    // changes nothing.
    int32_t entry = g_roster.order[position];
    g_roster.order[position] = g_roster.order[g_roster.next];
    g_roster.order[g_roster.next] = entry;
    // next may reach kRosterSize here; wrap_next brings it back at the start of the next take.
    g_roster.next++;
    return entry;
}

// Returns a position in the order, not an entry number, or -1. The match is a plain substring
// test, so "125" finds cr125, yz125, kx125, rm125 and 125sx alike, and "250" also matches 250sxf
// and yz250f names.
int32_t find_bike_from(const char* part, int32_t first)
{
    // Only positions from first to the end are scanned.
    for (int32_t p = first; p < kRosterSize; p++) {
        if (strstr(kRoster[g_roster.order[p]].bike, part))
            return p;
    }
    return -1;
}

}  // namespace

// Shared by every function here. take_from changes the order only by swapping two positions, and
// roster_shuffle changes it only through random_shuffle.
RobotRoster g_roster = roster_in_table_order();

// There is no range check. entry must be a value returned by a take that is not -1, or otherwise
// lie in 0..kRosterSize-1.
const RosterEntry& roster_entry(int32_t entry)
{
    return kRoster[entry];
}

void roster_shuffle()
{
    // Shuffles whatever order the earlier takes left. Setting next to 0 then marks every position
    // as not yet handed out.
    random_shuffle(g_roster.order, kRosterSize);
    g_roster.next = 0;
}

int32_t roster_take_next()
{
    wrap_next();
    // Takes the entry already at next. take_from's swap is with itself, so only next moves.
    return take_from(g_roster.next);
}

int32_t roster_take_bike(const char* part)
{
    wrap_next();
    // The first search covers only the positions not yet handed out this round.
    int32_t position = find_bike_from(part, g_roster.next);
    if (position < 0) {
        // None left in this round: start the order again, unless no entry
        // matches at all.
        position = find_bike_from(part, 0);
        if (position < 0)
            return -1;
        // This restarts the round. With next at 0, take_from swaps the found entry into position 0
        // and every other position counts as still to come. Example: next is 78, no "rs50" bike
        // sits at 78 or 79, but one sits at 10; it moves to 0 and next becomes 1.
        g_roster.next = 0;
    }
    return take_from(position);
}

int32_t roster_take_number(int32_t number)
{
    wrap_next();
    for (int32_t p = 0; p < kRosterSize; p++) {
        // The rider number text is read with atoi, so "20" matches 20. Every position is scanned,
        // whether handed out or not, and the first match wins.
        if (atoi(kRoster[g_roster.order[p]].number) != number)
            continue;
        // Already handed out this time: hand it out again where it is, so
        // no rider still to come is swapped behind the next position.
        if (p < g_roster.next)
            return g_roster.order[p];
        // An entry not yet handed out is swapped into next, as in roster_take_next, and next
        // advances.
        return take_from(p);
    }
    return -1;
}
