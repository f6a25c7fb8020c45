#include "app/settings_defaults.h"

#include <cstring>

namespace {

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

// The index is the shift applied to 128 to get the texture size.
const char* const kTextureDims[] = {"128x128",   "256x256",   "512x512",
                                    "1024x1024", "2048x2048", "4096x4096"};

const char* const kCompressOptions[] = {"No", "Yes", "Always"};
const char* const kNoYes[] = {"No", "Yes"};

template <size_t N>
ChoiceSetting make_choice(const char* label, const char* const (&options)[N])
{
    return ChoiceSetting{label, options, int32_t(N), 0};
}

NumberSetting make_number(const char* label, double step, double minimum, double maximum)
{
    return NumberSetting{label, minimum, step, minimum, maximum};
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
    s.track = nullptr;
    s.fov = make_number("Field Of View", 1, 10, 170);
    number_set(s.fov, 110);
    s.message_lines = 5;
    s.video_mode = ChoiceSetting{"Video Mode", nullptr, 0, 0};
    memset(s.server_name_hist, 0, sizeof s.server_name_hist);

    s.ground_detail = make_number("Ground Geometric Detail", 1, 0, 100);
    s.ground_mesh_dim = make_choice("Ground Sub-Mesh Resolution", kMeshDims);
    s.ground_texture_levels = make_choice("Ground Texture Levels", kTextureLevels);
    s.ground_texture_dim_new = make_choice("Ground Texture Resolution", kTextureDims);
    s.ground_texture_update_rate = make_number("Ground Texture Update Rate", 1, 1, 16);
    s.texture_compress = make_choice("Compress Textures", kCompressOptions);
    s.roost_density = make_number("Roost Density", 10, 0, 1000);
    s.treadmark_limit = make_number("Treadmark Limit", 1000, 0, 10000000);
    s.reflections = make_choice("Enable Reflections", kNoYes);
    s.model_detail = make_number("Model Geometric Detail", 1, 0, 100);
    s.model_texture_detail = make_number("Model Texture Detail", 1, 0, 10);

    // The Compatibility video preset: what a machine of unknown ability gets
    // before the player has saved any settings.
    number_set(s.ground_detail, 70);
    choice_select(s.ground_mesh_dim, "16x16");
    choice_select(s.ground_texture_levels, "Low+High");
    choice_select(s.ground_texture_dim_new, "1024x1024");
    number_set(s.ground_texture_update_rate, 1);
    choice_select(s.texture_compress, "No");
    choice_select(s.reflections, "Yes");
    number_set(s.model_detail, 50);
    number_set(s.model_texture_detail, 9);
    number_set(s.roost_density, 1000);
    number_set(s.treadmark_limit, 100000);
}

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
    if (choice.current < 0 || choice.current >= choice.option_count)
        return "";
    return choice.options[choice.current];
}

void number_set(NumberSetting& number, double value)
{
    // Written so that a NaN lands on the minimum instead of passing through.
    if (!(value >= number.minimum))
        value = number.minimum;
    if (value > number.maximum)
        value = number.maximum;
    number.value = value;
}
