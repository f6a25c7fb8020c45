// Feeds arbitrary text to the settings reader. Whatever it holds, every
// setting stays in its range and the file written afterwards reads back to
// the same file.
#include "app/display_modes.h"
#include "app/settings_file.h"
#include "files/bindings.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace {

// Inclusive at both ends, so a value equal to the minimum or the maximum passes.
bool number_in_range(const NumberSetting& n)
{
    return n.value >= n.minimum && n.value <= n.maximum;
}

bool choice_in_range(const ChoiceSetting& c)
{
    // current is an index into the options, so it must lie between 0 and option_count - 1; with
    // option_count 0 no value passes.
    return c.current >= 0 && c.current < c.option_count;
}

// True only when a terminator lies within the first size bytes, so string functions stay inside
// the buffer; a completely full buffer fails.
bool text_fits(const char* text, size_t size)
{
    return memchr(text, '\0', size) != nullptr;
}

// Traps at the first setting out of range, which makes the fuzzer report the input that caused it.
void check(const Settings& s)
{
    for (const NumberSetting* n :
         {&s.minutes, &s.laps, &s.ghost_fade_distance, &s.ground_detail, &s.ground_texture_detail,
          &s.ground_texture_update_rate, &s.roost_density, &s.treadmark_limit, &s.reshade_delay,
          &s.terrain_resync_rate, &s.model_detail, &s.model_texture_detail, &s.fov,
          &s.first_person_height, &s.first_person_angle, &s.first_person_gimbal,
          &s.third_person_height, &s.third_person_distance, &s.volume, &s.comp_volume})
        if (!number_in_range(*n))
            __builtin_trap();
    for (const ChoiceSetting& slot : s.slot)
        if (!choice_in_range(slot))
            __builtin_trap();
    for (const ChoiceSetting* c :
         {&s.record, &s.skill, &s.time_trial_abort, &s.video_mode, &s.ground_mesh_dim,
          &s.ground_texture_levels, &s.ground_texture_dim, &s.ground_texture_dim_new,
          &s.ground_mipmaps, &s.texture_compress, &s.render_texture, &s.use_shader, &s.lens_flare,
          &s.reflections, &s.hide_rider, &s.rigid_camera, &s.playback_mode})
        if (!choice_in_range(*c))
            __builtin_trap();
    if (!text_fits(s.track, sizeof s.track) || !text_fits(s.server_name, sizeof s.server_name))
        __builtin_trap();
    for (const char* entry : s.server_name_hist)
        if (!text_fits(entry, kServerNameHistorySize))
            __builtin_trap();
    // Written as a negated pair so that a value failing both comparisons, as a NaN would, traps as
    // well.
    if (!(s.map_scale >= kMapScaleMinimum && s.map_scale <= kMapScaleMaximum))
        __builtin_trap();
    if (s.xres < 1 || s.yres < 1)
        __builtin_trap();
    // Bindings are global and may be changed by the reader. A binding may name a key or an axis
    // but never both, and each name must be shorter than kSettingTextSize so its terminator fits.
    for (int i = 0; i < kBindingCount; i++) {
        const Binding& b = bindings()[i];
        if (b.key_name && b.axis_name)
            __builtin_trap();
        if (b.key_name && strlen(b.key_name) >= size_t(kSettingTextSize))
            __builtin_trap();
        if (b.axis_name && strlen(b.axis_name) >= size_t(kSettingTextSize))
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built once and shared by every input. video_mode.options points at its texts, so the list
    // must outlive every Settings.
    static DisplayModeList modes = [] {
        DisplayModeList list{};
        display_modes_build(list, 640, 480);
        display_modes_add(list, 1024, 768);
        return list;
    }();
    // Giving video_mode the mode list makes its choice index checked against modes.count, here the
    // built list plus one added mode.
    auto fresh = [](Settings& s, BikeSetup& b) {
        bike_setup_set_defaults(b);
        settings_set_defaults(s);
        s.video_mode.options = modes.texts;
        s.video_mode.option_count = modes.count;
    };

    // The bindings are reset for each input, because a previous input's text may have changed
    // these globals.
    bindings_set_defaults();
    Settings settings;
    BikeSetup setup;
    fresh(settings, setup);
    // The input need not end in a terminator; the string_view carries its length.
    settings_read_text(settings, setup,
                       std::string_view(reinterpret_cast<const char*>(data), size));
    check(settings);

    // The written file says everything the settings hold: read over fresh
    // defaults (and the bindings as they are) it gives the same file again.
    std::string written = settings_text(settings, setup);
    // Fresh settings are used here, but the bindings stay as the first read left them, so the
    // written text should come out byte for byte the same.
    Settings again;
    BikeSetup again_setup;
    fresh(again, again_setup);
    settings_read_text(again, again_setup, written);
    check(again);
    if (settings_text(again, again_setup) != written)
        __builtin_trap();
    return 0;
}
