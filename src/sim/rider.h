// Rider slots: everything the simulation keeps about one rider, the 160
// slots the riders live in, and what happens to a rider inside a tic:
// its contacts with the ground, the statues and the other riders, its
// placing on the track and its presence.
#pragma once
#include "sim/bike_body.h"
#include "sim/shape.h"
#include "sim/statues.h"
#include "sim/tire_contact.h"
#include "terrain/deform.h"
#include "terrain/terrain.h"

#include <cstdint>
#include <vector>

constexpr int32_t kRiderSlotCount = 160;

// Who drives a rider.
enum RiderKind : int32_t {
    kRiderLocal = 0,     // the player at this computer
    kRiderPlayback = 1,  // recorded or received states
    kRiderRobot = 2,     // the autopilot
};

// A rider's parts as contact bits, in the order collisions report them.
enum RiderPartBit : uint32_t {
    kPartFrame = 1u << 0,
    kPartFrontWheel = 1u << 1,
    kPartRearWheel = 1u << 2,
    kPartForkUpper = 1u << 3,
    kPartForkLower = 1u << 4,
    kPartSwingarm = 1u << 5,
    kPartRider = 1u << 6,
};

// The assist flags byte.
enum AssistBit : uint8_t {
    kAssistSlowSteering = 1u << 0,  // steering acts in the air and at low speed
    kAssistStopWheelies = 1u << 1,
    kAssistStopStoppies = 1u << 2,
    kAssistFrontAntilock = 1u << 3,
    kAssistRearAntilock = 1u << 4,
    kAssistAutoShift = 1u << 5,
    kAssistAutoDab = 1u << 6,
    kAssistRealign = 1u << 7,
};

struct RiderControls {
    float throttle;     // 0..1
    float front_brake;  // 0..1
    float rear_brake;   // 0..1
    float steering;     // -1..1, positive left
    float clutch;       // engagement 0..1, 1 engaged
    float dab;          // 0..1
    float back_up;      // 0..1
    float lean;         // -1..1, positive forward
    int32_t shift;      // pending request -1, 0, +1
};

struct RiderDrivetrain {
    int32_t gear;         // 0..5
    double engine_speed;  // rad/s
    double windup;        // driveline wind-up angle, -pi..pi
    float final_drive;    // ratio
    int32_t last_shift;   // the last shift request taken, -1, 0, +1
};

// The stability values of the setup (steering and balance assists).
struct RiderStability {
    float leveling;
    float roll_damping;
    float roll_limit_angle;  // rad
    float roll_limit_factor;
    float steering_damping;
    float steering_strength;
    float max_steering_force;
    float direct_steering;
    float slow_damping_speed;
    float slow_damping_factor;
    float land_damping_rampup;
    float land_damping_falloff;
    float land_damping_factor;
    float full_lock_speed;
    float restricted_lock_speed;
    float restricted_lock;  // rad
};

// The setup values a rider carries; the suspension values and the rider
// mass distribution live with the bodies (BikeBodies).
struct RiderSetup {
    RiderStability stability;
    float rider_vertical_spring;   // 0..1
    float rider_vertical_damping;
    float rider_forward_spring;
    float rider_forward_damping;
    float front_brake_torque;      // lbf*ft
    float rear_brake_torque;
    float auto_clutch_rpm;
    float max_dab_speed;           // ft/s
    int32_t front_sprocket_adjustment;
    int32_t rear_sprocket_adjustment;
    uint8_t assists;               // AssistBit
    bool arcade;
};

// Where a wheel last stamped a tyre mark.
struct TireMarkState {
    double last[3];
    bool restart;
};

struct RiderFoot {
    double position[3];
    double velocity[3];
};

// What the rider's body and its contacts have been doing.
struct RiderState {
    float presence;            // 0..1; at or below 0.25 the bodies rest
    int32_t crash_counter;     // tics; 0 riding
    int32_t crashes;
    float collision_lock;      // moves toward 0 by one a tic
    bool settled;
    int32_t takeoff_tic;
    int32_t landing_tic;
    double rider_velocity[4][3];  // the rider body's, ring by tic % 4
    RiderFoot foot[2];            // left, right
    float foot_down;              // 0..1
    float dab;                    // the dab in effect this tic: the control, raised by the stopping assist
    float heading[2];             // x, z of the nose's way when the bike last stood on its wheels
    bool heading_known;           // false until the bike has stood upright since its reset
    int32_t last_touch_tic;       // last tic it touched another rider
    int32_t contact_tic;          // last tic its contacts were computed
    bool part_touch;              // a part other than a wheel touched the ground
    // Steering and stability (steering.h).
    float land_damping;           // landing damping multiplier, 1 on the ground
    float steering_effort;        // 0..1, how hard the bars work against the lock
    bool backing_up;              // walking the bike backward
    int32_t back_up_tic;          // the tic backing up began
    int32_t stepped_tics;         // control steps since the reset or crash, up to 2
};

// A point of a recorded line: 20 bytes.
struct LinePoint {
    float value[5];
};
constexpr int32_t kLineSets = 3;

struct RiderSlot {
    int32_t slot;
    RiderKind kind;
    // Identity.
    char name[64];
    char number[4];
    char texture[kBikeTextureCount][64];  // the rider's graphics choices; "" the bike's own
    char personality[32];                 // the robot's autopilot personality
    // Bodies, joints, feedback, total mass, suspension, models.
    BikeBodies parts;
    // The collision shapes of the five parts that have sphere sets, by
    // BikeBody (the wheels' instances stay empty: they collide as tori).
    ShapeInstance shape[kBikeBodyCount];
    int32_t shapes_tic;  // the tic the shapes were last placed for; -1 none
    // How far any part reaches from the frame's centre: riders further
    // apart than their two reaches cannot touch.
    double reach;
    RiderControls controls;
    RiderDrivetrain drive;
    RiderSetup setup;
    TireContact tire[2];  // front, rear
    TireMarkState marks[2];
    DeformBatcher deform[2];  // front, rear: dig samples on their way to the queue
    int32_t sample_tic = -1;  // the tic of the last tire_sample
    RiderState state;
    // Race bookkeeping.
    std::vector<int32_t> gate_tics;
    std::vector<LinePoint> lines[kLineSets];
};

// The slots; null where no rider is.
extern RiderSlot* g_riders[kRiderSlotCount];

// What a new rider is called and how it looks.
struct RiderIdentity {
    const char* name;         // null: ""
    const char* number;       // cut to 3 characters
    BikeTextureNames textures;
    const char* personality;  // robots; null otherwise
};

// Makes a rider of bike `bike_index` in `slot`: its bodies and joints (at
// the bike's rest place), its shapes (each that cannot be read is reported
// as "Warning: Can't load <name>" and the part collides without one), the
// setup a new bike has and presence 1 (0 for playback riders). Null, with
// the slot left empty, when the slot is taken or out of range, the bike
// index is not a table row, or there is no world.
RiderSlot* rider_create(int32_t slot, RiderKind kind, int32_t bike_index, const RiderIdentity& identity);
// Destroys the rider's joints and bodies and empties the slot.
void rider_free(int32_t slot);
void rider_free_all();
int32_t rider_count();

// The setup values a new bike has before any setup reaches it.
RiderSetup rider_setup_at_creation();

// Every body back at its bike-local rest place (origin at the world's
// origin, facing -z), at rest; controls, engine, gear, wind-up, crash
// counters, takeoff and landing, collision lock and tyre marks zeroed,
// presence 1, rider seated.
void rider_reset(RiderSlot& rider);
// Resets the rider, turns it about the vertical by `heading`, stands its
// origin on the ground at (x, z) and lifts it 0.25 ft at a time while it
// touches the ground or a statue. The probing makes no contact joints, so
// nothing stale from the tries acts in the next world step.
void rider_place(RiderSlot& rider, const Terrain& terrain, double x, double z, double heading);
// Clamps to 0..1; at or below 0.25 the bodies are disabled, above enabled.
void rider_set_presence(RiderSlot& rider, float presence);

// The ground and statue contacts of one rider for this tic: both tyres,
// then the five parts with shapes, then the statues in the cells within
// 6 ft of the frame. Sets the part-touch flag when a part other than a
// wheel touches the ground. Returns whether anything touched.
bool rider_collide_world(RiderSlot& rider, const Terrain& terrain, int32_t tic);
// Contacts between two riders; returns the touching parts of each as
// RiderPartBit masks. Joint mode unless either already touched another
// rider this tic, then forces; both remember the tic.
struct RiderTouch {
    uint32_t a;
    uint32_t b;
};
RiderTouch rider_collide_riders(RiderSlot& a, RiderSlot& b, int32_t tic);
// Whether the rider, where it stands now, touches the ground or a statue;
// makes no joints.
bool rider_touches_world(RiderSlot& rider, const Terrain& terrain);
// Moves the five part shapes to their bodies' current places.
void rider_place_shapes(RiderSlot& rider);

// A solid playback rider is pulled toward its recorded state: a spring and
// damper on the frame whose strength grows as the presence fades (none above
// 0.75, up to 50000 lbf/ft at 0). The force and torque are each kept within
// 2500.
struct PullTarget {
    double position[3];   // the record's frame position
    double velocity[3];   // position change across the record pair / their time apart
    double rotation[4];   // the record's frame orientation, quaternion (w, x, y, z)
};
struct PullStrength {
    double spring;  // k
    double damper;  // c
};
PullStrength presence_pull_strength(float presence);
void rider_pull_toward(RiderSlot& rider, const PullTarget& target);
// The rotation taking orientation `from` to `to` (quaternions w, x, y, z)
// as a vector along its axis whose length is its angle, the short way.
void rotation_error(const double from[4], const double to[4], double out[3]);

// A rider's control step, once a tic after the world step, in this order:
// collision lock, takeoff and landing, crashing, backing up or the dab and
// stopping assist, the seat, the suspension, steering and stability, the
// shift request and the drivetrain, steering damping, the joint reaction
// balance, the righting force, the brakes kept within 0..1, the feet, and
// the rider body's velocity remembered. A ghost (presence at or below 0.25)
// only moves its feet. Forces and motors set here act in the next step.
void rider_control_step(RiderSlot& rider, const Terrain& terrain, int32_t tic);

// The order riders meet each other in a tic: the faster first, equal
// speeds by slot. A speed that is not a number (a rider whose bodies blew
// up) counts as 0, so the order stays total and a sort by it stays within
// its array whatever the bodies hold.
bool rider_meets_first(double speed_a, int32_t slot_a, double speed_b, int32_t slot_b);

// One tic of the bike simulation, offline: ground and statue contacts for
// every local and robot rider, rider-against-rider contacts fastest first,
// the world step, the contact group emptied, then each rider's control
// step in slot order. Without a world (sim_world_create failed) it does
// nothing.
void sim_tic(const Terrain& terrain, int32_t tic);
