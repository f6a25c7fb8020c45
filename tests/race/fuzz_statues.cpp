// Fuzzes the "statues" reader with the input as the whole file, then checks
// what every record must hold however bad the file was.
#include "fuzz_scenery_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DataStream* stream = fuzz::open_input(data, size);
    if (!stream)
        return 0;
    scenery_reset();
    read_statues_from(stream, fuzz::ground(), false);
    stream_close(stream);
    fuzz::check_scenery();
    scenery_reset();
    return 0;
}
