// What the track side and the HUD show of the race: the start flag man's
// walk and pictures, the lap board, the extra flag men who wave riders
// into their section, and the viewed rider's pit board as text for the
// HUD to draw.
#pragma once
#include <cstdint>
#include <string>

// The lap board's pictures, in the flaggers file's order.
enum LapBoardPicture : int32_t {
    kLapBoardNormal = 0,
    kLapBoardHalfWay = 1,
    kLapBoardLastLap = 2,
    kLapBoardFinished = 3,
};

struct LapBoardValues {
    int32_t lap;     // the leader's laps completed (0 before his first lap end)
    int32_t target;  // laps the winner must complete, as the board sees it
    LapBoardPicture picture;
};
// From the raw running order's leader and the lap targets: finished once
// the leader has completed the target, last lap one before, half-way at
// the half-way lap. After the time of a race by time has run out, a leader
// exactly at a lap end already counts the laps still to ride.
LapBoardValues lap_board_values();

// The start flag man at race time `seconds`: which of his five pictures
// (0 to 4) and how far along his walk (0 to 1), his sequence starting at
// the board time `board_seconds` and his walk taking `walk_seconds`.
int32_t start_flagger_picture(double seconds, double board_seconds, double walk_seconds);
double start_flagger_walk(double seconds, double board_seconds, double walk_seconds);

// Whether a rider is still racing: there, started (the gates are down) and
// not finished.
bool rider_racing(int32_t slot);

// Sets the flag men's billboards (position and picture) from the race:
// called each tic, as nothing they show changes between tics.
void flaggers_update();

// The pit board of one rider; a line whose time is 0 is "".
struct PitBoard {
    std::string name;
    std::string place;  // "L%d P%d", "P%d" in a time trial
    std::string gap;    // "%+.1f ": seconds to the rider before (the leader: to the second)
    std::string last;   // "Last - %d:%02d.%d "
    std::string best;   // "Best - %d:%02d.%d"
};
// False when the slot holds no rider.
bool pit_board_for(int32_t slot, PitBoard* out);
