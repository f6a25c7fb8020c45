// Fuzzes scrubline-sim's control script reader with the input as the whole
// script: whatever it accepts must hold only known controls with values in
// their ranges, tics that never go back, and held values that stay in range
// as the script is played; whatever it refuses must name the line.
#include "harness.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

bool in_range(ScriptKey key, double v)
{
    if (!std::isfinite(v))
        return false;
    if (key == kScriptShift)
        return v == -1.0 || v == 0.0 || v == 1.0;
    if (key == kScriptSteer || key == kScriptLean)
        return v >= -1.0 && v <= 1.0;
    return v >= 0.0 && v <= 1.0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ControlScript script;
    std::string error;
    if (!script_parse(text, script, error)) {
        check(error.rfind("line ", 0) == 0);
        check(error.find('\n') == std::string::npos);
        return 0;
    }
    check(error.empty());
    int64_t last = 0;
    for (const ScriptSet& set : script.sets) {
        check(set.key >= 0 && set.key < kScriptKeyCount);
        check(set.tic >= last);
        check(in_range(set.key, set.value));
        last = set.tic;
    }
    for (const ScriptSet& set : script.sets) {
        script_advance(script, set.tic);
        for (int32_t k = 0; k < kScriptKeyCount; k++)
            check(in_range(ScriptKey(k), script.held[k]));
    }
    check(script.next == script.sets.size());
    return 0;
}
