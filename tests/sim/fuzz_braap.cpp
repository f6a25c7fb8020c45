// Fuzzes the ".braap" reader with the input as the whole file: it must never
// read past the bytes it was given, and whatever it makes of them must keep
// every list within its bounds and every number finite.
#include "sim/engine_sound_files.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EngineSoundDefinition d;
    engine_sound_class_default("250f", d);
    braap_parse(reinterpret_cast<const char*>(data), size, d);
    check(!d.bias.empty() && d.bias.size() <= kMaxFiringOffsets);
    check(!d.scale.empty() && d.scale.size() <= kMaxFiringOffsets);
    for (float v : d.bias)
        check(std::isfinite(v));
    for (float v : d.scale)
        check(std::isfinite(v));
    for (float v : {d.min_rpm, d.low_torque, d.high_torque, d.firing_factor})
        check(std::isfinite(v));
    check(d.pipes.size() <= size / 4 + 1);
    for (const EngineSoundPipe& p : d.pipes)
        check(std::isfinite(p.length) && std::isfinite(p.spread) && std::isfinite(p.gain));
    check(d.table_name.size() <= 1023 && d.table_name.size() <= size);
    check(d.table == nullptr);
    return 0;
}
