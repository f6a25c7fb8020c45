/*
 * Builds the player's default settings and the four video presets. A ChoiceSetting stores an index
 * into a fixed table of option strings, and a NumberSetting stores a value clamped to its range.
 * Each preset is therefore a row of option texts and numbers: apply_video_preset selects them by
 * name, and preset_matches compares them back. matching_video_preset and video_preset_status
 * report which row, if any, the current settings equal. settings_set_defaults ends by applying the
 * Compatibility preset, which overwrites the video fields it set above.
 */
#include "app/settings_defaults.h"

#include <cstring>
#include <initializer_list>

namespace {

const char* const kNoYes[] = {"No", "Yes"};
const char* const kSkills[] = {"Novice", "Amateur", "Expert"};
// settings_set_defaults uses kGateEmpty, kGateHuman and kGateRobot as indices into this array, so
// its order must match those constants.
const char* const kGateKinds[] = {"Empty", "Human", "Robot", "Robot (2 stroke)",
                                  "Robot (4 stroke)"};
// One label per start gate; the number in each label is the array index plus one.
const char* const kGateLabels[kStartGateCount] = {
    "Gate 1",  "Gate 2",  "Gate 3",  "Gate 4",  "Gate 5",  "Gate 6",  "Gate 7",  "Gate 8",
    "Gate 9",  "Gate 10", "Gate 11", "Gate 12", "Gate 13", "Gate 14", "Gate 15", "Gate 16",
    "Gate 17", "Gate 18", "Gate 19", "Gate 20", "Gate 21", "Gate 22", "Gate 23", "Gate 24",
    "Gate 25", "Gate 26", "Gate 27", "Gate 28", "Gate 29", "Gate 30", "Gate 31", "Gate 32",
    "Gate 33", "Gate 34", "Gate 35", "Gate 36", "Gate 37", "Gate 38", "Gate 39", "Gate 40",
};

const char* const kMeshDims[] = {"1x1", "2x2", "4x4", "8x8", "16x16"};

// Every combination of the four texture levels, in the order of a 4-bit mask
// with High as bit 0 and ExtraLow as bit 3, so the index is the level mask.
const char* const kTextureLevels[] = {
    "None",
    "High",
    "Mid",
    "Mid+High",
    "Low",
    "Low+High",
    "Low+Mid",
    "Low+Mid+High",
    "ExtraLow",
    "ExtraLow+High",
    "ExtraLow+Mid",
    "ExtraLow+Mid+High",
    "ExtraLow+Low",
    "ExtraLow+Low+High",
    "ExtraLow+Low+Mid",
    "ExtraLow+Low+Mid+High",
};

// The sizes of the first ground texturing; kept so that old settings files
// still read.
const char* const kOldTextureDims[] = {"32x32",   "64x64",   "128x128",
                                       "256x256", "512x512", "1024x1024"};
// The index is the shift applied to 128 to get the texture size.
const char* const kTextureDims[] = {"128x128",   "256x256",   "512x512",
                                    "1024x1024", "2048x2048", "4096x4096"};

const char* const kCompressOptions[] = {"No", "Yes", "Always"};
const char* const kRenderMethods[] = {"Software", "Hardware/Copy", "Hardware/Direct",
                                      "Shaders/Copy", "Shaders/Direct"};
const char* const kPlaybackModes[] = {"Playback Only", "Race Against"};

// N comes from the array itself, so option_count always matches the table; current is not checked
// against N.
template <size_t N>
ChoiceSetting make_choice(const char* label, const char* const (&options)[N], int32_t current = 0)
{
    return ChoiceSetting{label, options, int32_t(N), current};
}

// The value goes through number_set, so a default outside [minimum, maximum] is clamped. It is not
// rounded to step.
NumberSetting make_number(const char* label, double step, double minimum, double maximum,
                          double value)
{
    NumberSetting number{label, minimum, step, minimum, maximum};
    number_set(number, value);
    return number;
}

// What each video preset sets. The three yes/no switches of shaders, lens
// flares and reflections always move together.
struct PresetValues {
    const char* status;
    double ground_detail;
    const char* ground_mesh_dim;
    const char* ground_texture_levels;
    const char* ground_texture_dim_new;
    double ground_texture_update_rate;
    const char* ground_mipmaps;
    const char* texture_compress;
    const char* render_texture;
    const char* shader_effects;  // use_shader, lens_flare, reflections
    double model_detail;
    double model_texture_detail;
    double roost_density;
    double treadmark_limit;
    double terrain_resync_rate;
};

// Every string in a row must be an option text of the matching choice, because choice_select
// leaves a choice unchanged on an unknown text and preset_matches could then never match that row.
// Every number must lie inside its setting's range, or number_set clamps it and the exact
// comparison fails.
constexpr PresetValues kPresets[kVideoPresetCount] = {
    {"Current Settings: Compatibility", 70, "16x16", "Low+High", "1024x1024", 1, "Yes", "No",
     "Software", "Yes", 50, 9, 1000, 100000, 0},
    {"Current Settings: High FPS", 50, "16x16", "Mid", "1024x1024", 1, "Yes", "Yes",
     "Hardware/Direct", "No", 25, 7, 0, 0, 0},
    {"Current Settings: Normal", 70, "16x16", "Low+High", "2048x2048", 1, "Yes", "Yes",
     "Shaders/Direct", "Yes", 50, 9, 1000, 100000, 4},
    {"Current Settings: High Detail", 90, "16x16", "Low+Mid+High", "4096x4096", 16, "Yes", "No",
     "Shaders/Direct", "Yes", 75, 10, 1000, 1000000, 8},
};

// Compares by text, so an out-of-range index, which choice_text turns into "", matches no preset
// string.
bool choice_is(const ChoiceSetting& choice, const char* text)
{
    return strcmp(choice_text(choice), text) == 0;
}

// Numbers are compared exactly, which works because apply_video_preset stores in-range row values
// unchanged. Settings outside the row, such as ground_texture_detail or reshade_delay, do not
// affect the match.
bool preset_matches(const Settings& s, const PresetValues& p)
{
    return s.ground_detail.value == p.ground_detail &&
           choice_is(s.ground_mesh_dim, p.ground_mesh_dim) &&
           choice_is(s.ground_texture_levels, p.ground_texture_levels) &&
           choice_is(s.ground_texture_dim_new, p.ground_texture_dim_new) &&
           s.ground_texture_update_rate.value == p.ground_texture_update_rate &&
           choice_is(s.ground_mipmaps, p.ground_mipmaps) &&
           choice_is(s.texture_compress, p.texture_compress) &&
           choice_is(s.render_texture, p.render_texture) &&
           choice_is(s.use_shader, p.shader_effects) && choice_is(s.lens_flare, p.shader_effects) &&
           choice_is(s.reflections, p.shader_effects) &&
           s.model_detail.value == p.model_detail &&
           s.model_texture_detail.value == p.model_texture_detail &&
           s.roost_density.value == p.roost_density &&
           s.treadmark_limit.value == p.treadmark_limit &&
           s.terrain_resync_rate.value == p.terrain_resync_rate;
}

}  // namespace

void settings_set_defaults(Settings& s)
{
    s.xres = 640;
    s.yres = 480;
    s.draw_fps = 0;
    s.draw_time = 0;
    s.draw_ping = 0;
    s.draw_speed = 0;
    s.spy = 0;
    memset(s.track, 0, sizeof s.track);
    s.record = make_choice("Record Demo", kNoYes);
    s.skill = make_choice("Robot Skill", kSkills);
    s.minutes = make_number("Minutes", 1, 0, 60, 0);
    s.laps = make_number("Laps", 1, 0, 50, 5);
    // The player starts in the middle of the gate with a few robots either
    // side.
    for (int i = 0; i < kStartGateCount; i++)
        s.slot[i] = make_choice(kGateLabels[i], kGateKinds, kGateEmpty);
    // Index 19 is "Gate 20", so robots fill gates 18, 19, 21, 22 and 23.
    s.slot[19].current = kGateHuman;
    for (int i : {17, 18, 20, 21, 22})
        s.slot[i].current = kGateRobot;
    s.ghost_fade_distance = make_number("Ghost Fade Distance", 1, 0, 40, 10);
    s.time_trial_abort = make_choice("Backing Up Aborts Attempt", kNoYes, 1);

    // The video mode has no options, so choice_text returns "" for it.
    s.video_mode = ChoiceSetting{"Video Mode", nullptr, 0, 0};
    memset(s.server_name, 0, sizeof s.server_name);
    // Checks at compile time that the copy of sizeof kDefaultServerName bytes fits in the buffer;
    // the memset above zeroes whatever follows it.
    static_assert(sizeof kDefaultServerName <= sizeof s.server_name);
    memcpy(s.server_name, kDefaultServerName, sizeof kDefaultServerName);
    memset(s.server_name_hist, 0, sizeof s.server_name_hist);

    // Among the fields below, those a preset row covers only get their labels and ranges here.
    // Their starting values are overwritten by apply_video_preset at the end.
    s.ground_detail = make_number("Ground Geometric Detail", 1, 0, 100, 0);
    s.ground_texture_detail = make_number("Ground Texture Levels", 1, 0, 10, 9);
    s.ground_mesh_dim = make_choice("Ground Sub-Mesh Resolution", kMeshDims);
    // The index is the level mask, so a preset's "Low+High" selects index 5 (4 for Low plus 1 for
    // High).
    s.ground_texture_levels = make_choice("Ground Texture Levels", kTextureLevels);
    // The old list starts at 32x32, so its default index 2 is 128x128, the same size as index 0 of
    // the new list.
    s.ground_texture_dim = make_choice("Ground Texture Resolution", kOldTextureDims, 2);
    s.ground_texture_dim_new = make_choice("Ground Texture Resolution", kTextureDims);
    s.ground_texture_update_rate = make_number("Ground Texture Update Rate", 1, 1, 16, 1);
    s.ground_mipmaps = make_choice("Enable Ground Mipmaps", kNoYes);
    s.texture_compress = make_choice("Compress Textures", kCompressOptions);
    s.render_texture = make_choice("Terrain Rendering Method", kRenderMethods);
    s.use_shader = make_choice("Use Shader Programs", kNoYes);
    s.roost_density = make_number("Roost Density", 10, 0, 1000, 0);
    s.treadmark_limit = make_number("Treadmark Limit", 1000, 0, 10000000, 0);
    s.reshade_delay = make_number("Reshade Delay", 1, 0, 20, 0);
    s.terrain_resync_rate = make_number("Terrain Sync Rate", 1, 0, 10, 0);
    s.lens_flare = make_choice("Enable Lens Flares", kNoYes);
    s.reflections = make_choice("Enable Reflections", kNoYes);
    s.hide_rider = make_choice("Hide 1st Person Rider", kNoYes);
    s.rigid_camera = make_choice("Rigid 3rd person camera", kNoYes);
    s.model_detail = make_number("Model Geometric Detail", 1, 0, 100, 0);
    s.model_texture_detail = make_number("Model Texture Detail", 1, 0, 10, 0);
    s.fov = make_number("Field Of View", 1, 10, 170, 110);
    s.first_person_height = make_number("1st Person Height", 0.03125, 0, 1, 0);
    s.first_person_angle = make_number("1st Person Angle", 1, 0, 40, 0);
    s.first_person_gimbal = make_number("1st Person Gimbal", 1, 0, 100, 0);
    s.third_person_height = make_number("3rd Person Height", 1, 0, 20, 5);
    s.third_person_distance = make_number("3rd Person Distance", 1, 5, 40, 10);
    s.volume = make_number("Volume", 1, 0, 10, 10);
    s.comp_volume = make_number("Competitor Volume", 1, 0, 10, 8);
    s.playback_mode = make_choice("Playback Mode", kPlaybackModes);
    s.billboard_optimize_lookahead = 8;
    s.message_lines = 5;
    s.demo_backups = 1;
    s.map_scale = 1.0f;

    // The Compatibility preset: what a machine of unknown ability gets
    // before the player has saved any settings.
    apply_video_preset(s, kPresetCompatibility);
}

void bike_setup_set_defaults(BikeSetup& setup)
{
    // The stored defaults of the advanced values are not a row of the
    // stability preset; a fresh player gets the preset of the default
    // stability, so that the menu's stability and the values agree.
    setup = setup_defaults();
    setup_read_line(setup, "bike", kDefaultBike);
    // The stability is read from the setup just filled in, and its preset then overwrites the
    // advanced values.
    setup_apply_stability(setup, setup_number(setup, kSetupStability));
}

void apply_video_preset(Settings& s, int32_t preset)
{
    // Any preset number outside the table, including -1 from matching_video_preset, leaves the
    // settings untouched.
    if (preset < 0 || preset >= kVideoPresetCount)
        return;
    const PresetValues& p = kPresets[preset];
    number_set(s.ground_detail, p.ground_detail);
    choice_select(s.ground_mesh_dim, p.ground_mesh_dim);
    choice_select(s.ground_texture_levels, p.ground_texture_levels);
    choice_select(s.ground_texture_dim_new, p.ground_texture_dim_new);
    number_set(s.ground_texture_update_rate, p.ground_texture_update_rate);
    choice_select(s.ground_mipmaps, p.ground_mipmaps);
    choice_select(s.texture_compress, p.texture_compress);
    choice_select(s.render_texture, p.render_texture);
    choice_select(s.use_shader, p.shader_effects);
    choice_select(s.lens_flare, p.shader_effects);
    choice_select(s.reflections, p.shader_effects);
    number_set(s.model_detail, p.model_detail);
    number_set(s.model_texture_detail, p.model_texture_detail);
    number_set(s.roost_density, p.roost_density);
    number_set(s.treadmark_limit, p.treadmark_limit);
    number_set(s.terrain_resync_rate, p.terrain_resync_rate);
}

int32_t matching_video_preset(const Settings& s)
{
    // Rows are tried in order and the first exact match wins; -1 means no row matches.
    for (int32_t i = 0; i < kVideoPresetCount; i++)
        if (preset_matches(s, kPresets[i]))
            return i;
    return -1;
}

const char* video_preset_status(const Settings& s)
{
    int32_t preset = matching_video_preset(s);
    return preset < 0 ? "Current Settings: Custom" : kPresets[preset].status;
}

// Picks the first option whose text equals text. On null or no match it returns false, and current
// keeps its old index.
bool choice_select(ChoiceSetting& choice, const char* text)
{
    if (!text)
        return false;
    for (int32_t i = 0; i < choice.option_count; i++) {
        if (strcmp(choice.options[i], text) == 0) {
            choice.current = i;
            return true;
        }
    }
    return false;
}

const char* choice_text(const ChoiceSetting& choice)
{
    // Covers out-of-range indices and choices with zero options, such as the video mode, by
    // returning "".
    if (choice.current < 0 || choice.current >= choice.option_count)
        return "";
    return choice.options[choice.current];
}

void number_set(NumberSetting& number, double value)
{
    // Written so that a NaN lands on the minimum instead of passing through.
    if (!(value >= number.minimum))
        value = number.minimum;
    // The value is clamped but not snapped to step: for Laps (0 to 50), 70 becomes 50 and 2.5
    // stays 2.5.
    if (value > number.maximum)
        value = number.maximum;
    number.value = value;
}
