// The start: the start gate pieces that stand in front of the riders and
// fall at the gate drop, and the false-start rule that holds back a player
// who rolls off before it.
#pragma once
#include <cstdint>
#include <vector>

struct RiderSlot;

// How far a standing gate piece leans: 3/16 of a half turn (33.75 deg).
constexpr float kGateStandingTilt = 3.0f * 3.14159265358979f / 16.0f;
// The fall: 32 ft/s^2 of speed up to 8 per second, in piece heights.
constexpr float kGateFallAcceleration = 32.0f;
constexpr float kGateFallSpeedLimit = 8.0f;
// The gates are looked after this long after the drop, then left lying.
constexpr int32_t kGateWatchTics = 10 * 128;
// A player this far (or farther) from where he lined up at the drop has
// jumped the start; the hold lasts until 15 s after the drop.
constexpr float kFalseStartDistance = 3.0f;
constexpr int32_t kFalseStartHoldTics = 15 * 128;

struct GatePiece {
    float value;  // 1 standing .. 0 down
    float speed;  // per second
    // The statue's own orientation (its ground-aligned heading), which the
    // tilt turns; and the axes last written, to tell a piece kept with the
    // track from one the track load made anew.
    float base_axes[3][3];
    float written_axes[3][3];
    int32_t statue;
};

struct FalseStart {
    bool known;         // the player's start position was taken
    float position[3];  // the player's frame where he lined up
    int32_t penalty;    // tics the player is still held
};

struct RaceStart {
    std::vector<GatePiece> pieces;  // one per start gate, same order
    FalseStart false_start;
};

extern RaceStart g_race_start;

// Every gate piece stands again, and the local player's start position is
// taken from where the line-up put him (no penalty). The reset calls it
// once the riders stand at the gates.
void race_start_reset();

// The gates' tic, with sim_tic the tic the simulation's contacts were
// stamped with: before the drop (plus start delay) every piece stands;
// from it each falls unless a rider touched its statue this tic, which
// stops it dead. The statue's drawing axes and collision record follow.
// Nothing changes once 10 s have passed since the drop.
void start_gates_tic(int32_t sim_tic);
// The orientation of a piece at `value` (1 standing, 0 down): the base axes
// turned about their heading axis by value * kGateStandingTilt.
void gate_piece_axes(const float base[3][3], float value, float out[3][3]);

// The false-start rule for the local player, before the simulation moves
// him (online only; offline the gates alone hold the riders): up to the
// drop his feet stay down, and if by then he has moved kFalseStartDistance
// or more from where he lined up he is held, brakes on and engine off,
// until kFalseStartHoldTics after the drop, and "15 second false start
// penalty" is posted. Returns whether his controls were forced this tic.
bool false_start_tic(RiderSlot& local, bool online);
