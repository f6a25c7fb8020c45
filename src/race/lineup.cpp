/*
 * Turns each slot's line-up code into a rider. lineup_prepare runs first and leaves at most one
 * local player, with empty slots at zero. lineup_create_riders then resolves each code in slot
 * order into a Wanted record (kind, bike, identity), maps and looks up the bike, creates the rider
 * and places it at its gate or, failing that, at the fallback start. Robots are drawn from the
 * roster as their slots come up, so the order of the slots decides which roster entries each one
 * gets.
 */
#include "race/lineup.h"

#include "platform/log.h"
#include "race/status.h"
#include "race/timing_gates.h"
#include "sim/bike_table.h"
#include "sim/rider.h"
#include "sim/robot_roster.h"
#include "terrain/terrain.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kDefaultBike[] = "cr125";
constexpr char kDefaultName[] = "Joe Motocross";
constexpr char kDefaultNumber[] = "999";
constexpr char kPlainRobotBike[] = "rm125";

// What a line-up code asks for.
struct Wanted {
    // False leaves the slot empty.
    bool any;
    RiderKind kind;
    const char* bike;
    RiderIdentity identity;
};

Wanted from_roster(int32_t entry)
{
    Wanted w{};
    // A negative entry means the roster had none to give.
    if (entry < 0)
        return w;
    const RosterEntry& e = roster_entry(entry);
    w.any = true;
    w.kind = kRiderRobot;
    w.bike = e.bike;
    w.identity.number = e.number;
    w.identity.textures = {e.bike_picture, e.wheel_picture, e.rider_picture, e.helmet_picture};
    w.identity.personality = e.personality;
    return w;
}

Wanted resolve(int32_t code, const ResetRequest& request)
{
    Wanted w{};
    switch (code) {
    case kLineupDemoRider:  // no demo is played back yet
    case kLineupRemote:     // nor a server joined
        return w;
    case kLineupLocal:
        w.any = true;
        w.kind = kRiderLocal;
        // Each field of the local player falls back to its own default when the request leaves it
        // null.
        w.bike = request.local_bike ? request.local_bike : kDefaultBike;
        w.identity.name = request.local_name ? request.local_name : kDefaultName;
        w.identity.number = request.local_number ? request.local_number : kDefaultNumber;
        w.identity.textures = request.local_textures;
        return w;
    case kLineupRobot:
        return from_roster(roster_take_next());
    case kLineupRobot125:
        return from_roster(roster_take_bike("125"));
    case kLineupRobot250:
        return from_roster(roster_take_bike("250"));
    default:
        break;
    }
    // Checked before the plain range, so any code at or above kLineupByNumber is a roster number
    // (code minus kLineupByNumber).
    if (code >= kLineupByNumber)
        return from_roster(roster_take_number(code - kLineupByNumber));
    if (code >= kLineupPlainFirst) {
        w.any = true;
        w.kind = kRiderRobot;
        w.bike = kPlainRobotBike;
        return w;
    }
    return w;  // a negative code
}

}  // namespace

int32_t lineup_prepare(const int32_t* given, int32_t out[kRiderSlots])
{
    // Zeroing first leaves every slot but the player's at zero in a time trial.
    memset(out, 0, sizeof(int32_t) * kRiderSlots);
    if (!given) {
        out[0] = kLineupLocal;
        return 0;
    }
    int32_t local = -1;
    // The first local code is kept and later ones become kLineupDemoRider, which resolve leaves
    // empty. Example: {local, robot, local} gives {local, robot, demo} and returns 0.
    for (int32_t i = 0; i < kRiderSlots; i++) {
        out[i] = given[i];
        if (out[i] != kLineupLocal)
            continue;
        if (local < 0)
            local = i;
        else
            out[i] = kLineupDemoRider;
    }
    return local;
}

void lineup_create_riders(const int32_t codes[kRiderSlots], const ResetRequest& request, const Terrain& terrain)
{
    for (int32_t slot = 0; slot < kRiderSlots; slot++) {
        loading_progress("Loading bikes");
        Wanted w = resolve(codes[slot], request);
        if (!w.any)
            continue;
        // Old bike names are mapped before the lookup. A name that is still unknown is logged and
        // leaves the slot empty.
        const char* bike_name = map_old_bike_name(w.bike);
        int32_t bike = bike_lookup(bike_name);
        if (bike < 0) {
            koru_log("No bike named '%.64s': slot %d stays empty\n", bike_name ? bike_name : "", slot);
            continue;
        }
        RiderSlot* rider = rider_create(slot, w.kind, bike, w.identity);
        if (!rider)
            continue;
        float position[3];
        float heading = 0.0f;
        // The gate position is tried first; the fallback start is used only when it fails.
        if (!start_position_at_gates(terrain, slot, position, &heading))
            start_position_without_gates(terrain, slot, position, &heading);
        rider_place(*rider, terrain, position[0], position[2], heading);
    }
}
