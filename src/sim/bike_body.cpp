// Bodies, masses and joints of a bike and rider.
#include "sim/bike_body.h"

#include "sim/console.h"
#include "sim/world.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Indexed by BikeModel: load_assets uses the same index for parts.model, so the order must follow
// the enum.
const BikeFile kBikeModelFiles[kBikeModelCount] = {
    kFileFrameModel,
    kFileForkUpperModel,
    kFileForkLowerModel,
    kFileSwingarmModel,
    kFileFrontWheelModel,
    kFileRearWheelModel,
    kFileHeadModel,
    kFileRiderModel,
    kFileRiderFirstPersonModel,
    kFileSidePlatesModel,
    kFileFrontPlateModel,
    kFileRiderPlateModel,
};

// Indexed by BikeTexture, in the same order as the chosen names load_assets builds from
// BikeTextureNames.
const BikeFile kBikeTextureFiles[kBikeTextureCount] = {
    kFileBikeTexture,
    kFileWheelTexture,
    kFileRiderTexture,
    kFileHeadTexture,
};

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kRingSpheres = 16;
// Only the rider body's inertia depends on this; its mass comes from the distribution.
constexpr double kRiderSphereRadius = 1.0;
// The rider mount's anchor lies this far ahead of the bike, so that turning
// about its second axis moves the rider body almost straight up and down at
// the seat.
constexpr double kRiderMountReach = -50.0;

// Zero-initialised, so every loader is null until bike_set_asset_loaders; callers check each
// pointer before use.
BikeAssetLoaders g_loaders{};

void set_vector(dVector3 v, double x, double y, double z)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
    // ODE's dVector3 has a fourth padding element, kept at zero.
    v[3] = 0;
}

void normalise(dVector3 v)
{
    double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

// world = origin + R * local
void pose_point(const BikePose& pose, double x, double y, double z, dVector3 out)
{
    // ODE's dMatrix3 is row-major with four entries per row, so the rows start at 0, 4 and 8.
    const dReal* r = pose.rotation;
    set_vector(out, pose.origin[0] + r[0] * x + r[1] * y + r[2] * z,
               pose.origin[1] + r[4] * x + r[5] * y + r[6] * z,
               pose.origin[2] + r[8] * x + r[9] * y + r[10] * z);
}

void pose_direction(const BikePose& pose, double x, double y, double z, dVector3 out)
{
    const dReal* r = pose.rotation;
    set_vector(out, r[0] * x + r[1] * y + r[2] * z, r[4] * x + r[5] * y + r[6] * z,
               r[8] * x + r[9] * y + r[10] * z);
    // Normalised, so callers may pass unscaled directions such as (0, 1, 1) or the raw steering
    // vector.
    normalise(out);
}

void pose_point(const BikePose& pose, const float* p, dVector3 out)
{
    pose_point(pose, p[0], p[1], p[2], out);
}

// ODE wants each body's centre of mass at its origin. The shapes below are
// symmetric about it, so what is left is rounding; take it out exactly.
void centre(dMass* m)
{
    if (m->c[0] != 0 || m->c[1] != 0 || m->c[2] != 0)
        dMassTranslate(m, -m->c[0], -m->c[1], -m->c[2]);
}

void frame_mass(const BikeSpec& bike, double d, dMass* m)
{
    // The frame carries the (1 - d) share of the rider. With a rider mass of 6 and d = 1/3, the
    // frame gets 4 extra and the rider body 2, so the total never depends on d.
    dMassSetBoxTotal(m, bike.frame_mass + bike.rider_mass * (1.0 - d), bike.frame_box[0], bike.frame_box[1],
                     bike.frame_box[2]);
}

void rider_mass(const BikeSpec& bike, double d, dMass* m)
{
    dMassSetSphereTotal(m, bike.rider_mass * d, kRiderSphereRadius);
}

// A hub sphere at the axle and a ring of 16 spheres at the tyre's torus
// radius, each placed by turning the previous one an eighth of a turn about
// the axle, so the ring goes round twice.
void wheel_mass(const BikeWheel& wheel, dMass* m)
{
    dMassSetSphereTotal(m, wheel.hub_mass, wheel.hub_radius);
    dMass piece;
    // Each ring sphere carries a sixteenth of the tyre mass; the hub mass comes on top of it.
    dMassSetSphereTotal(&piece, wheel.mass / kRingSpheres, wheel.torus_minor);
    // The first sphere sits torus_major up the y axis; the turns are about x, the axle.
    dMassTranslate(&piece, 0, wheel.torus_major, 0);
    dMatrix3 turn;
    dRFromAxisAndAngle(turn, 1, 0, 0, kPi / 4);
    for (int32_t i = 0; i < kRingSpheres; i++) {
        // Added before turning, so the first sphere counts at its starting place; 16 eighth-turns
        // make every position take two spheres.
        dMassAdd(m, &piece);
        dMassRotate(&piece, turn);
    }
    centre(m);
}

// Two tubes side by side, leaned back along the steering axis. Both fork
// bodies carry this same mass.
void fork_mass(const BikeSpec& bike, dMass* m)
{
    double spacing = bike.fork_tube_spacing;
    double radius = 0.125 * spacing;
    double length = bike.fork_tube_length * 2.0 / 3.0;
    dMassSetZero(m);
    for (int32_t side = -1; side <= 1; side += 2) {
        dMass tube;
        // Direction 2 makes each cylinder's long axis local y; each of the two tubes takes half
        // the fork mass.
        dMassSetCylinderTotal(&tube, bike.fork_mass * 0.5, 2, radius, length);
        dMassTranslate(&tube, side * 0.5 * spacing, 0, 0);
        dMassAdd(m, &tube);
    }
    const float* lower = bike.fork_lower_position;
    const float* upper = bike.fork_upper_position;
    // The lean from the lower to the upper fork point in the y-z plane: with dy = -2 and dz = -1,
    // atan(0.5) is about 0.464 rad about x.
    double rake = std::atan((double(lower[2]) - upper[2]) / (double(lower[1]) - upper[1]));
    dMatrix3 turn;
    dRFromAxisAndAngle(turn, 1, 0, 0, rake);
    dMassRotate(m, turn);
    centre(m);
}

// Two side members from the pivot to the rear axle.
void swingarm_mass(const BikeSpec& bike, dMass* m)
{
    const float* rear = bike.rear_wheel.position;
    const float* pivot = bike.swingarm_pivot;
    double dx = double(rear[0]) - pivot[0];
    double dy = double(rear[1]) - pivot[1];
    double dz = double(rear[2]) - pivot[2];
    double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Each member is a square section a quarter of the frame box's width, set half that width to
    // either side.
    double side_size = 0.25 * bike.frame_box[0];
    dMassSetZero(m);
    for (int32_t side = -1; side <= 1; side += 2) {
        dMass member;
        // The box's third size runs along local z; length uses the full 3D pivot-to-axle distance.
        dMassSetBoxTotal(&member, bike.swingarm_half_mass, side_size, side_size, length);
        dMassTranslate(&member, side * 0.5 * bike.frame_box[0], 0, 0);
        dMassAdd(m, &member);
    }
    dMatrix3 turn;
    // Turning by -atan(dy/dz) about x carries local z onto (0, dy, dz) normalised, so each member
    // lies along the pivot-to-axle line as seen from the side.
    dRFromAxisAndAngle(turn, 1, 0, 0, -std::atan(dy / dz));
    dMassRotate(m, turn);
    centre(m);
}

void hinge(BikeJointFrame& j, int32_t body1, int32_t body2)
{
    // Zeroing leaves limited and zero_bounce false and axis2 zero; callers then change type for
    // the slider and hinge-2.
    memset(&j, 0, sizeof j);
    j.type = kJointTypeHinge;
    j.body1 = body1;
    j.body2 = body2;
}

void set_stops(BikeJointFrame& j, double lo, double hi, bool zero_bounce)
{
    j.limited = true;
    j.lo_stop = lo;
    j.hi_stop = hi;
    j.zero_bounce = zero_bounce;
}

void set_rest_state(dBodyID body, const dVector3 position, const dMatrix3 rotation)
{
    // The force and torque accumulators are cleared too, so nothing queued before the move acts
    // after it.
    dBodySetPosition(body, position[0], position[1], position[2]);
    dBodySetRotation(body, rotation);
    dBodySetLinearVel(body, 0, 0, 0);
    dBodySetAngularVel(body, 0, 0, 0);
    dBodySetForce(body, 0, 0, 0);
    dBodySetTorque(body, 0, 0, 0);
}

dJointID make_joint(const BikeJointFrame& f, const dBodyID* bodies)
{
    dWorldID world = g_sim.world;
    dJointID j = nullptr;
    // body1 and body2 are BikeBody indices into the array of created bodies.
    dBodyID b1 = bodies[f.body1];
    dBodyID b2 = bodies[f.body2];
    switch (f.type) {
    case kJointTypeHinge:
        j = dJointCreateHinge(world, nullptr);
        dJointAttach(j, b1, b2);
        dJointSetHingeAnchor(j, f.anchor[0], f.anchor[1], f.anchor[2]);
        dJointSetHingeAxis(j, f.axis1[0], f.axis1[1], f.axis1[2]);
        // Bounce is set to 0 only when asked; the stops go on only when limited, on the first
        // axis.
        if (f.zero_bounce)
            dJointSetHingeParam(j, dParamBounce, 0);
        if (f.limited) {
            dJointSetHingeParam(j, dParamLoStop, f.lo_stop);
            dJointSetHingeParam(j, dParamHiStop, f.hi_stop);
        }
        break;
    case kJointTypeSlider:
        j = dJointCreateSlider(world, nullptr);
        dJointAttach(j, b1, b2);
        // A slider has no anchor, so anchor is ignored here.
        dJointSetSliderAxis(j, f.axis1[0], f.axis1[1], f.axis1[2]);
        if (f.zero_bounce)
            dJointSetSliderParam(j, dParamBounce, 0);
        if (f.limited) {
            dJointSetSliderParam(j, dParamLoStop, f.lo_stop);
            dJointSetSliderParam(j, dParamHiStop, f.hi_stop);
        }
        break;
    case kJointTypeHinge2:
        j = dJointCreateHinge2(world, nullptr);
        dJointAttach(j, b1, b2);
        dJointSetHinge2Anchor(j, f.anchor[0], f.anchor[1], f.anchor[2]);
        dJointSetHinge2Axes(j, f.axis1, f.axis2);
        if (f.zero_bounce)
            dJointSetHinge2Param(j, dParamBounce, 0);
        if (f.limited) {
            dJointSetHinge2Param(j, dParamLoStop, f.lo_stop);
            dJointSetHinge2Param(j, dParamHiStop, f.hi_stop);
        }
        break;
    }
    return j;
}

bool has_text(const char* text)
{
    // Null and the empty string both mean no chosen picture.
    return text && text[0];
}

void load_assets(BikeBodies& parts, const BikeSpec& bike, const BikeTextureNames& choice)
{
    for (int32_t i = 0; i < kBikeModelCount; i++) {
        const char* name = bike.file[kBikeModelFiles[i]];
        // With no model loader every model stays 0 and each is reported.
        parts.model[i] = g_loaders.load_model ? g_loaders.load_model(name) : 0;
        if (!parts.model[i])
            sim_console("Warning: Can't load %.900s", name);
    }
    const char* const chosen[kBikeTextureCount] = {choice.bike, choice.wheel, choice.rider, choice.head};
    for (int32_t i = 0; i < kBikeTextureCount; i++) {
        const char* own = bike.file[kBikeTextureFiles[i]];
        const char* name = has_text(chosen[i]) ? chosen[i] : own;
        parts.texture[i] = g_loaders.load_texture ? g_loaders.load_texture(name) : 0;
        // Only a chosen name that differs from the bike's own is retried, and only when a loader
        // exists; if the bike's own then fails too, it is reported again below.
        if (!parts.texture[i] && name != own && g_loaders.load_texture) {
            // A chosen picture that is gone (a skin deleted since, or one
            // another player has and we do not) leaves the bike's own look,
            // not a white part.
            sim_console("Warning: Can't load %.900s", name);
            name = own;
            parts.texture[i] = g_loaders.load_texture(name);
        }
        if (!parts.texture[i]) {
            sim_console("Warning: Can't load %.900s", name);
            continue;
        }
        // A picture without maps is drawn flat and dull: no message.
        char map[kBikeFileNameSize + 16];
        // Map names come from whichever picture actually loaded, chosen or the bike's own;
        // load_texture is surely set here because a texture loaded.
        if (bike_map_name(name, "_norm", map, sizeof map))
            parts.normal_map[i] = g_loaders.load_texture(map);
        if (bike_map_name(name, "_spec", map, sizeof map))
            parts.specular_map[i] = g_loaders.load_texture(map);
    }
}

}  // namespace

void bike_set_asset_loaders(const BikeAssetLoaders& loaders)
{
    g_loaders = loaders;
}

bool bike_map_name(const char* picture, const char* suffix, char* out, size_t size)
{
    if (!picture || !suffix || size == 0)
        return false;
    const char* dot = strrchr(picture, '.');
    // A dot inside a folder name is not the extension.
    const char* slash = strrchr(picture, '/');
    // Only a dot after the last slash ends the stem: "bike.tga" keeps "bike" and gives
    // "bike_norm.png"; "skins.v/bike" has no extension, so the whole name is the stem.
    size_t stem = dot && (!slash || dot > slash) ? size_t(dot - picture) : strlen(picture);
    int written = snprintf(out, size, "%.*s%s.png", int(stem), picture, suffix);
    // snprintf returns the length it needed, so a result of size or more means the name was cut
    // short; false then, though out holds the cut string.
    return written > 0 && size_t(written) < size;
}

void bike_paint_plate(BikeBodies& parts, const char* number)
{
    if (parts.plate && g_loaders.free_plate)
        g_loaders.free_plate(parts.plate);
    // Cleared even when there is no free_plate, so the record never keeps a stale handle.
    parts.plate = 0;
    if (g_loaders.make_plate)
        parts.plate = g_loaders.make_plate(parts.texture[kTextureBike], number ? number : "");
}

double clamp_rider_distribution(double d)
{
    // The negated test also clamps NaN to the low end: 0.2 gives 0.33, 0.6 gives 0.5, 0.4 stays.
    if (!(d >= kRiderDistributionLow))
        return kRiderDistributionLow;
    return d > kRiderDistributionHigh ? kRiderDistributionHigh : d;
}

void bike_masses(const BikeSpec& bike, double d, BikeMasses* out)
{
    frame_mass(bike, d, &out->body[kBodyFrame]);
    wheel_mass(bike.front_wheel, &out->body[kBodyFrontWheel]);
    wheel_mass(bike.rear_wheel, &out->body[kBodyRearWheel]);
    fork_mass(bike, &out->body[kBodyForkUpper]);
    // The lower fork body gets a copy of the upper one's mass and inertia.
    out->body[kBodyForkLower] = out->body[kBodyForkUpper];
    swingarm_mass(bike, &out->body[kBodySwingarm]);
    rider_mass(bike, d, &out->body[kBodyRider]);
    out->total = 0;
    // Sums all seven bodies, the fork mass twice, since both fork bodies carry it.
    for (int32_t i = 0; i < kBikeBodyCount; i++)
        out->total += out->body[i].mass;
}

BikePose bike_pose_rest()
{
    return bike_pose(0, 0, 0, 0);
}

BikePose bike_pose(double x, double y, double z, double heading)
{
    BikePose pose;
    set_vector(pose.origin, x, y, z);
    // Heading turns the bike about +y only, so it stays upright.
    dRFromAxisAndAngle(pose.rotation, 0, 1, 0, heading);
    return pose;
}

void bike_layout(const BikeSpec& bike, const BikePose& pose, BikeLayout* out)
{
    memcpy(out->rotation, pose.rotation, sizeof out->rotation);
    pose_point(pose, bike.frame_position, out->position[kBodyFrame]);
    pose_point(pose, bike.front_wheel.position, out->position[kBodyFrontWheel]);
    pose_point(pose, bike.rear_wheel.position, out->position[kBodyRearWheel]);
    pose_point(pose, bike.fork_upper_position, out->position[kBodyForkUpper]);
    pose_point(pose, bike.fork_lower_position, out->position[kBodyForkLower]);
    pose_point(pose, bike.swingarm_position, out->position[kBodySwingarm]);
    pose_point(pose, bike.rider_position, out->position[kBodyRider]);

    // The steering axis runs from the fork's lower body to its upper one.
    const float* upper = bike.fork_upper_position;
    const float* lower = bike.fork_lower_position;
    // Lower to upper in bike-local coordinates; pose_direction turns it with the pose and makes it
    // unit length.
    double steer[3] = {double(upper[0]) - lower[0], double(upper[1]) - lower[1], double(upper[2]) - lower[2]};

    BikeJointFrame& front = out->joint[kJointFrontAxle];
    hinge(front, kBodyForkLower, kBodyFrontWheel);
    pose_point(pose, bike.front_wheel.position, front.anchor);
    // Both axles turn about the bike's local x axis.
    pose_direction(pose, 1, 0, 0, front.axis1);

    BikeJointFrame& rear = out->joint[kJointRearAxle];
    hinge(rear, kBodySwingarm, kBodyRearWheel);
    pose_point(pose, bike.rear_wheel.position, rear.anchor);
    pose_direction(pose, 1, 0, 0, rear.axis1);

    BikeJointFrame& head = out->joint[kJointSteeringHead];
    hinge(head, kBodyForkUpper, kBodyFrame);
    pose_point(pose, bike.fork_upper_position, head.anchor);
    pose_direction(pose, steer[0], steer[1], steer[2], head.axis1);
    // The steering is limited to 45 degrees either way.
    set_stops(head, -kPi / 4, kPi / 4, false);

    // The slider is 0 fully extended and negative as the fork compresses.
    BikeJointFrame& fork = out->joint[kJointFork];
    // hinge() is used only to clear the frame and set the bodies; the type becomes a slider and
    // the anchor stays zero.
    hinge(fork, kBodyForkUpper, kBodyForkLower);
    fork.type = kJointTypeSlider;
    pose_direction(pose, steer[0], steer[1], steer[2], fork.axis1);
    // The range runs from -fork_travel (fully compressed) to just above 0.
    set_stops(fork, -bike.fork_travel, kTopStopMargin, true);

    // Likewise the swingarm: 0 extended, -travel with the rear wheel fully up.
    BikeJointFrame& pivot = out->joint[kJointSwingarmPivot];
    hinge(pivot, kBodySwingarm, kBodyFrame);
    pose_point(pose, bike.swingarm_pivot, pivot.anchor);
    pose_direction(pose, 1, 0, 0, pivot.axis1);
    set_stops(pivot, -bike.shock_linkage.travel, kTopStopMargin, true);

    // The rider may not turn about the first axis; the second lets the body
    // move up and down at the seat.
    BikeJointFrame& mount = out->joint[kJointRiderMount];
    hinge(mount, kBodyRider, kBodyFrame);
    mount.type = kJointTypeHinge2;
    // Bike-local (0, seat height, kRiderMountReach); with the bike facing -z, negative z is ahead
    // of it.
    pose_point(pose, 0, bike.rider_position[1], kRiderMountReach, mount.anchor);
    // The first axis lies halfway between up and back, normalised to (0, 0.707, 0.707).
    pose_direction(pose, 0, 1, 1, mount.axis1);
    pose_direction(pose, 1, 0, 0, mount.axis2);
    // Equal stops at 0 lock the first axis; the second axis, the bike's x, stays free.
    set_stops(mount, 0, 0, false);
}

void bike_clear(BikeBodies& parts)
{
    memset(&parts, 0, sizeof parts);
    // -1 marks the record empty; all handles are zero, so bike_destroy skips them.
    parts.bike = -1;
}

bool bike_create(BikeBodies& parts, int32_t bike_index, const BikeTextureNames& textures, const BikePose& pose)
{
    bike_clear(parts);
    if (bike_index < 0 || bike_index >= kBikeCount || !g_sim.world)
        return false;
    const BikeSpec& bike = bike_record(bike_index);
    parts.bike = bike_index;

    // Asset failures only warn; the bodies are still created.
    load_assets(parts, bike, textures);

    BikeLayout layout;
    bike_layout(bike, pose, &layout);
    BikeMasses masses;
    // Starting at 1/3, just inside 0.33..0.5.
    bike_masses(bike, kRiderDistributionAtCreation, &masses);
    for (int32_t i = 0; i < kBikeBodyCount; i++) {
        dBodyID body = dBodyCreate(g_sim.world);
        // Every body gets the pose's rotation, at rest, with cleared accumulators.
        set_rest_state(body, layout.position[i], layout.rotation);
        dBodySetMass(body, &masses.body[i]);
        parts.body[i] = body;
    }
    // Wheels spin fast; finite rotation keeps their integration stable.
    dBodySetFiniteRotationMode(parts.body[kBodyFrontWheel], 1);
    dBodySetFiniteRotationMode(parts.body[kBodyRearWheel], 1);

    for (int32_t i = 0; i < kBikeJointCount; i++) {
        parts.joint[i] = make_joint(layout.joint[i], parts.body);
        // The feedback records live inside parts, which is why a BikeBodies must not move while
        // its joints exist.
        dJointSetFeedback(parts.joint[i], &parts.feedback[i]);
    }
    parts.total_mass = float(masses.total);
    parts.rider_distribution = float(kRiderDistributionAtCreation);
    parts.suspension = suspension_at_creation(bike);
    return true;
}

void bike_destroy(BikeBodies& parts)
{
    // The plate is freed first; joints are destroyed before the bodies they attach.
    if (parts.plate && g_loaders.free_plate)
        g_loaders.free_plate(parts.plate);
    for (int32_t i = 0; i < kBikeJointCount; i++) {
        if (parts.joint[i])
            dJointDestroy(parts.joint[i]);
    }
    for (int32_t i = 0; i < kBikeBodyCount; i++) {
        if (parts.body[i])
            dBodyDestroy(parts.body[i]);
    }
    bike_clear(parts);
}

void bike_place(BikeBodies& parts, const BikePose& pose)
{
    // An empty record has no bodies to move.
    if (parts.bike < 0)
        return;
    BikeLayout layout;
    bike_layout(bike_record(parts.bike), pose, &layout);
    for (int32_t i = 0; i < kBikeBodyCount; i++)
        set_rest_state(parts.body[i], layout.position[i], layout.rotation);
}

void bike_set_rider_distribution(BikeBodies& parts, double d)
{
    if (parts.bike < 0)
        return;
    const BikeSpec& bike = bike_record(parts.bike);
    // The total stays frame_mass + rider_mass because the frame and rider shares always add to the
    // whole rider.
    d = clamp_rider_distribution(d);
    dMass m;
    frame_mass(bike, d, &m);
    // dBodySetMass replaces the mass and inertia outright; the frame's box size stays, so only its
    // weight changes.
    dBodySetMass(parts.body[kBodyFrame], &m);
    rider_mass(bike, d, &m);
    dBodySetMass(parts.body[kBodyRider], &m);
    parts.rider_distribution = float(d);
}

void bike_set_enabled(BikeBodies& parts, bool enabled)
{
    if (parts.bike < 0)
        return;
    for (int32_t i = 0; i < kBikeBodyCount; i++) {
        dBodyID body = parts.body[i];
        if (enabled) {
            dBodyEnable(body);
        } else {
            // Pending force and torque are cleared first so they are not applied when the body is
            // enabled again.
            dBodySetForce(body, 0, 0, 0);
            dBodySetTorque(body, 0, 0, 0);
            dBodyDisable(body);
        }
    }
}

void bike_reseat_rider(BikeBodies& parts)
{
    if (parts.bike < 0)
        return;
    const BikeSpec& bike = bike_record(parts.bike);
    dBodyID frame = parts.body[kBodyFrame];
    dBodyID rider = parts.body[kBodyRider];
    const float* f = bike.frame_position;
    const float* r = bike.rider_position;
    dVector3 seat;
    // The seat is the rider's offset from the frame in bike-local coordinates, carried into the
    // world by the frame's current position and rotation.
    dBodyGetRelPointPos(frame, r[0] - f[0], r[1] - f[1], r[2] - f[2], seat);
    dBodySetPosition(rider, seat[0], seat[1], seat[2]);
    // The rider takes the frame's current rotation.
    dBodySetRotation(rider, dBodyGetRotation(frame));

    // Anchor and axes are set again from the frame rather than trusting what
    // the joint kept while it hung detached.
    dJointID mount = parts.joint[kJointRiderMount];
    dJointAttach(mount, rider, frame);
    dVector3 anchor;
    // The same bike-local point bike_layout uses, (0, seat height, kRiderMountReach), measured
    // from the frame body's origin.
    dBodyGetRelPointPos(frame, -f[0], r[1] - f[1], kRiderMountReach - f[2], anchor);
    dJointSetHinge2Anchor(mount, anchor[0], anchor[1], anchor[2]);
    dVector3 axis1;
    dVector3 axis2;
    dBodyVectorToWorld(frame, 0, 1, 1, axis1);
    // Normalised as pose_direction does in bike_layout; axis2 is already unit length because the
    // frame rotation keeps lengths.
    normalise(axis1);
    dBodyVectorToWorld(frame, 1, 0, 0, axis2);
    dJointSetHinge2Axes(mount, axis1, axis2);
}
