// The built-in bike table: 80 read-only BikeSpec records, one per bike the
// rider can choose, looked up by name. Every per-bike number of the
// simulation (bodies, suspension, drivetrain, rider) comes from here.
//
// Units: feet, slugs, seconds, pounds-force, lbf*ft, radians. Bike-local
// coordinates: y up, x across the bike (+x to the rider's right), z along it
// with the front wheel at the smaller z (the bike faces -z).
#pragma once
#include <cstdint>

constexpr int32_t kBikeCount = 80;
constexpr int32_t kBikeNameSize = 16;   // name and class, NUL-terminated
constexpr int32_t kBikeFileNameSize = 64;
constexpr int32_t kGearCount = 6;
constexpr int32_t kTorquePoints = 50;   // 0, 500, 1000 ... 24500 rpm
constexpr float kTorqueRpmStep = 500.0f;
constexpr int32_t kLimbSpheres = 8;

// The model, collision shape and texture names of a bike, in record order.
enum BikeFile : int32_t {
    kFileFrameModel,
    kFileFrameShape,
    kFileBikeTexture,
    kFileForkUpperModel,
    kFileForkUpperShape,
    kFileForkLowerModel,
    kFileForkLowerShape,
    kFileSwingarmModel,
    kFileSwingarmShape,
    kFileFrontWheelModel,
    kFileFrontWheelShape,
    kFileRearWheelModel,
    kFileRearWheelShape,
    kFileWheelTexture,
    kFileHeadModel,
    kFileHeadTexture,
    kFileRiderModel,
    kFileRiderFirstPersonModel,
    kFileRiderShape,
    kFileRiderTexture,
    kFileSidePlatesModel,
    kFileFrontPlateModel,
    kFileRiderPlateModel,
    kBikeFileCount
};

struct BikeWheel {
    float position[3];
    float torus_major;  // tyre torus: distance of the tube's centre from the axle
    float torus_minor;  // tyre torus: tube radius
    float mass;         // rim and tyre, slug
    float hub_radius;
    float hub_mass;
};

// A damper's base values; the setup scales them (suspension.h).
struct DamperBase {
    float compression;       // coefficient, lbf per ft/s
    float compression_knee;  // lbf
    float rebound;
    float rebound_knee;
};

// The rear linkage: shock compression (ft) as a two-piece cubic over the
// swingarm's travel fraction, progressive past the knee.
struct ShockLinkage {
    float knee_compression;  // at the knee
    float full_compression;  // at full travel
    float travel;            // swingarm travel, rad
    float knee_position;     // travel fraction of the knee
    float slope_start;       // compression per unit of travel fraction
    float slope_knee;
    float slope_end;
};

// Points of the rider's body. Left comes first, then right; left is -x.
// Points marked "rider" are in the rider upper body's frame, relative to its
// centre, in the seated pose.
struct RiderSkeleton {
    float shoulder[2][3];   // rider
    float hand[2][3];       // rider; where the grips are when seated
    float elbow[2][3];      // rider; the seated pose's elbows
    float hip[2][3];        // rider
    float knee[2][3];       // rider; the seated pose's knees
    float foot[2][3];       // rider; where the foot rests are when seated
    float grip[2][3];       // handlebar grips, on the fork-upper body
    float foot_rest[2][3];  // on the frame
    float upper_arm;        // segment lengths, ft
    float forearm;
    float thigh;
    float shin;
    // Limbs as collision spheres (rider frame): x, y, z, radius for the
    // upper arms, forearms, thighs and shins, left then right of each.
    float limb_sphere[kLimbSpheres][4];
    float head[3];          // rider; where the head model sits
};

struct BikeSpec {
    char name[kBikeNameSize];
    char bike_class[kBikeNameSize];  // "50", "125", "250", "250f" or "450f"
    BikeWheel front_wheel;
    BikeWheel rear_wheel;
    float frame_position[3];
    float frame_mass;                // without the rider
    float frame_box[3];              // lx, ly, lz
    float fork_upper_position[3];    // also the steering head anchor
    float swingarm_position[3];
    float swingarm_pivot[3];
    float fork_lower_position[3];
    float fork_tube_spacing;
    float fork_tube_length;          // the tube cylinders are 2/3 of this long
    float fork_mass;                 // both tubes; each fork body carries it
    float fork_spring_rate[2];       // lbf/ft, soft and stiff end
    float fork_preload[2];           // ft
    float fork_air_gap[2];           // ft, at oil level 0 and 100
    DamperBase fork_damping;
    float fork_travel;               // ft
    float swingarm_half_mass;        // each of the two side members
    float shock_spring_rate[2];      // lbf/ft
    float shock_preload[2];          // ft
    DamperBase shock_damping;
    ShockLinkage shock_linkage;
    float primary_ratio;
    float front_sprocket;            // teeth
    float rear_sprocket;
    float gear_ratio[kGearCount];    // a ratio <= 0: no such gear
    float engine_inertia;            // slug*ft^2
    float driveline_stiffness;       // lbf*ft per rad
    float driveline_damping;
    float closed_throttle[kTorquePoints];  // lbf*ft at 0, 500 ... 24500 rpm
    float full_throttle[kTorquePoints];
    float shift_down_rpm;            // automatic shifting
    float shift_up_rpm;
    float max_rpm;                   // for display only
    float rider_position[3];
    float rider_mass;
    char file[kBikeFileCount][kBikeFileNameSize];
    RiderSkeleton skeleton;
};

// The table, in its fixed order; built on first use, never changed.
const BikeSpec* bike_table();
// Record `index`; index must be 0..kBikeCount-1.
const BikeSpec& bike_record(int32_t index);
// Index of the first record whose name equals `name` exactly (case
// matters), else -1. A null name finds nothing.
int32_t bike_lookup(const char* name);
// A bike name of older setups, mapped to the bike it meant: "crf250",
// "kx250f", "rmz250" and "yz250f" became their 2008 models. Other names
// (and null) come back unchanged.
const char* map_old_bike_name(const char* name);
// The name prefix of the bike's graphics: bikes built on one frame share it
// (and their models), for example "cr125-" for cr125 and rs50cr.
const char* bike_graphics_prefix(int32_t index);
// Number of gears: the ratios above 0 from first gear on.
int32_t bike_gear_count(const BikeSpec& bike);
