// The control vector applied to the local rider each tic: the player's
// bindings become the rider's throttle, brakes, steering, clutch, sit/dab,
// back-up, lean and shift requests, with the setup's "Reversed Steering"
// and "Sticky Sit/Dab" choices.
#pragma once
#include "files/bindings.h"

struct BikeSetup;
struct RiderSlot;

// What the sit/dab control remembers from tic to tic.
struct RiderInput {
    bool dab_held;    // the sit/dab control was above 0.5 last tic
    bool dab_toggle;  // with "Sticky Sit/Dab": each new press flips it
};

// Steer = control 0 (negated with "Reversed Steering"), throttle = 1, front
// brake = 2, rear brake = 3, shift from 4, clutch lever = 5, sit/dab = 6 or,
// with "Sticky Sit/Dab", toggled on each rise of control 6 through 0.5,
// back up = 7, lean = minus control 8 (Lean Forward pushes it negative, the
// rider's lean is positive forward). Call once a tic: the clutch engages
// gradually.
void apply_rider_controls(RiderSlot& rider, const float controls[kControlCount],
                          const BikeSetup& setup, RiderInput& input);
