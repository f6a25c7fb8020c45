// Fuzzes the "lighting" reader with the input as the whole file, then checks
// what the light must hold however bad the file was.
#include "fuzz_scenery_support.h"
#include "race/lighting.h"

#include <cstring>

namespace {

// True when none of the first count floats is infinite or NaN; a count of 0 gives true.
bool finite(const float* v, int count)
{
    for (int i = 0; i < count; i++)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// True when a zero byte lies inside the fixed buffer, so the text can be read as a C string
// without running past its end.
bool ends_within(const char* text, size_t size)
{
    return memchr(text, '\0', size) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DataStream* stream = fuzz::open_input(data, size);
    if (!stream)
        return 0;
    read_lighting_from(stream, false);
    stream_close(stream);

    const LightingState& s = g_lighting;
    const Lighting& l = s.lighting;
    fuzz::check(finite(l.sun_vector, 3) && finite(l.sun_colour, 3) && finite(l.ambient, 3) &&
                finite(l.global_ambient, 3));
    // The squared length of the sun direction must be 1 within 1e-4, whatever the file gave,
    // including a zero or non-finite vector.
    float length = l.sun_vector[0] * l.sun_vector[0] + l.sun_vector[1] * l.sun_vector[1] +
                   l.sun_vector[2] * l.sun_vector[2];
    fuzz::check(std::fabs(length - 1.0f) < 1e-4f);
    fuzz::check(l.near_plane >= kMinNearPlane && l.near_plane <= kMaxNearPlane);
    fuzz::check(l.far_plane >= l.near_plane && l.far_plane <= kMaxFarPlane);
    fuzz::check(l.dynamic_lighting == 0 || l.dynamic_lighting == 1);
    fuzz::check(finite(s.fog_colour, 3) && std::isfinite(s.fog_density));
    // Every sky picture keeps a name, never an empty one, ending inside its buffer.
    for (const auto& sky : s.sky)
        fuzz::check(sky[0] != '\0' && ends_within(sky, sizeof sky));
    // The count may exceed neither the fixed limit nor the room the flare array has.
    fuzz::check(s.flare_count >= 0 && s.flare_count <= kMaxFlares && s.flare_count <= s.flare_capacity);
    for (int i = 0; i < s.flare_count; i++) {
        const LensFlare& flare = s.flares[i];
        fuzz::check(finite(flare.source, 3));
        fuzz::check(flare.element_count >= 0 && flare.element_count <= kMaxFlareElements);
        for (int e = 0; e < flare.element_count; e++) {
            const FlareElement& element = flare.elements[e];
            fuzz::check(finite(element.placement, 2) && finite(element.colour, 3) && std::isfinite(element.size));
            fuzz::check(ends_within(element.picture, sizeof element.picture));
        }
    }
    lighting_reset();
    return 0;
}
