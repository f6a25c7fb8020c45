// Fuzzes the sound table reader with the input as the whole file, sample
// files named "a" and "b" existing and every other name missing: it must
// never read past the bytes it was given, a table it accepts must hold a
// whole grid of usable cells, and a refusal must come with one line of
// message and nothing kept. The same bytes also go through the sample
// decoder.
#include "sim/engine_sound_files.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

const SoundSamples kA = {"a", {0.5f, -0.5f, 0.25f}};
const SoundSamples kB = {"b", {1.0f}};

const SoundSamples* load(const char* name)
{
    if (strcmp(name, "a") == 0)
        return &kA;
    if (strcmp(name, "b") == 0)
        return &kB;
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SoundTable table;
    std::string message;
    bool ok = sound_table_parse(reinterpret_cast<const char*>(data), size, "fuzz.table", load, table, message);
    if (!ok) {
        check(!message.empty() && message.find('\n') == std::string::npos && message.size() < 1100);
        check(table.row_rpm.empty() && table.column_load.empty() && table.cells.empty());
    } else {
        check(message.empty());
        check(!table.row_rpm.empty() && !table.column_load.empty());
        check(table.cells.size() == table.row_rpm.size() * table.column_load.size());
        check(table.cells.size() <= 4096);
        for (float v : table.row_rpm)
            check(std::isfinite(v));
        for (float v : table.column_load)
            check(std::isfinite(v));
        for (const SoundCell& cell : table.cells) {
            check(cell.samples == &kA || cell.samples == &kB);
            check(std::isfinite(cell.firings) && cell.firings > 0.0f);
            check(cell.firing_list.size() <= 4096);
            for (int32_t n : cell.firing_list)
                check(n >= 0);
        }
    }

    SoundSamples samples;
    bool decoded = sound_samples_parse(data, size, samples);
    check(decoded == (size >= 2));
    check(samples.values.size() == size / 2);
    for (float v : samples.values)
        check(v >= -1.0f && v < 1.0f);
    return 0;
}
