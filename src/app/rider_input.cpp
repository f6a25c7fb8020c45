#include "app/rider_input.h"

#include "sim/rider.h"
#include "sim/setup.h"
#include "sim/steering.h"

void apply_rider_controls(RiderSlot& rider, const float controls[kControlCount],
                          const BikeSetup& setup, RiderInput& input)
{
    bool reversed = setup_choice(setup, kSetupReverseSteering) == kSetupYes;
    bool sticky = setup_choice(setup, kSetupStickyDab) == kSetupYes;

    // The press is followed even without sticky sit/dab, so that switching
    // it on mid-press does not count the held key as a new press.
    bool held = controls[6] > 0.5f;
    if (!sticky)
        input.dab_toggle = false;
    else if (held && !input.dab_held)
        input.dab_toggle = !input.dab_toggle;
    input.dab_held = held;

    rider_set_steering(rider, controls[0], reversed);
    rider_set_front_brake(rider, controls[2]);
    rider_set_rear_brake(rider, controls[3]);
    rider_set_throttle(rider, controls[1]);
    rider_set_dab(rider, sticky ? (input.dab_toggle ? 1.0f : 0.0f) : controls[6]);
    rider_set_back_up(rider, controls[7]);
    // The bindings sum Lean Forward into control 8 as -1 and Lean Backward
    // as +1, while the rider's lean is positive forward, the way the seat
    // moves the body. This is the one place the two meet, so the sign
    // turns here and nowhere else.
    rider_set_lean(rider, -controls[8]);
    rider_set_clutch(rider, controls[5]);
    rider_set_shift(rider, controls[4]);
}
