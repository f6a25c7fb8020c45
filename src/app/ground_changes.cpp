/*
 * Feeds the terrain deformation step. At a strength of zero or below nothing is applied. Otherwise
 * the first local rider's frame position (x and z) becomes the centre the queued changes wait
 * near, and the strength is scaled by kDeformStrengthOne.
 */
#include "app/ground_changes.h"

#include "sim/rider.h"
#include "terrain/deform.h"
#include "terrain/terrain.h"

bool first_local_rider_position(float out[2])
{
    for (int32_t slot = 0; slot < kRiderSlotCount; slot++) {
        const RiderSlot* rider = g_riders[slot];
        if (!rider || rider->kind != kRiderLocal)
            continue;
        const dReal* p = dBodyGetPosition(rider->parts.body[kBodyFrame]);
        out[0] = float(p[0]);
        out[1] = float(p[2]);
        return true;
    }
    return false;
}

int32_t apply_ground_changes(Terrain& terrain, int32_t tic)
{
    if (deform_strength() <= 0)
        return 0;
    float at[2];
    // Without a local rider the centre is null.
    const float* centre = first_local_rider_position(at) ? at : nullptr;
    return deform_step(terrain, centre, float(deform_strength()) / float(kDeformStrengthOne), tic);
}
