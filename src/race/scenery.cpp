// The scenery record: its names, adding billboards and statues, and what the
// statues give the collision and the track digest.
#include "race/scenery.h"

#include "files/digest.h"
#include "files/stream.h"
#include "race/race_messages.h"
#include "race/scenery_text.h"
#include "sim/shape.h"
#include "sim/statues.h"
#include "terrain/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

// Built by a lambda so that gate_camera already holds -1 before the first scenery_reset.
SceneryState g_scenery = [] {
    SceneryState s;
    s.first_file_billboard = 0;
    s.first_file_statue = 0;
    std::fill(std::begin(s.gate_camera), std::end(s.gate_camera), -1);
    return s;
}();

namespace {

// With no terrain the ground is flat at height 0.
float ground_height(const Terrain* terrain, float x, float z)
{
    return terrain ? terrain_height(*terrain, x, z) : 0.0f;
}

// Null, "" and the literal "null" all mean no name, as the track files write "null" for a missing
// one.
bool names_none(const char* name)
{
    return !name || !*name || strcmp(name, "null") == 0;
}

// The number of `name`, adding it when new. -1 for a name that is too long
// or when the table is full; `ok` tells that apart from "no name".
int32_t name_number(const char* name, bool* ok)
{
    *ok = true;
    // An empty name gives -1 with ok still true; only a long name or a full table sets ok to
    // false.
    if (!name || !*name)
        return -1;
    // Names of kSceneryNameSize characters or more are refused, so at most 1023 characters are
    // kept.
    if (strlen(name) >= size_t(kSceneryNameSize)) {
        *ok = false;
        return -1;
    }
    SceneryState& s = g_scenery;
    auto found = s.name_numbers.find(name);
    if (found != s.name_numbers.end())
        return found->second;
    // A name that is already known is still found when the table is full; only new names are
    // refused.
    if (int32_t(s.names.size()) >= kMaxSceneryNames) {
        *ok = false;
        return -1;
    }
    int32_t number = int32_t(s.names.size());
    s.names.emplace_back(name);
    // The map keeps its own copy of the name as the key, pointing back to its index in names.
    s.name_numbers.emplace(s.names.back(), number);
    return number;
}

// A statue's name: -1 for none ("null" included). False when the name is
// too long or the table is full.
bool take_name(const char* name, int32_t* number)
{
    // A name that means none leaves ok true and stores -1.
    bool ok = true;
    *number = names_none(name) ? -1 : name_number(name, &ok);
    return ok;
}

// "#rrggbb#picture": the tint and where the picture starts. Anything else
// is a plain name, even when it starts with '#'.
const char* split_tint(const char* name, uint8_t colour[3])
{
    // For example, "#ff8000#flag.png" sets the colour to 255, 128, 0 and returns "flag.png". The
    // colour is written only after all six digits and the second '#' have matched, and alpha is
    // left as the caller set it.
    if (name[0] != '#')
        return name;
    int digits[6];
    for (int i = 0; i < 6; i++) {
        digits[i] = hex_digit_value(name[1 + i]);
        if (digits[i] < 0)
            return name;
    }
    if (name[7] != '#')
        return name;
    for (int i = 0; i < 3; i++)
        colour[i] = uint8_t(digits[2 * i] * 16 + digits[2 * i + 1]);
    return name + 8;
}

bool ends_with(const char* text, const char* end)
{
    size_t length = strlen(text), end_length = strlen(end);
    return length >= end_length && strcmp(text + length - end_length, end) == 0;
}

// A disallowed name is refused before any file is touched. An allowed one is opened only to test
// that it exists, then closed at once.
bool opens(const std::string& name)
{
    if (!scenery_file_allowed(name.c_str()))
        return false;
    DataStream* stream = stream_open(name.c_str(), "rb");
    stream_close(stream);
    return stream != nullptr;
}

// The name up to its extension's dot; a dot inside a folder name is not one.
size_t stem_length(const char* name)
{
    // For "@t/a.b/rock" the last dot comes before the last slash, so the whole name is the stem.
    // For "@t/rock.png" the stem is "@t/rock".
    const char* dot = strrchr(name, '.');
    const char* slash = strrchr(name, '/');
    return dot && (!slash || dot > slash) ? size_t(dot - name) : strlen(name);
}

void normalise(float v[3])
{
    // The length is computed in double precision, then each part is divided by it.
    double length = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    for (int i = 0; i < 3; i++)
        v[i] = float(v[i] / length);
}

// Heading `angle` about the vertical, tilted with the ground at (x, z): the
// up axis is the ground's normal from the heights at (x, z), (x + 1, z) and
// (x, z + 1), and the heading (cos a, 0, -sin a) is made square to it.
void ground_axes(const Terrain* terrain, float x, float z, float angle, float axes[3][3])
{
    // On flat ground dx and dz are 0, so up is (0, 1, 0). The heading (cos a, 0, -sin a) is then
    // already square to up, and the third axis comes out as (sin a, 0, cos a). At a = 0 that gives
    // axes x, y and z.
    float h0 = ground_height(terrain, x, z);
    float dx = ground_height(terrain, x + 1.0f, z) - h0;
    float dz = ground_height(terrain, x, z + 1.0f) - h0;
    float* up = axes[1];
    up[0] = -dx;
    up[1] = 1.0f;
    up[2] = -dz;
    normalise(up);
    float* heading = axes[0];
    heading[0] = std::cos(angle);
    heading[1] = 0.0f;
    heading[2] = -std::sin(angle);
    // Removes the heading's component along up, then normalises it, so the heading stays
    // horizontal in direction but lies in the ground's plane.
    float along = heading[0] * up[0] + heading[2] * up[2];
    for (int i = 0; i < 3; i++)
        heading[i] -= along * up[i];
    normalise(heading);
    float* third = axes[2];
    third[0] = heading[1] * up[2] - heading[2] * up[1];
    third[1] = heading[2] * up[0] - heading[0] * up[2];
    third[2] = heading[0] * up[1] - heading[1] * up[0];
}

}  // namespace

// Splits the name at '/' and '\' and refuses any part that is exactly "..". For example, "@a/../b"
// is refused, but "@a/..b" and "@a/b.." are allowed.
bool scenery_file_allowed(const char* name)
{
    if (!name || name[0] != '@')
        return false;
    for (const char* at = name + 1; *at;) {
        size_t length = strcspn(at, "/\\");
        if (length == 2 && at[0] == '.' && at[1] == '.')
            return false;
        at += length;
        if (*at)
            at++;
    }
    return true;
}

// Also sets the two file marks back to 0 and the gate cameras back to -1, as at start-up.
void scenery_reset()
{
    SceneryState& s = g_scenery;
    s.names.clear();
    s.name_numbers.clear();
    s.billboards.clear();
    s.first_file_billboard = 0;
    s.statues.clear();
    s.first_file_statue = 0;
    s.flaggers = Flaggers{};
    s.cameras.clear();
    std::fill(std::begin(s.gate_camera), std::end(s.gate_camera), -1);
    statue_cells_clear(g_statue_cells);
}

const char* scenery_name(int32_t number)
{
    if (number < 0 || number >= int32_t(g_scenery.names.size()))
        return nullptr;
    return g_scenery.names[size_t(number)].c_str();
}

// Whether the name was refused or simply absent is dropped here; both give -1.
int32_t scenery_intern(const char* name)
{
    bool ok;
    return name_number(name, &ok);
}

// The numbers and the billboard limit are checked before the name is taken, and a refused name
// adds nothing. The stored height is the ground height plus y, and y is kept too, so the billboard
// can be placed again on other ground.
int32_t add_billboard(const Terrain* terrain, float x, float y, float z, float size, float aspect,
                      const char* picture)
{
    float numbers[5] = {x, y, z, size, aspect};
    if (!scenery_numbers_ok(numbers, 5) || int32_t(g_scenery.billboards.size()) >= kMaxBillboards)
        return -1;
    Billboard b{};
    b.colour[0] = b.colour[1] = b.colour[2] = b.colour[3] = 255;
    bool ok = true;
    b.picture = picture ? name_number(split_tint(picture, b.colour), &ok) : -1;
    if (!ok)
        return -1;
    b.position[0] = x;
    b.position[1] = ground_height(terrain, x, z) + y;
    b.position[2] = z;
    b.height_above_ground = y;
    b.size = size;
    b.aspect = aspect;
    b.visible = true;
    g_scenery.billboards.push_back(b);
    return int32_t(g_scenery.billboards.size()) - 1;
}

int32_t reserve_billboards(int32_t count)
{
    int32_t first = int32_t(g_scenery.billboards.size());
    // The limit is checked as count > limit - first rather than first + count > limit, so a huge
    // count cannot overflow. A count of 0 adds nothing and returns the current size.
    if (count < 0 || count > kMaxBillboards - first)
        return -1;
    Billboard hidden{};
    hidden.picture = -1;
    hidden.colour[0] = hidden.colour[1] = hidden.colour[2] = hidden.colour[3] = 255;
    g_scenery.billboards.insert(g_scenery.billboards.end(), size_t(count), hidden);
    return first;
}

// Candidates are tried in order: names built from the picture, then names built from the model,
// each with .seq, .png and then .ppm. For example, picture "@t/rock-repeat.png" with "_norm" tries
// "@t/rock_norm-repeat.seq" first, and picture "@t/rock.png" tries "@t/rock_norm.seq" first.
std::string statue_companion(const char* picture, const char* model, const char* kind)
{
    static const char* const kRepeatEnds[] = {"-repeat.png", "-repeat.ppm", "-repeat.seq"};
    static const char* const kExtensions[] = {".seq", ".png", ".ppm"};
    std::string candidate;
    if (!names_none(picture)) {
        bool repeats = false;
        for (const char* end : kRepeatEnds)
            repeats = repeats || ends_with(picture, end);
        if (repeats) {
            // The picture ends in "-repeat.xxx", so a '-' is always found here, and the stem ends
            // just before it.
            size_t stem = size_t(strrchr(picture, '-') - picture);
            for (const char* extension : kExtensions) {
                candidate.assign(picture, stem).append(kind).append("-repeat").append(extension);
                if (opens(candidate))
                    return candidate;
            }
        } else {
            for (const char* extension : kExtensions) {
                candidate.assign(picture, stem_length(picture)).append(kind).append(extension);
                if (opens(candidate))
                    return candidate;
            }
        }
    }
    if (!names_none(model)) {
        for (const char* extension : kExtensions) {
            candidate.assign(model, stem_length(model)).append(kind).append(extension);
            if (opens(candidate))
                return candidate;
        }
    }
    return std::string();
}

// Names are taken in the order model, picture, shape. If a later one fails, the statue is not
// added, but names taken before it stay in the name table.
int32_t add_statue(const Terrain* terrain, float x, float y, float z, float angle, const char* model,
                   const char* picture, const char* shape)
{
    float numbers[4] = {x, y, z, angle};
    if (!scenery_numbers_ok(numbers, 4) || int32_t(g_scenery.statues.size()) >= kMaxStatues)
        return -1;
    Statue s{};
    if (!take_name(model, &s.model) || !take_name(picture, &s.picture) || !take_name(shape, &s.shape_name))
        return -1;
    // Maps are looked for only for something that can be drawn.
    if (s.model >= 0) {
        std::string normal = statue_companion(picture, model, "_norm");
        std::string specular = statue_companion(picture, model, "_spec");
        // An empty companion name means none, so a statue without maps still gets -1 for each.
        if (!take_name(normal.c_str(), &s.normal_map) || !take_name(specular.c_str(), &s.specular_map))
            return -1;
    } else {
        s.normal_map = s.specular_map = -1;
    }

    if (s.shape_name >= 0) {
        // A disallowed shape name is treated like a missing file. It gets the same warning, and
        // the statue is still added with a null shape.
        s.shape = scenery_file_allowed(shape) ? shape_load(shape) : nullptr;
        if (!s.shape)
            race_message("Warning: missing shape file %.900s", shape);
    }

    s.position[0] = x;
    s.position[1] = ground_height(terrain, x, z) + y;
    s.position[2] = z;
    s.height_above_ground = y;
    s.angle = angle;
    if (angle >= kFacingAngle) {
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                s.axes[i][j] = i == j ? 1.0f : 0.0f;
        // The statue stands upright with identity axes. For example, an angle of 5 gives a facing
        // distance of 2^5 = 32; an angle above 64 is held at 64.
        s.facing_distance = std::exp2(std::min(angle, kMaxFacingExponent));
    } else {
        ground_axes(terrain, x, z, angle, s.axes);
    }
    g_scenery.statues.push_back(s);
    return int32_t(g_scenery.statues.size()) - 1;
}

void build_statue_cells(const Terrain& terrain)
{
    // Rebuilds from nothing with one collider per statue, in statue order, so collider i belongs
    // to statue i.
    statue_cells_clear(g_statue_cells);
    for (const Statue& s : g_scenery.statues) {
        StatueCollider collider{};
        dReal position[3];
        for (int i = 0; i < 3; i++)
            position[i] = collider.position[i] = s.position[i];
        // ODE's rotation is row-major 3 x 4 with the body's axes as columns.
        for (int row = 0; row < 3; row++) {
            for (int column = 0; column < 3; column++)
                collider.rotation[row * 4 + column] = s.axes[column][row];
            collider.rotation[row * 4 + 3] = 0.0;
        }
        // -1 means no rider has touched the statue yet.
        collider.last_touch_tic = -1;
        shape_instance_init(collider.shape, s.shape);
        shape_instance_place(collider.shape, position, collider.rotation);
        g_statue_cells.statues.push_back(std::move(collider));
    }
    statue_cells_build(g_statue_cells, terrain.extent);
}

int32_t digest_statue_models(Ripemd160& digest)
{
    std::unordered_set<int32_t> fed;
    int32_t count = 0;
    for (const Statue& s : g_scenery.statues) {
        // Each model number is fed once, at its first statue. Disallowed names and files that do
        // not open are skipped and are not counted.
        if (s.model < 0 || !fed.insert(s.model).second || !scenery_file_allowed(scenery_name(s.model)))
            continue;
        DataStream* stream = stream_open(scenery_name(s.model), "rb");
        if (!stream)
            continue;
        unsigned char buffer[16384];
        // Reads in 16 KiB chunks until a read returns 0.
        for (size_t got; (got = stream_read(stream, buffer, sizeof buffer)) > 0;)
            ripemd160_add(digest, buffer, got);
        stream_close(stream);
        count++;
    }
    return count;
}

int32_t camera_for_checkpoint(int32_t checkpoint)
{
    if (checkpoint < 0 || checkpoint >= kGateCameraEntries)
        return -1;
    int32_t camera = g_scenery.gate_camera[checkpoint];
    // A stored -1 passes this test and is returned as it is. A camera number beyond the cameras
    // now loaded gives -1.
    return camera < int32_t(g_scenery.cameras.size()) ? camera : -1;
}
