// Running the simulation: the ground, the riders and their setup, the tics
// and the CSV they produce.
#include "harness.h"

#include "files/file_index.h"
#include "files/folders.h"
#include "sim/bike_table.h"
#include "sim/console.h"
#include "sim/drivetrain.h"
#include "sim/setup.h"
#include "sim/shape.h"
#include "sim/statues.h"
#include "sim/steering.h"
#include "sim/world.h"
#include "terrain/deform.h"

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <memory>

// There are sixteen columns, in the same order csv_row prints them.
const char* const kHarnessCsvHeader =
    "tic,slot,x,y,z,speed,rpm,gear,roll,steer,fork,shock,crashed,front_depth,rear_depth,crashes";

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTicsPerSecond = 128.0;
// Input files are a few lines; anything this big is not one.
constexpr long kMaxInputFile = 64L << 20;
// Rows are handed to the output in pieces of about this size.
constexpr size_t kOutputChunk = 1 << 16;

// Where the simulation's console lines go: standard error with --verbose,
// else nowhere (every bike reports its models and textures missing, as no
// drawing is loaded here).
FILE* g_console_out = nullptr;

// This is handed to sim_set_console. It prints only when g_console_out is set, which happens with
// --verbose.
void console_line(const char* line)
{
    if (g_console_out)
        fprintf(g_console_out, "%s\n", line);
}

// The terrain's messages, kept for the one-line failure report.
std::vector<std::string> g_terrain_posts;

// Every line is recorded even when nothing is printed, so a failed track load can quote the first
// message.
void terrain_line(const char* line)
{
    g_terrain_posts.emplace_back(line);
    if (g_console_out)
        fprintf(g_console_out, "%s\n", line);
}

// Reads in 16 KiB pieces. A piece shorter than the buffer ends the loop, and ferror tells a clean
// end of file from a read error. An empty file succeeds with empty out. On failure out may hold
// part of the file.
bool read_file(const std::string& path, std::string& out)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    out.clear();
    char buffer[16384];
    bool good = true;
    for (;;) {
        size_t got = fread(buffer, 1, sizeof buffer, f);
        out.append(buffer, got);
        // The size is checked after appending, so up to one buffer past the limit is read before
        // the file is refused.
        if (long(out.size()) > kMaxInputFile) {
            good = false;
            break;
        }
        if (got < sizeof buffer) {
            good = !ferror(f);
            break;
        }
    }
    fclose(f);
    return good;
}

// The value of the last "bike=" line of setup text, or false when there is
// none.
bool setup_bike_line(std::string_view text, std::string& out)
{
    // Every line is scanned and each "bike=" line overwrites out, so the last one wins. The key
    // must start the line exactly, in lower case, and an empty value still counts as found.
    bool found = false;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A final line without a newline is still handled; the view then empties and the loop
        // ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.substr(0, 5) != "bike=")
            continue;
        std::string_view value = line.substr(5);
        // CRLF files leave '\r' at the end of the value, and it is stripped.
        while (!value.empty() && value.back() == '\r')
            value.remove_suffix(1);
        out.assign(value);
        found = true;
    }
    return found;
}

// Everything a run makes, undone in the right order whatever happened.
struct RunState {
    // These are set only once creation has succeeded, so the destructor never destroys a world or
    // track that was not made.
    bool world = false;
    bool track = false;
    // This runs on every return from harness_run, including input failures before anything is
    // loaded, so each step here must cope with having nothing to undo. It also resets the hooks
    // and the globals so that another harness_run in the same process starts the same way.
    ~RunState()
    {
        rider_free_all();
        statue_cells_clear(g_statue_cells);
        if (world)
            sim_world_destroy();
        if (track)
            terrain_free();
        shape_free_all();
        deform_queue_clear();
        deform_set_strength(0);
        sim_set_console(nullptr);
        terrain_set_reporting(TerrainReporting{nullptr, nullptr, 0});
        search_folders_reset();
        g_console_out = nullptr;
        g_terrain_posts.clear();
    }
};

// The last search folder: the data folder.
std::string data_folder()
{
    // search_folder(i) is walked until it returns null. "?" stands in for the folder in the
    // failure message when there are none.
    const char* last = nullptr;
    for (int i = 0; search_folder(i); i++)
        last = search_folder(i);
    return last ? last : "?";
}

// Returns status so callers can write "return fail(...)". Each message is one line, prefixed with
// the program name.
int fail(FILE* err, int status, const std::string& message)
{
    fprintf(err, "scrubline-sim: %s\n", message.c_str());
    return status;
}

// Writes whatever has built up, then empties the buffer so it can be reused.
void flush_rows(std::string& rows, FILE* out)
{
    if (!rows.empty())
        fwrite(rows.data(), 1, rows.size(), out);
    rows.clear();
}

}  // namespace

// Only the x and z of the frame's forward axis are used, so pitch does not change the heading. For
// example, the identity rotation gives m[2]=0 and m[10]=1, hence atan2(0, 1) = 0; facing -x gives
// m[2]=1 and m[10]=0, hence pi/2.
double frame_heading(const double* m)
{
    // The frame's -z axis in the world is minus the matrix's third column.
    double fx = -m[2];
    double fz = -m[10];
    // An axis pointing straight up or down has no heading. Returning 0 avoids atan2(-0, -0), which
    // gives -pi.
    if (fx == 0.0 && fz == 0.0)
        return 0.0;
    return atan2(-fx, -fz);
}

double angle_difference(double a, double b)
{
    // remainder rounds the quotient to nearest, so the result lands in -pi..pi. For example, a=3.0
    // and b=-3.0 give 6.0 - 2pi ≈ -0.283, not 6.0.
    double d = std::remainder(a - b, 2.0 * kPi);
    return d;
}

// Speed is the full 3-D length of the frame's velocity, vertical included. rpm converts
// engine_speed from radians per second: 1000 gives about 9549.3. The fork and shock readings are
// negated and divided by the bike's travel so they come out as the fraction of travel used.
RiderSample rider_sample(const RiderSlot& r)
{
    RiderSample s{};
    dBodyID frame = r.parts.body[kBodyFrame];
    const dReal* p = dBodyGetPosition(frame);
    const dReal* v = dBodyGetLinearVel(frame);
    for (int i = 0; i < 3; i++)
        s.position[i] = p[i];
    s.speed = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    s.rpm = r.drive.engine_speed * 60.0 / (2.0 * kPi);
    s.gear = r.drive.gear;
    s.roll = rider_roll(r);
    s.steer = dJointGetHingeAngle(r.parts.joint[kJointSteeringHead]);
    const BikeSpec& bike = bike_record(r.parts.bike);
    s.fork = -dJointGetSliderPosition(r.parts.joint[kJointFork]) / double(bike.fork_travel);
    s.shock = -dJointGetHingeAngle(r.parts.joint[kJointSwingarmPivot]) / double(bike.shock_linkage.travel);
    s.crashed = r.state.crash_counter > 0;
    s.front_depth = r.tire[0].depth;
    s.rear_depth = r.tire[1].depth;
    s.crashes = r.state.crashes;
    return s;
}

// The 512-byte line is capped by snprintf. rpm is printed to one decimal place, and crashed as 1
// or 0.
void csv_row(int64_t tic, int32_t slot, const RiderSample& s, std::string& out)
{
    char line[512];
    snprintf(line, sizeof line, "%" PRId64 ",%d,%.6f,%.6f,%.6f,%.6f,%.1f,%d,%.6f,%.6f,%.6f,%.6f,%d,%.6f,%.6f,%d\n",
             tic, slot, s.position[0], s.position[1], s.position[2], s.speed, s.rpm, s.gear, s.roll, s.steer, s.fork,
             s.shock, s.crashed ? 1 : 0, s.front_depth, s.rear_depth, s.crashes);
    out += line;
}

// Errors in the user's files or the bike name return 2; failures to load or create things return
// 1. The RunState declared first cleans up on every one of these returns.
int harness_run(const HarnessOptions& o, FILE* out, FILE* err)
{
    RunState state;
    // With --verbose, the simulation's console lines go to err along with the warnings.
    g_console_out = o.verbose ? err : nullptr;

    // Inputs first: a mistake in them should cost no loading.
    BikeSetup setup = setup_defaults();
    std::string setup_bike_name;
    bool setup_names_bike = false;
    if (!o.setup_file.empty()) {
        std::string text;
        if (!read_file(o.setup_file, text))
            return fail(err, 2, "can't read setup file '" + o.setup_file + "'");
        int32_t unknown = 0;
        // On failure, unknown holds the number of the offending line, which goes into the message.
        if (!setup_read_text(setup, text, &unknown))
            return fail(err, 2,
                        "setup file '" + o.setup_file + "' line " + std::to_string(unknown) + ": not a setup key");
        setup_names_bike = setup_bike_line(text, setup_bike_name);
    }
    ControlScript script;
    if (!o.script_file.empty()) {
        std::string text;
        if (!read_file(o.script_file, text))
            return fail(err, 2, "can't read script '" + o.script_file + "'");
        std::string error;
        if (!script_parse(text, script, error))
            return fail(err, 2, "script '" + o.script_file + "' " + error);
    }
    // The bike is chosen in this order: --bike, then the setup file's last "bike=" line, then the
    // default.
    std::string bike_name = !o.bike.empty() ? o.bike : (setup_names_bike ? setup_bike_name : kHarnessDefaultBike);
    int32_t bike = bike_lookup(map_old_bike_name(bike_name.c_str()));
    // A negative index means no bike matched the name after mapping.
    if (bike < 0)
        return fail(err, 2, "no bike named '" + bike_name + "'");

    // The data folder: $SL_HOME, else the program's own folder. Archive
    // members are found through the index only.
    file_index_build();
    // The hooks are installed before any loading so that every terrain message is captured for the
    // failure report.
    sim_set_console(console_line);
    terrain_set_reporting(TerrainReporting{terrain_line, nullptr, 0});

    std::unique_ptr<MemoryGround> memory;
    Terrain* terrain = nullptr;
    if (o.ground == kGroundTrack) {
        // Loading counts as failed if terrain_load reports failure or if it leaves no g_terrain.
        if (!terrain_load(o.track.c_str()) || !g_terrain) {
            std::string why = g_terrain_posts.empty() ? "" : ": " + g_terrain_posts.front();
            return fail(err, 1, "can't load track '" + o.track + "'" + why + " (data folder " + data_folder() +
                                    ", see SL_HOME)");
        }
        state.track = true;
        terrain = g_terrain;
    } else {
        // The store sits on the heap behind a unique_ptr, so it keeps one address for as long as
        // terrain points into it.
        memory = std::make_unique<MemoryGround>();
        memory_ground(*memory, o.ground == kGroundSlope ? o.slope_degrees : 0.0);
        terrain = &memory->terrain;
    }

    // The game's strength for "--erode": the factor over 0..100 in 1024ths,
    // rounded down; without the option the ground is never dug.
    deform_queue_clear();
    // For example, --erode 0.3 gives floor(0.3 × 1024) = 307.
    deform_set_strength(o.erode_given ? int32_t(std::floor(o.erode * kDeformStrengthOne)) : 0);

    if (!sim_world_create())
        return fail(err, 1, "can't create the physics world");
    state.world = true;
    statue_cells_build(g_statue_cells, double(terrain->extent));

    // identity holds pointers into setup's strings, so setup must not change while the riders are
    // created.
    const std::string& name = setup.setting[kSetupName].text;
    const std::string& number = setup.setting[kSetupNumber].text;
    RiderIdentity identity{};
    identity.name = name.c_str();
    identity.number = number.c_str();
    identity.textures = {setup_text(setup, kSetupBikeTexture), setup_text(setup, kSetupWheelTexture),
                         setup_text(setup, kSetupRiderTexture), setup_text(setup, kSetupHeadTexture)};
    std::vector<RiderSlot*> riders;
    std::vector<double> headings;
    for (int32_t slot = 0; slot < o.riders; slot++) {
        RiderSlot* r = rider_create(slot, kRiderLocal, bike, identity);
        if (!r)
            return fail(err, 1, "can't make rider " + std::to_string(slot));
        double x = 0, z = 0;
        harness_start_position(*terrain, slot, &x, &z);
        rider_place(*r, *terrain, x, z, 0.0);
        setup_apply(setup, *r);
        riders.push_back(r);
        // The heading each rider starts with is kept as the pilot's target for that rider.
        headings.push_back(frame_heading(dBodyGetRotation(r->parts.body[kBodyFrame])));
    }
    bool shaped = true;
    // Only the first rider is checked, since every rider is created with the same bike.
    for (BikeBody part : {kBodyFrame, kBodyForkUpper, kBodyForkLower, kBodySwingarm, kBodyRider})
        shaped = shaped && riders[0]->shape[part].shape != nullptr;
    if (!shaped)
        fprintf(err, "scrubline-sim: warning: the bike's collision shapes are not in the data folder; "
                     "only the tyres touch the ground\n");

    std::string rows = std::string(kHarnessCsvHeader) + "\n";
    // After each sampling, rows are written out once the buffer reaches about 64 KiB; the rest
    // waits for the final flush.
    auto sample_all = [&](int64_t tic) {
        for (RiderSlot* r : riders)
            csv_row(tic, r->slot, rider_sample(*r), rows);
        if (rows.size() >= kOutputChunk)
            flush_rows(rows, out);
    };
    // This row shows the riders as placed, before any tic has run.
    sample_all(0);

    auto start = std::chrono::steady_clock::now();
    for (int64_t tic = 0; tic < o.tics; tic++) {
        script_advance(script, tic);
        // The script is advanced before the controls are read, so a line for tic T takes effect in
        // tic T. Every scripted rider gets the same controls.
        HarnessControls scripted = script_controls(script);
        for (size_t i = 0; i < riders.size(); i++) {
            RiderSlot& r = *riders[i];
            if (o.pilot) {
                RiderSample now = rider_sample(r);
                double heading = frame_heading(dBodyGetRotation(r.parts.body[kBodyFrame]));
                // The pilot measures its error as target minus current heading. Because heading
                // grows to the left, a positive error means the target lies to the left.
                apply_controls(r, pilot_controls(o.pilot_speed, now.speed, angle_difference(headings[i], heading)));
            } else {
                apply_controls(r, scripted);
            }
        }
        sim_tic(*terrain, int32_t(tic));
        // The game digs once a frame around its first local rider; here a
        // frame is a tic.
        if (deform_strength() > 0) {
            // Only the first rider digs, and its x and z are the centre of the dig.
            const dReal* at = dBodyGetPosition(riders[0]->parts.body[kBodyFrame]);
            const float centre[2] = {float(at[0]), float(at[2])};
            // The strength is turned back into a factor here, so 1024 gives 1.0.
            deform_step(*terrain, centre, float(deform_strength()) / float(kDeformStrengthOne), int32_t(tic));
        }
        int64_t done = tic + 1;
        // Rows are labelled with the number of tics completed. The last tic always gets a row:
        // with tics 100 and every 16, rows fall at 0, 16, …, 96, 100.
        if (done % o.every == 0 || done == o.tics)
            sample_all(done);
    }
    // The time covers the tic loop only, including building the CSV inside it, but not loading or
    // the final flush.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    flush_rows(rows, out);
    if (o.verbose)
        fprintf(err, "scrubline-sim: deformation strength %d; the ground changed %d times\n",
                int(deform_strength()), int(terrain->change_counter));
    double rate = seconds > 0.0 ? double(o.tics) / seconds : 0.0;
    // The summary line starts with '#', so a CSV reader has to skip it. For example, 12800 tics a
    // second gives a realtime factor of 100.000 at 128 tics a second.
    fprintf(out, "# tics_per_second=%.1f realtime_factor=%.3f\n", rate, rate / kTicsPerSecond);
    fflush(out);
    return 0;
}

int harness_main(int argc, const char* const* argv, FILE* out, FILE* err)
{
    HarnessOptions options;
    std::string error;
    if (!harness_parse_args(argc, argv, options, error))
        return fail(err, 2, error);
    // Help is honoured only after the whole command line has parsed. The usage goes to out and the
    // status is 0.
    if (options.help) {
        fputs(harness_usage(), out);
        return 0;
    }
    return harness_run(options, out, err);
}
