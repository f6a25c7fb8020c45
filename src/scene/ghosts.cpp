/*
 * Holds one ghost flag per slot and turns the distance between a ghost rider and the local rider
 * into a draw fade. rider_fade returns 1, a fully drawn rider, when any check fails (online play,
 * a bad slot, not a ghost, a missing rider or frame body), and otherwise passes the frame bodies'
 * straight-line distance to ghost_fade.
 */
#include "scene/ghosts.h"

#include "sim/rider.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstring>

GhostFlags g_ghosts{};

void ghosts_clear()
{
    std::memset(g_ghosts.ghost, 0, sizeof g_ghosts.ghost);
}

float ghost_fade(float distance, float fade_distance)
{
    if (!(fade_distance > 0.0f))
        return 1.0f;
    // Example: F = 20 gives half = 10, so a distance of 15 fades to (15 - 10) / 10 = 0.5 and a
    // distance of 8 clamps to 0.
    float half = fade_distance * 0.5f;
    return std::clamp((distance - half) / (fade_distance - half), 0.0f, 1.0f);
}

float rider_fade(int32_t slot, int32_t local_slot, bool online, float fade_distance)
{
    if (online || slot < 0 || slot >= kGhostSlots || !g_ghosts.ghost[slot])
        return 1.0f;
    if (local_slot < 0 || local_slot >= kRiderSlotCount || local_slot == slot)
        return 1.0f;
    const RiderSlot* rider = g_riders[slot];
    const RiderSlot* local = g_riders[local_slot];
    if (!rider || !local || !rider->parts.body[kBodyFrame] || !local->parts.body[kBodyFrame])
        return 1.0f;
    const dReal* a = dBodyGetPosition(rider->parts.body[kBodyFrame]);
    const dReal* b = dBodyGetPosition(local->parts.body[kBodyFrame]);
    double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return ghost_fade(float(std::sqrt(dx * dx + dy * dy + dz * dz)), fade_distance);
}
