// Riders drawn see-through: a rider the race has put in the ghost state
// (the time trial's best lap) fades out as it nears the player's rider, so
// it never hides the track ahead. The race sets the flags; the scene only
// reads them.
#pragma once
#include <cstdint>

constexpr int32_t kGhostSlots = 160;

struct GhostFlags {
    bool ghost[kGhostSlots];
};
extern GhostFlags g_ghosts;

// Clears every flag (a new track, a new race).
void ghosts_clear();

// clamp((distance - F/2) / (F - F/2), 0, 1) with F the fade distance: 0 at
// F/2 and nearer, 1 (a normal rider) at F and farther. A fade distance of
// 0 or less never fades.
float ghost_fade(float distance, float fade_distance);

// The fade of the rider in `slot`: below 1 only offline, with the local
// rider at `local_slot` present and `slot` a ghost. Positions are the
// riders' frame positions.
float rider_fade(int32_t slot, int32_t local_slot, bool online, float fade_distance);
