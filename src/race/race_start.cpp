// The falling start gates and the false-start hold.
#include "race/race_start.h"

#include "race/race_clock.h"
#include "race/race_messages.h"
#include "race/scenery.h"
#include "race/timing_gates.h"
#include "sim/rider.h"
#include "sim/statues.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Each reset rebuilds one gate piece per timing gate, stood upright, and takes the local rider's
// frame position as the false-start reference; after that, start_gates_tic moves the pieces once
// per race tic. place_piece writes each piece's tilt into its statue's drawing axes and, when
// there is one, its collision record, so a rider hits the gate where it is drawn. false_start_tic
// runs before the simulation moves the player and reads the same race clock, which race_tic
// advances afterwards.
RaceStart g_race_start;

namespace {

bool statue_in_range(int32_t statue)
{
    // A negative or too-large index means a gate without a statue; such a piece is kept but never
    // placed.
    return statue >= 0 && statue < int32_t(g_scenery.statues.size());
}

// Writes the piece's orientation into its statue and the statue's
// collision record, so riders hit the gate where it is drawn.
void place_piece(GatePiece& piece)
{
    if (!statue_in_range(piece.statue))
        return;
    Statue& s = g_scenery.statues[size_t(piece.statue)];
    // An upright statue turns to face the camera rather than by its angle;
    // tilting it would fight that.
    if (s.angle >= kFacingAngle)
        return;
    // written_axes records what was drawn, so the next reset can recognise a statue that still
    // carries this tilt.
    gate_piece_axes(piece.base_axes, piece.value, s.axes);
    memcpy(piece.written_axes, s.axes, sizeof piece.written_axes);
    // The collider list can be shorter than the statue list; the piece is then only drawn tilted.
    if (piece.statue >= int32_t(g_statue_cells.statues.size()))
        return;
    StatueCollider& c = g_statue_cells.statues[size_t(piece.statue)];
    // The collider rotation has rows of four floats and takes the axes transposed:
    // rotation[row][column] = axes[column][row].
    for (int row = 0; row < 3; row++)
        for (int column = 0; column < 3; column++)
            c.rotation[row * 4 + column] = s.axes[column][row];
    shape_instance_place(c.shape, c.position, c.rotation);
}

RiderSlot* first_local_rider()
{
    for (RiderSlot* r : g_riders)
        if (r && r->kind == kRiderLocal)
            return r;
    return nullptr;
}

}  // namespace

void gate_piece_axes(const float base[3][3], float value, float out[3][3])
{
    // Value 1 gives 33.75 degrees, 0.5 about 16.9, and 0 gives cos 1 and sin 0, so the base axes
    // come back unchanged.
    const float tilt = value * kGateStandingTilt;
    const float c = std::cos(tilt), s = std::sin(tilt);
    for (int i = 0; i < 3; i++) {
        out[0][i] = base[0][i];
        out[1][i] = base[1][i] * c + base[2][i] * s;
        out[2][i] = base[2][i] * c - base[1][i] * s;
    }
}

void race_start_reset()
{
    RaceStart& r = g_race_start;
    // The old pieces are moved out for comparison, and clear leaves the moved-from vector surely
    // empty before refilling.
    std::vector<GatePiece> old = std::move(r.pieces);
    r.pieces.clear();
    for (size_t i = 0; i < g_timing.gates.size(); i++) {
        GatePiece piece{};
        piece.statue = g_timing.gates[i].statue;
        piece.value = 1.0f;
        if (statue_in_range(piece.statue)) {
            const Statue& s = g_scenery.statues[size_t(piece.statue)];
            // A piece kept with the track still shows the last race's tilt;
            // its statue's own orientation is the one remembered then.
            bool kept = i < old.size() && old[i].statue == piece.statue &&
                        memcmp(old[i].written_axes, s.axes, sizeof s.axes) == 0;
            // A statue still holding the last written axes is tilted, so the remembered base is
            // reused; a freshly loaded one supplies its own axes.
            memcpy(piece.base_axes, kept ? old[i].base_axes : s.axes, sizeof piece.base_axes);
        }
        place_piece(piece);
        r.pieces.push_back(piece);
    }

    // Known stays false and penalty 0 when no local rider exists, so no false start can be found.
    r.false_start = FalseStart{};
    if (RiderSlot* local = first_local_rider()) {
        const dReal* at = dBodyGetPosition(local->parts.body[kBodyFrame]);
        for (int i = 0; i < 3; i++)
            r.false_start.position[i] = float(at[i]);
        r.false_start.known = true;
    }
}

void start_gates_tic(int32_t sim_tic)
{
    const RaceClock& clock = g_race_clock;
    const int64_t drop = int64_t(clock.gate_drop) + clock.start_delay;
    // With gate_drop 1000 and start_delay 64, pieces stand until tic 1064 and stop being updated
    // after tic 2344.
    if (clock.tic > drop + kGateWatchTics)
        return;
    const float dt = float(kRaceTicLength);
    for (GatePiece& piece : g_race_start.pieces) {
        if (clock.tic < drop) {
            piece.value = 1.0f;
            piece.speed = 0.0f;
        } else {
            bool hit = piece.statue >= 0 && piece.statue < int32_t(g_statue_cells.statues.size()) &&
                       g_statue_cells.statues[size_t(piece.statue)].last_touch_tic == sim_tic;
            if (hit) {
                // A touched piece stops dead and, once untouched, falls again from rest.
                piece.speed = 0.0f;
            } else {
                // Speed grows by 32 per second of tics and caps at 8 after a quarter second; value
                // is clamped at 0 so a piece never tips past down.
                piece.speed = std::min(piece.speed + kGateFallAcceleration * dt, kGateFallSpeedLimit);
                piece.value = std::max(piece.value - piece.speed * dt, 0.0f);
            }
        }
        place_piece(piece);
    }
}

bool false_start_tic(RiderSlot& local, bool online)
{
    if (!online)
        return false;
    const RaceClock& clock = g_race_clock;
    FalseStart& f = g_race_start.false_start;
    bool forced = false;
    // The hold before the drop uses gate_drop alone, without the start delay the gates wait for.
    if (clock.tic <= clock.gate_drop) {
        local.controls.dab = 1.0f;
        forced = true;
        const dReal* at = dBodyGetPosition(local.parts.body[kBodyFrame]);
        double d2 = 0.0;
        for (int i = 0; i < 3; i++) {
            double d = double(at[i]) - f.position[i];
            d2 += d * d;
        }
        // Checked every tic up to the drop, so the hold always ends 15 s
        // after it; said once, when it begins.
        if (f.known && d2 >= double(kFalseStartDistance * kFalseStartDistance)) {
            // A penalty already running is extended silently, so the message appears once.
            if (f.penalty <= 0)
                race_message("15 second false start penalty\n");
            // With gate_drop 1000, the last check at tic 1000 sets 1920, then the decrement below
            // leaves 1919, so controls stay forced through tic 2919.
            f.penalty = clock.gate_drop + kFalseStartHoldTics - clock.tic;
        }
    }
    if (f.penalty > 0) {
        f.penalty--;
        local.controls.front_brake = 1.0f;
        local.controls.rear_brake = 1.0f;
        local.controls.back_up = 0.0f;
        local.controls.clutch = 0.0f;
        local.controls.throttle = 0.0f;
        local.controls.dab = 1.0f;
        forced = true;
    }
    return forced;
}
