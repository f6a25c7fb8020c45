// The "timing_gates" file and the arithmetic of sequence positions.
#include "race/timing_gates.h"

#include "files/stream.h"
#include "platform/log.h"
#include "race/race_messages.h"
#include "race/scenery.h"
#include "race/scenery_text.h"
#include "terrain/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

TimingGates g_timing;

// The default statue names, used when a gate line gives fewer than three names; write_timing_gates
// compares against them to decide whether a gate's names need writing at all.
const char kGateModel[] = "@startgate.rg";
const char kGatePicture[] = "@startgate.ppm";
const char kGateShape[] = "@startgate.shp";

namespace {

constexpr char kCheckpointsToken[] = "checkpoints:";
// A gate line holds four numbers and three names of at most 1,023
// characters; a longer line is cut and its record fails or loses a name.
constexpr int kGateLineSize = 4096;
constexpr float kPi = std::numbers::pi_v<float>;
// Above this many checkpoints or entries the file says so first.
constexpr size_t kVersion1Limit = 254;

// How a gate list stopped: at the checkpoints token, at a line that ends it (end of stream, or a
// record that fails), or at kMaxStartGates gates. read_timing_gates_from turns each into the token
// the next step expects.
enum class GateList { checkpoints, ended, full };

// Into [-pi, pi]; an angle already there is kept exactly, so a written
// angle reads back the same.
float normalised_angle(float angle)
{
    // Values already in range return untouched; others wrap, e.g. 4.0 becomes remainder(4.0, 2
    // pi), about -2.283. The clamp keeps float rounding of the wrapped value from landing just
    // past pi.
    if (angle >= -kPi && angle <= kPi)
        return angle;
    double r = std::remainder(double(angle), 2.0 * std::numbers::pi);
    return std::clamp(float(r), -kPi, kPi);
}

// `named` is how many names sscanf filled, 0 to 3; names not given fall back to the defaults, so a
// line with one name keeps the default picture and shape.
void add_gate(const Terrain* terrain, const float v[4], char names[3][kSceneryNameSize], int named)
{
    StartGate g;
    g.position[0] = v[0];
    g.position[1] = v[1];
    g.position[2] = v[2];
    g.angle = normalised_angle(v[3]);
    g.model = named > 0 ? names[0] : kGateModel;
    g.picture = named > 1 ? names[1] : kGatePicture;
    g.shape = named > 2 ? names[2] : kGateShape;
    // The piece stands back from the line so the front row has room.
    float x = g.position[0] - kGateStatueSetBack * std::sin(g.angle);
    float z = g.position[2] - kGateStatueSetBack * std::cos(g.angle);
    g.statue = add_statue(terrain, x, g.position[1], z, g.angle, g.model.c_str(), g.picture.c_str(),
                          g.shape.c_str());
    g_timing.gates.push_back(std::move(g));
}

// Reads one gate per text line into g_timing.gates until the checkpoints token, a failing line, or
// the gate limit.
GateList read_gate_list(DataStream* stream, const Terrain* terrain)
{
    char line[kGateLineSize];
    char names[3][kSceneryNameSize];
    while (int32_t(g_timing.gates.size()) < kMaxStartGates) {
        if (!read_text_line(stream, line, sizeof line))
            return GateList::ended;
        // Only used to spot blank lines and the token; sscanf below parses the whole line, its
        // leading space skipping the same white space.
        const char* at = line + strspn(line, " \t\r\n\f\v");
        if (!*at)
            continue;
        // A prefix match, so the token may share its line with other text, which is dropped with
        // the line.
        if (strncmp(at, kCheckpointsToken, sizeof kCheckpointsToken - 1) == 0)
            return GateList::checkpoints;
        float v[4];
        int got = sscanf(line, " [ %f %f %f ] %f %1023s %1023s %1023s", &v[0], &v[1], &v[2], &v[3], names[0],
                         names[1], names[2]);
        // got is below 4 also when sscanf returns EOF.
        if (got < 4 || !scenery_numbers_ok(v, 4))
            return GateList::ended;
        add_gate(terrain, v, names, got - 4);
    }
    // The limit was reached without seeing the token, so the caller must read the next token from
    // the stream itself.
    return GateList::full;
}

// On failure the token is emptied, so the caller's strcmp checks fail instead of matching text
// left from an earlier read.
bool read_token(DataStream* stream, char token[kSceneryNameSize])
{
    if (stream_scanf(stream, " %1023s", token) == 1)
        return true;
    token[0] = '\0';
    return false;
}

// Appends records until one does not scan all seven numbers, one has a number scenery_numbers_ok
// rejects, or kMaxCheckpoints is reached. The trailing space in the format skips white space
// before whatever follows.
void read_checkpoints(DataStream* stream)
{
    while (int32_t(g_timing.checkpoints.size()) < kMaxCheckpoints) {
        float v[7];
        if (stream_scanf(stream, "%f [ %f %f %f ] [ %f %f %f ] ", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                         &v[6]) != 7 ||
            !scenery_numbers_ok(v, 7))
            return;
        Checkpoint c;
        c.radius = v[0];
        for (int i = 0; i < 3; i++) {
            c.centre[i] = v[1 + i];
            c.direction[i] = v[4 + i];
        }
        g_timing.checkpoints.push_back(c);
    }
}

// A number from the file made into a reference to one of `count`
// checkpoints, and whether it counts as a row of the line grid.
int32_t make_reference(long long value, int32_t count, bool* counted)
{
    // With count 10: -5 gives 0 and 42 gives 9, both counted; 100003 gives 100003 and 200042 gives
    // 9 + kUncountedReference, both uncounted. With no checkpoints the result can be -1, but
    // reading then clears the laps at the empty-checkpoints check.
    const long long last = count - 1;
    *counted = value < kUncountedReference;
    if (value < 0)
        return int32_t(std::min(0LL, last));
    if (value < kUncountedReference)
        return int32_t(std::min(value, last));
    return int32_t(std::min(value % kUncountedReference, last)) + kUncountedReference;
}

void read_sequence(DataStream* stream, std::vector<int32_t>& entries, int32_t* counted)
{
    const int32_t count = int32_t(g_timing.checkpoints.size());
    long long value;
    // Stops at the first token that is not an integer, such as "normallap:", which the caller then
    // reads as its next token, or at kMaxLapEntries entries.
    while (int32_t(entries.size()) < kMaxLapEntries && stream_scanf(stream, " %lld", &value) == 1) {
        bool is_counted;
        entries.push_back(make_reference(value, count, &is_counted));
        *counted += is_counted ? 1 : 0;
    }
}

void clear_laps()
{
    TimingGates& t = g_timing;
    t.first_lap.clear();
    t.normal_lap.clear();
    t.first_counted = t.normal_counted = 0;
}

// Only the sequences are dropped; gates, their statues and checkpoints already read are kept.
void stop_reading(const char* message)
{
    koru_log("%s", message);
    clear_laps();
}

// "%f" as the file has always had it, unless that loses bits: then as many
// digits as bring the same float back.
void write_number(DataStream* stream, float value)
{
    char text[64];
    snprintf(text, sizeof text, "%f", double(value));
    // E.g. 0.1f prints "0.100000" and reads back equal, so it stays; 1e-7f prints "0.000000",
    // which reads back as 0, so "%.9g" is used, nine significant digits being enough to bring any
    // float back. The sign test also demands the same sign back, as 0.0 and -0.0 compare equal.
    if (strtof(text, nullptr) != value || std::signbit(strtof(text, nullptr)) != std::signbit(value))
        snprintf(text, sizeof text, "%.9g", double(value));
    stream_puts(stream, text);
}

void write_vector(DataStream* stream, const float v[3])
{
    stream_puts(stream, "[");
    write_number(stream, v[0]);
    stream_puts(stream, " ");
    write_number(stream, v[1]);
    stream_puts(stream, " ");
    write_number(stream, v[2]);
    stream_puts(stream, "]");
}

void write_sequence(DataStream* stream, const char* token, const std::vector<int32_t>& entries)
{
    stream_printf(stream, "%s\n", token);
    // References are written with their mark, and make_reference maps a marked value below 2 *
    // kUncountedReference back to itself.
    for (int32_t reference : entries)
        stream_printf(stream, "%d ", reference);
    stream_puts(stream, "\n");
}

const std::string& name_or_null(const std::string& name)
{
    // An empty name would vanish from the line and shift the names after it, so it is written as a
    // token.
    static const std::string null_name = "null";
    return name.empty() ? null_name : name;
}

// 64-bit so products such as lap * normal length cannot overflow before clamp_position.
int64_t first_length()
{
    return int64_t(g_timing.first_lap.size());
}

int64_t normal_length()
{
    return int64_t(g_timing.normal_lap.size());
}

int32_t clamp_position(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, -1, INT32_MAX));
}

// Counts the entries below kUncountedReference among the first `count`, never past the vector's
// end.
int32_t counted_in(const std::vector<int32_t>& entries, int64_t count)
{
    int32_t counted = 0;
    for (int64_t i = 0; i < count && i < int64_t(entries.size()); i++)
        counted += entries[size_t(i)] < kUncountedReference ? 1 : 0;
    return counted;
}

}  // namespace

void timing_gates_reset()
{
    TimingGates& t = g_timing;
    t.gates.clear();
    t.checkpoints.clear();
    clear_laps();
}

bool timing_has_laps()
{
    return !g_timing.first_lap.empty() && !g_timing.normal_lap.empty();
}

void read_timing_gates_from(DataStream* stream, const Terrain* terrain, int verbosity)
{
    timing_gates_reset();
    TimingGates& t = g_timing;
    char token[kSceneryNameSize];
    // "version2" is only skipped; the limits apply whether or not it is present.
    read_token(stream, token);
    if (strcmp(token, "version2") == 0)
        read_token(stream, token);
    if (strcmp(token, "startinggate:") == 0) {
        // The rest of the token's line is the first line of the list.
        switch (read_gate_list(stream, terrain)) {
        case GateList::checkpoints:
            snprintf(token, sizeof token, "%s", kCheckpointsToken);
            break;
        case GateList::ended:
            token[0] = '\0';
            break;
        case GateList::full:
            read_token(stream, token);
            break;
        }
    }
    // Without a starting gate section the first token must already be the checkpoints token.
    if (strcmp(token, kCheckpointsToken) != 0)
        return stop_reading("Error reading starting gate\n");
    read_checkpoints(stream);
    if (!read_token(stream, token) || strcmp(token, "firstlap:") != 0)
        return stop_reading("Error reading checkpoints\n");
    read_sequence(stream, t.first_lap, &t.first_counted);
    if (!read_token(stream, token) || strcmp(token, "normallap:") != 0)
        return stop_reading("Error reading firstlap\n");
    read_sequence(stream, t.normal_lap, &t.normal_counted);
    // The count checks need both sequences read; checking sizes and counted entries separately
    // rejects a lap padded with uncounted entries.
    if (t.checkpoints.empty() || int32_t(t.first_lap.size()) < kMinLapEntries ||
        int32_t(t.normal_lap.size()) < kMinLapEntries || t.first_counted < kMinLapEntries ||
        t.normal_counted < kMinLapEntries)
        return stop_reading("Timing gate error: lap length must be at least 3\n");
    if (verbosity > 0)
        koru_log("Found %d timing gates, first lap has %d gates, normal lap has %d\n", int(t.checkpoints.size()),
                 int(t.first_lap.size()), int(t.normal_lap.size()));
}

bool read_timing_gates(const char* path, const Terrain* terrain, int verbosity)
{
    // Reset before opening, so a path that does not open leaves no old timing behind; a file that
    // opens returns true even when its content was rejected.
    timing_gates_reset();
    DataStream* stream = stream_open(path, "rb");
    if (!stream)
        return false;
    read_timing_gates_from(stream, terrain, verbosity);
    stream_close(stream);
    return true;
}

bool write_timing_gates(const char* track_folder)
{
    char name[kSceneryNameSize + 32];
    // The folder name is cut at 1000 characters.
    snprintf(name, sizeof name, "@%.1000s/timing_gates", track_folder);
    DataStream* stream = stream_open(name, "wb");
    if (!stream) {
        race_message("Can't open 'timing_gates'\n");
        return false;
    }
    const TimingGates& t = g_timing;
    // Reading only skips this token, so writing it is harmless for small tracks and needed above
    // the limit.
    if (t.checkpoints.size() > kVersion1Limit || t.first_lap.size() + t.normal_lap.size() > kVersion1Limit)
        stream_puts(stream, "version2\n");
    if (!t.gates.empty()) {
        stream_puts(stream, "startinggate:\n");
        for (const StartGate& g : t.gates) {
            write_vector(stream, g.position);
            stream_puts(stream, " ");
            write_number(stream, g.angle);
            // Default names are left out so reading fills in the same defaults again.
            if (g.model == kGateModel && g.picture == kGatePicture && g.shape == kGateShape)
                stream_puts(stream, "\n");
            else
                stream_printf(stream, " %s %s %s\n", name_or_null(g.model).c_str(), name_or_null(g.picture).c_str(),
                              name_or_null(g.shape).c_str());
        }
    }
    if (!t.checkpoints.empty()) {
        stream_puts(stream, "checkpoints:\n");
        for (const Checkpoint& c : t.checkpoints) {
            write_number(stream, c.radius);
            stream_puts(stream, " ");
            write_vector(stream, c.centre);
            stream_puts(stream, " ");
            write_vector(stream, c.direction);
            stream_puts(stream, "\n");
        }
    }
    // Both sequences are written together, as reading requires "normallap:" after the first lap.
    if (!t.first_lap.empty()) {
        write_sequence(stream, "firstlap:", t.first_lap);
        write_sequence(stream, "normallap:", t.normal_lap);
    }
    if (!stream_close(stream)) {
        race_message("Can't write 'timing_gates'\n");
        return false;
    }
    return true;
}

// With F = 4 and N = 6: position 3 reads first_lap[3], 4 reads normal_lap[0], and 15 reads
// normal_lap[(15 - 4) % 6] = normal_lap[5].
int32_t sequence_entry(int32_t position)
{
    if (!timing_has_laps())
        return -1;
    const TimingGates& t = g_timing;
    if (position < 0)
        return t.first_lap[0];
    if (position < first_length())
        return t.first_lap[size_t(position)];
    return t.normal_lap[size_t((position - first_length()) % normal_length())];
}

int32_t sequence_checkpoint(int32_t position)
{
    int32_t reference = sequence_entry(position);
    // E.g. 100003 gives checkpoint 3.
    return reference < 0 ? -1 : reference % kUncountedReference;
}

int32_t counted_positions(int32_t passed)
{
    if (!timing_has_laps() || passed <= 0)
        return 0;
    const TimingGates& t = g_timing;
    if (passed <= first_length())
        return counted_in(t.first_lap, passed);
    // With F = 4 and N = 6, passed = 17 leaves 13 beyond the first lap: two whole normal laps add
    // 2 * normal_counted, and counted_in adds the counted ones among normal entry 0.
    int64_t beyond = passed - first_length();
    int64_t counted = t.first_counted + beyond / normal_length() * t.normal_counted +
                      counted_in(t.normal_lap, beyond % normal_length());
    return clamp_position(counted);
}

int32_t lap_end_position(int32_t lap)
{
    if (!timing_has_laps() || lap < 1)
        return -1;
    // With F = 4 and N = 6, laps 1, 2 and 3 end at positions 3, 9 and 15.
    return clamp_position(first_length() + int64_t(lap - 1) * normal_length() - 1);
}

bool is_lap_end(int32_t position)
{
    if (!timing_has_laps() || position < 0)
        return false;
    if (position < first_length())
        return position == first_length() - 1;
    // With F = 4 and N = 6, position 9 gives (9 - 4 + 1) % 6 = 0, a lap end; position 8 does not.
    return (position - first_length() + 1) % normal_length() == 0;
}

int32_t laps_completed(int32_t passed)
{
    if (!timing_has_laps() || passed < first_length())
        return 0;
    // With F = 4 and N = 6, passed 4 through 9 gives 1 and passed 10 gives 2, the first lap ending
    // at position 3 and the second at 9.
    return clamp_position((passed - first_length()) / normal_length() + 1);
}

bool start_position_at_gates(const Terrain& terrain, int32_t slot, float position[3], float* heading)
{
    const std::vector<StartGate>& gates = g_timing.gates;
    if (gates.empty() || slot < 0)
        return false;
    const StartGate& g = gates[size_t(slot) % gates.size()];
    // With 3 gates, slot 4 lines up behind gate 1 in row 1, (1 + 0.0625) * 10 = 10.625 back along
    // the gate's angle.
    float back = (float(size_t(slot) / gates.size()) + kGateFirstRow) * kGateRowSpacing;
    position[0] = g.position[0] + std::sin(g.angle) * back;
    position[2] = g.position[2] + std::cos(g.angle) * back;
    position[1] = terrain_height(terrain, position[0], position[2]);
    *heading = g.angle;
    return true;
}
