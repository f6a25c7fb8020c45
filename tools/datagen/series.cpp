#include "series.h"

#include "sim/robot_roster.h"

#include <cstdio>

namespace {

// Points by finishing position, as national championships award them; the
// other places of the 40-value table score nothing.
constexpr int kPoints[] = {25, 22, 20, 18, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
constexpr int kTableSize = 40;
// Nineteen robots and the player fill a start gate of twenty abreast.
constexpr int kRobots = 19;

struct Moto {
    const char* name;
    const char* track;
    int minutes, laps;
    bool ends_round;
};

// Two motos a round, each round on one of the release's tracks.
constexpr Moto kMotos[] = {
    {"Round 1 Hillside, Moto 1", "hillside", 0, 3, false},
    {"Round 1 Hillside, Moto 2", "hillside", 0, 3, true},
    {"Round 2 Stadium, Moto 1", "stadium", 0, 5, false},
    {"Round 2 Stadium, Moto 2", "stadium", 0, 5, true},
    {"Round 3 Hillside, Moto 1", "hillside", 0, 3, false},
    {"Round 3 Hillside, Moto 2", "hillside", 0, 3, true},
};

std::string table(bool scored)
{
    std::string line;
    for (int i = 0; i < kTableSize; i++) {
        int value = scored && i < int(sizeof kPoints / sizeof kPoints[0]) ? kPoints[i] : 0;
        line += std::to_string(value) + (i + 1 < kTableSize ? " " : "\n");
    }
    return line;
}

}  // namespace

std::string national_series_text()
{
    std::string text = "\"National Championship\"\n";
    text += std::to_string(kRobots) + " Amateur\n";
    // Every fourth entry of the roster, for a field on a mix of bikes.
    for (int k = 0; k < kRobots; k++)
        text += std::string(roster_entry(k * (kRosterSize / (kRobots + 1))).number) + (k + 1 < kRobots ? " " : "\n");
    text += std::to_string(sizeof kMotos / sizeof kMotos[0]) + "\n";
    for (const Moto& m : kMotos) {
        char line[256];
        snprintf(line, sizeof line, "\"%s\" %s %d %d\n", m.name, m.track, m.minutes, m.laps);
        text += line;
        text += table(true);
        text += table(m.ends_round);
    }
    return text;
}

bool add_series(Archive& archive)
{
    return archive_add(archive, kReleaseSeriesName, bytes_of(national_series_text()));
}
