// Surface types: the "tileinfo" definitions with their roost, treadmark and
// deformation keys, the older "texturelist", and the "tilemap" that paints
// the types onto the ground.
#include "files/alloc.h"
#include "files/stream.h"
#include "platform/log.h"
#include "terrain/terrain_files.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

const char* const kErodeKeywords[kErodeKeyCount] = {
    "erode_depth",       "erode_radius",          "erode_inner_depth",  "erode_inner_radius",
    "erode_displacement", "erode_min_slope",      "erode_max_slope",    "erode_downhill_scale",
    "erode_lower",       "erode_upper",           "erode_off_speed",    "erode_on_speed",
    "erode_slip_lower",  "erode_slip_upper",      "erode_slip_base_scale", "erode_slip_scale",
    "erode_project_to_ground", "erode_lateral_scale", "erode_front_scale",
};

const float kErodeDefaults[kErodeKeyCount] = {
    1.0f, 4.0f, 0.125f, 2.0f, 2.0f, -0.5f, 0.5f, 0.0f, 50.0f, 150.0f,
    10.0f, 15.0f, 0.0f, 5.0f, 1.0f, 1.5f, 1.0f, 1.0f, 1.0f,
};

namespace {

constexpr int kLineSize = 1024;  // lines of at most 1,023 characters
constexpr int kFirstCapacity = 16;

// A number key of a roost or treadmark word: the prefix it is matched by,
// the value's slot, its default as written in a file, and the name its
// warning uses.
struct NumberKey {
    const char* prefix;
    int slot;
    float file_default;
    const char* warning;
};

// Fades are given per second and kept per tic.
constexpr float kTicsPerSecond = 128.0f;

const NumberKey kRoostKeys[] = {
    {"splash=", kRoostSplash, 0.0f, "splash"},
    {"count=", kRoostCount, 10.0f, "count"},
    {"dig=", kRoostDig, 1.0f, "dig"},
    {"slip_threshold=", kRoostSlipThreshold, 4.0f, "slip_threshold"},
    {"slow_angle=", kRoostSlowAngle, float(std::numbers::pi / 2), "slow_angle"},
    {"fast_angle=", kRoostFastAngle, float(std::numbers::pi / 16), "fast_angle"},
    {"slow_speed=", kRoostSlowSpeed, 0.0f, "slow_speed"},
    {"fast_speed=", kRoostFastSpeed, 64.0f, "fast_speed"},
    {"size=", kRoostSize, 0.25f, "size"},
    {"grow=", kRoostGrow, 4.0f, "grow"},
    {"drag=", kRoostDrag, 0.5f, "drag"},
    {"vscale=", kRoostVscale, 1.0f, "vscale"},
    {"randomize=", kRoostRandomize, 15.0f, "randomize"},
    {"r=", kRoostR, 255.0f, "r"},
    {"g=", kRoostG, 255.0f, "g"},
    {"b=", kRoostB, 255.0f, "b"},
    {"a=", kRoostA, 255.0f, "a"},
    {"fade_r=", kRoostFadeR, 0.0f, "fade_r"},
    {"fade_g=", kRoostFadeG, 0.0f, "fade_g"},
    {"fade_b=", kRoostFadeB, 0.0f, "fade_b"},
    {"fade_a=", kRoostFadeA, -256.0f, "fade_a"},
};

const NumberKey kTreadKeys[] = {
    {"size=", kTreadSize, 8.0f, "tread size"},
    {"aspect=", kTreadAspect, 0.5f, "tread aspect"},
    {"spacing=", kTreadSpacing, 6.0f, "tread spacing"},
    {"offset=", kTreadOffset, 0.0f, "tread offset"},
    {"slip_threshold=", kTreadSlipThreshold, 0.0f, "tread slip_threshold"},
    {"speed_threshold=", kTreadSpeedThreshold, 0.0f, "tread speed_threshold"},
};

constexpr char kDefaultRoostTexture[] = "@roost.png";

// The size keys and their limits (terrain_files.h). The work behind them
// grows with their square: a dig visits every height sample within its
// radius (about 3,200 at 16 ft on the stock 0.5 ft grid), roost and
// treadmarks are drawn over their whole area. Each limit is four times or
// more the default and several times what the stock surfaces use.
struct SizeLimit {
    int slot;
    float limit;
    const char* name;
};

const SizeLimit kErodeSizeLimits[] = {
    {kErodeRadius, kMaxErodeRadius, "erode_radius"},                // default 4 ft
    {kErodeInnerRadius, kMaxErodeRadius, "erode_inner_radius"},     // default 2 ft
    {kErodeDisplacement, kMaxErodeDisplacement, "erode_displacement"},  // default 2 ft
};
const SizeLimit kRoostSizeLimits[] = {
    {kRoostSize, kMaxRoostSize, "size"},  // default 0.25 ft
    {kRoostGrow, kMaxRoostGrow, "grow"},  // default 4 ft a second
};
const SizeLimit kTreadSizeLimits[] = {
    {kTreadSize, kMaxTreadSize, "tread size"},  // default 8
};

// Holds values[slot] to its limit when `limits` has one for the slot,
// warning with the value and the limit. Not-a-number is left alone: every
// comparison with it fails, so it digs and draws nothing.
template <size_t N>
void limit_size(const SizeLimit (&limits)[N], int slot, float* values)
{
    for (const SizeLimit& size : limits) {
        if (size.slot != slot || !(values[slot] > size.limit))
            continue;
        terrain_post("tileinfo warning: %s %g is too large, using %g\n", size.name, double(values[slot]),
                     double(size.limit));
        values[slot] = size.limit;
    }
}

bool is_fade(int slot)
{
    return slot >= kRoostFadeR && slot <= kRoostFadeA;
}

// Copies as much of `from` as fits, always ending `to` with a NUL: longer
// names are cut.
template <size_t N>
void copy_cut(char (&to)[N], const char* from)
{
    size_t length = strnlen(from, N - 1);
    memcpy(to, from, length);
    to[length] = '\0';
}

bool starts_with(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// A definition being assembled from the lines before its "addtile".
struct Pending {
    SurfaceType type;
    int friction_count;
    int roll_count;
    bool name_given;
    bool limits_given;
};

void pending_reset(Pending& p)
{
    surface_type_defaults(p.type);
    p.friction_count = 0;
    p.roll_count = 0;
    p.name_given = false;
    p.limits_given = false;
}

// Stable, so points with the same speed keep their file order.
void sort_friction(SurfaceType& s)
{
    for (int i = 1; i < kFrictionPoints; i++) {
        float mu = s.friction_mu[i], speed = s.friction_speed[i];
        int j = i;
        for (; j > 0 && s.friction_speed[j - 1] > speed; j--) {
            s.friction_mu[j] = s.friction_mu[j - 1];
            s.friction_speed[j] = s.friction_speed[j - 1];
        }
        s.friction_mu[j] = mu;
        s.friction_speed[j] = speed;
    }
}

void sort_roll_resist(SurfaceType& s)
{
    for (int i = 1; i < kRollResistPoints; i++) {
        float g = s.roll_g[i], f = s.roll_f[i], speed = s.roll_speed[i];
        int j = i;
        for (; j > 0 && s.roll_speed[j - 1] > speed; j--) {
            s.roll_g[j] = s.roll_g[j - 1];
            s.roll_f[j] = s.roll_f[j - 1];
            s.roll_speed[j] = s.roll_speed[j - 1];
        }
        s.roll_g[j] = g;
        s.roll_f[j] = f;
        s.roll_speed[j] = speed;
    }
}

void append(SurfaceList& list, const SurfaceType& type)
{
    if (list.count == list.capacity) {
        int capacity = list.capacity ? list.capacity * 2 : kFirstCapacity;
        auto* grown = static_cast<SurfaceType*>(mem_alloc_or_stop(size_t(capacity) * sizeof(SurfaceType)));
        if (list.count > 0)
            memcpy(grown, list.types, size_t(list.count) * sizeof(SurfaceType));
        mem_free(list.types);
        list.types = grown;
        list.capacity = capacity;
    }
    list.types[list.count++] = type;
}

// Splits a roost or treadmark argument into words at blanks, tabs, carriage
// returns and line feeds; a double-quoted part keeps its blanks and loses
// its quotes. Calls `take` with each word.
template <typename Take>
void for_each_word(const char* text, Take take)
{
    char word[kLineSize];
    const char* p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            p++;
        if (!*p)
            return;
        size_t used = 0;
        bool quoted = false;
        for (; *p; p++) {
            if (*p == '"') {
                quoted = !quoted;
                continue;
            }
            if (!quoted && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
                break;
            if (used + 1 < sizeof word)
                word[used++] = *p;
        }
        word[used] = '\0';
        take(word);
    }
}

// A number key's value from the text after the '='. A failed read leaves
// the value as it was and warns with the key's name.
template <size_t N>
void read_number(const NumberKey& key, const char* word, float* values, const SizeLimit (&limits)[N])
{
    float value = 0.0f;
    if (sscanf(word + strlen(key.prefix), "%f", &value) != 1) {
        terrain_post("tileinfo warning: bad %s\n", key.warning);
        return;
    }
    values[key.slot] = is_fade(key.slot) ? value / kTicsPerSecond : value;
    limit_size(limits, key.slot, values);
}

void read_roost(const char* argument, RoostKind& kind)
{
    for_each_word(argument, [&kind](const char* word) {
        if (starts_with(word, "texture=")) {
            copy_cut(kind.texture, word + strlen("texture="));
            return;
        }
        for (const NumberKey& key : kRoostKeys) {
            if (starts_with(word, key.prefix)) {
                read_number(key, word, kind.values, kRoostSizeLimits);
                return;
            }
        }
        terrain_post("tileinfo warning: unknown roost parameter '%.40s'\n", word);
    });
}

void read_treadmark(const char* argument, TreadmarkKind& kind)
{
    for_each_word(argument, [&kind](const char* word) {
        if (starts_with(word, "texture=")) {
            copy_cut(kind.texture, word + strlen("texture="));
            return;
        }
        if (starts_with(word, "front=")) {
            if (sscanf(word + strlen("front="), "%d", &kind.front) != 1)
                terrain_post("tileinfo warning: bad tread front\n");
            return;
        }
        for (const NumberKey& key : kTreadKeys) {
            if (starts_with(word, key.prefix)) {
                read_number(key, word, kind.values, kTreadSizeLimits);
                return;
            }
        }
        terrain_post("tileinfo warning: unknown tread parameter '%.40s'\n", word);
    });
}

void read_friction(Pending& p, const char* argument)
{
    if (p.friction_count >= kFrictionPoints) {
        terrain_post("tileinfo warning: too many friction points\n");
        return;
    }
    float mu = 0.0f, speed = 0.0f;
    if (sscanf(argument, "%f %f", &mu, &speed) < 2) {
        terrain_post("tileinfo warning: bad friction parameters\n");
        return;
    }
    // fmaxf and fminf also turn a "nan" into the limit, so the sort has
    // numbers to order.
    p.type.friction_mu[p.friction_count] = fmaxf(mu, 0.0f);
    p.type.friction_speed[p.friction_count] = fminf(speed, kMaxFrictionSpeed);
    p.friction_count++;
}

void read_roll_resist(Pending& p, const char* argument)
{
    if (p.roll_count >= kRollResistPoints) {
        terrain_post("tileinfo warning: too many roll_resist points\n");
        return;
    }
    float g = 0.0f, f = 0.0f, speed = 0.0f;
    if (sscanf(argument, "%f %f %f", &g, &f, &speed) < 3) {
        terrain_post("tileinfo warning: bad roll_resist parameters\n");
        return;
    }
    p.type.roll_g[p.roll_count] = fmaxf(g, 0.0f);
    p.type.roll_f[p.roll_count] = fmaxf(f, 0.0f);
    p.type.roll_speed[p.roll_count] = fmaxf(speed, kMinRollResistSpeed);
    p.roll_count++;
}

void read_erode_limit(Pending& p, const char* argument)
{
    SurfaceType& s = p.type;
    int count = p.limits_given ? s.erode_limit_count : 0;
    if (count >= kMaxErodeLimits) {
        terrain_post("tileinfo warning: too many erode limits\n");
        return;
    }
    ErodeLimit limit{};
    if (sscanf(argument, "%f %f %f", &limit.depth, &limit.scale1, &limit.scale2) < 3 ||
        limit.depth != limit.depth) {
        terrain_post("tileinfo warning: bad erode_limit\n");
        return;
    }
    if (count > 0 && !(limit.depth > s.erode_limit[count - 1].depth)) {
        terrain_post("tileinfo warning: erode_limit depth <= prev depth\n");
        return;
    }
    // The first limit given replaces the default one.
    s.erode_limit[count] = limit;
    s.erode_limit_count = count + 1;
    p.limits_given = true;
}

// The pending definition becomes the next type.
void add_tile(SurfaceList& list, Pending& p)
{
    SurfaceType& s = p.type;
    if (!p.name_given)
        copy_cut(s.name, s.texture_name);
    sort_friction(s);
    sort_roll_resist(s);
    append(list, s);
}

bool is_line_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// One "tileinfo" line. False once the type table is full.
bool take_tileinfo_line(char* line, SurfaceList& list, Pending& p)
{
    char* keyword = line;
    while (is_line_space(*keyword))
        keyword++;
    if (!*keyword)
        return true;
    char* end = keyword;
    while (*end && !is_line_space(*end))
        end++;
    char* argument = end;
    if (*argument) {
        *argument++ = '\0';
        while (*argument == ' ' || *argument == '\t')
            argument++;
    }
    argument[strcspn(argument, "\r\n")] = '\0';

    if (strcmp(keyword, "addtile") == 0) {
        add_tile(list, p);
        pending_reset(p);
        return list.count < kMaxSurfaceTypes;
    }
    if (strcmp(keyword, "name") == 0) {
        copy_cut(p.type.name, argument);
        p.name_given = true;
    } else if (strcmp(keyword, "texture") == 0) {
        // Only the name is kept here; the texture itself is GL work for the
        // drawing side (SurfaceType::texture).
        copy_cut(p.type.texture_name, argument);
    } else if (strcmp(keyword, "friction") == 0) {
        read_friction(p, argument);
    } else if (strcmp(keyword, "slip_function") == 0) {
        int value = 0;
        if (sscanf(argument, "%d", &value) != 1 || value < 0 || value > 2)
            terrain_post("tileinfo warning: bad slip_function\n");
        else
            p.type.slip_function = value;
    } else if (strcmp(keyword, "roll_resist") == 0) {
        read_roll_resist(p, argument);
    } else if (strcmp(keyword, "roost") == 0) {
        if (p.type.roost_count >= kMaxRoostKinds) {
            terrain_post("tileinfo warning: too many roost types\n");
        } else {
            RoostKind& kind = p.type.roost[p.type.roost_count++];
            roost_kind_defaults(kind);
            read_roost(argument, kind);
        }
    } else if (strcmp(keyword, "treadmark") == 0) {
        if (p.type.treadmark_count >= kMaxTreadmarkKinds) {
            terrain_post("tileinfo warning: too many treadmark types\n");
        } else {
            TreadmarkKind& kind = p.type.treadmark[p.type.treadmark_count++];
            treadmark_kind_defaults(kind);
            read_treadmark(argument, kind);
        }
    } else if (strcmp(keyword, "erode_limit") == 0) {
        read_erode_limit(p, argument);
    } else {
        for (int k = 0; k < kErodeKeyCount; k++) {
            if (strcmp(keyword, kErodeKeywords[k]) == 0) {
                float value = 0.0f;
                if (sscanf(argument, "%f", &value) != 1) {
                    terrain_post("tileinfo warning: bad %s\n", kErodeKeywords[k]);
                } else {
                    p.type.erode[k] = value;
                    limit_size(kErodeSizeLimits, k, p.type.erode);
                }
                return true;
            }
        }
        terrain_post("tileinfo warning: Unknown identifier '%.950s'\n", keyword);
    }
    return true;
}

}  // namespace

void roost_kind_defaults(RoostKind& kind)
{
    memset(&kind, 0, sizeof kind);
    copy_cut(kind.texture, kDefaultRoostTexture);
    for (const NumberKey& key : kRoostKeys)
        kind.values[key.slot] = is_fade(key.slot) ? key.file_default / kTicsPerSecond : key.file_default;
    kind.value_count = kRoostKeyCount;
}

void treadmark_kind_defaults(TreadmarkKind& kind)
{
    memset(&kind, 0, sizeof kind);
    for (const NumberKey& key : kTreadKeys)
        kind.values[key.slot] = key.file_default;
    kind.front = -1;
    kind.value_count = kTreadKeyCount;
}

void surface_type_defaults(SurfaceType& s)
{
    memset(&s, 0, sizeof s);
    for (int i = 0; i < kFrictionPoints; i++) {
        s.friction_mu[i] = 1.0f;
        s.friction_speed[i] = i == 0 ? 1.0f : kUnusedFrictionSpeed;
    }
    s.slip_function = 0;
    for (int i = 0; i < kRollResistPoints; i++) {
        s.roll_g[i] = 5.0f;
        s.roll_f[i] = 15.0f;
        s.roll_speed[i] = i == 0 ? 1.0f : 0.0f;
    }
    for (int k = 0; k < kErodeKeyCount; k++)
        s.erode[k] = kErodeDefaults[k];
    s.erode_limit[0] = ErodeLimit{0.0f, 1.0f, 1.0f};
    s.erode_limit_count = 1;
}

void surface_list_free(SurfaceList& list)
{
    mem_free(list.types);
    list = SurfaceList{};
}

void tileinfo_read(DataStream* stream, SurfaceList& list)
{
    if (list.count >= kMaxSurfaceTypes)
        return;
    // The pending definition is large; one per read, not one per line.
    auto* pending = static_cast<Pending*>(mem_alloc_or_stop(sizeof(Pending)));
    pending_reset(*pending);
    char line[kLineSize];
    while (stream_gets(stream, line, sizeof line))
        if (!take_tileinfo_line(line, list, *pending))
            break;
    // A definition without its closing "addtile" is dropped.
    mem_free(pending);
}

void texturelist_read(DataStream* stream, SurfaceList& list)
{
    SurfaceType type;
    char line[kLineSize];
    int lines = 0;
    while (list.count < kMaxSurfaceTypes && lines < kMaxSurfaceTypes && stream_gets(stream, line, sizeof line)) {
        lines++;
        const char* p = line;
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f')
            p++;
        float mu = 1.0f, g = 5.0f, f = 15.0f;
        int used = 0;
        if (sscanf(p, "%f %f %f%n", &mu, &g, &f, &used) == 3 && used > 0) {
            p += used;
            while (*p == ' ' || *p == '\t')
                p++;
        } else {
            mu = 1.0f;
            g = 5.0f;
            f = 15.0f;
        }
        // The rest of the line without its line end is the texture's data name.
        char texture[kLineSize];
        copy_cut(texture, p);
        texture[strcspn(texture, "\r\n")] = '\0';

        surface_type_defaults(type);
        snprintf(type.texture_name, sizeof type.texture_name, "@%.254s", texture);
        copy_cut(type.name, texture);
        for (int i = 0; i < kFrictionPoints; i++)
            type.friction_mu[i] = fmaxf(mu, 0.0f);
        for (int i = 0; i < kRollResistPoints; i++) {
            type.roll_g[i] = fmaxf(g, 0.0f);
            type.roll_f[i] = fmaxf(f, 0.0f);
        }
        sort_roll_resist(type);
        roost_kind_defaults(type.roost[0]);
        type.roost_count = 1;
        append(list, type);
    }
}

void tilemap_read(DataStream* stream, int tiles_per_side, int surface_count, uint8_t* map)
{
    size_t tiles = size_t(tiles_per_side) * size_t(tiles_per_side);
    size_t got = stream_read(stream, map, tiles);
    if (got < tiles) {
        koru_log("tilemap holds %zu of %zu tiles; the rest are type 0\n", got, tiles);
        memset(map + got, 0, tiles - got);
    }
    int last = surface_count > 0 ? surface_count - 1 : 0;
    for (size_t i = 0; i < tiles; i++)
        if (map[i] > last)
            map[i] = uint8_t(last);
}
