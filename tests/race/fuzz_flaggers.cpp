// Fuzzes the "flaggers" reader with the input as the whole file, then checks
// the flag men and their billboards however bad the file was.
#include "fuzz_scenery_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DataStream* stream = fuzz::open_input(data, size);
    if (!stream)
        return 0;
    scenery_reset();
    // With 12 checkpoints, any checkpoint kept must lie between -1 and 11.
    const int32_t checkpoints = 12;
    read_flaggers_from(stream, fuzz::ground(), checkpoints);
    stream_close(stream);
    fuzz::check_scenery();

    const Flaggers& f = g_scenery.flaggers;
    int32_t billboards = int32_t(g_scenery.billboards.size());
    // The records come in order, so a lap board implies a starter and any extra implies a lap
    // board.
    fuzz::check(!f.has_lap_board || f.has_starter);
    fuzz::check(f.extra.empty() || f.has_lap_board);
    fuzz::check(f.extra.size() <= size_t(kMaxExtraFlaggers));
    // Nothing is reserved after the reset, so each record kept owns exactly one billboard and no
    // failed record leaves one behind.
    fuzz::check(billboards == int32_t(f.has_starter) + int32_t(f.has_lap_board) + int32_t(f.extra.size()));
    if (f.has_starter) {
        // With no billboards before it, the starter must take index 0.
        fuzz::check(f.starter.billboard == 0);
        for (int32_t picture : f.starter.pictures)
            fuzz::check(scenery_name(picture) != nullptr);
    }
    if (f.has_lap_board)
        for (int32_t picture : f.lap_board.pictures)
            fuzz::check(scenery_name(picture) != nullptr);
    for (const ExtraFlagger& e : f.extra) {
        fuzz::check(e.billboard >= 0 && e.billboard < billboards);
        for (int32_t checkpoint : e.checkpoints)
            fuzz::check(checkpoint >= -1 && checkpoint < checkpoints);
        for (int32_t picture : e.pictures)
            fuzz::check(scenery_name(picture) != nullptr);
    }
    scenery_reset();
    return 0;
}
