// The control script and the built-in pilot.
#include "harness.h"

#include "sim/steering.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

// These are indexed by ScriptKey, so the order has to follow the enum.
const char* const kScriptKeyNames[kScriptKeyCount] = {"throttle", "front", "rear",  "steer",  "clutch",
                                                      "shift",    "lean",  "dab",   "backup"};

namespace {

// whole_tic allows at most 13 digits, and 9999999999999 fits in int64_t, so the accumulation
// cannot overflow before this limit is checked.
constexpr int64_t kMaxScriptTic = 1000000000000;

// Speed and heading gains of the pilot: full throttle or brakes 4 ft/s off
// the target, full lock half a radian off the heading.
constexpr double kPilotSpeedGain = 0.25;
constexpr double kPilotHeadingGain = 2.0;

// Newline is not included because the text is already split into lines before words are taken.
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The next blank-separated word of `line`, or an empty view at its end.
std::string_view next_word(std::string_view& line)
{
    // Leading blanks are skipped and the run of non-blanks is returned. line is cut to just after
    // that word, so repeated calls walk the line; at its end the word is empty.
    size_t start = 0;
    while (start < line.size() && is_blank(line[start]))
        start++;
    size_t end = start;
    while (end < line.size() && !is_blank(line[end]))
        end++;
    std::string_view word = line.substr(start, end - start);
    line.remove_prefix(end);
    return word;
}

bool whole_number(std::string_view word, double& out)
{
    // The view is copied because strtod needs a terminated string. An empty value, as in
    // "throttle=", fails.
    std::string copy(word);
    char* end = nullptr;
    errno = 0;
    double v = strtod(copy.c_str(), &end);
    if (copy.empty() || end != copy.c_str() + copy.size() || errno == ERANGE || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool whole_tic(std::string_view word, int64_t& out)
{
    // Only digits are allowed, so a sign or "1e3" fails. For example, "0128" reads as 128.
    if (word.empty() || word.size() > 13)
        return false;
    int64_t v = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v > kMaxScriptTic)
        return false;
    out = v;
    return true;
}

bool in_range(ScriptKey key, double v)
{
    switch (key) {
    case kScriptSteer:
    case kScriptLean:
        return v >= -1.0 && v <= 1.0;
    case kScriptShift:
        // Shift takes exactly one of three values: "1.0" passes, and "0.5" fails.
        return v == -1.0 || v == 0.0 || v == 1.0;
    default:
        return v >= 0.0 && v <= 1.0;
    }
}

const char* range_text(ScriptKey key)
{
    switch (key) {
    case kScriptSteer:
    case kScriptLean:
        return "-1..1";
    case kScriptShift:
        return "-1, 0 or 1";
    default:
        return "0..1";
    }
}

std::string line_error(int32_t number, const std::string& what)
{
    return "line " + std::to_string(number) + ": " + what;
}

double clamp(double v, double low, double high)
{
    return v < low ? low : (v > high ? high : v);
}

}  // namespace

bool script_parse(std::string_view text, ControlScript& out, std::string& error)
{
    // number counts every line, blank and comment lines too, so error numbers match lines in the
    // file.
    out = ControlScript{};
    int32_t number = 0;
    // last_tic starts at 0, and equal tics on several lines are allowed. Only going backwards
    // fails.
    int64_t last_tic = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        number++;
        std::string_view rest = line;
        std::string_view first = next_word(rest);
        // '#' marks a comment only as a line's first word. "10 throttle=1 # go" fails because '#'
        // is an unknown control.
        if (first.empty() || first[0] == '#')
            continue;
        int64_t tic = 0;
        if (!whole_tic(first, tic)) {
            error = line_error(number, "'" + std::string(first) + "' is not a tic number");
            return false;
        }
        if (tic < last_tic) {
            error = line_error(number, "tic " + std::to_string(tic) + " comes before tic " + std::to_string(last_tic));
            return false;
        }
        last_tic = tic;
        int32_t settings = 0;
        for (std::string_view word = next_word(rest); !word.empty(); word = next_word(rest)) {
            size_t equals = word.find('=');
            std::string_view name = word.substr(0, equals);
            int32_t key = -1;
            // A word such as "=1" has an empty name and fails as unknown control ''.
            for (int32_t k = 0; k < kScriptKeyCount; k++)
                if (name == kScriptKeyNames[k])
                    key = k;
            if (key < 0) {
                error = line_error(number, "unknown control '" + std::string(name) + "'");
                return false;
            }
            double value = 0;
            if (equals == std::string_view::npos || !whole_number(word.substr(equals + 1), value)) {
                error = line_error(number, std::string(name) + " needs '=' and a number");
                return false;
            }
            if (!in_range(ScriptKey(key), value)) {
                error = line_error(number, std::string(word) + " is outside " + range_text(ScriptKey(key)));
                return false;
            }
            // If a key repeats on one line, both sets are kept in order, and script_advance lets
            // the later one win.
            out.sets.push_back({tic, ScriptKey(key), value});
            settings++;
        }
        // A line with a tic and nothing else is refused.
        if (settings == 0) {
            error = line_error(number, "no control is set");
            return false;
        }
    }
    return true;
}

void script_advance(ControlScript& script, int64_t tic)
{
    // The loop stops at the first set still in the future. This relies on the tics being in file
    // order and on callers passing increasing tics. For example, with sets at 0, 0 and 128: tic 0
    // takes two, tic 127 none, and tic 128 the third.
    while (script.next < script.sets.size() && script.sets[script.next].tic <= tic) {
        const ScriptSet& set = script.sets[script.next++];
        script.held[set.key] = set.value;
    }
}

HarnessControls script_controls(const ControlScript& script)
{
    const double* h = script.held;
    // The fields are listed in HarnessControls' own order, which is also the enum's order.
    return HarnessControls{h[kScriptThrottle], h[kScriptFront], h[kScriptRear],
                           h[kScriptSteer],    h[kScriptClutch], h[kScriptShift],
                           h[kScriptLean],     h[kScriptDab],   h[kScriptBackup]};
}

void apply_controls(RiderSlot& rider, const HarnessControls& c)
{
    rider_set_throttle(rider, float(c.throttle));
    rider_set_front_brake(rider, float(c.front));
    rider_set_rear_brake(rider, float(c.rear));
    rider_set_steering(rider, float(c.steer), false);
    rider_set_clutch(rider, float(c.clutch_lever));
    rider_set_shift(rider, float(c.shift));
    rider_set_lean(rider, float(c.lean));
    rider_set_dab(rider, float(c.dab));
    rider_set_back_up(rider, float(c.backup));
}

// push is positive below the target and negative above it. With a target of 30 ft/s: at 28 push is
// 0.5, so throttle is 0.5 and the brakes are 0; at 34 push is -1, so both brakes are 1 and
// throttle is 0. A heading error of 0.1 gives a steering control of -0.2.
HarnessControls pilot_controls(double target_speed, double speed, double heading_error)
{
    double push = kPilotSpeedGain * (target_speed - speed);
    HarnessControls c{};
    c.throttle = clamp(push, 0.0, 1.0);
    c.front = clamp(-push, 0.0, 1.0);
    // The rear brake always matches the front.
    c.rear = c.front;
    // A positive steering control turns the bike right, away from a target
    // on the left.
    c.steer = clamp(-kPilotHeadingGain * heading_error, -1.0, 1.0);
    return c;
}
