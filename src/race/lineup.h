// Lining the riders up: each slot's line-up code resolved to a rider (the
// player, a robot of the roster, a plain robot), created and placed at its
// start position.
#pragma once
#include "race/reset.h"

#include <cstdint>

struct Terrain;

// The codes a reset works from: a time trial (no line-up) has only the
// player in slot 0; otherwise the given codes, with every player after the
// first changed to 0 so there is one at most. Returns the player's slot, -1
// when there is none.
int32_t lineup_prepare(const int32_t* given, int32_t out[kRiderSlots]);
// Creates and places the rider of every slot in order. A slot whose code
// gives no rider, or whose rider cannot be created, stays empty.
void lineup_create_riders(const int32_t codes[kRiderSlots], const ResetRequest& request, const Terrain& terrain);
