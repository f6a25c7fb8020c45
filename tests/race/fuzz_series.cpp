// Fuzzes the series file reader with the input as the whole file, against a
// track list of two folders, then checks what a series that reads must
// hold and that its first line-up places every rider once.
#include "fuzz_scenery_support.h"

#include "race/series.h"

#include <cstring>
#include <set>

namespace {

int find_track(const char* folder)
{
    if (strcmp(folder, "a") == 0)
        return 0;
    return strcmp(folder, "b") == 0 ? 1 : -1;
}

void check_series(Series& s)
{
    const int32_t riders = series_riders(s);
    fuzz::check(riders >= 1 && riders <= kRiderSlots);
    fuzz::check(int32_t(s.name.size()) < kSeriesTextSize);
    fuzz::check(s.robot_skill >= 0 && s.robot_skill <= 2);
    fuzz::check(s.standings == "@" + s.file + "_standings");
    for (int32_t number : s.robots)
        fuzz::check(number >= 0 && number <= kMaxSeriesRobotNumber);
    for (const SeriesEvent& e : s.events) {
        fuzz::check(e.track == 0 || e.track == 1);
        fuzz::check(e.minutes >= 0 && e.minutes <= kMaxSeriesMinutes && e.laps >= 0);
        fuzz::check(int32_t(e.name.size()) < kSeriesTextSize);
        for (int32_t i = kSeriesTableSize; i < kRiderSlots; i++)
            fuzz::check(e.moto_points[size_t(i)] == 0 && e.round_points[size_t(i)] == 0);
        for (int32_t r = 0; r < riders; r++)
            fuzz::check(e.positions[size_t(r)] == riders - 1);
    }
    int32_t lineup[kRiderSlots];
    s.completed = 0;
    if (!series_next_lineup(s, lineup)) {
        fuzz::check(s.events.empty());
        return;
    }
    int32_t filled = 0;
    for (int32_t code : lineup)
        filled += code != kLineupDemoRider ? 1 : 0;
    fuzz::check(filled == riders);
    fuzz::check(lineup[riders - 1] == kLineupLocal);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DataStream* stream = fuzz::open_input(data, size);
    if (!stream)
        return 0;
    Series series;
    bool read = read_series_from(stream, "fuzz.series", series, 0, find_track);
    stream_close(stream);
    if (read)
        check_series(series);
    return 0;
}
