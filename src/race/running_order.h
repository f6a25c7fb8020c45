// The running order: who leads, with and without the penalties for cutting
// the course; the lap targets that follow from it in a race by time; the
// finish rule; and the results written once the leader is home.
#pragma once
#include "sim/rider.h"

#include <cstdint>
#include <vector>

struct OrderEntry {
    int32_t slot;
    int32_t passed;  // positions passed (laps taken away in the penalised order)
    int32_t tic;     // the tic of the last position passed, 0 for none; plus the penalty when penalised
    // Penalised order only: the tics added and the laps taken away.
    int32_t penalty;
    int32_t laps_taken;
};

struct RunningOrder {
    // Both sorted by positions passed, more first, then by tic, earlier
    // first; equal entries keep slot order.
    std::vector<OrderEntry> raw;
    std::vector<OrderEntry> penalised;
    bool penalised_built;  // since the last reset: the results shown are final once the leader is home
    bool results_final;
    bool finished[kRiderSlotCount];  // latched by rider_finished
    // How many finished riders the results file was last written with
    // (or tried with); -1 before any.
    int32_t results_written;
};

extern RunningOrder g_running_order;

// An empty order and no rider finished; every reset.
void running_order_reset();

// Whether a comes before b: more positions passed, then the earlier tic.
bool order_before(const OrderEntry& a, const OrderEntry& b);

// Updates the lap targets of a race by time from the leader's positions
// passed: the half-way lap once half the time is gone, and once the time
// has run out the final lap count, `laps` laps after the lap during which
// it ran out.
void update_lap_targets(int32_t leader_passed);

// Whether the rider's race is over: the leader has passed the end of the
// final lap, and the rider has since ended a lap at or after the moment
// the leader got there (a lapped rider finishes at his next lap end). With
// no final lap count (0) the leader's last position stands for that end.
// Never in a time trial nor without laps. Once true it stays true.
bool rider_finished(int32_t slot);

// Builds both orders from every rider in a slot, updates the lap targets,
// and when the leader of the penalised order has finished marks the
// results final and writes "@results.txt" whenever more riders have
// finished than it was last written with. A results file that cannot be
// written leaves the race as it was.
void build_running_order();

// The rider `step` places after `slot` (before, for a negative step) in the
// running order, held at its ends. Before any order is built the riders
// stand in slot order; a slot that is not in the order gives the first
// rider. -1 when there are no riders.
int32_t running_order_step(int32_t slot, int32_t step);

// The penalised order's entry of `slot`, or null.
const OrderEntry* penalised_entry(int32_t slot);
// 1-based place of `slot` in the penalised order, 0 when not in it.
int32_t race_position(int32_t slot);
