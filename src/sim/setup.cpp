// The bike setup's records: their defaults, reading and writing them, the
// stability preset and copying the values into a rider; the player's setup,
// its watched values, the mechanic who fits it to the local rider's bike,
// and the setup files.
#include "sim/setup.h"

#include "files/alloc.h"
#include "files/folders.h"
#include "files/replace_file.h"
#include "files/stream.h"
#include "sim/bike_body.h"
#include "sim/bike_table.h"
#include "sim/console.h"
#include "sim/drivetrain.h"
#include "sim/rider.h"
#include "sim/suspension.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Converts degrees to radians: setup_apply turns the 45 degree roll limit into about 0.785 rad.
constexpr double kDegrees = kPi / 180.0;
// Converts miles per hour to feet per second (5280/3600), so 60 mph becomes 88 ft/s.
constexpr double kMphToFeetPerSecond = 1.4666666666666666;
// The dab speed a rider ends up with, whatever the setup says.
constexpr double kMinDabSpeed = 7.0;
// These bounds are in ft/s. The record's own 5..60 mph range converts to about 7.33..88 ft/s,
// which lies inside them.
constexpr double kMaxDabSpeed = 100.0;

// The longest text, in bytes, that set_text keeps for the name, the rider number and each texture
// name.
constexpr int32_t kNameCapacity = 63;
constexpr int32_t kNumberCapacity = 3;
constexpr int32_t kTextureCapacity = 1023;

constexpr const char* kDefaultBike = "cr125";
constexpr const char* kDefaultName = "Joe Motocross";
constexpr const char* kDefaultNumber = "999";

// A choice record stores an index into one of these lists, and files carry the name at that index.
// The order must therefore match the kSetup index constants that setup_defaults and setup_apply
// use with these lists.
const char* const kYesNo[] = {"No", "Yes"};
const char* const kBrakeKinds[] = {"Normal", "Antilock"};
const char* const kWheelieStops[] = {"No", "Yes", "Front Only"};

// The bike table's names, the bike record's choices.
const char* const* bike_names()
{
    // Built once, on the first call. The array is static because the bike record keeps a pointer
    // to it. Each entry points at the name held by the bike table.
    static const char* const* names = [] {
        static const char* list[kBikeCount];
        for (int32_t i = 0; i < kBikeCount; i++)
            list[i] = bike_record(i).name;
        return list;
    }();
    return names;
}

// Every field not set here keeps the value Setting{} gave it. Note the argument order value,
// minimum, maximum, step, as in number(..., 400, 0, 1000, 5) for a 0..1000 force stepped by 5.
Setting number(const char* key, const char* label, double value, double minimum, double maximum, double step)
{
    Setting s{};
    s.key = key;
    s.label = label;
    s.kind = kSettingNumber;
    s.value = value;
    s.step = step;
    s.minimum = minimum;
    s.maximum = maximum;
    return s;
}

// The 0..100 adjustments of the suspension and the rider's body.
Setting adjustment(const char* key, const char* label, double value)
{
    // Range 0..100 in steps of 1.
    return number(key, label, value, 0, 100, 1);
}

// N comes from the array itself, so choice_count always matches the list passed in.
template <int32_t N>
Setting choice(const char* key, const char* label, const char* const (&names)[N], int32_t index)
{
    Setting s{};
    s.key = key;
    s.label = label;
    s.kind = kSettingChoice;
    s.choices = names;
    s.choice_count = N;
    s.index = index;
    return s;
}

Setting text(const char* key, const char* label, const char* value, int32_t capacity)
{
    Setting s{};
    s.key = key;
    s.label = label;
    s.kind = kSettingText;
    s.text = value;
    s.capacity = capacity;
    return s;
}

// A NaN v is returned unchanged, since both comparisons are false. parse_number refuses non-finite
// text, so a file cannot bring one in.
double clamp(double v, double low, double high)
{
    return v < low ? low : (v > high ? high : v);
}

// A whole number parsed from the start of `value` as "%f" would, or false
// when there is none or it is not finite.
bool parse_number(std::string_view value, double& out)
{
    // The copy supplies the terminating NUL that strtod needs and that a string_view does not
    // promise.
    std::string copy(value);
    const char* start = copy.c_str();
    char* end = nullptr;
    // strtod skips leading whitespace and stops at the first character that is not part of a
    // number, so "12.5abc" gives 12.5. end equal to start means there was no number at all.
    // isfinite refuses "inf", "nan" and overflowing text.
    double v = strtod(start, &end);
    if (end == start || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

void set_text(Setting& s, std::string_view value)
{
    // A line break or NUL would end the value in a written file early and
    // start a line of its own there.
    size_t end = value.find_first_of(std::string_view("\r\n\0", 3));
    // The explicit length 3 keeps the NUL in the set of stop characters. "ab\ncd" keeps only "ab".
    if (end != std::string_view::npos)
        value = value.substr(0, end);
    // The value is then cut to capacity bytes: "1234" for the rider number keeps "123".
    if (value.size() > size_t(s.capacity))
        value = value.substr(0, size_t(s.capacity));
    s.text.assign(value);
}

// An exact, case-sensitive match against the names. An unknown name leaves index unchanged and
// returns false, which setup_read_line ignores.
bool set_choice(Setting& s, std::string_view value)
{
    for (int32_t i = 0; i < s.choice_count; i++) {
        if (value == s.choices[i]) {
            s.index = i;
            return true;
        }
    }
    return false;
}

void set_assist(uint8_t& assists, uint8_t bit, bool on)
{
    // Only the given bit changes; the other assists stay as they were. The casts bring the int
    // results of | and ~ back to uint8_t.
    assists = on ? uint8_t(assists | bit) : uint8_t(assists & ~bit);
}

// Line i of the preset table: the values at s = 0, 20, 40, 60, 80, 100.
using PresetRow = double[6];

// u runs 0..5 as s runs 0..100, and i picks the segment. s = 50 gives u = 2.5, i = 2 and row[2] +
// (row[3] - row[2]) * 0.5. At s = 100, u = 5 and i is held at 4, so the result is exactly row[5].
// Any s outside 0..100 gives row[0] or row[5].
double preset_value(const PresetRow& row, double s)
{
    double u = clamp(s * 5.0 * 0.01, 0.0, 5.0);
    int32_t i = int32_t(clamp(std::floor(u), 0.0, 4.0));
    return row[i] + (row[i + 1] - row[i]) * (u - double(i));
}

// Writes one key=value line ending in '\n'. Numbers use "%f" with six decimals, so 0.0625 is
// written as "0.062500". Choices are written by name and text as stored.
void append_line(const Setting& s, std::string& out)
{
    char number[64];
    out += s.key;
    out += '=';
    switch (s.kind) {
    case kSettingNumber:
        snprintf(number, sizeof number, "%f", s.value);
        out += number;
        break;
    case kSettingChoice:
        out += s.choices[s.index];
        break;
    case kSettingText:
        out += s.text;
        break;
    }
    out += '\n';
}

}  // namespace

BikeSetup setup_defaults()
{
    // Each record is stored at the index of its own key constant; setup_key_index and every
    // accessor rely on that.
    BikeSetup b;
    Setting* s = b.setting;
    // The bike record is built by hand because choice() needs a fixed-size array, while the bike
    // names come from the bike table at run time.
    s[kSetupBike] = Setting{};
    s[kSetupBike].key = "bike";
    s[kSetupBike].label = "Bike";
    s[kSetupBike].kind = kSettingChoice;
    s[kSetupBike].choices = bike_names();
    s[kSetupBike].choice_count = kBikeCount;
    // The default bike's index in the bike table.
    s[kSetupBike].index = bike_lookup(kDefaultBike);
    s[kSetupName] = text("name", "Name", kDefaultName, kNameCapacity);
    s[kSetupNumber] = text("number", "Number", kDefaultNumber, kNumberCapacity);
    s[kSetupRiderTexture] = text("rider_texture", "Riding Gear", "", kTextureCapacity);
    s[kSetupHeadTexture] = text("head_texture", "Helmet", "", kTextureCapacity);
    s[kSetupBikeTexture] = text("bike_texture", "Bike Graphics", "", kTextureCapacity);
    s[kSetupWheelTexture] = text("wheel_texture", "Wheel Graphics", "", kTextureCapacity);
    // Stability runs 0..100. Reading it from text also rewrites sixteen other records through
    // stability_preset.
    s[kSetupStability] = number("stability", "Stability", 100, 0, 100, 1);
    s[kSetupLeveling] = number("leveling", "Leveling", 20, 0, 100, 1);
    s[kSetupRollDamping] = number("roll_damping", "Roll Damping", 60, 0, 100, 1);
    // Stored in degrees; setup_apply converts it to radians and limits it to 0..pi.
    s[kSetupRollLimitAngle] = number("roll_limit_angle", "Roll Limit Angle", 45, 0, 180, 1);
    s[kSetupRollLimitFactor] = number("roll_limit_factor", "Roll Limit Factor", 10, 0, 64, 1);
    s[kSetupSteeringDamping] = number("steering_damping", "Steering Damping", 45, 0, 100, 1);
    s[kSetupSteeringStrength] = number("steering_strength", "Steering Strength", 75, 0, 100, 1);
    s[kSetupMaxSteeringForce] = number("max_steering_force", "Max Steering Force", 400, 0, 1000, 5);
    s[kSetupDirectSteering] = number("direct_steering", "Direct Steering", 1, 0, 1, 0.125);
    s[kSetupSlowDampingSpeed] = number("slow_damping_speed", "Slow Damping Speed", 40, 0, 100, 1);
    s[kSetupSlowDampingFactor] = number("slow_damping_factor", "Slow Damping Factor", 2, 1, 10, 0.25);
    s[kSetupLandDampingRampup] =
        number("land_damping_rampup", "Landing Damping Ramp Up", 0.0625, 0, 0.5, 0.0078125);
    s[kSetupLandDampingFalloff] = number("land_damping_falloff", "Landing Damping Falloff", 0.25, 0, 0.5, 0.0625);
    s[kSetupLandDampingFactor] = number("land_damping_factor", "Landing Damping Factor", 2, 1, 3, 0.25);
    s[kSetupFullLockSpeed] = number("full_lock_speed", "Full Lock Speed", 10, 1, 100, 1);
    s[kSetupRestrictedLockSpeed] = number("restricted_lock_speed", "Restricted Lock Speed", 50, 1, 100, 1);
    // Stored in degrees; setup_apply limits the radian value to 0..pi/4, which matches this 0..45
    // range.
    s[kSetupRestrictedLock] = number("restricted_lock", "Restricted Lock Angle", 7.5, 0, 45, 0.125);
    s[kSetupArcade] = choice("arcade", "Arcade Physics", kYesNo, kSetupYes);
    s[kSetupFrontBrake] = choice("front_brake", "Front Brake", kBrakeKinds, kSetupBrakeAntilock);
    s[kSetupRearBrake] = choice("rear_brake", "Rear Brake", kBrakeKinds, kSetupBrakeNormal);
    // Set to index kSetupWheelieYes. The "Front Only" entry makes setup_apply set
    // kAssistStopStoppies but not kAssistStopWheelies.
    s[kSetupStopWheelies] = choice("stop_wheelies", "Stop Wheelies", kWheelieStops, kSetupWheelieYes);
    s[kSetupAutoShift] = choice("auto_shift", "Automatic Shifting", kYesNo, kSetupYes);
    s[kSetupAutoDab] = choice("auto_dab", "Dab When Stopped", kYesNo, kSetupYes);
    s[kSetupAutoAlign] = choice("auto_align", "Realign After Fall", kYesNo, kSetupYes);
    s[kSetupStickyDab] = choice("sticky_dab", "Sticky Sit/Dab", kYesNo, kSetupNo);
    s[kSetupReverseSteering] = choice("reverse_steering", "Reversed Steering", kYesNo, kSetupYes);
    s[kSetupLeanIndicator] = choice("lean_indicator", "Lean Indicator", kYesNo, kSetupYes);
    s[kSetupAutoClutchRpms] = number("auto_clutch_rpms", "Auto Clutch RPMs", 5000, 0, 5000, 100);
    s[kSetupBrakeTorque] = number("brake_torque", "Braking Torque (Front)", 500, 0, 500, 10);
    s[kSetupRearBrakeTorque] = number("rear_brake_torque", "Braking Torque (Rear)", 250, 0, 500, 10);
    // Stored in mph; setup_apply converts it to ft/s.
    s[kSetupMaxDabSpeed] = number("max_dab_speed", "Max Dab Speed (MPH)", 60, 5, 60, 1);
    // Whole-tooth offsets from -2 to 2; setup_apply rounds any fraction.
    s[kSetupFrontSprocket] = number("front_sprocket_adjustment", "Countershaft Sprocket", 0, -2, 2, 1);
    s[kSetupRearSprocket] = number("rear_sprocket_adjustment", "Rear Sprocket", 0, -2, 2, 1);
    s[kSetupForkCompression] =
        adjustment("fork_compression_adjustment", "Fork High Speed Compression Damping", 50);
    s[kSetupForkSlowCompression] =
        adjustment("fork_slow_compression_adjustment", "Fork Low Speed Compression Damping", 50);
    s[kSetupForkRebound] = adjustment("fork_rebound_adjustment", "Fork High Speed Rebound Damping", 50);
    s[kSetupForkSlowRebound] = adjustment("fork_slow_rebound_adjustment", "Fork Low Speed Rebound Damping", 50);
    s[kSetupForkSpringRate] = adjustment("fork_spring_rate_adjustment", "Fork Spring Rate", 50);
    s[kSetupForkPreload] = adjustment("fork_preload_adjustment", "Fork Preload", 50);
    s[kSetupForkOilLevel] = adjustment("fork_oil_level_adjustment", "Fork Oil Level", 50);
    s[kSetupShockCompression] =
        adjustment("shock_compression_adjustment", "Shock High Speed Compression Damping", 75);
    s[kSetupShockSlowCompression] =
        adjustment("shock_slow_compression_adjustment", "Shock Low Speed Compression Damping", 50);
    s[kSetupShockRebound] = adjustment("shock_rebound_adjustment", "Shock High Speed Rebound Damping", 75);
    s[kSetupShockSlowRebound] =
        adjustment("shock_slow_rebound_adjustment", "Shock Low Speed Rebound Damping", 50);
    s[kSetupShockSpringRate] = adjustment("shock_spring_rate_adjustment", "Shock Spring Rate", 50);
    s[kSetupShockPreload] = adjustment("shock_preload_adjustment", "Shock Preload", 50);
    s[kSetupRiderYSpring] = adjustment("rider_yspring", "Rider Vertical Spring", 50);
    s[kSetupRiderYDamping] = adjustment("rider_ydamping", "Rider Vertical Damping", 50);
    s[kSetupRiderZSpring] = adjustment("rider_zspring", "Rider Forward Spring", 50);
    s[kSetupRiderZDamping] = adjustment("rider_zdamping", "Rider Forward Damping", 50);
    // A fraction from 0.33 to 0.5, passed unscaled to bike_set_rider_distribution.
    s[kSetupRiderMassDistribution] =
        number("rider_mass_distribution", "Rider Mass Distribution", 0.33, 0.33, 0.5, 0.01);
    return b;
}

int32_t setup_key_index(std::string_view key)
{
    // The keys are fixed; one record's key is enough to know them all.
    static const BikeSetup keys = setup_defaults();
    // A linear scan with exact, case-sensitive comparison. The index found is the SetupKey of the
    // record, because setup_defaults stores each record at its key.
    for (int32_t i = 0; i < kSetupKeyCount; i++)
        if (key == keys.setting[i].key)
            return i;
    return -1;
}

// Each row gives one record's value at stability 0, 20, 40, 60, 80 and 100, and preset_value
// interpolates between them. At s = 50, roll damping is 60 + (70 - 60) * 0.5 = 65 and the
// restricted lock is 10 + (5 - 10) * 0.5 = 7.5. At s = 10 the roll limit angle is 67.5.
StabilityPreset stability_preset(double s)
{
    static const PresetRow kLeveling = {20, 20, 20, 20, 20, 20};
    static const PresetRow kRollDamping = {40, 50, 60, 70, 75, 80};
    static const PresetRow kRollLimitAngle = {90, 45, 45, 45, 45, 45};
    static const PresetRow kRollLimitFactor = {0, 5, 10, 32, 32, 32};
    static const PresetRow kSteeringDamping = {45, 45, 45, 45, 50, 60};
    static const PresetRow kSteeringStrength = {75, 75, 75, 75, 75, 75};
    static const PresetRow kMaxSteeringForce = {400, 400, 400, 400, 400, 400};
    static const PresetRow kDirectSteering = {1, 1, 1, 1, 1, 0.125};
    static const PresetRow kSlowDampingSpeed = {40, 40, 40, 40, 40, 40};
    static const PresetRow kSlowDampingFactor = {1, 1, 1.5, 2, 2, 2};
    static const PresetRow kLandRampup = {0.0625, 0.0625, 0.0625, 0.0625, 0.0625, 0.0625};
    static const PresetRow kLandFalloff = {0, 0.125, 0.25, 0.25, 0.25, 0.25};
    static const PresetRow kLandFactor = {1, 1.5, 2, 2, 2, 2};
    static const PresetRow kFullLockSpeed = {10, 10, 10, 10, 10, 10};
    static const PresetRow kRestrictedLockSpeed = {50, 50, 50, 50, 50, 50};
    static const PresetRow kRestrictedLock = {45, 15, 10, 5, 2.5, 1};
    StabilityPreset p;
    p.leveling = preset_value(kLeveling, s);
    p.roll_damping = preset_value(kRollDamping, s);
    p.roll_limit_angle = preset_value(kRollLimitAngle, s);
    p.roll_limit_factor = preset_value(kRollLimitFactor, s);
    p.steering_damping = preset_value(kSteeringDamping, s);
    p.steering_strength = preset_value(kSteeringStrength, s);
    p.max_steering_force = preset_value(kMaxSteeringForce, s);
    p.direct_steering = preset_value(kDirectSteering, s);
    p.slow_damping_speed = preset_value(kSlowDampingSpeed, s);
    p.slow_damping_factor = preset_value(kSlowDampingFactor, s);
    p.land_damping_rampup = preset_value(kLandRampup, s);
    p.land_damping_falloff = preset_value(kLandFalloff, s);
    p.land_damping_factor = preset_value(kLandFactor, s);
    p.full_lock_speed = preset_value(kFullLockSpeed, s);
    p.restricted_lock_speed = preset_value(kRestrictedLockSpeed, s);
    p.restricted_lock = preset_value(kRestrictedLock, s);
    return p;
}

void setup_apply_stability(BikeSetup& setup, double s)
{
    // Writes the sixteen records the preset covers and leaves the stability record itself alone.
    // Every table value lies inside its record's range, so nothing here needs clamping.
    StabilityPreset p = stability_preset(s);
    Setting* r = setup.setting;
    r[kSetupLeveling].value = p.leveling;
    r[kSetupRollDamping].value = p.roll_damping;
    r[kSetupRollLimitAngle].value = p.roll_limit_angle;
    r[kSetupRollLimitFactor].value = p.roll_limit_factor;
    r[kSetupSteeringDamping].value = p.steering_damping;
    r[kSetupSteeringStrength].value = p.steering_strength;
    r[kSetupMaxSteeringForce].value = p.max_steering_force;
    r[kSetupDirectSteering].value = p.direct_steering;
    r[kSetupSlowDampingSpeed].value = p.slow_damping_speed;
    r[kSetupSlowDampingFactor].value = p.slow_damping_factor;
    r[kSetupLandDampingRampup].value = p.land_damping_rampup;
    r[kSetupLandDampingFalloff].value = p.land_damping_falloff;
    r[kSetupLandDampingFactor].value = p.land_damping_factor;
    r[kSetupFullLockSpeed].value = p.full_lock_speed;
    r[kSetupRestrictedLockSpeed].value = p.restricted_lock_speed;
    r[kSetupRestrictedLock].value = p.restricted_lock;
}

bool setup_read_line(BikeSetup& setup, std::string_view key, std::string_view value)
{
    // Returns false only for a key it does not know. A known key with an unusable value still
    // returns true and leaves the record as it was.
    int32_t index = setup_key_index(key);
    if (index < 0)
        return false;
    Setting& s = setup.setting[index];
    if (index == kSetupBike) {
        std::string name(value);
        // Older bike names are mapped first. A name the table still lacks keeps the current bike.
        int32_t bike = bike_lookup(map_old_bike_name(name.c_str()));
        if (bike >= 0)
            s.index = bike;
        return true;
    }
    switch (s.kind) {
    case kSettingNumber: {
        double v = 0;
        if (!parse_number(value, v))
            return true;
        // Out-of-range numbers are clamped, not refused: "stability=150" stores 100 and
        // "max_dab_speed=3" stores 5.
        s.value = clamp(v, s.minimum, s.maximum);
        // A stability line overwrites the sixteen preset records at once, so values for them
        // earlier in the same text are lost and later lines win. The preset gets only the whole
        // part: 55.7 is stored, but 55 is used.
        if (index == kSetupStability)
            setup_apply_stability(setup, std::trunc(s.value));
        break;
    }
    case kSettingChoice:
        set_choice(s, value);
        break;
    case kSettingText:
        set_text(s, value);
        break;
    }
    return true;
}

bool setup_read_text(BikeSetup& setup, std::string_view text, int32_t* first_unknown_line)
{
    // first_unknown_line is 1-based and stays 0 when every key is known.
    if (first_unknown_line)
        *first_unknown_line = 0;
    bool all_known = true;
    int32_t number = 0;
    while (!text.empty()) {
        // Lines are split on '\n' only. A trailing newline leaves an empty rest, which ends the
        // loop, so no extra line is counted.
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        number++;
        // Lines without '=' are skipped and never counted as unknown. The key is everything before
        // the first '=', untrimmed, so "bike = cr125" has the unknown key "bike ". Any later '='
        // stays in the value.
        size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view value = line.substr(equals + 1);
        // Only carriage returns at the end of the value are removed, so files with CRLF endings
        // read the same as LF ones.
        while (!value.empty() && value.back() == '\r')
            value.remove_suffix(1);
        if (setup_read_line(setup, line.substr(0, equals), value))
            continue;
        // Only the first unknown line's number is kept.
        if (all_known && first_unknown_line)
            *first_unknown_line = number;
        all_known = false;
    }
    return all_known;
}

// Appends every record, in array order, to out without clearing it first.
void setup_write(const BikeSetup& setup, std::string& out)
{
    for (const Setting& s : setup.setting)
        append_line(s, out);
}

// Returns false for a null stream or if any line was written short.
bool setup_write(const BikeSetup& setup, DataStream* stream)
{
    if (!stream)
        return false;
    bool good = true;
    std::string line;
    for (const Setting& s : setup.setting) {
        line.clear();
        append_line(s, line);
        // The write comes before && good, so one short write does not stop the later lines from
        // being attempted.
        good = stream_write(stream, line.data(), line.size()) == line.size() && good;
    }
    return good;
}

// None of the accessors checks the record's kind or the key's range; callers pass a key of the
// matching kind.
double setup_number(const BikeSetup& setup, SetupKey key)
{
    return setup.setting[key].value;
}

int32_t setup_choice(const BikeSetup& setup, SetupKey key)
{
    return setup.setting[key].index;
}

const char* setup_text(const BikeSetup& setup, SetupKey key)
{
    return setup.setting[key].text.c_str();
}

int32_t setup_bike(const BikeSetup& setup)
{
    return setup.setting[kSetupBike].index;
}

void setup_apply(const BikeSetup& setup, RiderSlot& rider)
{
    // yes compares with kSetupYes, so it only fits records that use kYesNo.
    auto value = [&](SetupKey key) { return setup.setting[key].value; };
    auto yes = [&](SetupKey key) { return setup.setting[key].index == kSetupYes; };
    RiderSetup& o = rider.setup;
    RiderStability& t = o.stability;
    t.leveling = float(value(kSetupLeveling));
    t.roll_damping = float(value(kSetupRollDamping));
    // Degrees become radians, so 45 gives about 0.785, and the limit keeps the result within
    // 0..pi.
    t.roll_limit_angle = float(clamp(value(kSetupRollLimitAngle) * kDegrees, 0.0, kPi));
    t.roll_limit_factor = float(value(kSetupRollLimitFactor));
    t.steering_damping = float(value(kSetupSteeringDamping));
    t.steering_strength = float(value(kSetupSteeringStrength));
    t.max_steering_force = float(value(kSetupMaxSteeringForce));
    o.arcade = yes(kSetupArcade);
    // Each assist bit is set or cleared on its own, so bits not named here keep their previous
    // state in o.assists.
    set_assist(o.assists, kAssistFrontAntilock, setup.setting[kSetupFrontBrake].index == kSetupBrakeAntilock);
    set_assist(o.assists, kAssistRearAntilock, setup.setting[kSetupRearBrake].index == kSetupBrakeAntilock);
    int32_t wheelies = setup.setting[kSetupStopWheelies].index;
    // For Stop Wheelies, Yes sets both bits, Front Only sets only kAssistStopStoppies, and No
    // clears both.
    set_assist(o.assists, kAssistStopWheelies, wheelies == kSetupWheelieYes);
    set_assist(o.assists, kAssistStopStoppies, wheelies != kSetupWheelieNo);
    set_assist(o.assists, kAssistAutoShift, yes(kSetupAutoShift));
    set_assist(o.assists, kAssistAutoDab, yes(kSetupAutoDab));
    set_assist(o.assists, kAssistRealign, yes(kSetupAutoAlign));
    t.direct_steering = float(value(kSetupDirectSteering));
    t.slow_damping_speed = float(value(kSetupSlowDampingSpeed));
    t.slow_damping_factor = float(value(kSetupSlowDampingFactor));
    t.land_damping_rampup = float(value(kSetupLandDampingRampup));
    t.land_damping_falloff = float(value(kSetupLandDampingFalloff));
    t.land_damping_factor = float(value(kSetupLandDampingFactor));
    t.full_lock_speed = float(value(kSetupFullLockSpeed));
    t.restricted_lock_speed = float(value(kSetupRestrictedLockSpeed));
    // 7.5 degrees gives about 0.131 rad, and the limit holds the lock to 0..pi/4.
    t.restricted_lock = float(clamp(value(kSetupRestrictedLock) * kDegrees, 0.0, kPi / 4));
    o.auto_clutch_rpm = float(value(kSetupAutoClutchRpms));
    o.front_brake_torque = float(value(kSetupBrakeTorque));
    o.rear_brake_torque = float(value(kSetupRearBrakeTorque));
    // 60 mph gives 88 ft/s, which is then held within kMinDabSpeed..kMaxDabSpeed.
    o.max_dab_speed = float(clamp(value(kSetupMaxDabSpeed) * kMphToFeetPerSecond, kMinDabSpeed, kMaxDabSpeed));
    // The menu steps the sprockets by whole teeth; a file's fraction rounds.
    o.front_sprocket_adjustment = int32_t(std::lround(value(kSetupFrontSprocket)));
    o.rear_sprocket_adjustment = int32_t(std::lround(value(kSetupRearSprocket)));
    // Called once both sprocket adjustments are in rider.setup.
    final_drive_update(rider);
    // bike_record needs a valid bike index, so a rider without a bike keeps its suspension
    // untouched.
    if (rider.parts.bike >= 0) {
        SuspensionSettings v;
        v.fork_compression = float(value(kSetupForkCompression));
        v.fork_slow_compression = float(value(kSetupForkSlowCompression));
        v.fork_rebound = float(value(kSetupForkRebound));
        v.fork_slow_rebound = float(value(kSetupForkSlowRebound));
        v.fork_spring_rate = float(value(kSetupForkSpringRate));
        v.fork_preload = float(value(kSetupForkPreload));
        v.fork_oil_level = float(value(kSetupForkOilLevel));
        v.shock_compression = float(value(kSetupShockCompression));
        v.shock_slow_compression = float(value(kSetupShockSlowCompression));
        v.shock_rebound = float(value(kSetupShockRebound));
        v.shock_slow_rebound = float(value(kSetupShockSlowRebound));
        v.shock_spring_rate = float(value(kSetupShockSpringRate));
        v.shock_preload = float(value(kSetupShockPreload));
        // The whole suspension is rebuilt from the bike's record and the thirteen adjustments
        // above.
        rider.parts.suspension = suspension_from_settings(bike_record(rider.parts.bike), v);
    }
    // The rider spring and damping adjustments of 0..100 become 0..1, so 50 gives 0.5.
    o.rider_vertical_spring = float(value(kSetupRiderYSpring) * 0.01);
    o.rider_vertical_damping = float(value(kSetupRiderYDamping) * 0.01);
    o.rider_forward_spring = float(value(kSetupRiderZSpring) * 0.01);
    o.rider_forward_damping = float(value(kSetupRiderZDamping) * 0.01);
    bike_set_rider_distribution(rider.parts, value(kSetupRiderMassDistribution));
}

// ------------------------------------------------------------ the player

BikeSetup& player_setup()
{
    // Built from setup_defaults on the first call; every later call returns the same record.
    static BikeSetup setup = setup_defaults();
    return setup;
}

void setup_apply_remote_player(RiderSlot& rider)
{
    // Fixed values replace the setup's for a remote player: roll damping 100, full_lock_speed 5,
    // restricted_lock_speed 50 and a 2.5 degree restricted lock (about 0.0436 rad). The other
    // stability values stay as they were.
    RiderStability& t = rider.setup.stability;
    t.roll_damping = 100;
    t.full_lock_speed = 5;
    t.restricted_lock_speed = 50;
    t.restricted_lock = float(2.5 * kDegrees);
}

// ------------------------------------------------------- watched values

const WatchedSetupValue kWatchedSetupValues[kWatchedSetupCount] = {
    {kSetupLeveling, 'a'},
    {kSetupRollDamping, 'b'},
    {kSetupRollLimitAngle, 'c'},
    {kSetupRollLimitFactor, 'd'},
    {kSetupSteeringDamping, 'e'},
    {kSetupSteeringStrength, 'f'},
    {kSetupMaxSteeringForce, 'g'},
    {kSetupDirectSteering, 'h'},
    {kSetupSlowDampingSpeed, 'i'},
    {kSetupSlowDampingFactor, 'j'},
    {kSetupLandDampingRampup, 'k'},
    {kSetupLandDampingFalloff, 'l'},
    {kSetupLandDampingFactor, 'm'},
    {kSetupFullLockSpeed, 'n'},
    {kSetupRestrictedLockSpeed, 'o'},
    {kSetupRestrictedLock, 'p'},
    {kSetupArcade, 'q'},
    {kSetupFrontBrake, 'r'},
    {kSetupRearBrake, 's'},
    {kSetupStopWheelies, 't'},
    {kSetupAutoShift, 'u'},
    {kSetupAutoDab, 'v'},
    {kSetupAutoAlign, 'w'},
    {kSetupAutoClutchRpms, 'x'},
    {kSetupBrakeTorque, 'y'},
    {kSetupRearBrakeTorque, 'z'},
    {kSetupMaxDabSpeed, 'A'},
    {kSetupForkCompression, 'B'},
    {kSetupForkSlowCompression, 'C'},
    {kSetupForkRebound, 'D'},
    {kSetupForkSlowRebound, 'E'},
    {kSetupForkSpringRate, 'F'},
    {kSetupForkPreload, 'G'},
    {kSetupForkOilLevel, 'H'},
    {kSetupShockCompression, 'I'},
    {kSetupShockSlowCompression, 'J'},
    {kSetupShockRebound, 'K'},
    {kSetupShockSlowRebound, 'L'},
    {kSetupShockSpringRate, 'M'},
    {kSetupShockPreload, 'N'},
};

namespace {

// A record as one number for comparing: the value, or a choice's index.
double record_value(const Setting& s)
{
    // Text records count as 0, so a changed name or texture never shows as a difference to the
    // watch or the mechanic.
    switch (s.kind) {
    case kSettingNumber:
        return s.value;
    case kSettingChoice:
        return double(s.index);
    case kSettingText:
        break;
    }
    return 0.0;
}

// Whether setup_apply copies the record into a rider. The bike, the
// identity and the graphics need a new rider; stability works through the
// values it sets; the steering sign, the sticky dab and the lean indicator
// are read by the controls and the display as they are.
bool reaches_bike(int32_t key)
{
    // Decided by SetupKey ranges, so it depends on the header's key order: a key inserted inside
    // either range counts as reaching the bike.
    return (key >= kSetupLeveling && key <= kSetupAutoAlign) ||
           (key >= kSetupAutoClutchRpms && key <= kSetupRiderMassDistribution);
}

}  // namespace

bool setup_watch_update(SetupWatch& watch, const BikeSetup& setup)
{
    bool any = false;
    for (int32_t i = 0; i < kWatchedSetupCount; i++) {
        double now = record_value(setup.setting[kWatchedSetupValues[i].key]);
        // The changed flags stick. A value that moved and then moved back still shows as changed
        // until setup_watch_clear. The return is true when any flag is set, old or new.
        if (now != watch.seen[i]) {
            watch.changed[i] = true;
            watch.seen[i] = now;
        }
        any = any || watch.changed[i];
    }
    return any;
}

void setup_watch_clear(SetupWatch& watch, const BikeSetup& setup)
{
    for (int32_t i = 0; i < kWatchedSetupCount; i++) {
        // Takes the current values as the new baseline, so only later edits mark anything.
        watch.seen[i] = record_value(setup.setting[kWatchedSetupValues[i].key]);
        watch.changed[i] = false;
    }
}

std::string setup_change_notice(const SetupWatch& watch)
{
    // One character per watched value, in table order: its letter when changed, '-' otherwise.
    // With only leveling and the front brake changed, the first character is 'a', the 18th is 'r'
    // and the rest are '-'.
    std::string text = "[SPAM] Setup change ";
    for (int32_t i = 0; i < kWatchedSetupCount; i++)
        text += watch.changed[i] ? kWatchedSetupValues[i].letter : '-';
    text += '\n';
    return text;
}

SetupWatch& player_setup_watch()
{
    // The baseline is the player's setup as it stands on the first call, which also builds that
    // setup if needed.
    static SetupWatch watch = [] {
        SetupWatch w;
        setup_watch_clear(w, player_setup());
        return w;
    }();
    return watch;
}

// --------------------------------------------- the local rider's mechanic

const char kMechanicMessage[] = "Settings not applied.  Mechanic can't keep up error.";

namespace {

double frame_speed(const RiderSlot& rider)
{
    // The magnitude of the frame body's linear velocity, summed in double.
    const dReal* v = dBodyGetLinearVel(rider.parts.body[kBodyFrame]);
    return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
}

bool differs_from_offered(const SetupMechanic& mechanic, const BikeSetup& setup)
{
    // Before any offer has been made, everything counts as different.
    if (!mechanic.offered_any)
        return true;
    // Only the records setup_apply uses are compared, and exactly; text records all compare as 0.
    for (int32_t i = 0; i < kSetupKeyCount; i++)
        if (reaches_bike(i) && record_value(setup.setting[i]) != mechanic.offered[i])
            return true;
    return false;
}

}  // namespace

SetupOffer setup_apply_local(SetupMechanic& mechanic, const BikeSetup& setup, RiderSlot& rider,
                             double play_clock)
{
    // The offer is recorded for every record before the speed check. A refused setup is therefore
    // not offered again by setup_follow_local; it waits for the rider to slow down.
    for (int32_t i = 0; i < kSetupKeyCount; i++)
        mechanic.offered[i] = record_value(setup.setting[i]);
    mechanic.offered_any = true;
    // At or below kMechanicMaxSpeed the setup goes onto the bike at once.
    if (frame_speed(rider) <= kMechanicMaxSpeed) {
        setup_apply(setup, rider);
        mechanic.waiting = false;
        return SetupOffer::applied;
    }
    // The message appears only for a refusal that comes within kMechanicPatience of the previous
    // one on the play clock. refused_at moves on every refusal, so offers that keep arriving
    // closer together than that keep reporting.
    bool again = mechanic.refused && play_clock - mechanic.refused_at < kMechanicPatience;
    mechanic.refused = true;
    mechanic.refused_at = play_clock;
    mechanic.waiting = true;
    if (!again)
        return SetupOffer::refused;
    sim_console("%s", kMechanicMessage);
    return SetupOffer::refused_reported;
}

bool setup_follow_local(SetupMechanic& mechanic, const BikeSetup& setup, RiderSlot& rider,
                        double play_clock)
{
    // A setup that changed since the last offer is offered anew, which may apply it or refuse it.
    if (differs_from_offered(mechanic, setup))
        return setup_apply_local(mechanic, setup, rider, play_clock) == SetupOffer::applied;
    // With nothing pending, or the rider still too fast, the refused setup keeps waiting.
    if (!mechanic.waiting || frame_speed(rider) > kMechanicMaxSpeed)
        return false;
    // The same setup as offered, and the rider is now slow enough, so the waiting setup is
    // applied.
    setup_apply(setup, rider);
    mechanic.waiting = false;
    return true;
}

SetupMechanic& player_mechanic()
{
    // Zero-initialized: nothing offered and nothing waiting.
    static SetupMechanic mechanic{};
    return mechanic;
}

// ---------------------------------------------------------- setup files

namespace {

constexpr char kSetupFolder[] = "setups/";

// Setup names come from the console now and from other players later. The
// name is checked as a data name of its own, so that an absolute one is
// refused like a ".." rather than quietly landing under the setups folder.
bool setup_name_allowed(const char* name)
{
    // A null name is refused.
    return name && data_name_allowed((std::string("@") + name).c_str());
}

}  // namespace

bool setup_read_file(BikeSetup& setup, const char* name)
{
    if (!setup_name_allowed(name))
        return false;
    // The file is read through the data name "@setups/<name>".
    std::string data_name = std::string("@") + kSetupFolder + name;
    char* text = file_to_string(data_name.c_str());
    if (!text)
        return false;
    // Records the file does not mention keep their values, and unknown lines are ignored. The
    // result is true once the file is read, even if no line was used.
    setup_read_text(setup, text, nullptr);
    mem_free(text);
    return true;
}

bool setup_write_file(const BikeSetup& setup, const char* name)
{
    // The file is written under the first search folder. Writing fails when there is no such
    // folder or the name is refused.
    const char* home = search_folder(0);
    if (!home || !setup_name_allowed(name))
        return false;
    std::optional<std::string> path = path_join(home, (std::string(kSetupFolder) + name).c_str());
    // path_join can refuse the combination, in which case there is no path.
    if (!path)
        return false;
    make_folders(path->c_str());
    std::string text;
    setup_write(setup, text);
    // Every record is written, and success means file_replace reported done.
    return file_replace(*path, text) == ReplaceResult::done;
}

bool setup_read_command(const char* name, RiderSlot* local_rider, double play_clock)
{
    // Lines read change the player's setup in place. A file that cannot be read leaves it
    // untouched.
    if (!setup_read_file(player_setup(), name)) {
        sim_console("Error reading setup");
        return false;
    }
    sim_console("Setup updated");
    // With a local rider, the new setup is offered to the mechanic. The command reports success
    // even if the mechanic refuses for now.
    if (local_rider)
        setup_apply_local(player_mechanic(), player_setup(), *local_rider, play_clock);
    return true;
}

bool setup_write_command(const char* name)
{
    bool written = setup_write_file(player_setup(), name);
    sim_console(written ? "Setup written" : "Error writing setup");
    return written;
}
