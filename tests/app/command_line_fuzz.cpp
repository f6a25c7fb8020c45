// Feeds arbitrary argument vectors to the command-line parser: the input is
// split at NUL bytes into arguments.
#include "app/command_line.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The list starts with one empty argument and each NUL opens another, so input without NULs is
    // one argument and n NULs make n + 1. Once 64 exist, the rest of the input is ignored.
    std::vector<std::string> pieces(1, std::string());
    for (size_t i = 0; i < size && pieces.size() < 64; i++) {
        if (data[i] == 0)
            pieces.emplace_back();
        else
            pieces.back() += char(data[i]);
    }
    // A fixed program name fills argv[0] ahead of the pieces.
    std::vector<const char*> argv{"scrubline"};
    for (const std::string& p : pieces)
        argv.push_back(p.c_str());

    Settings settings;
    settings_set_defaults(settings);
    StartupValues values = startup_values_defaults(settings);
    DetailValues detail = compute_detail_values(settings);
    ParseResult result = parse_command_line(int(argv.size()), argv.data(), values, detail);
    // This is applied before the checks, so a connect address and a start track must never both
    // remain.
    forget_track_when_connecting(values);

    // Whatever the input, the clamped values stay in their ranges and an
    // error always says something.
    if (detail.texture_levels_skipped < 0 || detail.texture_levels_skipped > 4)
        __builtin_trap();
    if (detail.roost_frequency < 0 || detail.roost_frequency > 1000)
        __builtin_trap();
    if (detail.erosion_rate < 0 || detail.erosion_rate > 102400)
        __builtin_trap();
    if (values.fake_loss_percent < 0 || values.fake_loss_percent > 100)
        __builtin_trap();
    if (!(values.fake_lag_seconds >= 0.0f && values.fake_lag_seconds <= 1.0f))
        __builtin_trap();
    if (!(detail.lod_scale >= 0.000001f && detail.lod_scale <= 1000000.0f))
        __builtin_trap();
    // A stopped parse must exit with status 1 and carry text for standard error.
    if (result.outcome == ParseOutcome::stop && (result.exit_status != 1 || result.standard_error.empty()))
        __builtin_trap();
    if (values.server_address && values.start_track)
        __builtin_trap();
    return 0;
}
