// The bike table's data. Every bike is a full-size motocross chassis (the
// 50s are small two-strokes in 125 chassis), so the geometry, wheels and
// rider skeleton are shared, and each row gives what differs per bike:
// masses, springs, damping, linkage, gearing and the engine.
//
// An engine's torque tables are shaped from one of two reference engines
// (the cr125 two-stroke and the crf450(2011) four-stroke, written out in
// full below): the reference curve is warped so that its peak and the point
// where full throttle falls to 0 land on the row's rpm, and scaled to the
// row's peak torque. Warping keeps the character of each kind of engine (a
// two-stroke's late hit and sharp fall-off, a four-stroke's broad middle)
// while each row sets where it lies.
#include "sim/bike_table.h"
#include "sim/suspension.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// ---------------------------------------------------------------------------
// Reference engines.

// The torque tables start flat at idle; below this both kinds of engine
// share the same shape and warping leaves it alone.
constexpr float kIdleEndRpm = 2000.0f;

struct EngineShape {
    const float* closed;  // kTorquePoints values
    const float* full;
    float peak_torque;
    float peak_rpm;
    float zero_rpm;  // where full throttle reaches 0: the rev limiter
};

// cr125: a 125 two-stroke, peak 15.97 lbf*ft at 10,000 rpm, limiter at 13,000.
const float kTwoStrokeClosed[kTorquePoints] = {
    2.0f,    2.0f,    1.0f,    0.0f,    -1.0f,   -1.2f,   -1.4f,   -1.6f,   -1.8f,   -2.0f,   // 0-4500
    -2.3f,   -2.6f,   -3.0f,   -3.4f,   -3.9f,   -4.4f,   -5.0f,   -5.6f,   -6.3f,   -7.0f,   // 5000-9500
    -7.8f,   -8.8f,   -10.0f,  -11.5f,  -13.0f,  -14.5f,  -16.0f,  -17.5f,  -19.0f,  -20.5f,  // 10000-14500
    -22.0f,  -23.5f,  -25.0f,  -26.5f,  -28.0f,  -29.5f,  -31.0f,  -32.5f,  -34.0f,  -35.5f,  // 15000-19500
    -37.0f,  -38.5f,  -40.0f,  -41.5f,  -43.0f,  -44.5f,  -46.0f,  -47.5f,  -49.0f,  -50.5f,  // 20000-24500
};
const float kTwoStrokeFull[kTorquePoints] = {
    5.0f,    5.0f,    5.0f,    5.0f,    5.0f,    5.7f,    6.3f,    6.9f,    7.5f,    8.1f,    // 0-4500
    8.7f,    9.4f,    10.2f,   11.1f,   12.1f,   13.1f,   14.0f,   14.8f,   15.4f,   15.8f,   // 5000-9500
    15.97f,  15.7f,   15.0f,   14.0f,   12.74f,  2.10f,   0.0f,    -2.0f,   -4.0f,   -6.0f,   // 10000-14500
    -8.0f,   -10.0f,  -12.0f,  -14.0f,  -16.0f,  -18.0f,  -20.0f,  -22.0f,  -24.0f,  -26.0f,  // 15000-19500
    -28.0f,  -30.0f,  -32.0f,  -34.0f,  -36.0f,  -38.0f,  -40.0f,  -42.0f,  -44.0f,  -46.0f,  // 20000-24500
};

// crf450(2011): a 450 four-stroke, peak 34.6 lbf*ft at 6,500 rpm, limiter at
// 12,000. It brakes harder on a closed throttle than the two-stroke.
const float kFourStrokeClosed[kTorquePoints] = {
    2.0f,    2.0f,    1.0f,    0.0f,    -1.0f,   -1.0f,   -2.0f,   -2.0f,   -3.0f,   -3.0f,   // 0-4500
    -4.0f,   -4.0f,   -5.0f,   -5.0f,   -6.0f,   -6.0f,   -7.0f,   -7.0f,   -8.0f,   -8.0f,   // 5000-9500
    -9.0f,   -9.0f,   -10.0f,  -10.0f,  -11.0f,  -11.0f,  -12.0f,  -12.0f,  -13.0f,  -13.0f,  // 10000-14500
    -14.0f,  -14.0f,  -15.0f,  -15.0f,  -16.0f,  -16.0f,  -17.0f,  -17.0f,  -18.0f,  -18.0f,  // 15000-19500
    -19.0f,  -19.0f,  -20.0f,  -20.0f,  -21.0f,  -21.0f,  -22.0f,  -22.0f,  -23.0f,  -23.0f,  // 20000-24500
};
const float kFourStrokeFull[kTorquePoints] = {
    5.0f,    5.0f,    5.0f,    5.0f,    5.0f,    11.0f,   17.0f,   22.0f,   26.0f,   29.0f,   // 0-4500
    31.2f,   32.8f,   33.9f,   34.6f,   34.4f,   34.0f,   33.3f,   32.4f,   31.3f,   30.0f,   // 5000-9500
    28.5f,   26.8f,   24.4f,   20.0f,   0.0f,    -10.0f,  -15.0f,  -20.0f,  -25.0f,  -30.0f,  // 10000-14500
    -35.0f,  -40.0f,  -45.0f,  -50.0f,  -55.0f,  -60.0f,  -65.0f,  -70.0f,  -75.0f,  -80.0f,  // 15000-19500
    -85.0f,  -90.0f,  -95.0f,  -100.0f, -105.0f, -110.0f, -115.0f, -120.0f, -125.0f, -130.0f, // 20000-24500
};

const EngineShape kTwoStroke = {kTwoStrokeClosed, kTwoStrokeFull, 15.97f, 10000.0f, 13000.0f};
const EngineShape kFourStroke = {kFourStrokeClosed, kFourStrokeFull, 34.6f, 6500.0f, 12000.0f};

// A reference table at any rpm, read the way the engine reads its own table:
// linear between the 500 rpm steps, held at the last.
double table_at(const float* table, double rpm)
{
    double x = rpm / kTorqueRpmStep;
    if (x <= 0)
        return table[0];
    if (x >= kTorquePoints - 1)
        return table[kTorquePoints - 1];
    int32_t i = int32_t(x);
    double f = x - i;
    return table[i] + (table[i + 1] - table[i]) * f;
}

// The reference engine's rpm that plays the part of `rpm` on an engine with
// the given peak and limiter: unchanged through idle, stretched linearly from
// idle to the peak and from the peak to the limiter, shifted beyond it.
double reference_rpm(const EngineShape& shape, double rpm, double peak_rpm, double zero_rpm)
{
    if (rpm <= kIdleEndRpm)
        return rpm;
    if (rpm <= peak_rpm)
        return kIdleEndRpm + (rpm - kIdleEndRpm) * (shape.peak_rpm - kIdleEndRpm) / (peak_rpm - kIdleEndRpm);
    if (rpm <= zero_rpm)
        return shape.peak_rpm + (rpm - peak_rpm) * (shape.zero_rpm - shape.peak_rpm) / (zero_rpm - peak_rpm);
    return shape.zero_rpm + (rpm - zero_rpm);
}

// ---------------------------------------------------------------------------
// What every bike shares.

const BikeWheel kFrontWheel = {{0.0f, 1.09f, 1.11f}, 0.8333f, 0.3333f, 0.40625f, 0.5f, 0.15625f};
const BikeWheel kRearWheel = {{0.0f, 1.04f, 6.0f}, 0.75f, 0.3333f, 0.46875f, 0.5f, 0.3125f};

const RiderSkeleton kSkeleton = {
    {{-0.62f, 0.55f, -0.25f}, {0.62f, 0.55f, -0.25f}},         // shoulders
    {{-1.097f, -0.455f, -1.207f}, {1.097f, -0.455f, -1.207f}},  // hands, at the grips
    {{-1.01f, -0.242f, -0.08f}, {1.01f, -0.242f, -0.08f}},      // elbows
    {{-0.45f, -1.25f, 0.35f}, {0.45f, -1.25f, 0.35f}},          // hips
    {{-0.773f, -1.666f, -0.869f}, {0.773f, -1.666f, -0.869f}},  // knees
    {{-0.6f, -3.077f, 0.064f}, {0.6f, -3.077f, 0.064f}},        // feet, on the foot rests
    {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},      // grips (fork upper)
    {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},        // foot rests (frame)
    0.9f,
    1.15f,
    1.328f,
    1.701f,
    {
        {-0.815f, 0.153f, -0.165f, 0.22f},  // upper arms
        {0.815f, 0.153f, -0.165f, 0.22f},
        {-1.055f, -0.35f, -0.644f, 0.2f},   // forearms
        {1.055f, -0.35f, -0.644f, 0.2f},
        {-0.611f, -1.458f, -0.26f, 0.3f},   // thighs
        {0.611f, -1.458f, -0.26f, 0.3f},
        {-0.686f, -2.371f, -0.403f, 0.25f}, // shins
        {0.686f, -2.371f, -0.403f, 0.25f},
    },
    {0.0f, 1.15f, -0.45f},  // head
};

// ---------------------------------------------------------------------------
// Per-class and per-make values the rows pick from.

constexpr float fork_rate(double kg_per_mm)
{
    return float(kg_per_mm / kForkRateToKgPerMm);
}

constexpr float shock_rate(double kg_per_mm)
{
    return float(kg_per_mm / kShockRateToKgPerMm);
}

struct Springs {
    float fork[2];   // lbf/ft, soft and stiff
    float shock[2];
};

// The spring ranges are round kg/mm in the menu's units.
const Springs kSprings50 = {{fork_rate(0.22), fork_rate(0.62)}, {shock_rate(2.5), shock_rate(6.5)}};
const Springs kSprings125 = {{322.545f, 860.120f}, {1814.3163f, 4502.1919f}};  // 0.24-0.64, 2.7-6.7
const Springs kSprings250 = {{fork_rate(0.27), fork_rate(0.67)}, {shock_rate(3.4), shock_rate(7.4)}};
const Springs kSprings250f = {{fork_rate(0.26), fork_rate(0.66)}, {shock_rate(3.2), shock_rate(7.2)}};
const Springs kSprings350 = {{fork_rate(0.27), fork_rate(0.67)}, {shock_rate(3.5), shock_rate(7.5)}};
const Springs kSprings450 = {{376.303f, 913.878f}, {2486.2854f, 5174.1606f}};  // 0.28-0.68, 3.7-7.7

struct Damping {
    DamperBase fork;
    DamperBase shock;
};

const Damping kDamping50 = {{54, 54, 27, 27}, {720, 180, 540, 135}};
const Damping kDamping125 = {{60, 60, 30, 30}, {800, 200, 600, 150}};
const Damping kDamping250 = {{60, 60, 31, 30}, {800, 200, 630, 150}};
const Damping kDamping250f = {{60, 60, 31, 30}, {800, 200, 620, 150}};
const Damping kDamping350 = {{60, 60, 32, 30}, {800, 200, 640, 150}};
const Damping kDamping450 = {{60, 60, 32, 30}, {800, 200, 650, 150}};

// Linkages by make; all progressive past the knee at 3/4 of the travel.
const ShockLinkage kLinkHonda = {0.283652f, 0.413386f, 0.530304f, 0.75f, 0.315039f, 0.460479f, 0.607049f};
const ShockLinkage kLinkKawasaki = {0.2790f, 0.4100f, 0.5236f, 0.75f, 0.3050f, 0.4560f, 0.6130f};
const ShockLinkage kLinkSuzuki = {0.2870f, 0.4180f, 0.5411f, 0.75f, 0.3220f, 0.4650f, 0.5980f};
const ShockLinkage kLinkYamaha = {0.2800f, 0.4150f, 0.5350f, 0.75f, 0.3000f, 0.4580f, 0.6320f};
const ShockLinkage kLinkKtm = {0.2900f, 0.4200f, 0.5280f, 0.75f, 0.3300f, 0.4620f, 0.5900f};
const ShockLinkage kLinkHusqvarna = {0.2880f, 0.4190f, 0.5290f, 0.75f, 0.3260f, 0.4600f, 0.5950f};

// Rider masses (slug) by the kind of bike a rider of that class would be.
constexpr float kRider50 = 4.0625f;    // 130 lb
constexpr float kRider125 = 4.6875f;   // 150 lb
constexpr float kRider250 = 5.15625f;  // 165 lb
constexpr float kRider250f = 5.0f;     // 160 lb
constexpr float kRider350 = 5.3125f;   // 170 lb
constexpr float kRider450 = 5.46875f;  // 175 lb

struct Gearbox {
    float primary;
    float gear[kGearCount];
};

// Gear ratios are tooth ratios; -1 marks a gear the box does not have.
const Gearbox kBoxRs50Cr = {4.1053f, {2.4167f, 2.0f, 1.7059f, 1.4737f, 1.3f, 1.1739f}};
const Gearbox kBoxRs50Kx = {4.0f, {2.4545f, 2.0f, 1.7333f, 1.5f, 1.3158f, 1.1905f}};
const Gearbox kBoxRs50Rm = {4.2f, {2.3846f, 1.9333f, 1.6471f, 1.4211f, 1.2727f, 1.16f}};
const Gearbox kBoxRs50Yz = {4.0588f, {2.5f, 2.0714f, 1.75f, 1.5f, 1.3182f, 1.1852f}};
const Gearbox kBoxCr125 = {3.15f, {2.3571f, 1.8667f, 1.5789f, 1.2941f, 1.1333f, -1.0f}};
const Gearbox kBoxKx125 = {3.2632f, {2.3846f, 1.9333f, 1.5882f, 1.3158f, 1.1429f, -1.0f}};
const Gearbox kBoxRm125 = {3.1765f, {2.3077f, 1.8667f, 1.5625f, 1.2778f, 1.1f, -1.0f}};
const Gearbox kBoxYz125 = {3.3125f, {2.4167f, 1.9231f, 1.6f, 1.2941f, 1.1111f, -1.0f}};
const Gearbox kBoxSx125 = {3.3529f, {2.3077f, 1.8667f, 1.5294f, 1.2632f, 1.1f, -1.0f}};
const Gearbox kBoxCr250 = {2.8667f, {1.8571f, 1.5f, 1.2222f, 1.0f, 0.8636f, -1.0f}};
const Gearbox kBoxKx250 = {2.8125f, {1.8462f, 1.5f, 1.2632f, 1.0952f, 0.9474f, -1.0f}};
const Gearbox kBoxRm250 = {2.9231f, {1.9231f, 1.5333f, 1.2778f, 1.0952f, 0.9545f, -1.0f}};
const Gearbox kBoxYz250 = {2.8571f, {2.0f, 1.6f, 1.3333f, 1.125f, 0.9583f, -1.0f}};
const Gearbox kBoxSx250 = {2.9333f, {1.9231f, 1.5625f, 1.3125f, 1.1111f, 0.9474f, -1.0f}};
const Gearbox kBoxCrf250 = {3.3529f, {2.1429f, 1.7647f, 1.5f, 1.3f, 1.1429f, -1.0f}};
const Gearbox kBoxCrf250New = {3.1579f, {2.3571f, 1.8667f, 1.5789f, 1.3333f, 1.1429f, -1.0f}};
const Gearbox kBoxKx250f = {3.2105f, {2.1538f, 1.7857f, 1.5263f, 1.3333f, 1.1818f, -1.0f}};
const Gearbox kBoxRmz250 = {3.4211f, {2.1667f, 1.75f, 1.4737f, 1.2727f, 1.1304f, -1.0f}};
const Gearbox kBoxYz250f = {3.3529f, {2.5f, 2.0f, 1.6471f, 1.35f, 1.15f, -1.0f}};
const Gearbox kBoxYz250fNew = {3.3529f, {2.1538f, 1.75f, 1.4706f, 1.2727f, 1.1304f, -1.0f}};
const Gearbox kBoxSxf250 = {3.5f, {2.0833f, 1.7143f, 1.4375f, 1.25f, 1.1f, -1.0f}};
const Gearbox kBoxSxf350 = {3.0f, {2.0f, 1.6875f, 1.4375f, 1.2353f, 1.0909f, -1.0f}};
const Gearbox kBoxCrf450 = {2.73913f, {1.8f, 1.4706f, 1.2353f, 1.05f, 0.9091f, -1.0f}};
const Gearbox kBoxCrf450New = {2.5652f, {1.8571f, 1.5294f, 1.2857f, 1.0952f, 0.9524f, -1.0f}};
const Gearbox kBoxKx450f = {2.5238f, {1.7857f, 1.4706f, 1.25f, 1.0952f, 0.9565f, -1.0f}};
const Gearbox kBoxRmz450 = {2.6111f, {1.7857f, 1.4375f, 1.2f, 1.0f, 0.9091f, -1.0f}};
const Gearbox kBoxYz450f = {2.5217f, {1.9231f, 1.6f, 1.3333f, 1.1176f, 0.9545f, -1.0f}};
const Gearbox kBoxYz450fNew = {2.5652f, {1.8571f, 1.5294f, 1.2857f, 1.0952f, 0.9545f, -1.0f}};
const Gearbox kBoxSxf450 = {2.7f, {1.8462f, 1.5f, 1.2632f, 1.0952f, 0.9167f, -1.0f}};

// ---------------------------------------------------------------------------
// The rows.

struct Chassis {
    float frame_mass;
    float fork_mass;
    float swingarm_half_mass;
    float rider_mass;
};

struct Engine {
    const EngineShape* shape;
    float peak_torque;  // lbf*ft
    float peak_rpm;
    float zero_rpm;     // full throttle falls to 0 here
    float closed_scale; // engine braking against the reference engine's
    float inertia;      // slug*ft^2
    float shift_down_rpm;
    float shift_up_rpm;
    float max_rpm;
};

struct Row {
    const char* name;
    const char* bike_class;
    const char* graphics;  // graphics prefix; the models are named after it
    Chassis chassis;
    const Springs* springs;
    const Damping* damping;
    const ShockLinkage* linkage;
    const Gearbox* box;
    float front_sprocket;
    float rear_sprocket;
    Engine engine;
};

const EngineShape* const k2T = &kTwoStroke;
const EngineShape* const k4T = &kFourStroke;

// Each row: name, class, graphics prefix; frame, fork and swingarm side
// masses and the rider's; springs, damping, linkage; gearbox and sprockets;
// engine: reference, peak torque at rpm, limiter rpm, engine braking scale,
// inertia, shift-down, shift-up and maximum rpm.
//
// The sprockets: nothing but the limiter holds a bike back in top gear (the
// simulation has no air drag), so the gearing alone sets its top speed, the
// speed at which full throttle falls to 0 in top gear. The rows are geared
// shorter than the real bikes so that this lands about where the real ones
// top out: 50s 35-45 mph, 125s 55-65, 250s of both kinds 60-70, 350s 63-72,
// 450s 65-75. Most rows get there on the rear sprocket alone; where that
// would take more than 56 teeth they run a 12 front instead (cr250 needs
// 12/57 even so). Still faster than that:
// - the two reference rows: cr125 at 13/52 (70.4 mph), crf450(2011) at
//   13/48 (100.9);
// - yz250f(2016-2018) at 13/53 (70.1): the default bike, whose ride was
//   tuned on that gearing; on 13/54 it no longer lands the hillside's first
//   tabletop straight;
// - rs50kx and rs50yz at 12/58 (45.4 and 46.6): the smallest front and
//   largest rear sprocket the table's checks take;
// - the 450s: their real gearboxes and limiters leave them at 79-86 mph
//   even on 12/56, so they keep their stock sprockets (97-105 mph) until
//   something else holds them back.
const Row kRows[kBikeCount] = {
    {"cr125", "125", "cr125-", {3.65375f, 0.7396875f, 0.541875f, kRider125}, &kSprings125, &kDamping125, &kLinkHonda,
     &kBoxCr125, 13, 52, {k2T, 15.97f, 10000, 13000, 1.0f, 0.0048828f, 9400, 12000, 12750}},
    {"crf250(2007)", "250f", "crf250-", {4.30f, 0.725f, 0.52f, kRider250f}, &kSprings250f, &kDamping250f, &kLinkHonda,
     &kBoxCrf250, 13, 51, {k4T, 19.0f, 9500, 13500, 0.75f, 0.0062f, 8700, 12000, 13500}},
    {"crf250(2008)", "250f", "crf250-", {4.30f, 0.725f, 0.52f, kRider250f}, &kSprings250f, &kDamping250f, &kLinkHonda,
     &kBoxCrf250, 13, 51, {k4T, 19.1f, 9500, 13500, 0.75f, 0.0062f, 8700, 12000, 13500}},
    {"crf250(2009)", "250f", "crf250-", {4.28f, 0.725f, 0.52f, kRider250f}, &kSprings250f, &kDamping250f, &kLinkHonda,
     &kBoxCrf250, 13, 51, {k4T, 19.3f, 9500, 13500, 0.75f, 0.0062f, 8700, 12000, 13500}},
    {"crf250(2013)", "250f", "crf250v2010-", {4.25f, 0.72f, 0.515f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkHonda, &kBoxCrf250, 13, 51, {k4T, 19.6f, 10000, 13500, 0.75f, 0.0061f, 9200, 12000, 13500}},
    {"crf250(2016)", "250f", "crf250v2014-", {4.22f, 0.715f, 0.51f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkHonda, &kBoxCrf250, 13, 53, {k4T, 19.8f, 10000, 14000, 0.75f, 0.0060f, 9200, 12500, 14000}},
    {"crf250(2017)", "250f", "crf250v2014-", {4.22f, 0.715f, 0.51f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkHonda, &kBoxCrf250, 13, 53, {k4T, 20.0f, 10000, 14000, 0.75f, 0.0060f, 9200, 12500, 14000}},
    {"crf250(2018)", "250f", "crf250v2018-", {4.40f, 0.715f, 0.51f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkHonda, &kBoxCrf250New, 12, 54, {k4T, 20.4f, 10500, 14500, 0.75f, 0.0058f, 9700, 13000, 14500}},
    {"cr250(2007)", "250", "cr250-", {3.95f, 0.74f, 0.55f, kRider250}, &kSprings250, &kDamping250, &kLinkHonda,
     &kBoxCr250, 12, 57, {k2T, 29.5f, 8000, 10500, 1.3f, 0.0072f, 7500, 9500, 10250}},
    {"crf450(2011)", "450f", "crf450-", {4.735f, 0.703125f, 0.5025f, kRider450}, &kSprings450, &kDamping450,
     &kLinkHonda, &kBoxCrf450, 13, 48, {k4T, 34.6f, 6500, 12000, 1.0f, 0.0088501f, 6000, 10500, 12000}},
    {"crf450(2013)", "450f", "crf450v2013-", {4.70f, 0.70f, 0.50f, kRider450}, &kSprings450, &kDamping450, &kLinkHonda,
     &kBoxCrf450, 13, 49, {k4T, 35.4f, 7000, 12000, 1.0f, 0.0088f, 6400, 10500, 12000}},
    {"crf450(2016)", "450f", "crf450v2013-", {4.68f, 0.70f, 0.50f, kRider450}, &kSprings450, &kDamping450, &kLinkHonda,
     &kBoxCrf450, 13, 49, {k4T, 35.8f, 7000, 12000, 1.0f, 0.0088f, 6400, 10500, 12000}},
    {"crf450(2017)", "450f", "crf450v2017-", {4.62f, 0.70f, 0.50f, kRider450}, &kSprings450, &kDamping450, &kLinkHonda,
     &kBoxCrf450New, 13, 49, {k4T, 37.2f, 7500, 12500, 1.0f, 0.0084f, 6900, 11000, 12500}},
    {"crf450(2018)", "450f", "crf450v2017-", {4.64f, 0.70f, 0.50f, kRider450}, &kSprings450, &kDamping450, &kLinkHonda,
     &kBoxCrf450New, 13, 49, {k4T, 37.6f, 7500, 12500, 1.0f, 0.0084f, 6900, 11000, 12500}},
    {"kx125", "125", "kx125-", {3.62f, 0.745f, 0.535f, kRider125}, &kSprings125, &kDamping125, &kLinkKawasaki,
     &kBoxKx125, 12, 52, {k2T, 16.2f, 10500, 13500, 1.0f, 0.0047f, 9900, 12500, 13250}},
    {"kx250f(2007)", "250f", "kx250f-", {4.33f, 0.735f, 0.525f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkKawasaki, &kBoxKx250f, 13, 52, {k4T, 19.2f, 9500, 13500, 0.75f, 0.0061f, 8700, 12000, 13500}},
    {"kx250f(2008)", "250f", "kx250f-", {4.33f, 0.735f, 0.525f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkKawasaki, &kBoxKx250f, 13, 52, {k4T, 19.3f, 9500, 13500, 0.75f, 0.0061f, 8700, 12000, 13500}},
    {"kx250f(2009)", "250f", "kx250f-", {4.31f, 0.735f, 0.525f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkKawasaki, &kBoxKx250f, 13, 52, {k4T, 19.5f, 9500, 13500, 0.75f, 0.0061f, 8700, 12000, 13500}},
    {"kx250f(2013)", "250f", "kx250fv2013-", {4.27f, 0.73f, 0.52f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkKawasaki, &kBoxKx250f, 13, 54, {k4T, 19.8f, 10000, 14000, 0.75f, 0.0060f, 9200, 12500, 14000}},
    {"kx250f(2016)", "250f", "kx250fv2013-", {4.25f, 0.73f, 0.52f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkKawasaki, &kBoxKx250f, 13, 54, {k4T, 20.0f, 10000, 14000, 0.75f, 0.0060f, 9200, 12500, 14000}},
    {"kx250f(2017)", "250f", "kx250fv2017-", {4.20f, 0.72f, 0.515f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkKawasaki, &kBoxKx250f, 13, 54, {k4T, 20.2f, 10500, 14000, 0.75f, 0.0059f, 9700, 12500, 14000}},
    {"kx250f(2018)", "250f", "kx250fv2017-", {4.20f, 0.72f, 0.515f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkKawasaki, &kBoxKx250f, 13, 54, {k4T, 20.4f, 10500, 14000, 0.75f, 0.0059f, 9700, 12500, 14000}},
    {"kx250(2006)", "250", "kx250-", {4.00f, 0.75f, 0.55f, kRider250}, &kSprings250, &kDamping250, &kLinkKawasaki,
     &kBoxKx250, 12, 53, {k2T, 30.2f, 8000, 10500, 1.3f, 0.0074f, 7500, 9500, 10250}},
    {"kx450f(2011)", "450f", "kx450f-", {4.85f, 0.715f, 0.515f, kRider450}, &kSprings450, &kDamping450,
     &kLinkKawasaki, &kBoxKx450f, 13, 50, {k4T, 36.0f, 7500, 12000, 1.0f, 0.0090f, 6900, 10500, 12000}},
    {"kx450f(2013)", "450f", "kx450f-", {4.82f, 0.715f, 0.515f, kRider450}, &kSprings450, &kDamping450,
     &kLinkKawasaki, &kBoxKx450f, 13, 50, {k4T, 36.4f, 7500, 12000, 1.0f, 0.0090f, 6900, 10500, 12000}},
    {"kx450f(2016)", "450f", "kx450fv2016-", {4.75f, 0.715f, 0.515f, kRider450}, &kSprings450, &kDamping450,
     &kLinkKawasaki, &kBoxKx450f, 13, 50, {k4T, 37.5f, 7500, 12500, 1.0f, 0.0088f, 6900, 11000, 12500}},
    {"kx450f(2017)", "450f", "kx450fv2016-", {4.75f, 0.715f, 0.515f, kRider450}, &kSprings450, &kDamping450,
     &kLinkKawasaki, &kBoxKx450f, 13, 50, {k4T, 37.8f, 7500, 12500, 1.0f, 0.0088f, 6900, 11000, 12500}},
    {"kx450f(2018)", "450f", "kx450fv2016-", {4.78f, 0.715f, 0.515f, kRider450}, &kSprings450, &kDamping450,
     &kLinkKawasaki, &kBoxKx450f, 13, 50, {k4T, 38.4f, 8000, 12500, 1.0f, 0.0087f, 7400, 11000, 12500}},
    {"rm125", "125", "rm125-", {3.68f, 0.735f, 0.545f, kRider125}, &kSprings125, &kDamping125, &kLinkSuzuki,
     &kBoxRm125, 12, 54, {k2T, 15.6f, 10000, 13000, 1.0f, 0.0049f, 9400, 12000, 12750}},
    {"rmz250(2007)", "250f", "rmz250-", {4.35f, 0.74f, 0.53f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkSuzuki, &kBoxRmz250, 13, 49, {k4T, 18.8f, 9000, 13000, 0.75f, 0.0063f, 8300, 11500, 13000}},
    {"rmz250(2008)", "250f", "rmz250-", {4.35f, 0.74f, 0.53f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkSuzuki, &kBoxRmz250, 13, 49, {k4T, 18.9f, 9000, 13000, 0.75f, 0.0063f, 8300, 11500, 13000}},
    {"rmz250(2009)", "250f", "rmz250-", {4.33f, 0.74f, 0.53f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkSuzuki, &kBoxRmz250, 13, 49, {k4T, 19.1f, 9000, 13000, 0.75f, 0.0063f, 8300, 11500, 13000}},
    {"rmz250(2013)", "250f", "rmz250v2010-", {4.30f, 0.735f, 0.525f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkSuzuki, &kBoxRmz250, 13, 51, {k4T, 19.4f, 9500, 13500, 0.75f, 0.0062f, 8700, 12000, 13500}},
    {"rmz250(2016)", "250f", "rmz250v2010-", {4.30f, 0.735f, 0.525f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkSuzuki, &kBoxRmz250, 13, 51, {k4T, 19.5f, 9500, 13500, 0.75f, 0.0062f, 8700, 12000, 13500}},
    {"rmz250(2017)", "250f", "rmz250v2010-", {4.29f, 0.735f, 0.525f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkSuzuki, &kBoxRmz250, 13, 51, {k4T, 19.6f, 9500, 13500, 0.75f, 0.0062f, 8700, 12000, 13500}},
    {"rmz250(2018)", "250f", "rmz250v2010-", {4.29f, 0.735f, 0.525f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkSuzuki, &kBoxRmz250, 13, 51, {k4T, 19.7f, 9500, 13500, 0.75f, 0.0062f, 8700, 12000, 13500}},
    {"rm250(2008)", "250", "rm250-", {3.97f, 0.745f, 0.552f, kRider250}, &kSprings250, &kDamping250, &kLinkSuzuki,
     &kBoxRm250, 13, 52, {k2T, 29.0f, 7500, 10000, 1.3f, 0.0073f, 7000, 9000, 9750}},
    {"rmz450(2011)", "450f", "rmz450-", {4.90f, 0.72f, 0.52f, kRider450}, &kSprings450, &kDamping450, &kLinkSuzuki,
     &kBoxRmz450, 13, 49, {k4T, 35.8f, 7000, 11500, 1.0f, 0.0091f, 6400, 10000, 11500}},
    {"rmz450(2013)", "450f", "rmz450-", {4.88f, 0.72f, 0.52f, kRider450}, &kSprings450, &kDamping450, &kLinkSuzuki,
     &kBoxRmz450, 13, 49, {k4T, 36.0f, 7000, 11500, 1.0f, 0.0091f, 6400, 10000, 11500}},
    {"rmz450(2016)", "450f", "rmz450-", {4.86f, 0.72f, 0.52f, kRider450}, &kSprings450, &kDamping450, &kLinkSuzuki,
     &kBoxRmz450, 13, 49, {k4T, 36.2f, 7000, 11500, 1.0f, 0.0091f, 6400, 10000, 11500}},
    {"rmz450(2017)", "450f", "rmz450-", {4.86f, 0.72f, 0.52f, kRider450}, &kSprings450, &kDamping450, &kLinkSuzuki,
     &kBoxRmz450, 13, 49, {k4T, 36.3f, 7000, 11500, 1.0f, 0.0091f, 6400, 10000, 11500}},
    {"rmz450(2018)", "450f", "rmz450v2018-", {4.80f, 0.715f, 0.515f, kRider450}, &kSprings450, &kDamping450,
     &kLinkSuzuki, &kBoxRmz450, 13, 49, {k4T, 37.0f, 7500, 12000, 1.0f, 0.0089f, 6900, 10500, 12000}},
    {"yz125", "125", "yz125-", {3.58f, 0.73f, 0.53f, kRider125}, &kSprings125, &kDamping125, &kLinkYamaha,
     &kBoxYz125, 12, 53, {k2T, 16.6f, 10500, 13500, 1.0f, 0.0046f, 9800, 12500, 13250}},
    {"yz250f(2007)", "250f", "yz250f-", {4.34f, 0.73f, 0.525f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkYamaha, &kBoxYz250f, 13, 51, {k4T, 19.0f, 9500, 13500, 0.75f, 0.0062f, 8700, 12000, 13500}},
    {"yz250f_se(2006)", "250f", "yz250f_se-", {4.34f, 0.73f, 0.525f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkYamaha, &kBoxYz250f, 13, 51, {k4T, 18.9f, 9500, 13500, 0.75f, 0.0062f, 8700, 12000, 13500}},
    {"yz250f(2008)", "250f", "yz250f-", {4.33f, 0.73f, 0.525f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkYamaha, &kBoxYz250f, 13, 51, {k4T, 19.1f, 9500, 13500, 0.75f, 0.0062f, 8700, 12000, 13500}},
    {"yz250f(2009)", "250f", "yz250f-", {4.31f, 0.73f, 0.525f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkYamaha, &kBoxYz250f, 13, 51, {k4T, 19.2f, 9500, 13500, 0.75f, 0.0062f, 8700, 12000, 13500}},
    {"yz250f(2013)", "250f", "yz250fv2010-", {4.28f, 0.725f, 0.52f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkYamaha, &kBoxYz250f, 13, 51, {k4T, 19.5f, 9500, 13500, 0.75f, 0.0061f, 8700, 12000, 13500}},
    {"yz250f(2016)", "250f", "yz250fv2014-", {4.30f, 0.72f, 0.52f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkYamaha, &kBoxYz250fNew, 13, 53, {k4T, 20.2f, 10000, 14000, 0.75f, 0.0060f, 9200, 12500, 14000}},
    {"yz250f(2017)", "250f", "yz250fv2014-", {4.30f, 0.72f, 0.52f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkYamaha, &kBoxYz250fNew, 13, 53, {k4T, 20.3f, 10000, 14000, 0.75f, 0.0060f, 9200, 12500, 14000}},
    {"yz250f(2018)", "250f", "yz250fv2014-", {4.36f, 0.72f, 0.52f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkYamaha, &kBoxYz250fNew, 13, 53, {k4T, 20.5f, 10500, 14000, 0.75f, 0.0059f, 9700, 12500, 14000}},
    {"yz250(2012)", "250", "yz250-", {3.92f, 0.735f, 0.545f, kRider250}, &kSprings250, &kDamping250, &kLinkYamaha,
     &kBoxYz250, 12, 54, {k2T, 30.8f, 8500, 11000, 1.3f, 0.0070f, 7900, 10000, 10750}},
    {"yz450f(2011)", "450f", "yz450f-", {4.88f, 0.72f, 0.515f, kRider450}, &kSprings450, &kDamping450, &kLinkYamaha,
     &kBoxYz450f, 13, 49, {k4T, 36.2f, 7500, 11500, 1.0f, 0.0092f, 6900, 10000, 11500}},
    {"yz450f(2013)", "450f", "yz450f-", {4.86f, 0.72f, 0.515f, kRider450}, &kSprings450, &kDamping450, &kLinkYamaha,
     &kBoxYz450f, 13, 49, {k4T, 36.5f, 7500, 11500, 1.0f, 0.0092f, 6900, 10000, 11500}},
    {"yz450f(2016)", "450f", "yz450fv2014-", {4.80f, 0.72f, 0.515f, kRider450}, &kSprings450, &kDamping450,
     &kLinkYamaha, &kBoxYz450fNew, 13, 49, {k4T, 37.8f, 7500, 12000, 1.0f, 0.0090f, 6900, 10500, 12000}},
    {"yz450f(2017)", "450f", "yz450fv2014-", {4.80f, 0.72f, 0.515f, kRider450}, &kSprings450, &kDamping450,
     &kLinkYamaha, &kBoxYz450fNew, 13, 49, {k4T, 38.0f, 7500, 12000, 1.0f, 0.0090f, 6900, 10500, 12000}},
    {"yz450f(2018)", "450f", "yz450fv2014-", {4.84f, 0.72f, 0.515f, kRider450}, &kSprings450, &kDamping450,
     &kLinkYamaha, &kBoxYz450fNew, 13, 49, {k4T, 38.6f, 8000, 12500, 1.0f, 0.0089f, 7400, 11000, 12500}},
    {"125sx", "125", "125sx-", {3.52f, 0.72f, 0.52f, kRider125}, &kSprings125, &kDamping125, &kLinkKtm, &kBoxSx125, 12,
     55, {k2T, 16.9f, 11000, 14000, 1.0f, 0.0045f, 10300, 13000, 13750}},
    {"250sxf(2009)", "250f", "250sxf-", {4.20f, 0.71f, 0.51f, kRider250f}, &kSprings250f, &kDamping250f, &kLinkKtm,
     &kBoxSxf250, 13, 53, {k4T, 19.2f, 10000, 14000, 0.75f, 0.0057f, 9200, 12500, 14000}},
    {"250sxf(2013)", "250f", "250sxfv2013-", {4.12f, 0.71f, 0.51f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkKtm, &kBoxSxf250, 13, 55, {k4T, 19.6f, 10500, 14500, 0.75f, 0.0057f, 9700, 13000, 14500}},
    {"250sxf(2016)", "250f", "250sxfv2016-", {4.05f, 0.71f, 0.51f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkKtm, &kBoxSxf250, 13, 55, {k4T, 20.1f, 10500, 14500, 0.75f, 0.0056f, 9700, 13000, 14500}},
    {"250sxf(2017)", "250f", "250sxfv2016-", {4.05f, 0.71f, 0.51f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkKtm, &kBoxSxf250, 13, 55, {k4T, 20.2f, 10500, 14500, 0.75f, 0.0056f, 9700, 13000, 14500}},
    {"250sxf(2018)", "250f", "250sxfv2016-", {4.04f, 0.71f, 0.51f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkKtm, &kBoxSxf250, 13, 55, {k4T, 20.4f, 10500, 14500, 0.75f, 0.0056f, 9700, 13000, 14500}},
    {"250sx(2012)", "250", "250sx-", {3.88f, 0.725f, 0.535f, kRider250}, &kSprings250, &kDamping250, &kLinkKtm,
     &kBoxSx250, 13, 55, {k2T, 30.5f, 8000, 10500, 1.3f, 0.0071f, 7500, 9500, 10250}},
    // The early 350s were set up from the 250f side, the later one from the
    // 450f side; the class only picks the default setup.
    {"350sxf(2011)", "250f", "350sxf-", {4.50f, 0.71f, 0.51f, kRider350}, &kSprings350, &kDamping350, &kLinkKtm,
     &kBoxSxf350, 13, 56, {k4T, 26.2f, 9000, 13000, 0.85f, 0.0077f, 8300, 11500, 13000}},
    {"350sxf(2013)", "250f", "350sxfv2013-", {4.45f, 0.71f, 0.51f, kRider350}, &kSprings350, &kDamping350, &kLinkKtm,
     &kBoxSxf350, 12, 54, {k4T, 26.8f, 9000, 13500, 0.85f, 0.0076f, 8300, 12000, 13500}},
    {"350sxf(2017)", "450f", "350sxfv2016-", {4.38f, 0.71f, 0.51f, kRider350}, &kSprings350, &kDamping350, &kLinkKtm,
     &kBoxSxf350, 12, 54, {k4T, 27.6f, 9500, 13500, 0.85f, 0.0075f, 8700, 12000, 13500}},
    {"450sxf(2011)", "450f", "450sxf-", {4.68f, 0.70f, 0.50f, kRider450}, &kSprings450, &kDamping450, &kLinkKtm,
     &kBoxSxf450, 13, 50, {k4T, 37.0f, 7500, 12000, 1.0f, 0.0086f, 6900, 10500, 12000}},
    {"450sxf(2013)", "450f", "450sxfv2013-", {4.62f, 0.70f, 0.50f, kRider450}, &kSprings450, &kDamping450, &kLinkKtm,
     &kBoxSxf450, 13, 50, {k4T, 37.4f, 7500, 12000, 1.0f, 0.0086f, 6900, 10500, 12000}},
    {"450sxf(2016)", "450f", "450sxfv2016-", {4.55f, 0.70f, 0.50f, kRider450}, &kSprings450, &kDamping450, &kLinkKtm,
     &kBoxSxf450, 13, 50, {k4T, 38.2f, 8000, 12500, 1.0f, 0.0085f, 7400, 11000, 12500}},
    {"450sxf(2017)", "450f", "450sxfv2016-", {4.55f, 0.70f, 0.50f, kRider450}, &kSprings450, &kDamping450, &kLinkKtm,
     &kBoxSxf450, 13, 50, {k4T, 38.6f, 8000, 12500, 1.0f, 0.0085f, 7400, 11000, 12500}},
    {"450sxf(2018)", "450f", "450sxfv2016-", {4.54f, 0.70f, 0.50f, kRider450}, &kSprings450, &kDamping450, &kLinkKtm,
     &kBoxSxf450, 13, 50, {k4T, 39.0f, 8000, 12500, 1.0f, 0.0085f, 7400, 11000, 12500}},
    {"fc250(2017)", "250f", "fc250v2016-", {4.08f, 0.71f, 0.51f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkHusqvarna, &kBoxSxf250, 13, 55, {k4T, 20.1f, 10500, 14500, 0.75f, 0.0056f, 9700, 13000, 14500}},
    {"fc250(2018)", "250f", "fc250v2016-", {4.07f, 0.71f, 0.51f, kRider250f}, &kSprings250f, &kDamping250f,
     &kLinkHusqvarna, &kBoxSxf250, 13, 55, {k4T, 20.3f, 10500, 14500, 0.75f, 0.0056f, 9700, 13000, 14500}},
    {"fc450(2017)", "450f", "fc450v2016-", {4.60f, 0.70f, 0.50f, kRider450}, &kSprings450, &kDamping450,
     &kLinkHusqvarna, &kBoxSxf450, 13, 50, {k4T, 38.0f, 8000, 12500, 1.0f, 0.0085f, 7400, 11000, 12500}},
    {"fc450(2018)", "450f", "fc450v2016-", {4.59f, 0.70f, 0.50f, kRider450}, &kSprings450, &kDamping450,
     &kLinkHusqvarna, &kBoxSxf450, 13, 50, {k4T, 38.5f, 8000, 12500, 1.0f, 0.0085f, 7400, 11000, 12500}},
    // The 50s: six-speed two-strokes in the chassis of the make's 125.
    {"rs50cr", "50", "cr125-", {3.30f, 0.7396875f, 0.541875f, kRider50}, &kSprings50, &kDamping50, &kLinkHonda,
     &kBoxRs50Cr, 12, 58, {k2T, 4.5f, 11000, 13500, 0.35f, 0.0022f, 10200, 12500, 13250}},
    {"rs50kx", "50", "kx125-", {3.28f, 0.745f, 0.535f, kRider50}, &kSprings50, &kDamping50, &kLinkKawasaki,
     &kBoxRs50Kx, 12, 58, {k2T, 4.6f, 11000, 13500, 0.35f, 0.0022f, 10100, 12500, 13250}},
    {"rs50rm", "50", "rm125-", {3.33f, 0.735f, 0.545f, kRider50}, &kSprings50, &kDamping50, &kLinkSuzuki,
     &kBoxRs50Rm, 12, 58, {k2T, 4.4f, 10500, 13500, 0.35f, 0.0023f, 10000, 12500, 13250}},
    {"rs50yz", "50", "yz125-", {3.25f, 0.73f, 0.53f, kRider50}, &kSprings50, &kDamping50, &kLinkYamaha,
     &kBoxRs50Yz, 12, 58, {k2T, 4.7f, 11500, 14000, 0.35f, 0.0021f, 10500, 13000, 13750}},
};

void copy_text(char* to, const char* from, size_t size)
{
    snprintf(to, size, "%s", from);
}

void set3(float* to, float x, float y, float z)
{
    to[0] = x;
    to[1] = y;
    to[2] = z;
}

// The torque tables of a row, shaped from its reference engine.
void fill_torque(BikeSpec& b, const Engine& e)
{
    const EngineShape& shape = *e.shape;
    double scale = double(e.peak_torque) / double(shape.peak_torque);
    for (int32_t i = 0; i < kTorquePoints; i++) {
        double rpm = reference_rpm(shape, i * double(kTorqueRpmStep), e.peak_rpm, e.zero_rpm);
        b.full_throttle[i] = float(scale * table_at(shape.full, rpm));
        b.closed_throttle[i] = float(e.closed_scale * table_at(shape.closed, rpm));
    }
}

// Model and texture names follow the graphics prefix, so bikes on one frame
// share their models; collision shapes and the rider are common to all.
void fill_files(BikeSpec& b, const char* prefix)
{
    char stem[24];  // the longest prefix has 12 characters
    copy_text(stem, prefix, sizeof stem);
    size_t length = strlen(stem);
    if (length > 0 && stem[length - 1] == '-')
        stem[length - 1] = 0;
    // A name starting with '_' or '.' follows the bike's stem; the others
    // are common to every bike.
    const char* const names[kBikeFileCount] = {
        "_frame.rg",
        "@generic_frame.shp",
        ".png",
        "_forkupper.rg",
        "@generic_fork_upper.shp",
        "_forklower.rg",
        "@generic_fork_lower.shp",
        "_swingarm.rg",
        "@generic_swingarm.shp",
        "_frontwheel.rg",
        "@front_wheel.shp",
        "_rearwheel.rg",
        "@rear_wheel.shp",
        "@wheels.png",
        "@rider_head.rg",
        "@rider_head.png",
        "@rider_body.rg",
        "@rider_body_firstperson.rg",
        "@generic_rider.shp",
        "@rider_body.png",
        "_sideplates.rg",
        "_frontplate.rg",
        "@rider_plate.rg",
    };
    for (int32_t i = 0; i < kBikeFileCount; i++) {
        const char* name = names[i];
        if (name[0] == '@')
            copy_text(b.file[i], name, sizeof b.file[i]);
        else
            snprintf(b.file[i], sizeof b.file[i], "@%s%s", stem, name);
    }
}

void fill_record(BikeSpec& b, const Row& row)
{
    memset(&b, 0, sizeof b);
    copy_text(b.name, row.name, sizeof b.name);
    copy_text(b.bike_class, row.bike_class, sizeof b.bike_class);

    // Geometry shared by every chassis.
    b.front_wheel = kFrontWheel;
    b.rear_wheel = kRearWheel;
    set3(b.frame_position, 0.0f, 1.98f, 3.6f);
    set3(b.frame_box, 0.8333f, 1.6667f, 1.6667f);
    set3(b.fork_upper_position, 0.0f, 2.9f, 2.16f);
    set3(b.swingarm_position, 0.0f, 1.34f, 4.99f);
    set3(b.swingarm_pivot, 0.0f, 1.6f, 4.08f);
    set3(b.fork_lower_position, 0.0f, 1.77f, 1.59f);
    b.fork_tube_spacing = 0.8333f;
    b.fork_tube_length = 3.0f;
    b.fork_preload[0] = 0.0f;
    b.fork_preload[1] = 0.08333f;
    b.fork_air_gap[0] = 0.41667f;
    b.fork_air_gap[1] = 0.25f;
    b.fork_travel = 1.0f;
    b.shock_preload[0] = 0.0f;
    b.shock_preload[1] = 0.33333f;
    b.driveline_stiffness = 7500.0f;
    b.driveline_damping = 0.75f;
    set3(b.rider_position, 0.0f, 4.5f, 4.12f);
    b.skeleton = kSkeleton;

    b.frame_mass = row.chassis.frame_mass;
    b.fork_mass = row.chassis.fork_mass;
    b.swingarm_half_mass = row.chassis.swingarm_half_mass;
    b.rider_mass = row.chassis.rider_mass;
    b.fork_spring_rate[0] = row.springs->fork[0];
    b.fork_spring_rate[1] = row.springs->fork[1];
    b.shock_spring_rate[0] = row.springs->shock[0];
    b.shock_spring_rate[1] = row.springs->shock[1];
    b.fork_damping = row.damping->fork;
    b.shock_damping = row.damping->shock;
    b.shock_linkage = *row.linkage;

    b.primary_ratio = row.box->primary;
    for (int32_t g = 0; g < kGearCount; g++)
        b.gear_ratio[g] = row.box->gear[g];
    b.front_sprocket = row.front_sprocket;
    b.rear_sprocket = row.rear_sprocket;

    b.engine_inertia = row.engine.inertia;
    fill_torque(b, row.engine);
    b.shift_down_rpm = row.engine.shift_down_rpm;
    b.shift_up_rpm = row.engine.shift_up_rpm;
    b.max_rpm = row.engine.max_rpm;

    fill_files(b, row.graphics);
}

struct BikeTable {
    BikeSpec bike[kBikeCount];

    BikeTable()
    {
        for (int32_t i = 0; i < kBikeCount; i++)
            fill_record(bike[i], kRows[i]);
    }
};

const BikeTable& table()
{
    static const BikeTable built;  // filled once, on first use
    return built;
}

}  // namespace

const BikeSpec* bike_table()
{
    return table().bike;
}

const BikeSpec& bike_record(int32_t index)
{
    return table().bike[index];
}

int32_t bike_lookup(const char* name)
{
    if (!name)
        return -1;
    const BikeSpec* bikes = bike_table();
    for (int32_t i = 0; i < kBikeCount; i++) {
        if (strcmp(bikes[i].name, name) == 0)
            return i;
    }
    return -1;
}

const char* map_old_bike_name(const char* name)
{
    static const char* const kOld[][2] = {
        {"crf250", "crf250(2008)"},
        {"kx250f", "kx250f(2008)"},
        {"rmz250", "rmz250(2008)"},
        {"yz250f", "yz250f(2008)"},
    };
    if (!name)
        return name;
    for (const auto& pair : kOld)
        if (strcmp(name, pair[0]) == 0)
            return pair[1];
    return name;
}

const char* bike_graphics_prefix(int32_t index)
{
    return kRows[index].graphics;
}

int32_t bike_gear_count(const BikeSpec& bike)
{
    int32_t count = 0;
    while (count < kGearCount && bike.gear_ratio[count] > 0)
        count++;
    return count;
}
