// A bike and its rider as rigid bodies: seven bodies and six permanent
// joints in the physics world, with their masses, anchors, axes and stops
// derived from the bike's BikeSpec. The mass and joint-frame computations
// are pure functions; bike_create puts the result into the world.
#pragma once
#include "sim/bike_table.h"
#include "sim/suspension.h"

#include <ode/ode.h>

#include <cstddef>
#include <cstdint>

// The bodies, in the order a rider keeps them.
enum BikeBody : int32_t {
    kBodyFrame,
    kBodyFrontWheel,
    kBodyRearWheel,
    kBodyForkUpper,  // steering
    kBodyForkLower,
    kBodySwingarm,
    kBodyRider,      // the rider's upper body
    kBikeBodyCount
};

enum BikeJoint : int32_t {
    kJointFrontAxle,      // hinge: fork lower, front wheel
    kJointRearAxle,       // hinge: swingarm, rear wheel
    kJointSteeringHead,   // hinge: fork upper, frame
    kJointFork,           // slider: fork upper, fork lower
    kJointSwingarmPivot,  // hinge: swingarm, frame
    kJointRiderMount,     // hinge-2: rider, frame
    kBikeJointCount
};

// The models drawn for a bike, and the BikeSpec files they come from.
enum BikeModel : int32_t {
    kModelFrame,
    kModelForkUpper,
    kModelForkLower,
    kModelSwingarm,
    kModelFrontWheel,
    kModelRearWheel,
    kModelHead,
    kModelRider,
    kModelRiderFirstPerson,
    kModelSidePlates,
    kModelFrontPlate,
    kModelRiderPlate,
    kBikeModelCount
};
extern const BikeFile kBikeModelFiles[kBikeModelCount];

enum BikeTexture : int32_t {
    kTextureBike,
    kTextureWheel,
    kTextureRider,  // riding gear
    kTextureHead,   // helmet
    kBikeTextureCount
};
extern const BikeFile kBikeTextureFiles[kBikeTextureCount];

// The rider's graphics choices; null or "" keeps the bike's own.
struct BikeTextureNames {
    const char* bike;
    const char* wheel;
    const char* rider;
    const char* head;
};

// How models and textures are loaded. Loading lives with the drawing; the
// game installs the loaders at start-up. Without them (tools, tests, a
// server) nothing loads and each missing file is reported: the bodies never
// depend on models.
struct BikeAssetLoaders {
    int32_t (*load_model)(const char* name);     // model handle, 0 when it cannot be read
    uint32_t (*load_texture)(const char* name);  // texture id, 0 when it cannot be read
    // The rider's number plate: a texture painted with `number` in the
    // plate colours of the bike texture; 0 when it cannot be made. Each
    // rider owns its plate, freed with free_plate when the bike goes.
    uint32_t (*make_plate)(uint32_t bike_texture, const char* number);
    void (*free_plate)(uint32_t texture);
};
void bike_set_asset_loaders(const BikeAssetLoaders& loaders);

// The fork and the swingarm stop a hair beyond full extension. A bike is
// placed fully extended; with the joints resting exactly on their stops the
// solver fails outright (and drops every force of the step) as soon as
// anything pushes the bike sideways before it has landed once.
constexpr double kTopStopMargin = 1e-6;

// The rider mass distribution: the share of the rider's mass on the rider
// body; the rest rides on the frame.
constexpr double kRiderDistributionAtCreation = 1.0 / 3.0;
constexpr double kRiderDistributionLow = 0.33;
constexpr double kRiderDistributionHigh = 0.5;
double clamp_rider_distribution(double d);

struct BikeMasses {
    dMass body[kBikeBodyCount];
    double total;  // the seven bodies together
};
// Mass and inertia of each body, about its own origin, for distribution d.
void bike_masses(const BikeSpec& bike, double rider_distribution, BikeMasses* out);

// Where a bike stands: its bike-local origin in the world and its rotation.
struct BikePose {
    dVector3 origin;
    dMatrix3 rotation;
};
// At the origin, upright, facing -z.
BikePose bike_pose_rest();
// Origin at (x, y, z), turned about the vertical axis by `heading` (rad).
BikePose bike_pose(double x, double y, double z, double heading);

enum BikeJointType : int32_t { kJointTypeHinge, kJointTypeSlider, kJointTypeHinge2 };

struct BikeJointFrame {
    BikeJointType type;
    int32_t body1;     // BikeBody
    int32_t body2;
    dVector3 anchor;   // world; unused by the slider
    dVector3 axis1;    // world, unit length
    dVector3 axis2;    // hinge-2 only
    bool limited;      // stops on the (first) axis
    double lo_stop;
    double hi_stop;
    bool zero_bounce;  // dParamBounce set to 0
};

// Every body's place and every joint's frame for a bike standing at `pose`
// with its suspension fully extended.
struct BikeLayout {
    dVector3 position[kBikeBodyCount];
    dMatrix3 rotation;  // all bodies share it at rest
    BikeJointFrame joint[kBikeJointCount];
};
void bike_layout(const BikeSpec& bike, const BikePose& pose, BikeLayout* out);

// One bike and rider in the world.
struct BikeBodies {
    int32_t bike;  // index into the bike table; -1 when there is none
    dBodyID body[kBikeBodyCount];
    dJointID joint[kBikeJointCount];
    // Joint feedback records; the joints point at them, so a BikeBodies must
    // not move in memory while its joints exist.
    dJointFeedback feedback[kBikeJointCount];
    float total_mass;           // slug
    float rider_distribution;
    Suspension suspension;
    int32_t model[kBikeModelCount];        // 0: not loaded
    uint32_t texture[kBikeTextureCount];   // 0: not loaded
    // Each texture's normal and specular maps, named like it with "_norm"
    // and "_spec" before ".png"; 0 where the picture has none (the drawing
    // then uses the flat and white defaults).
    uint32_t normal_map[kBikeTextureCount];
    uint32_t specular_map[kBikeTextureCount];
    uint32_t plate;  // the painted number plate; 0 none
};

// The name of a picture's normal ("_norm") or specular ("_spec") map: the
// picture's name with its extension (from the last '.') replaced by the
// suffix and ".png". False when it does not fit.
bool bike_map_name(const char* picture, const char* suffix, char* out, size_t size);
// Paints the rider's number onto a new plate (replacing any earlier one).
void bike_paint_plate(BikeBodies& parts, const char* number);

// An empty record (bike -1, no bodies).
void bike_clear(BikeBodies& parts);
// Makes the bodies and joints of bike `bike_index` at `pose` in the world of
// sim/world.h, loads the models and textures (reporting each that cannot be
// read as "Warning: Can't load <name>" on the console), and sets the values
// a new bike starts with. False, leaving `parts` empty, when the index is
// not a table row or there is no world. `parts` must not hold a bike.
bool bike_create(BikeBodies& parts, int32_t bike_index, const BikeTextureNames& textures, const BikePose& pose);
// Destroys the six joints and the seven bodies; the record becomes empty.
void bike_destroy(BikeBodies& parts);
// Puts every body back at its rest place for `pose`, at rest, with no
// force or torque pending.
void bike_place(BikeBodies& parts, const BikePose& pose);
// Clamps d to 0.33..0.5 and moves that share of the rider's mass onto the
// rider body, the rest onto the frame; the total stays.
void bike_set_rider_distribution(BikeBodies& parts, double d);
// Disables the bodies (after clearing their pending force and torque) or
// enables them.
void bike_set_enabled(BikeBodies& parts, bool enabled);
// Puts the rider body back on the seat, turned like the frame, and attaches
// the rider mount again.
void bike_reseat_rider(BikeBodies& parts);
