#include "lighting.h"

#include "sky.h"

#include <cmath>
#include <cstdio>
#include <string>

void light_sun_direction(const LightDesign& light, double direction[3])
{
    double length = std::sqrt(light.sun[0] * light.sun[0] + light.sun[1] * light.sun[1] + light.sun[2] * light.sun[2]);
    for (int k = 0; k < 3; k++)
        direction[k] = light.sun[k] / length;
}

Bytes lighting_text(const LightDesign& light, const std::string& folder)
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
    const char* const keys[6] = {"sky_n", "sky_e", "sky_s", "sky_w", "sky_u", "sky_env"};
    for (int i = 0; i < 6; i++)
        text += std::string(keys[i]) + " @" + sky_picture_name(folder, i) + "\n";
    // The flare: a glow over the sun, then ghosts strung along the line from
    // the sun through the middle of the view, as a camera's lens makes them.
    // The first two numbers place an element along that line (1 at the sun,
    // 0 in the middle, negative beyond it); the size is in view-tangent units.
    struct Element {
        double along;
        double colour[3];
        double size;
        const char* picture;
    };
    const Element elements[] = {
        {1.0, {0.7, 0.66, 0.58}, 0.25, "glow"},  {0.55, {0.35, 0.45, 0.7}, 0.05, "hexagon"},
        {0.25, {0.3, 0.6, 0.35}, 0.035, "ring"}, {-0.25, {0.6, 0.4, 0.25}, 0.07, "hexagon"},
        {-0.6, {0.3, 0.35, 0.65}, 0.12, "ring"}, {-1.0, {0.35, 0.3, 0.6}, 0.16, "hexagon"},
    };
    for (const Element& e : elements) {
        snprintf(line, sizeof line, "flare_element [ %.3f %.3f ] [ %.3f %.3f %.3f ] %.3f @flares/%s.png\n", e.along,
                 0.0, e.colour[0], e.colour[1], e.colour[2], e.size, e.picture);
        text += line;
    }
    vector_line("flare_vector", sun);
    return bytes_of(text);
}
