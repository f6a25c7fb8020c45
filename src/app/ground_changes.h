// The ground dug by the tyres, applied a few queued changes a frame after
// the tics. A change right under the player's own wheels waits until he
// has moved on, so the ground does not jump while his tyres are on it;
// which rider is being watched does not matter.
#pragma once
#include <cstdint>

struct Terrain;

// Where the first local rider (in slot order) is, as world x and z; false
// when no local rider exists.
bool first_local_rider_position(float out[2]);

// Applies this frame's share of the queued ground changes at the current
// deformation strength, waiting near the first local rider. Returns the
// number applied.
int32_t apply_ground_changes(Terrain& terrain, int32_t tic);
