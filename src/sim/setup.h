// The player's bike setup: the bike, the rider's name, number and graphics,
// the stability values, the assists, brakes, gearing, suspension and the
// rider's body, each a setting record with its key, menu label, limits and
// step. The same records serve the setup menus, the settings file and the
// setup files; this is their reading, writing and the copying of the values
// into a rider, the player's own setup with its watched values, the rule by
// which it reaches the local rider's bike, and the setup files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct DataStream;
struct RiderSlot;

// The keys, in the order they are written.
enum SetupKey : int32_t {
    kSetupBike,
    kSetupName,
    kSetupNumber,
    kSetupRiderTexture,
    kSetupHeadTexture,
    kSetupBikeTexture,
    kSetupWheelTexture,
    kSetupStability,
    kSetupLeveling,
    kSetupRollDamping,
    kSetupRollLimitAngle,
    kSetupRollLimitFactor,
    kSetupSteeringDamping,
    kSetupSteeringStrength,
    kSetupMaxSteeringForce,
    kSetupDirectSteering,
    kSetupSlowDampingSpeed,
    kSetupSlowDampingFactor,
    kSetupLandDampingRampup,
    kSetupLandDampingFalloff,
    kSetupLandDampingFactor,
    kSetupFullLockSpeed,
    kSetupRestrictedLockSpeed,
    kSetupRestrictedLock,
    kSetupArcade,
    kSetupFrontBrake,
    kSetupRearBrake,
    kSetupStopWheelies,
    kSetupAutoShift,
    kSetupAutoDab,
    kSetupAutoAlign,
    kSetupStickyDab,
    kSetupReverseSteering,
    kSetupLeanIndicator,
    kSetupAutoClutchRpms,
    kSetupBrakeTorque,
    kSetupRearBrakeTorque,
    kSetupMaxDabSpeed,
    kSetupFrontSprocket,
    kSetupRearSprocket,
    kSetupForkCompression,
    kSetupForkSlowCompression,
    kSetupForkRebound,
    kSetupForkSlowRebound,
    kSetupForkSpringRate,
    kSetupForkPreload,
    kSetupForkOilLevel,
    kSetupShockCompression,
    kSetupShockSlowCompression,
    kSetupShockRebound,
    kSetupShockSlowRebound,
    kSetupShockSpringRate,
    kSetupShockPreload,
    kSetupRiderYSpring,
    kSetupRiderYDamping,
    kSetupRiderZSpring,
    kSetupRiderZDamping,
    kSetupRiderMassDistribution,
    kSetupKeyCount
};

enum SettingKind : int32_t {
    kSettingNumber,  // a double within minimum..maximum
    kSettingChoice,  // one of a list of names
    kSettingText,    // free text of at most `capacity` bytes
};

// The choice lists of the yes/no and brake settings.
enum SetupYesNo : int32_t { kSetupNo, kSetupYes };
enum SetupBrakeKind : int32_t { kSetupBrakeNormal, kSetupBrakeAntilock };
enum SetupWheelieStop : int32_t { kSetupWheelieNo, kSetupWheelieYes, kSetupWheelieFrontOnly };

// One setting record.
struct Setting {
    const char* key;
    const char* label;  // the menu's label
    SettingKind kind;
    // Numbers.
    double value;
    double step;  // the menu's step
    double minimum;
    double maximum;
    // Choices: the bike's list is the names of the bike table.
    const char* const* choices;
    int32_t choice_count;
    int32_t index;
    // Text: the name, the number and the graphics choices (texture names;
    // "" keeps the bike's own).
    std::string text;
    int32_t capacity;
};

struct BikeSetup {
    Setting setting[kSetupKeyCount];
};

// Every record at its default: the bike "cr125", "Joe Motocross", "999",
// the bike's own graphics and the stored default of each value (which is
// not a row of the stability preset).
BikeSetup setup_defaults();

// The key's record index, or -1 when `key` is not a setup key (exact,
// case-sensitive).
int32_t setup_key_index(std::string_view key);

// The stability preset for s (0..100): the advanced values interpolated
// over the columns for 0, 20, 40, 60, 80 and 100. Angles in degrees, as the
// records keep them.
struct StabilityPreset {
    double leveling;
    double roll_damping;
    double roll_limit_angle;
    double roll_limit_factor;
    double steering_damping;
    double steering_strength;
    double max_steering_force;
    double direct_steering;
    double slow_damping_speed;
    double slow_damping_factor;
    double land_damping_rampup;
    double land_damping_falloff;
    double land_damping_factor;
    double full_lock_speed;
    double restricted_lock_speed;
    double restricted_lock;
};
StabilityPreset stability_preset(double s);
// Stores the preset for s into the advanced records.
void setup_apply_stability(BikeSetup& setup, double s);

// Sets one value from its text. Numbers parse as decimal (or hexadecimal)
// floating point and are clamped to the record's limits; text that is not
// a finite number leaves the record unchanged. Choices must match a choice
// name exactly. Text is cut to the record's capacity and at the first line
// break, so that a written setup keeps one value per line. "stability"
// stores its clamped value and then applies the preset for its integer
// part. "bike" takes the old names of map_old_bike_name, then must name a
// bike of the table. Returns whether `key` is a setup key, whether or not
// the value was taken.
bool setup_read_line(BikeSetup& setup, std::string_view key, std::string_view value);

// Reads setup-file text: one "key=value" per line, split at the first '=',
// with trailing carriage returns dropped from the value; lines without '='
// are passed over. Returns whether every line with '=' had a setup key;
// `first_unknown_line` (1-based, may be null) gets the first that did not,
// or 0. The lines with setup keys are read either way.
bool setup_read_text(BikeSetup& setup, std::string_view text, int32_t* first_unknown_line);

// Every key in order as "key=value\n": text and choices as they are (a
// choice by its name), numbers with "%f".
void setup_write(const BikeSetup& setup, std::string& out);
// The same onto a stream opened for writing; false when a write failed.
bool setup_write(const BikeSetup& setup, DataStream* stream);

// The value a record holds: the number, the choice index or the text.
double setup_number(const BikeSetup& setup, SetupKey key);
int32_t setup_choice(const BikeSetup& setup, SetupKey key);
const char* setup_text(const BikeSetup& setup, SetupKey key);
// The bike index the "bike" record names.
int32_t setup_bike(const BikeSetup& setup);

// Copies the values into the rider: the stability values, the arcade flag,
// the assists, the automatic clutch, the brake torques, the dab speed, the
// sprockets, the suspension (worked out for the rider's bike), the rider's
// springs and the rider mass distribution; the final drive follows the
// sprockets. The bike, the identity and the graphics reach a rider when it
// is made; the steering sign, the sticky dab and the lean indicator belong
// to the input layer and the display.
void setup_apply(const BikeSetup& setup, RiderSlot& rider);

// ------------------------------------------------------------ the player

// The player's setup: the one record the setup menus change, the settings
// file and the setup files read and write, and the local rider's bike gets.
// It holds setup_defaults() until something reads into it.
BikeSetup& player_setup();

// A rider made for a remote player steers more steadily than a new bike
// does, since its rider is only seen through late, smoothed states: roll
// damping 100, full lock speed 5, restricted lock speed 50 and restricted
// lock angle 2.5 degrees.
void setup_apply_remote_player(RiderSlot& rider);

// ------------------------------------------------------- watched values

// The values whose changes are announced to the other players: the values
// that decide how the bike handles, brakes and soaks up the ground. The
// stability record is not among them, for it only moves the sixteen values
// after it, which are. Each has a letter for the change notice.
constexpr int32_t kWatchedSetupCount = 40;
struct WatchedSetupValue {
    SetupKey key;
    char letter;
};
extern const WatchedSetupValue kWatchedSetupValues[kWatchedSetupCount];

struct SetupWatch {
    double seen[kWatchedSetupCount];   // each value as last looked at; a choice by its index
    bool changed[kWatchedSetupCount];  // changed since the marks were cleared
};

// Compares the watched values with those last seen and marks each that
// differs. Returns whether any value is marked.
bool setup_watch_update(SetupWatch& watch, const BikeSetup& setup);
// Takes the values as they are now as seen and clears every mark.
void setup_watch_clear(SetupWatch& watch, const BikeSetup& setup);
// "[SPAM] Setup change " followed by, for each watched value in order, its
// letter when it is marked and '-' otherwise, and a line feed.
std::string setup_change_notice(const SetupWatch& watch);
// The player's marks.
SetupWatch& player_setup_watch();

// --------------------------------------------- the local rider's mechanic

// A setup reaches the local rider's bike only while the bike stands still:
// nobody changes a bike under a rider at speed.
constexpr double kMechanicMaxSpeed = 0.125;  // ft/s of the frame
// A second refused attempt this soon after the last is answered with
// kMechanicMessage.
constexpr double kMechanicPatience = 10.0;  // seconds of play clock
extern const char kMechanicMessage[];  // "Settings not applied.  Mechanic can't keep up error."

struct SetupMechanic {
    // The values that reach a bike (a choice by its index), as last offered;
    // a setup that differs from them is offered again.
    double offered[kSetupKeyCount];
    bool offered_any;
    bool refused;       // some attempt has been refused
    double refused_at;  // the play clock of the last refused attempt
    bool waiting;       // the last offer was refused and has not reached the bike yet
};

enum class SetupOffer {
    applied,           // setup_apply ran
    refused,           // the rider moves: nothing applied
    refused_reported,  // refused again within kMechanicPatience: kMechanicMessage posted
};

// Offers the setup to the local rider: applied at once when its frame moves
// at kMechanicMaxSpeed or less; otherwise nothing is applied, the time is
// remembered, and when the previous refusal was less than kMechanicPatience
// earlier kMechanicMessage goes to the console.
SetupOffer setup_apply_local(SetupMechanic& mechanic, const BikeSetup& setup, RiderSlot& rider,
                             double play_clock);
// Once a tic for the local rider: a setup whose bike values changed since
// they were last offered is offered (a change in the menus or a file);
// a refused one reaches the bike as soon as the bike stands still, without
// counting as another attempt. Returns whether the setup was applied.
bool setup_follow_local(SetupMechanic& mechanic, const BikeSetup& setup, RiderSlot& rider,
                        double play_clock);
// The player's mechanic.
SetupMechanic& player_mechanic();

// ---------------------------------------------------------- setup files

// Reads the setup file "@setups/<name>" (from the home folder, the data
// folder or the archives) line by line into `setup`. False when it cannot
// be opened. Reading and writing both refuse, with the file layer's log
// line, a name that is absolute or holds a ".." component.
bool setup_read_file(BikeSetup& setup, const char* name);
// Writes the setup to "@setups/<name>" in the home folder, making the folder
// when needed. The text goes to a new file beside the target, is flushed to
// the disk and only then renamed over the target, so a write that fails
// part way leaves the old file as it was. False on any failure.
bool setup_write_file(const BikeSetup& setup, const char* name);

// The console's "readsetup <name>": reads the player's setup from the file
// and posts "Setup updated", or "Error reading setup" when the file cannot
// be opened. A setup read is then offered to `local_rider` (the viewed
// rider when it is the local one, else null) through the player's mechanic.
// Picking the graphics choices again and sending the setup to the server
// are the caller's, which owns them. Returns whether the file was read.
bool setup_read_command(const char* name, RiderSlot* local_rider, double play_clock);
// The console's "writesetup <name>": writes the player's setup and posts
// "Setup written" or "Error writing setup".
bool setup_write_command(const char* name);
