// The robot roster: the 80 computer riders a race can line up, each with a
// rider number, an autopilot personality, a bike and optional pictures. At
// every reset the order is shuffled and robots are handed out in it.
#pragma once
#include <cstdint>

constexpr int32_t kRosterSize = 80;

struct RosterEntry {
    const char* number;          // "20" to "99"
    const char* personality;     // an autopilot personality's name
    const char* bike;            // a bike table name
    // Texture names of the pictures; null keeps the default.
    const char* rider_picture;   // riding gear
    const char* helmet_picture;
    const char* bike_picture;
    const char* wheel_picture;
};

struct RobotRoster {
    int32_t order[kRosterSize];  // entry numbers in the order robots are handed out
    int32_t next;                // position of the next robot to hand out
};

extern RobotRoster g_roster;

// Entry `entry` (0..kRosterSize-1) of the fixed table.
const RosterEntry& roster_entry(int32_t entry);

// Shuffles the order in place with the game's generator (random_shuffle) and
// starts handing out from its first position. Each reset shuffles the order
// the previous reset left.
void roster_shuffle();
// The entry at the next position. After the last position the order starts
// again from the first, so a field larger than the roster repeats riders.
int32_t roster_take_next();
// The next entry whose bike name contains `part` (for example "125"): the
// first such entry from the next position on is swapped into the next
// position and handed out. When none is left there the order starts again;
// -1 when no entry at all matches.
int32_t roster_take_bike(const char* part);
// The entry whose rider number is `number`, swapped into the next position
// and handed out (an entry already handed out since the shuffle is handed
// out again and stays where it is); -1 when no entry has that number.
int32_t roster_take_number(int32_t number);
