/*
 * Holds one fixed table of what each material does and turns it into the track's surface types,
 * the "tileinfo" text and the "tilemap" bytes. surface_types walks the table in order and makes
 * one type per look, so each material's types sit together and a look's tile number is its
 * material's first number plus the look index. tileinfo_text writes a block per type from its
 * material's row. tilemap_bytes must get the same type list, because it searches that list for
 * each material's first number before picking looks tile by tile. The texture names come from
 * surface_texture_name, which the ground textures are stored under as well.
 */
#include "surfaces.h"

#include "noise.h"

#include <cstdio>

namespace {

// One point of the grip curve, written as a "friction mu speed" line.
struct FrictionPoint {
    double mu, speed;  // grip at a slip speed in ft/s
};

// One point of the rolling resistance curve, written as a "roll_resist g f speed" line.
struct RollPoint {
    double g, f, speed;  // lbf per wheel on the surface and with the tyre fully pressed in, at a speed in ft/s
};

// A "keyword value" line of the tileinfo block; the value is printed with %g, so 1.0 comes out as
// "1" and -0.6 as "-0.6".
struct ErodeValue {
    const char* keyword;
    double value;
};

// Written as an "erode_limit depth scale1 scale2" line, one per entry in the order listed.
struct ErodeLimit {
    double depth, scale1, scale2;
};

// Everything a material does, in the units of "tileinfo".
struct MaterialTraits {
    Material material;
    const char* name;
    // The number of looks; surface_types makes this many types for the material and the ground
    // textures are painted this many times.
    int variants;
    std::vector<FrictionPoint> friction;
    std::vector<RollPoint> roll;
    std::vector<ErodeValue> erode;
    std::vector<ErodeLimit> limits;
    std::vector<const char*> roost;
    std::vector<const char*> treadmarks;
};

// Grip falls as the tyre slides faster; knobbies bite best in loam, less on
// hard and loose ground, least on grass. Rolling resistance is a few pounds
// per wheel on firm ground, several times that in sand. Soft ground digs
// deeper, wider and throws its dirt further; concrete does not dig at all.
const std::vector<MaterialTraits>& materials()
{
    // Built once on first call. Its row order fixes the tile numbers: loam 0 to 2, hardpack 3 to
    // 5, sand 6 to 8, grass 9 to 12, concrete 13 and 14.
    static const std::vector<MaterialTraits> table = {
        {kLoam, "loam", 3,
         {{1.15, 1.0}, {1.05, 8.0}, {0.9, 25.0}, {0.8, 60.0}},
         {{5.0, 15.0, 1.0}, {6.0, 18.0, 80.0}},
         {{"erode_depth", 1.0}, {"erode_radius", 1.6}, {"erode_inner_depth", 0.25}, {"erode_inner_radius", 0.7},
          {"erode_displacement", 1.5}, {"erode_min_slope", -0.6}, {"erode_max_slope", 0.6},
          {"erode_downhill_scale", 0.2}},
         {{0.0, 1.0, 1.0}, {0.4, 0.7, 0.8}, {0.9, 0.25, 0.35}, {1.3, 0.0, 0.0}},
         {"texture=@roost.png count=5 dig=1 slip_threshold=4 size=0.18 grow=1.5 drag=0.4 r=92 g=70 b=52 a=255 fade_a=-160",
          "texture=@roost.png count=2 dig=0.6 slip_threshold=6 size=0.4 grow=5 drag=1.6 vscale=0.7 r=150 g=128 b=100 a=120 fade_a=-120"},
         {"texture=@ground/tread.png size=0.8 aspect=3 spacing=2.4 slip_threshold=6",
          "texture=@ground/tread.png size=0.55 aspect=4.5 spacing=2.5"}},
        {kHardpack, "hardpack", 3,
         {{1.05, 1.0}, {0.92, 8.0}, {0.75, 25.0}, {0.68, 60.0}},
         {{3.0, 9.0, 1.0}, {4.0, 11.0, 80.0}},
         {{"erode_depth", 0.35}, {"erode_radius", 1.4}, {"erode_inner_depth", 0.1}, {"erode_inner_radius", 0.6},
          {"erode_displacement", 1.2}, {"erode_lower", 70.0}},
         {{0.0, 1.0, 1.0}, {0.2, 0.4, 0.5}, {0.45, 0.0, 0.0}},
         {"texture=@roost.png count=2 dig=0.8 slip_threshold=5 size=0.12 grow=1 drag=0.4 r=130 g=108 b=82 a=255 fade_a=-180",
          "texture=@roost.png count=3 dig=0.5 slip_threshold=4 size=0.5 grow=6 drag=1.8 vscale=0.6 r=175 g=155 b=125 a=110 fade_a=-100"},
         {"texture=@ground/tread.png size=0.55 aspect=4.5 spacing=2.5 slip_threshold=3"}},
        {kSand, "sand", 3,
         {{0.85, 1.0}, {0.8, 8.0}, {0.72, 25.0}, {0.68, 60.0}},
         {{18.0, 45.0, 1.0}, {24.0, 60.0, 80.0}},
         {{"erode_depth", 1.8}, {"erode_radius", 2.2}, {"erode_inner_depth", 0.4}, {"erode_inner_radius", 0.9},
          {"erode_displacement", 1.8}, {"erode_min_slope", -0.9}, {"erode_max_slope", 0.9},
          {"erode_downhill_scale", 0.5}, {"erode_off_speed", 4.0}, {"erode_on_speed", 8.0},
          {"erode_slip_upper", 4.0}, {"erode_slip_scale", 2.0}, {"erode_lateral_scale", 1.4}},
         {{0.0, 1.0, 1.0}, {0.8, 0.7, 0.8}, {1.6, 0.2, 0.3}},
         {"texture=@roost.png count=9 dig=1.2 slip_threshold=2.5 size=0.14 grow=1 drag=0.5 r=200 g=178 b=130 a=255 fade_a=-200",
          "texture=@roost.png count=4 dig=0.7 slip_threshold=3 size=0.3 grow=4 drag=1.2 vscale=0.8 r=215 g=196 b=150 a=150 fade_a=-200"},
         {"texture=@ground/tread.png size=0.75 aspect=3.3 spacing=2.5"}},
        {kGrass, "grass", 4,
         {{0.8, 1.0}, {0.68, 8.0}, {0.55, 25.0}, {0.5, 60.0}},
         {{5.0, 14.0, 1.0}, {6.0, 16.0, 80.0}},
         {{"erode_depth", 0.3}, {"erode_radius", 1.5}, {"erode_inner_depth", 0.08}, {"erode_inner_radius", 0.6},
          {"erode_displacement", 1.0}, {"erode_lower", 80.0}},
         {{0.0, 1.0, 1.0}, {0.12, 0.3, 0.3}, {0.25, 0.0, 0.0}},
         {"texture=@roost.png count=3 dig=0.8 slip_threshold=5 size=0.2 grow=1 drag=0.6 r=70 g=88 b=40 a=255 fade_a=-150",
          "texture=@roost.png count=1 dig=1 slip_threshold=7 size=0.16 grow=1.5 drag=0.4 r=95 g=72 b=50 a=255 fade_a=-160"},
         {"texture=@ground/tread.png size=0.55 aspect=4.5 spacing=2.5 slip_threshold=2.5"}},
        {kConcrete, "concrete", 2,
         {{1.0, 1.0}, {0.95, 8.0}, {0.8, 25.0}, {0.7, 60.0}},
         {{2.5, 6.0, 1.0}, {3.0, 7.0, 80.0}},
         {{"erode_depth", 0.0}, {"erode_inner_depth", 0.0}},
         {{0.0, 0.0, 0.0}},
         {"texture=@roost.png count=0.5 dig=0.5 slip_threshold=8 size=0.3 grow=6 drag=2 vscale=0.5 r=180 g=176 b=168 a=90 fade_a=-150"},
         {}},
    };
    return table;
}

// A linear search of five rows; a material with no row, such as kMaterialCount, gets the first
// row's (loam's) traits.
const MaterialTraits& traits_of(Material material)
{
    for (const MaterialTraits& traits : materials())
        if (traits.material == material)
            return traits;
    return materials().front();
}

// Formats up to three numbers; a format with fewer %g ignores the trailing arguments. Output
// longer than 199 characters is cut off by snprintf.
void append(std::string& text, const char* format, double a, double b = 0.0, double c = 0.0)
{
    char line[200];
    snprintf(line, sizeof line, format, a, b, c);
    text += line;
}

}  // namespace

int material_variants(Material material)
{
    return traits_of(material).variants;
}

const char* material_name(Material material)
{
    return traits_of(material).name;
}

std::string surface_texture_name(Material material, int variant)
{
    // Looks are numbered from 1 in names: loam with variant 0 gives "ground/loam1-repeat.png".
    return std::string("ground/") + material_name(material) + std::to_string(variant + 1) + "-repeat.png";
}

// E.g. the first type is named "loam1" with texture "@ground/loam1-repeat.png", material kLoam and
// variant 0.
std::vector<TileType> surface_types()
{
    std::vector<TileType> types;
    for (const MaterialTraits& traits : materials()) {
        for (int v = 0; v < traits.variants; v++) {
            TileType type;
            type.name = std::string(traits.name) + std::to_string(v + 1);
            type.texture = "@" + surface_texture_name(traits.material, v);
            type.material = traits.material;
            type.variant = v;
            types.push_back(type);
        }
    }
    return types;
}

// Every type of a material gets the same lines apart from name and texture; concrete has no
// treadmark lines because its list is empty.
Bytes tileinfo_text(const std::vector<TileType>& types)
{
    std::string text;
    for (const TileType& type : types) {
        const MaterialTraits& traits = traits_of(type.material);
        text += "name " + type.name + "\n";
        text += "texture " + type.texture + "\n";
        for (const FrictionPoint& point : traits.friction)
            append(text, "friction %g %g\n", point.mu, point.speed);
        for (const RollPoint& point : traits.roll)
            append(text, "roll_resist %g %g %g\n", point.g, point.f, point.speed);
        for (const char* roost : traits.roost)
            text += std::string("roost ") + roost + "\n";
        for (const char* mark : traits.treadmarks)
            text += std::string("treadmark ") + mark + "\n";
        // The lambda turns the value into %g text so it can be joined to the keyword with string
        // concatenation.
        for (const ErodeValue& value : traits.erode)
            text += std::string(value.keyword) + " " + [&] {
                char number[32];
                snprintf(number, sizeof number, "%g", value.value);
                return std::string(number);
            }() + "\n";
        for (const ErodeLimit& limit : traits.limits)
            append(text, "erode_limit %g %g %g\n", limit.depth, limit.scale1, limit.scale2);
        // "addtile" closes the block, after every property line of the type, and a blank line
        // separates it from the next.
        text += "addtile\n\n";
    }
    return bytes_of(text);
}

Bytes tilemap_bytes(const ShapedTrack& track, const std::vector<TileType>& types, uint32_t seed)
{
    // First type number of each material.
    int first[kMaterialCount] = {};
    // Scans for the lowest index with this material; a material absent from the list maps to type
    // 0.
    for (int m = 0; m < kMaterialCount; m++) {
        first[m] = -1;
        for (size_t i = 0; i < types.size(); i++)
            if (types[i].material == m && first[m] < 0)
                first[m] = int(i);
        if (first[m] < 0)
            first[m] = 0;
    }
    // One byte per tile, so a type number above 255 would not fit; the loops below fill rows ×
    // columns of a square grid of track.tiles a side.
    Bytes out(track.materials.size());
    for (int r = 0; r < track.tiles; r++) {
        for (int c = 0; c < track.tiles; c++) {
            size_t index = size_t(r) * size_t(track.tiles) + size_t(c);
            Material material = Material(track.materials[index]);
            int variants = material_variants(material);
            // Grass changes over tens of feet (drier on the rises), dirt over a few.
            double scale = material == kGrass ? 14.0 : 4.0;
            // Offsetting the seed by the material makes each material's field independent, so
            // tiles of two materials never share a pattern.
            double field = 0.5 + 0.5 * fractal_noise(c / scale, r / scale, seed + uint32_t(material) * 131u, 2, 0.5);
            // A per-tile offset in [-0.5, 0.5) that blurs the borders between looks; its seed is
            // the same for every material.
            double jitter = double(hash_point(c, r, seed + 977u)) / 4294967296.0 - 0.5;
            // E.g. loam (3 looks), field 0.6 and jitter 0.3 give 1.8 + 0.27 = 2.07, so look 2.
            double pick = field * variants + 0.9 * jitter;
            // Negative picks are clamped to look 0, and truncation takes the whole part of the
            // rest.
            int variant = int(pick < 0.0 ? 0.0 : pick);
            // A pick at or above the look count, possible when the field nears 1 and the jitter is
            // positive, clamps to the last look.
            variant = variant >= variants ? variants - 1 : variant;
            out[index] = static_cast<unsigned char>(first[material] + variant);
        }
    }
    return out;
}
