// Fuzzes the standings reader: the first byte of the input picks the field
// (0 to 159 robots) and the second the number of events, alternately ending
// rounds; the rest is the standings file. Then checks the positions, that
// every round ranks each rider once, that the points add up within the
// tables, that the next line-up places every rider in a slot of its own, and
// that the standings written back read the same.
#include "fuzz_scenery_support.h"

#include "race/series.h"

#include <string>
#include <vector>

namespace {

Series make_series(uint8_t robots, uint8_t events)
{
    Series s{};
    s.file = "fuzz.series";
    s.standings = "@fuzz.series_standings";
    for (int32_t k = 0; k < robots % kRiderSlots; k++)
        s.robots.push_back(20 + k % 80);
    for (int32_t e = 0; e < events % 8; e++) {
        SeriesEvent event{};
        for (int32_t i = 0; i < kSeriesTableSize; i++) {
            event.moto_points[size_t(i)] = kSeriesTableSize - i;
            event.round_points[size_t(i)] = e % 2 == 1 ? 2 * (kSeriesTableSize - i) : 0;
        }
        event.positions.fill(int32_t(s.robots.size()));
        s.events.push_back(event);
    }
    return s;
}

DataStream* open_text(const std::string& text)
{
    return fuzz::open_input(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void check_standings(Series& s)
{
    const int32_t riders = series_riders(s);
    fuzz::check(s.completed >= 0 && s.completed <= int32_t(s.events.size()));
    int64_t most = 0;
    for (int32_t e = 0; e < s.completed; e++) {
        const SeriesEvent& event = s.events[size_t(e)];
        for (int32_t r = 0; r < riders; r++)
            fuzz::check(event.positions[size_t(r)] >= 0 && event.positions[size_t(r)] < riders);
        if (!series_ends_round(event))
            continue;
        most += event.round_points[0];
        std::vector<bool> seen(size_t(riders), false);
        for (int32_t r = 0; r < riders; r++) {
            int32_t rank = event.round_ranks[size_t(r)];
            fuzz::check(rank >= 0 && rank < riders && !seen[size_t(rank)]);
            seen[size_t(rank)] = true;
        }
    }
    for (int32_t r = 0; r < riders; r++)
        fuzz::check(series_points(s, r) >= 0 && series_points(s, r) <= most);

    int32_t lineup[kRiderSlots];
    if (series_next_lineup(s, lineup)) {
        int32_t filled = 0;
        for (int32_t code : lineup)
            filled += code != kLineupDemoRider ? 1 : 0;
        fuzz::check(filled == riders);
    } else {
        fuzz::check(s.completed == int32_t(s.events.size()));
    }

    Series again = s;
    const std::string text = standings_text(s);  // the stream reads it in place
    DataStream* stream = open_text(text);
    fuzz::check(stream != nullptr);
    read_standings_from(stream, again);
    stream_close(stream);
    fuzz::check(again.completed == s.completed);
    for (int32_t e = 0; e < s.completed; e++)
        fuzz::check(again.events[size_t(e)].positions == s.events[size_t(e)].positions &&
                    again.events[size_t(e)].round_ranks == s.events[size_t(e)].round_ranks);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    Series series = make_series(data[0], data[1]);
    DataStream* stream = fuzz::open_input(data + 2, size - 2);
    if (!stream)
        return 0;
    read_standings_from(stream, series);
    stream_close(stream);
    check_standings(series);
    return 0;
}
