// Suspension: the fork (a slider between fork upper and fork lower) and the
// rear shock (a torque on the swingarm pivot) are not springs inside the
// physics library. Each tic the control step works out a spring-plus-damper
// force from the joint's position and rate and hands it to the joint's motor.
// These are the force laws, the rear linkage, the mapping from the rider's
// 0..100 setup values to the force-law parameters, and what the suspension
// graph and the setup menu show. All pure functions.
#pragma once
#include "sim/bike_table.h"

#include <cstddef>

// Display units of the setup menu. The fork's rate is shown per leg, so its
// factor is half the shock's.
constexpr double kForkRateToKgPerMm = 0.0007440819724087572;   // lbf/ft -> kg/mm per leg
constexpr double kShockRateToKgPerMm = 0.0014881639448175144;  // lbf/ft -> kg/mm
constexpr double kFeetToMillimetres = 304.8;

// The air trapped above the fork oil: its pressure at full extension times
// the piston area, lbf.
constexpr double kForkAirForce = 82.4616928;
constexpr double kForkAirExponent = 1.4;

// A damper as the rider has set it up.
struct DamperValues {
    float compression;       // coefficient
    float compression_knee;  // knee; below 0 the damper is soft at low speed
    float rebound;
    float rebound_knee;
};

struct ForkValues {
    DamperValues damper;
    float spring_rate;  // lbf/ft
    float preload;      // ft
    float air_gap;      // ft
};

struct ShockValues {
    DamperValues damper;
    float spring_rate;  // lbf/ft
    float preload;      // ft
};

// One rider's suspension, recomputed whenever the setup is applied.
struct Suspension {
    ForkValues fork;
    ShockValues shock;
};

// The 0..100 menu values of the setup.
struct SuspensionSettings {
    float fork_compression;       // high speed
    float fork_slow_compression;  // low speed
    float fork_rebound;
    float fork_slow_rebound;
    float fork_spring_rate;
    float fork_preload;
    float fork_oil_level;
    float shock_compression;
    float shock_slow_compression;
    float shock_rebound;
    float shock_slow_rebound;
    float shock_spring_rate;
    float shock_preload;
};

// A joint motor's two parameters: target velocity and the most force (or
// torque) it may use.
struct JointMotor {
    double velocity;
    double max_force;
};

struct LinkagePoint {
    double compression;  // shock compression C, ft
    double leverage;     // dC/dx per unit of travel fraction
};

// The defaults of the setup menu: 50 everywhere except the shock's two high
// speed values, 75.
SuspensionSettings suspension_default_settings();
// The values a new bike has before any setup reaches it.
Suspension suspension_at_creation(const BikeSpec& bike);
// The values for the given settings.
Suspension suspension_from_settings(const BikeSpec& bike, const SuspensionSettings& settings);

// High speed setting v -> coefficient multiplier clamp(2^(0.04 v - 2), 0.25, 4).
double damping_multiplier(double v);
// Low speed setting v -> knee factor clamp(0.02 v - 1, -1, 1).
double knee_factor(double v);
// Setting v -> fraction clamp(v / 100, 0, 1) of a low..high range.
double setting_fraction(double v);

// The damper curve G(s, k) for a damper speed s >= 0: with a knee k >= 0 it
// is eight times stiffer below s = k/7 and then s + k; with k < 0 one eighth
// as stiff below s = -8k/7 and then s + k.
double damper_curve(double s, double k);
// The damper's force for a joint rate: compression (rate < 0) pushes toward
// extension, rebound pulls back. Positive pushes toward extension.
double damper_force(const DamperValues& damper, double rate);

// The fork's force for slider position x (0 fully extended, -travel fully
// compressed) and rate: damper, spring, air spring, faded in over the first
// 1/32 of the travel so that it is 0 at full extension.
double fork_force(const BikeSpec& bike, const ForkValues& fork, double x, double rate);
// The air spring alone at compression q (ft), before the fade-in.
double fork_air_force(double q, double air_gap, double travel);

// Shock compression and leverage at travel fraction x (clamped to 0..1).
LinkagePoint shock_linkage(const ShockLinkage& linkage, double x);
// The shock's torque on the swingarm hinge for hinge angle `angle` (0
// extended, -travel compressed) and its rate; faded in like the fork's.
double shock_torque(const BikeSpec& bike, const ShockValues& shock, double angle, double rate);

// The motor that applies a force: a pushing force drives toward extension
// with at most the force, a negative one only brakes the joint.
JointMotor suspension_motor(double force);

// The suspension graph: travel fractions, and a damper's speed split into a
// high (s + k) and a low share (k / (s + k)), s being the rate times the
// bike's base coefficient for the direction of motion and k the base knee.
double fork_position_fraction(const BikeSpec& bike, double x);
double shock_position_fraction(const BikeSpec& bike, double angle);
struct DamperSpeedShares {
    double high;
    double low;
};
DamperSpeedShares damper_speed_shares(const DamperBase& base, double rate);

// Setup menu texts: "%.3f kg/mm" per fork leg, "%.2f kg/mm" for the shock,
// "%.2f mm" for preloads and the air gap.
double fork_rate_kg_per_mm(double lbf_per_ft);
double shock_rate_kg_per_mm(double lbf_per_ft);
void format_fork_rate(char* text, size_t size, double lbf_per_ft);
void format_shock_rate(char* text, size_t size, double lbf_per_ft);
void format_millimetres(char* text, size_t size, double feet);
