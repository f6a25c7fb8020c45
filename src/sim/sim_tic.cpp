// One tic of the bike simulation.
#include "sim/rider.h"

#include "sim/tire_effects.h"
#include "sim/world.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kSolidPresence = 0.25f;

struct Mover {
    double speed;
    RiderSlot* rider;
};

bool takes_part(const RiderSlot* r)
{
    return r && r->kind != kRiderPlayback && r->state.presence > kSolidPresence;
}

}  // namespace

bool rider_meets_first(double speed_a, int32_t slot_a, double speed_b, int32_t slot_b)
{
    if (std::isnan(speed_a))
        speed_a = 0.0;
    if (std::isnan(speed_b))
        speed_b = 0.0;
    if (speed_a != speed_b)
        return speed_a > speed_b;
    return slot_a < slot_b;
}

void sim_tic(const Terrain& terrain, int32_t tic)
{
    // Without a world no rider can exist, and there is nothing to step.
    if (!g_sim.world)
        return;
    // Ground and statues for the riders simulated here. Playback riders are
    // posed from their records and collide with nothing but the start gates,
    // which do not stand yet.
    Mover movers[kRiderSlotCount];
    int32_t count = 0;
    for (RiderSlot* r : g_riders) {
        if (!takes_part(r))
            continue;
        rider_collide_world(*r, terrain, tic);
        const dReal* v = dBodyGetLinearVel(r->parts.body[kBodyFrame]);
        movers[count++] = {sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), r};
    }
    // Rider against rider, fastest first: the fastest meets every other
    // rider with joints, and later pairs that touch a rider already met this
    // tic push with forces instead. Equal speeds keep slot order, so the
    // outcome never depends on the sort.
    std::sort(movers, movers + count, [](const Mover& a, const Mover& b) {
        return rider_meets_first(a.speed, a.rider->slot, b.speed, b.rider->slot);
    });
    for (int32_t i = 0; i < count; i++)
        for (int32_t j = i + 1; j < count; j++)
            rider_collide_riders(*movers[i].rider, *movers[j].rider, tic);

    // Roost and treadmarks read the contacts as they stand before the step.
    tire_effects_before_step(terrain, tic);

    dWorldStep(g_sim.world, kSimTicLength);
    dJointGroupEmpty(g_sim.contacts);

    // The dig samples read the contact forces the step found.
    tire_effects_after_step(terrain, tic);

    for (RiderSlot* r : g_riders)
        if (r)
            rider_control_step(*r, terrain, tic);
}
