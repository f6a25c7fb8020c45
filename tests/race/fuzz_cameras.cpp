// Fuzzes the "cameras" reader with the input as the whole file, then checks
// the cameras and the checkpoint table however bad the file was.
#include "fuzz_scenery_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DataStream* stream = fuzz::open_input(data, size);
    if (!stream)
        return 0;
    scenery_reset();
    read_cameras_from(stream, fuzz::ground());
    stream_close(stream);
    fuzz::check_scenery();
    for (int32_t checkpoint = -2; checkpoint <= kGateCameraEntries; checkpoint++) {
        int32_t camera = camera_for_checkpoint(checkpoint);
        fuzz::check(camera >= -1 && camera < int32_t(g_scenery.cameras.size()));
    }
    scenery_reset();
    return 0;
}
