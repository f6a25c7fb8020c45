// The "lighting" file: one setting per line, a name and its value.
#include "race/lighting.h"

#include "files/alloc.h"
#include "files/stream.h"
#include "race/race_messages.h"
#include "race/scenery_text.h"
#include "race/status.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// At its defaults from the start of the run, before any track is read.
LightingState g_lighting = [] {
    // Value-initialised, so everything but the lighting starts at zero: no flares, no fog and
    // empty sky names until settle fills them in.
    LightingState s{};
    s.lighting = lighting_defaults();
    return s;
}();

namespace {

// A longer line is cut by the reader to its first 2,047 bytes.
constexpr int kLineSize = 2048;  // room for a flare element's longest picture name
// The flare array grows 8, 16, 32, 64, and 64 is kMaxFlares.
constexpr int kFirstFlareCapacity = 8;
constexpr char kStage[] = "Loading lighting";

// Indexed in the same order as kSkyDefaults and LightingState::sky: a name matching entry i writes
// sky[i].
const char* const kSkyKeys[kSkyPictures] = {"sky_n", "sky_e", "sky_s", "sky_w", "sky_u", "sky_env"};
const char* const kSkyDefaults[kSkyPictures] = {
    "@sky-n.ppm", "@sky-e.ppm", "@sky-s.ppm", "@sky-w.ppm", "@sky-u.ppm", "@sky-env.ppm",
};

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// Trimming with this set also strips the '\r' of CRLF lines, so the last token carries no stray
// control character.
bool is_white(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool all_finite(const float* v, int count)
{
    for (int i = 0; i < count; i++)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// A "[ x y z ]" value into `to`, only when all three numbers are there and
// finite.
void read_vector(const char* value, float to[3])
{
    // Reads into a temporary, so a partial match such as "[ 1 2 ]" leaves `to` unchanged instead
    // of half written.
    float v[3];
    if (sscanf(value, " [ %f %f %f ] ", &v[0], &v[1], &v[2]) == 3 && all_finite(v, 3))
        memcpy(to, v, sizeof v);
}

// One number, kept only when it reads and is finite.
void read_number(const char* value, float* to)
{
    float v;
    if (sscanf(value, "%f", &v) == 1 && std::isfinite(v))
        *to = v;
}

void add_flare(LightingState& s, bool is_point, const float source[3])
{
    // At the cap the source is ignored, and its pending elements are dropped too so they cannot
    // attach to a later source.
    if (s.flare_count >= kMaxFlares) {
        s.pending_count = 0;
        return;
    }
    // Grows by copying the used flares into a block twice the size and freeing the old one.
    // Example: adding the 9th flare with capacity 8 gives capacity 16.
    if (s.flare_count == s.flare_capacity) {
        int capacity = s.flare_capacity ? s.flare_capacity * 2 : kFirstFlareCapacity;
        auto* grown = static_cast<LensFlare*>(mem_alloc_or_stop(size_t(capacity) * sizeof(LensFlare)));
        if (s.flare_count > 0)
            memcpy(grown, s.flares, size_t(s.flare_count) * sizeof(LensFlare));
        mem_free(s.flares);
        s.flares = grown;
        s.flare_capacity = capacity;
    }
    LensFlare& flare = s.flares[s.flare_count++];
    flare.is_point = is_point;
    memcpy(flare.source, source, sizeof flare.source);
    // All kMaxFlareElements slots are copied; element_count says how many are valid. Clearing
    // pending ties each element to exactly one source.
    memcpy(flare.elements, s.pending, sizeof flare.elements);
    flare.element_count = s.pending_count;
    s.pending_count = 0;
}

void read_flare_element(LightingState& s, const char* value)
{
    // Elements beyond eight before a source are ignored.
    if (s.pending_count >= kMaxFlareElements)
        return;
    FlareElement e{};
    e.colour[0] = e.colour[1] = e.colour[2] = 1.0f;
    // %1023s keeps the picture name within kPictureNameSize. `got` counts the fields read in
    // order. "[ 0.5 0.5 ]" alone gives 2 and is kept with white colour, size 0 and no picture.
    int got = sscanf(value, " [ %f %f ] [ %f %f %f ] %f %1023s", &e.placement[0], &e.placement[1], &e.colour[0],
                     &e.colour[1], &e.colour[2], &e.size, e.picture);
    // What is not given keeps its default; a number that is not finite
    // spoils the element.
    float numbers[6] = {e.placement[0], e.placement[1], e.colour[0], e.colour[1], e.colour[2], e.size};
    // Fewer than 2 means the placement is incomplete, and the element is dropped.
    if (got >= 2 && all_finite(numbers, 6))
        s.pending[s.pending_count++] = e;
}

// One setting. False for a name that is not a setting.
bool take_setting(LightingState& s, const char* name, const char* value)
{
    Lighting& l = s.lighting;
    // Only an unknown name returns false. A known name whose value does not read is ignored but
    // still returns true, so reading goes on.
    if (strcmp(name, "sun_vector") == 0) {
        read_vector(value, l.sun_vector);
    } else if (strcmp(name, "sun_color") == 0) {
        read_vector(value, l.sun_colour);
    } else if (strcmp(name, "ambient") == 0) {
        read_vector(value, l.ambient);
    } else if (strcmp(name, "global_ambient") == 0) {
        read_vector(value, l.global_ambient);
    } else if (strcmp(name, "flare_element") == 0) {
        read_flare_element(s, value);
    } else if (strcmp(name, "flare_point") == 0 || strcmp(name, "flare_vector") == 0) {
        float source[3];
        if (sscanf(value, " [ %f %f %f ] ", &source[0], &source[1], &source[2]) == 3 && all_finite(source, 3))
            add_flare(s, name[6] == 'p', source);
    } else if (strcmp(name, "fog") == 0) {
        float colour[3], density = 0.0f;
        // All four numbers are needed; otherwise the fog keeps its colour and density.
        if (sscanf(value, " [ %f %f %f ] %f ", &colour[0], &colour[1], &colour[2], &density) == 4 &&
            all_finite(colour, 3) && std::isfinite(density)) {
            memcpy(s.fog_colour, colour, sizeof colour);
            s.fog_density = density;
        }
    } else if (strcmp(name, "dynamic_lighting") == 0) {
        int on = 0;
        if (sscanf(value, "%d", &on) == 1)
            l.dynamic_lighting = on > 0 ? 1 : 0;
    } else if (strcmp(name, "near_plane") == 0) {
        read_number(value, &l.near_plane);
    } else if (strcmp(name, "far_plane") == 0) {
        read_number(value, &l.far_plane);
    } else {
        for (int i = 0; i < kSkyPictures; i++) {
            if (strcmp(name, kSkyKeys[i]) == 0) {
                // The name is cut to 1,023 characters. An empty value leaves an empty name, which
                // settle then replaces with the default.
                snprintf(s.sky[i], sizeof s.sky[i], "%s", value);
                return true;
            }
        }
        return false;
    }
    return true;
}

// What holds after any reading, file or not.
void settle(LightingState& s)
{
    Lighting& l = s.lighting;
    // Near is clamped first so far's lower bound is the clamped near. Example: near 2 and far 0.5
    // become 0.875 and 0.875.
    l.near_plane = fminf(fmaxf(l.near_plane, kMinNearPlane), kMaxNearPlane);
    l.far_plane = fminf(fmaxf(l.far_plane, l.near_plane), kMaxFarPlane);

    // In double, so that no direction a float can hold over- or underflows.
    float* v = l.sun_vector;
    double length = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    // A sun with no direction shines from the default one.
    if (!(length > 0.0) || !std::isfinite(length)) {
        Lighting d = lighting_defaults();
        memcpy(v, d.sun_vector, sizeof d.sun_vector);
        // The default sun is (1, 1, 1), whose length is sqrt(3), so it normalises to about (0.577,
        // 0.577, 0.577).
        length = std::sqrt(3.0);
    }
    for (int i = 0; i < 3; i++)
        v[i] = float(v[i] / length);

    for (int i = 0; i < kSkyPictures; i++)
        if (!s.sky[i][0])
            snprintf(s.sky[i], sizeof s.sky[i], "%s", kSkyDefaults[i]);
}

}  // namespace

Lighting lighting_defaults()
{
    // Fields not set below stay zero.
    Lighting l{};
    for (int i = 0; i < 3; i++) {
        l.sun_vector[i] = 1.0f;
        l.sun_colour[i] = 1.0f;
        l.ambient[i] = 0.5f;
        l.global_ambient[i] = 0.2f;
    }
    l.near_plane = 0.25f;
    l.far_plane = 5000.0f;
    l.dynamic_lighting = 0;
    return l;
}

void lighting_reset()
{
    // The block is freed before the memset, which also zeroes the pointer, the counts, the pending
    // elements, the sky names, the textures and the fog.
    mem_free(g_lighting.flares);
    memset(&g_lighting, 0, sizeof g_lighting);
    g_lighting.lighting = lighting_defaults();
}

void read_lighting_from(DataStream* stream, bool progress)
{
    // Starting from a reset keeps nothing of a previous track's settings.
    lighting_reset();
    LightingState& s = g_lighting;
    char line[kLineSize];
    while (read_text_line(stream, line, sizeof line)) {
        if (progress)
            loading_progress(kStage);
        size_t length = strlen(line);
        while (length > 0 && is_white(line[length - 1]))
            line[--length] = '\0';
        // The name is the first token after leading blanks. The value is what follows the blanks
        // after it, or the empty terminator when the line has only a name. Blank lines are
        // skipped.
        char* name = line;
        while (is_blank(*name))
            name++;
        if (!*name)
            continue;
        char* value = name;
        while (*value && !is_blank(*value))
            value++;
        if (*value) {
            *value++ = '\0';
            while (is_blank(*value))
                value++;
        }
        if (!take_setting(s, name, value)) {
            // Lines after an unknown name are not read, but settle below still runs on what was
            // taken.
            race_message("Error reading lighting: Unknown identifier '%.950s'\n", name);
            break;
        }
    }
    settle(s);
}

bool read_lighting(const char* path)
{
    show_status_logged(kStage);
    DataStream* stream = stream_open(path, "rb");
    if (stream) {
        read_lighting_from(stream, true);
        stream_close(stream);
    } else {
        // A missing file still ends settled: default planes, the default sun normalised and the
        // default sky names.
        lighting_reset();
        settle(g_lighting);
    }
    show_status_done(kStage, true);
    // Only whether the pointer was null is used after the close.
    return stream != nullptr;
}
