// Series files, standings files and the series list.
#include "race/series.h"

#include "files/folders.h"
#include "files/replace_file.h"
#include "files/stream.h"
#include "platform/log.h"
#include "race/track_list.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Matched case-insensitively at the end of index names.
constexpr char kSeriesExtension[] = ".series";
constexpr char kStandingsSuffix[] = "_standings";

// Skips white space; the next byte, -1 at the end.
int skip_space(DataStream* stream)
{
    int c = stream_getc(stream);
    while (c != -1 && isspace(c))
        c = stream_getc(stream);
    return c;
}

// A word, or a string between double quotes, of at most 1,023 characters.
// A longer one, or a quote that never closes, does not read.
bool read_text(DataStream* stream, std::string& text)
{
    text.clear();
    int c = skip_space(stream);
    if (c == -1)
        return false;
    // A quoted text runs to the next double quote with no escapes, so it may hold spaces and line
    // feeds; the closing quote is consumed.
    if (c == '"') {
        for (c = stream_getc(stream); c != '"'; c = stream_getc(stream)) {
            // At most kSeriesTextSize - 1 = 1,023 characters, so the text plus its NUL fits the
            // name size.
            if (c == -1 || int32_t(text.size()) >= kSeriesTextSize - 1)
                return false;
            text += char(c);
        }
        return true;
    }
    // A word ends at white space, which is read and dropped, or at the end of the data, which
    // still counts as read.
    while (c != -1 && !isspace(c)) {
        if (int32_t(text.size()) >= kSeriesTextSize - 1)
            return false;
        text += char(c);
        c = stream_getc(stream);
    }
    return true;
}

bool read_int(DataStream* stream, int32_t* value)
{
    // The leading space skips any white space, line feeds included, so values may be spread over
    // lines.
    return stream_scanf(stream, " %d", value) == 1;
}

bool read_table(DataStream* stream, SeriesTable& table)
{
    // Cleared first: slots past the 40 read values stay 0.
    table.fill(0);
    for (int32_t i = 0; i < kSeriesTableSize; i++)
        if (!read_int(stream, &table[size_t(i)]))
            return false;
    return true;
}

int32_t skill_of(const std::string& word)
{
    if (word == "Novice")
        return 0;
    if (word == "Amateur")
        return 1;
    // Any other word, including another capitalisation of the two, means Expert.
    return 2;
}

bool read_event(DataStream* stream, SeriesEvent& event, int32_t riders, int verbosity,
                int (*find_track)(const char*))
{
    std::string folder;
    if (!read_text(stream, event.name) || !read_text(stream, folder))
        return false;
    // A negative index from find_track means the folder is not in the track list.
    event.track = find_track(folder.c_str());
    if (event.track < 0)
        return false;
    if (!read_int(stream, &event.minutes) || !read_int(stream, &event.laps))
        return false;
    // The minutes bound keeps minutes * 60 * 128 inside int32; laps has only a lower bound.
    if (event.minutes < 0 || event.minutes > kMaxSeriesMinutes || event.laps < 0)
        return false;
    if (!read_table(stream, event.moto_points) || !read_table(stream, event.round_points))
        return false;
    // Every rider starts at position riders - 1 = n, no result, until standings fill it.
    event.positions.fill(riders - 1);
    event.round_ranks.fill(0);
    if (verbosity > 0)
        koru_log("  event %s (%s)\n", folder.c_str(), event.name.c_str());
    return true;
}

// One line of the standings into `positions`: exactly `riders` integers.
bool parse_standings_line(const std::string& line, int32_t riders, SeriesTable& positions)
{
    const char* at = line.c_str();
    // Defaults to no result for any rider the line does not reach before a failure.
    positions.fill(riders - 1);
    // E.g. riders = 3 and "2 1 9": positions 1, 0 and 2, the 9 being out of range and so no
    // result.
    for (int32_t i = 0; i < riders; i++) {
        char* end = nullptr;
        errno = 0;
        // strtol skips leading white space, so numbers may be separated by any spaces or tabs.
        long value = strtol(at, &end, 10);
        if (end == at || errno == ERANGE)
            return false;
        at = end;
        // Position + 1; anything else is no result.
        positions[size_t(i)] = value >= 1 && value <= riders ? int32_t(value - 1) : riders - 1;
    }
    while (*at && isspace(uint8_t(*at)))
        at++;
    // Trailing white space, such as the space standings_text writes after each number, is allowed;
    // any further text fails the line.
    return *at == '\0';
}

bool ends_with(const char* s, const char* tail)
{
    size_t n = strlen(s), m = strlen(tail);
    // Case-insensitive, so ".SERIES" also matches.
    return n >= m && strcasecmp(s + n - m, tail) == 0;
}

}  // namespace

bool read_series_from(DataStream* stream, const char* file, Series& series, int verbosity,
                      int (*find_track)(const char*))
{
    // Clears the record so nothing of a previous series survives a partial read.
    series = Series{};
    series.file = file ? file : "";
    // E.g. file "national.series" gives "@national.series_standings".
    series.standings = "@" + series.file + kStandingsSuffix;
    if (!read_text(stream, series.name))
        return false;
    if (verbosity > 0)
        koru_log("series %s (%s)\n", series.file.c_str(), series.name.c_str());
    int32_t robots = 0;
    std::string skill;
    if (!read_int(stream, &robots) || !read_text(stream, skill))
        return false;
    if (robots < 0 || robots > kMaxSeriesRobots)
        return false;
    series.robot_skill = skill_of(skill);
    for (int32_t k = 0; k < robots; k++) {
        int32_t number = 0;
        if (!read_int(stream, &number) || number < 0 || number > kMaxSeriesRobotNumber)
            return false;
        series.robots.push_back(number);
    }
    int32_t events = 0;
    if (!read_int(stream, &events) || events < 0)
        return false;
    // Each event is read before it is kept, so a huge count costs nothing
    // until the file really holds that many.
    for (int32_t e = 0; e < events; e++) {
        SeriesEvent event;
        // Passes n + 1 riders so each event's positions start at no result.
        if (!read_event(stream, event, series_riders(series), verbosity, find_track))
            return false;
        series.events.push_back(std::move(event));
    }
    return true;
}

void read_standings_from(DataStream* stream, Series& series)
{
    const int32_t riders = series_riders(series);
    series.completed = 0;
    std::string line;
    // A line cannot be longer than this and hold a sane number per rider.
    const size_t longest = size_t(riders) * 24 + 64;
    for (int c = stream_getc(stream); c != -1; c = stream_getc(stream)) {
        if (c != '\n') {
            // An overlong line stops reading; the events before it keep their results.
            if (line.size() > longest)
                break;
            line += char(c);
            continue;
        }
        // More lines than events: the extra ones are ignored.
        if (series.completed >= int32_t(series.events.size()))
            break;
        SeriesEvent& event = series.events[size_t(series.completed)];
        // The first bad line ends the standings; later lines, even good ones, are not read, and a
        // last line without a line feed never counts.
        if (!parse_standings_line(line, riders, event.positions))
            break;
        series.completed++;
        line.clear();
    }
    // Whatever did not make a whole line means no result there.
    for (size_t e = size_t(series.completed); e < series.events.size(); e++)
        series.events[e].positions.fill(riders - 1);
    compute_round_ranks(series);
}

bool read_series(const char* file, Series& series, int verbosity)
{
    std::string name = std::string("@") + (file ? file : "");
    // The series file is opened by its "@" name, read, then closed before the standings are looked
    // at.
    DataStream* stream = stream_open(name.c_str(), "rb");
    if (!stream)
        return false;
    bool good = read_series_from(stream, file, series, verbosity, track_find);
    stream_close(stream);
    if (!good)
        return false;
    DataStream* standings = stream_open(series.standings.c_str(), "rb");
    if (standings) {
        read_standings_from(standings, series);
        stream_close(standings);
    } else {
        // No standings file: no event is completed.
        series.completed = 0;
        compute_round_ranks(series);
    }
    return true;
}

std::string standings_text(const Series& series)
{
    std::string text;
    const int32_t riders = series_riders(series);
    for (int32_t e = 0; e < series.completed && e < int32_t(series.events.size()); e++) {
        // Position + 1 followed by a space, the form parse_standings_line reads back; a line feed
        // ends each event.
        for (int32_t r = 0; r < riders; r++)
            text += std::to_string(series.events[size_t(e)].positions[size_t(r)] + 1) + " ";
        text += "\n";
    }
    return text;
}

bool write_standings(const Series& series)
{
    std::string tried;
    int error = 0;
    // data_file_replace reports the path it tried and the error; an empty path means none was
    // tried, so the log names the standings instead.
    if (data_file_replace(series.standings.c_str(), standings_text(series), &tried, &error))
        return true;
    if (tried.empty())
        koru_log("Can't write the standings file %s\n", series.standings.c_str());
    else
        koru_log("Can't write the standings file %s: %s\n", tried.c_str(), strerror(error));
    return false;
}

void series_list_build(const char* const* index_names, int verbosity)
{
    // Clears the old list and the current series before reading.
    series_list_free();
    // A null array is taken as empty.
    for (const char* const* name = index_names; name && *name; name++) {
        if (!ends_with(*name, kSeriesExtension))
            continue;
        Series series;
        if (read_series(*name, series, verbosity))
            g_series.list.push_back(std::move(series));
    }
}

void series_list_free()
{
    // Swapping with an empty vector also releases the list's storage.
    std::vector<Series>().swap(g_series.list);
    g_series.current = -1;
    g_series.current_event = -1;
}
