#include "lighting.h"

#include <cmath>
#include <cstdio>
#include <string>

void light_sun_direction(const LightDesign& light, double direction[3])
{
    double length = std::sqrt(light.sun[0] * light.sun[0] + light.sun[1] * light.sun[1] + light.sun[2] * light.sun[2]);
    for (int k = 0; k < 3; k++)
        direction[k] = light.sun[k] / length;
}

Bytes lighting_text(const LightDesign& light)
{
    double sun[3];
    light_sun_direction(light, sun);
    std::string text;
    char line[200];
    auto vector_line = [&](const char* name, const double v[3]) {
        snprintf(line, sizeof line, "%s [ %.6f %.6f %.6f ]\n", name, v[0], v[1], v[2]);
        text += line;
    };
    vector_line("sun_vector", sun);
    vector_line("sun_color", light.sun_colour);
    vector_line("ambient", light.ambient);
    vector_line("global_ambient", light.global_ambient);
    if (light.fog_density > 0.0) {
        snprintf(line, sizeof line, "fog [ %.6f %.6f %.6f ] %.6f\n", light.fog_colour[0], light.fog_colour[1],
                 light.fog_colour[2], light.fog_density);
        text += line;
    }
    snprintf(line, sizeof line, "near_plane %.6f\nfar_plane %.6f\n", light.near_plane, light.far_plane);
    text += line;
    // Every track reflects the one shared sky picture.
    text += "sky_env @sky-env.png\n";
    return bytes_of(text);
}
