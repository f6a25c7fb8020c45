// Points series: a championship against a fixed field of roster robots over
// a list of events. Each event is one race (a moto) on a track of the track
// list; motos are grouped into rounds, the last moto of a round being the
// one whose round points table starts with a value other than 0. The player
// and the robots earn moto points by finishing position and series points by
// their rank in each round. The finishing positions of the completed events
// are kept in a standings file beside the series file, so a championship
// survives restarts and crashes.
//
// Series files arrive from other players, so they are hostile input: every
// count is bounded, and a file that does not read whole is no series at all.
#pragma once
#include "race/reset.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct DataStream;

// Points tables hold this many values in the file, with room for a position
// of every rider slot in memory (the rest are 0).
constexpr int32_t kSeriesTableSize = 40;
constexpr int32_t kMaxSeriesRobots = kRiderSlots - 1;  // the player needs a slot too
constexpr int32_t kSeriesTextSize = 1024;              // names, with their NUL
// Bounds that keep a race length and a line-up code inside int32.
constexpr int32_t kMaxSeriesMinutes = 100000;
constexpr int32_t kMaxSeriesRobotNumber = 1000000;
constexpr int32_t kSeriesMenuSize = 20;

using SeriesTable = std::array<int32_t, kRiderSlots>;

struct SeriesEvent {
    std::string name;
    int32_t track;  // index in the track list
    int32_t minutes, laps;
    SeriesTable moto_points;   // by finishing position
    SeriesTable round_points;  // by round rank; [0] != 0 ends a round here
    // Finishing position (0-based) of robot 0 .. n-1 and of the player (n);
    // n for a rider without a result.
    SeriesTable positions;
    // For the last moto of a round: each rider's rank in the round.
    SeriesTable round_ranks;
};

struct Series {
    std::string file;       // its file-index name, e.g. "national.series"
    std::string name;
    std::string standings;  // "@" + file + "_standings"
    int32_t completed;      // events with results, the first ones
    int32_t robot_skill;    // 0 Novice, 1 Amateur, 2 Expert
    std::vector<int32_t> robots;  // roster numbers; the player is rider robots.size()
    std::vector<SeriesEvent> events;
};

// The series list of the start-up, and the event being raced for points.
struct SeriesState {
    std::vector<Series> list;
    int32_t current;  // index in list, -1 none
    int32_t current_event;
};

extern SeriesState g_series;

bool series_ends_round(const SeriesEvent& event);
int32_t series_riders(const Series& series);  // robots + the player

// --- Files -----------------------------------------------------------------
// A series file is whitespace-separated tokens; a text is a word, or a
// string between double quotes, of at most 1,023 characters:
//   name  robot-count skill-word  robot-numbers...  event-count
//   then per event: name  track-folder  minutes laps  40 moto points
//   40 round points
// The skill word is "Novice", "Amateur" or anything else for Expert. A
// missing value, a robot count outside 0..159, a track folder that is not
// in the track list (looked up with `find_track`), a table of fewer than 40
// values or fewer events than counted makes the whole file unreadable
// (false; the record is then unspecified). With verbosity above 0 it logs
// "series <file> (<name>)" and "  event <track> (<event name>)" per event.
// The standings are not read here.
bool read_series_from(DataStream* stream, const char* file, Series& series, int verbosity,
                      int (*find_track)(const char* folder));
// The standings: one line per completed event of n + 1 numbers, position + 1
// of each robot and then of the player. Only complete lines count (n + 1
// integers ending in a line feed, and no more lines than events); a number
// outside 1 .. n + 1 is read as no result. The round ranks are worked out
// afterwards.
void read_standings_from(DataStream* stream, Series& series);
// Reads "@<file>" against the track list and its standings (none when the
// standings file is missing). False when the series file does not open or
// is malformed.
bool read_series(const char* file, Series& series, int verbosity);
// The standings file's text for the completed events.
std::string standings_text(const Series& series);
// Replaces the standings file in the home folder (else the data folder)
// whole through a new file and a rename, so a failed write leaves the last
// good one. False, after one log line, when it could not be written; the
// results are then only in memory.
bool write_standings(const Series& series);

// Reads every null-ended index name ending in ".series" into g_series.list,
// in index order, leaving out those that do not read; no current series.
void series_list_build(const char* const* index_names, int verbosity);
void series_list_free();

// --- Scoring ---------------------------------------------------------------
// Round ranks over the completed events: each rider's running total of moto
// points; at the last moto of a round the riders are ranked by total (ties:
// the better position in that moto, then the lower rider index) and the
// totals start again level.
void compute_round_ranks(Series& series);
// The sum over the completed rounds of the round points of the rider's rank.
int64_t series_points(const Series& series, int32_t rider);

// --- Events ----------------------------------------------------------------
// The line-up of the next event (codes of reset.h): in the first event robot
// k in slot k (code 1000 + its number) and the player in slot n; later the
// riders take the slots of the gate order in turn, from the last of the
// previous event (those without a result first) to its winner, robots
// before the player within one position. False when every event is done.
bool series_next_lineup(const Series& series, int32_t lineup[kRiderSlots]);
// The reset request of the next event: `lineup` filled and pointed to, its
// track, length (minutes of 128 tics a second) and laps, the series' robot
// skill, no playback; the rest (demo recording, the player's bike) from
// `base`. False when every event is done.
bool series_event_request(const Series& series, const ResetRequest& base, int32_t lineup[kRiderSlots],
                          ResetRequest* request);
// Runs the reset for the next event: its track, length and laps, the
// series' robot skill, no playback; the rest (demo recording, the player's
// bike) from `base`. False when every event is done or the track did not
// load. The caller selects the track in the Track setting.
bool start_next_event(const Series& series, const ResetRequest& base);
// Starting an event for points ("Enter Next Event"): nothing when series
// `index` is already the current one; otherwise it starts its next event
// and, when it started, makes it the current series with the current event
// = its completed events.
bool enter_series_event(int32_t index, const ResetRequest& base);
// Forgets every result; the standings file is rewritten at the next event
// recorded.
void reset_series_points(Series& series);

// One rider of a race's running order, as the race results give it.
enum class SeriesEntrant : int32_t { player, robot, other };
struct SeriesFinisher {
    SeriesEntrant entrant;
    int32_t rider_number;  // a robot's roster number
    bool finished_clean;   // the player has finished without a cutting penalty
};
// The running order of the race just run: penalised when the results are
// final, else raw.
struct SeriesResults {
    bool final;
    std::vector<SeriesFinisher> order;
};
// Records the current event's result when there is a current series whose
// completed events still equal the current event: places are counted down
// the order, the player taking one when the results are final or he has
// finished clean, a robot when its number is one of the series' robots not
// yet placed; every other rider has no result. Then the event counts as
// completed, the round ranks are worked out, the current series is cleared
// and the standings are written. Nothing otherwise.
void close_series_event(const SeriesResults& results);
// The race's own running order as series results (penalised once the
// results are final, else raw), handed to close_series_event. The reset,
// the running order when the results become final, and shutdown call it.
SeriesResults series_results_of_race();
void close_series_event_of_race();
