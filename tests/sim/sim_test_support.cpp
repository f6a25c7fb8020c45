/*
 * Provides in-memory ground, a scoped data and home folder, a catcher for the physics library's
 * messages, and read-outs of a rider's bodies for the simulation tests. A TestDataFolder must
 * outlive every rider built under it, because its destructor clears the console hook, frees cached
 * shapes and restores the two environment variables it overrode. ode_messages_catch resets the two
 * file-level globals that the handler fills, and ode_message_count and ode_first_message read them
 * back. The remaining helpers read body state straight from the physics world; only rider_shift
 * writes to it.
 */
#include "sim_test_support.h"

#include "files/file_index.h"
#include "files/folders.h"
#include "sim/console.h"
#include "sim/world.h"
#include "terrain/terrain_files.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <filesystem>

namespace {

// Without loaders every model and texture of a bike is reported missing;
// none of that is what these tests look at.
void ignore_console(const char*) {}

int32_t g_ode_messages = 0;
std::string g_ode_first;

void catch_ode_message(int number, const char* format, va_list args)
{
    // Every message is counted, but only the first is formatted, cut to 511 characters.
    if (g_ode_messages++ == 0) {
        char text[512];
        vsnprintf(text, sizeof text, format, args);
        g_ode_first = "ODE message " + std::to_string(number) + ": " + text;
    }
}

// Unsets a variable that was absent before, so the environment ends exactly as it started.
void restore(const char* name, bool had, const std::string& value)
{
    if (had)
        setenv(name, value.c_str(), 1);
    else
        unsetenv(name);
}

// One FNV-1a step per byte: xor, then multiply by the 64-bit FNV prime. Raw bytes mean 0.0 and
// -0.0 hash differently.
void hash_bytes(uint64_t& h, const void* data, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; i++) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
}

void hash_vector(uint64_t& h, const dReal* v, int count)
{
    for (int i = 0; i < count; i++)
        hash_bytes(h, &v[i], sizeof v[i]);
}

// Counts non-overlapping matches, since each search resumes past the previous match: "aa" occurs
// once in "aaa".
size_t count_of(const std::string& text, const char* part)
{
    size_t count = 0;
    size_t length = strlen(part);
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + length))
        count++;
    return count;
}

}  // namespace

void ground_plane(TestGround& g, int exponent, float spacing, float height, double slope_x, double slope_z)
{
    // N = 2^(exponent+1) + 1, so exponent 8 gives 513 samples, 2048 ft across at spacing 4.
    int n = (2 << exponent) + 1;
    std::vector<float> heights(size_t(n) * size_t(n));
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++)
            heights[size_t(r) * size_t(n) + size_t(c)] =
                float(double(height) + slope_x * double(c) * spacing + slope_z * double(r) * spacing);
    std::vector<SurfaceType> surfaces(1);
    surface_type_defaults(surfaces[0]);
    snprintf(surfaces[0].name, sizeof surfaces[0].name, "%s", "test ground");
    terrain_store_build(g, exponent, spacing, std::move(heights), std::move(surfaces));
}

TestDataFolder::TestDataFolder(const char* folder)
{
    if (const char* v = getenv("XDG_DATA_HOME")) {
        had_home = true;
        saved_home = v;
    }
    if (const char* v = getenv("SL_HOME")) {
        had_data = true;
        saved_data = v;
    }
    // mkdtemp fills in the XXXXXX in place. On failure home_root stays empty and the destructor
    // removes nothing.
    char pattern[] = "/tmp/sl_sim_home_XXXXXX";
    if (mkdtemp(pattern))
        home_root = pattern;
    setenv("XDG_DATA_HOME", home_root.c_str(), 1);
    setenv("SL_HOME", folder, 1);
    search_folders_reset();
    // Archive members are found through the index only, as in the game.
    file_index_build();
    sim_set_console(ignore_console);
}

TestDataFolder::~TestDataFolder()
{
    // The console hook is cleared and shapes are freed before the environment goes back.
    sim_set_console(nullptr);
    shape_free_all();
    search_folders_reset();
    restore("XDG_DATA_HOME", had_home, saved_home);
    restore("SL_HOME", had_data, saved_data);
    if (!home_root.empty()) {
        // The error_code overload reports failure instead of throwing, which a destructor must not
        // do.
        std::error_code ignored;
        std::filesystem::remove_all(home_root, ignored);
    }
}

void ode_messages_catch()
{
    g_ode_messages = 0;
    g_ode_first.clear();
    dSetMessageHandler(catch_ode_message);
}

int32_t ode_message_count()
{
    return g_ode_messages;
}

const std::string& ode_first_message()
{
    return g_ode_first;
}

bool stock_shapes_loaded(const RiderSlot& r)
{
    for (int32_t part : {kBodyFrame, kBodyForkUpper, kBodyForkLower, kBodySwingarm, kBodyRider})
        if (!r.shape[part].shape)
            return false;
    return true;
}

dJointID roll_hold_create(const RiderSlot& r)
{
    dBodyID frame = r.parts.body[kBodyFrame];
    // A null second body attaches the motor between the frame and the static world.
    dJointID hold = dJointCreateAMotor(g_sim.world, nullptr);
    dJointAttach(hold, frame, nullptr);
    dJointSetAMotorMode(hold, dAMotorUser);
    dJointSetAMotorNumAxes(hold, 1);
    // Relative to the frame (rel 1), so the axis turns with the bike: the
    // frame's own z axis, along the bike.
    const dReal* rot = dBodyGetRotation(frame);
    // ODE rotations are row-major 3x4, so entries 2, 6 and 10 form the third column: the frame's z
    // axis in world coordinates.
    dJointSetAMotorAxis(hold, 0, 1, rot[2], rot[6], rot[10]);
    dJointSetAMotorParam(hold, dParamVel, 0);
    // Target velocity 0 with a very large force limit all but locks roll about that axis.
    dJointSetAMotorParam(hold, dParamFMax, 1e6);
    return hold;
}

void roll_hold_destroy(dJointID hold)
{
    if (hold)
        dJointDestroy(hold);
}

void rider_shift(RiderSlot& r, double dx, double dy, double dz)
{
    for (dBodyID body : r.parts.body) {
        const dReal* p = dBodyGetPosition(body);
        // Only positions change; linear and angular velocities are left as they were.
        dBodySetPosition(body, p[0] + dx, p[1] + dy, p[2] + dz);
    }
}

double rider_origin_height(const RiderSlot& r)
{
    return dBodyGetPosition(r.parts.body[kBodyFrame])[1] - double(bike_record(r.parts.bike).frame_position[1]);
}

bool rider_state_finite(const RiderSlot& r)
{
    for (dBodyID body : r.parts.body) {
        const dReal* vectors[] = {dBodyGetPosition(body), dBodyGetLinearVel(body), dBodyGetAngularVel(body)};
        for (const dReal* v : vectors)
            for (int i = 0; i < 3; i++)
                if (!std::isfinite(v[i]))
                    return false;
        const dReal* rot = dBodyGetRotation(body);
        // Index row * 4 + col skips the fourth padding column of each row.
        for (int row = 0; row < 3; row++)
            for (int col = 0; col < 3; col++)
                if (!std::isfinite(rot[row * 4 + col]))
                    return false;
    }
    return true;
}

double rider_top_speed(const RiderSlot& r)
{
    double top = 0;
    for (dBodyID body : r.parts.body) {
        const dReal* v = dBodyGetLinearVel(body);
        double speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        top = speed > top ? speed : top;
    }
    return top;
}

uint64_t riders_state_hash()
{
    // 64-bit FNV offset basis. The slot number is hashed too, so the same states in other slots
    // give another hash.
    uint64_t h = 14695981039346656037ull;
    for (const RiderSlot* r : g_riders) {
        if (!r)
            continue;
        hash_bytes(h, &r->slot, sizeof r->slot);
        for (dBodyID body : r->parts.body) {
            hash_vector(h, dBodyGetPosition(body), 3);
            const dReal* rot = dBodyGetRotation(body);
            // Only the three real entries of each row are hashed, not the padding.
            for (int row = 0; row < 3; row++)
                hash_vector(h, rot + row * 4, 3);
            hash_vector(h, dBodyGetLinearVel(body), 3);
            hash_vector(h, dBodyGetAngularVel(body), 3);
        }
    }
    return h;
}

WorldCensus world_census(dWorldID world)
{
    char* text = nullptr;
    size_t size = 0;
    // open_memstream grows its buffer as needed; text and size are valid only after fclose. If it
    // fails, every count is -1.
    FILE* out = open_memstream(&text, &size);
    if (!out)
        return {-1, -1, -1};
    dWorldExportDIF(world, out, "");
    fclose(out);
    std::string exported(text, size);
    free(text);
    // Each object opens with "body[n] = dynamics.body {" or "joint[n] =
    // dynamics.<kind> {" at the start of a line; joints name their bodies
    // only indented.
    int32_t contacts = int32_t(count_of(exported, "= dynamics.contact_joint {"));
    // Contact joints also begin with "joint[", so they are subtracted from the joint count.
    return {int32_t(count_of(exported, "\nbody[")), int32_t(count_of(exported, "\njoint[")) - contacts, contacts};
}

double fork_compression(const RiderSlot& r)
{
    // The slider position is negative when compressed, so -0.3 ft on a fork with 1.5 ft of travel
    // gives 0.2.
    return -dJointGetSliderPosition(r.parts.joint[kJointFork]) / double(bike_record(r.parts.bike).fork_travel);
}

double shock_compression(const RiderSlot& r)
{
    return -dJointGetHingeAngle(r.parts.joint[kJointSwingarmPivot]) /
           double(bike_record(r.parts.bike).shock_linkage.travel);
}

SeatOffset seat_offset(const RiderSlot& r)
{
    const BikeSpec& bike = bike_record(r.parts.bike);
    dBodyID frame = r.parts.body[kBodyFrame];
    dVector3 seat;
    dBodyGetRelPointPos(frame, bike.rider_position[0] - bike.frame_position[0],
                        bike.rider_position[1] - bike.frame_position[1],
                        bike.rider_position[2] - bike.frame_position[2], seat);
    const dReal* at = dBodyGetPosition(r.parts.body[kBodyRider]);
    const dReal* m = dBodyGetRotation(frame);
    double d[3] = {at[0] - seat[0], at[1] - seat[1], at[2] - seat[2]};
    // d is projected on the frame's z column (negated, forward being -z) for ahead and on its y
    // column for above.
    return {-(m[2] * d[0] + m[6] * d[1] + m[10] * d[2]), m[1] * d[0] + m[5] * d[1] + m[9] * d[2]};
}
