/*
 * Builds the GLSL text of every program at compile time and publishes it in a table indexed by
 * program slot. Shared pieces (the version header, the fragment precision line, fog, the tangent
 * frame and the sun terms) are written once. join splices them into one static char array per
 * shader stage, so kProgramSources only holds pointers into storage that lasts for the whole run.
 * Inside each joined source a piece must come after anything it reads, because GLSL needs a name
 * declared before its use. The two skinned-model programs share one vertex shader, whose outputs
 * are the inputs kTangentFrame declares.
 */
#include "render/shader_sources.h"

#include <array>
#include <cstddef>

namespace {

// Joins string literals at compile time, so each program's text is one
// contiguous source while the shared pieces are written once.
template <size_t... N>
constexpr std::array<char, (N + ...) - sizeof...(N) + 1> join(const char (&... parts)[N])
{
    // Sized for the parts with their terminators removed plus one final NUL: join("ab", "c") has N
    // of 3 and 2, so 3 + 2 - 2 + 1 = 4 characters, "abc" and the terminator. Value-initialised
    // because a constexpr function may not leave elements unset.
    std::array<char, (N + ...) - sizeof...(N) + 1> out{};
    // Write position into out, shared by every append call through the by-reference capture.
    size_t at = 0;
    auto append = [&](const char* part, size_t size) {
        // Stops one short of each literal's size, so its trailing NUL is not copied and the next
        // part starts where this one's text ends.
        for (size_t i = 0; i + 1 < size; ++i)
            out[at++] = part[i];
    };
    (append(parts, N), ...);
    // After all parts, at equals the array size minus one, so the single terminator lands in the
    // last element.
    out[at] = '\0';
    // Returned by value into a constexpr namespace-scope array, whose data() stays valid for the
    // program's life; the slot table at the end relies on that.
    return out;
}

// The first 18 characters are "#version 300 es\n//"; see the header.
constexpr char kHeader[] = "#version 300 es\n//#version 150\n#define MAX_BONE 32\n";

// Spliced right after kHeader in every fragment source, ahead of all float declarations, because a
// default precision statement only covers what follows it.
constexpr char kFragmentPrecision[] = R"(#ifdef GL_ES
precision mediump float;
#endif
)";

// Exponential fog, applied last to rgb: e^(-density * z) written as a power
// of two, with z the fragment's depth along the view.
constexpr char kFog[] = R"(
uniform vec3 u_fog_color;
uniform float u_fog_density;

vec3 apply_fog(vec3 rgb)
{
    float z = gl_FragCoord.z / gl_FragCoord.w;
    float factor = clamp(exp2(-1.4426950408889634 * u_fog_density * z), 0.0, 1.0);
    return mix(u_fog_color, rgb, factor);
}
)";

// The interpolated tangent frame of the skinned models and the normal map
// read through it. Interpolation leaves the frame skewed, so the tangent is
// made perpendicular to the normal again (Gram-Schmidt) before use.
constexpr char kTangentFrame[] = R"(
uniform sampler2D u_nmap;
in vec3 interp_normal;
in vec3 interp_tangent;
in vec3 interp_viewer;
in vec2 interp_texcoord;

vec3 perturbed_normal()
{
    vec3 n = normalize(interp_normal);
    vec3 t = normalize(interp_tangent - n * dot(n, interp_tangent));
    vec3 b = cross(n, t);
    vec3 m = texture(u_nmap, interp_texcoord).rgb * 2.0 - 1.0;
    return normalize(mat3(t, b, n) * m);
}
)";

// Sun lighting shared by the lit model and terrain programs: the diffuse
// factor and the cosine between the reflected view ray and the sun, both 0
// on the side facing away from the sun. Needs interp_viewer.
constexpr char kSunTerms[] = R"(
uniform vec3 u_light_position;
uniform vec4 u_ambient;
uniform vec3 u_diffuse;
uniform vec3 u_specular_color;

vec2 sun_terms(vec3 normal)
{
    vec3 l = u_light_position;
    float ndl = dot(normal, l);
    float rdl = max(dot(reflect(normalize(interp_viewer), normal), l), 0.0);
    if (ndl < 0.0)
        return vec2(0.0);
    return vec2(ndl, rdl);
}
)";

// --- "unlit": textured, vertex-coloured geometry ---------------------------

constexpr auto kUnlitVertex = join(kHeader, R"(
in vec4 vattr_position;
in vec4 vattr_color;
in vec4 vattr_texcoord;
uniform mat4 u_projection;
uniform mat4 u_modelview;
uniform mat4 u_texture0;
out vec4 interp_color;
out vec2 interp_texcoord;

void main()
{
    interp_color = vattr_color;
    // Through the texture matrix, so texture-matrix tricks of the
    // immediate-mode code keep working.
    interp_texcoord = (u_texture0 * vattr_texcoord).st;
    gl_Position = u_projection * (u_modelview * vattr_position);
    // OpenGL ES leaves the point size undefined unless the shader sets it.
    gl_PointSize = 1.0;
}
)");

// kFog comes before main so apply_fog is declared where it is called, and fog is applied after the
// vertex colour and texture are multiplied. Its only sampler, u_tex, stays on unit 0, so the
// program has no entry in the sampler unit table.
constexpr auto kUnlitFragment = join(kHeader, kFragmentPrecision, kFog, R"(
uniform sampler2D u_tex;
in vec4 interp_color;
in vec2 interp_texcoord;
out vec4 f_fragcolor;

void main()
{
    vec4 colour = interp_color * texture(u_tex, interp_texcoord);
    colour.rgb = apply_fog(colour.rgb);
    f_fragcolor = colour;
}
)");

// --- Skinned models: shared vertex shader of "norm_env" and "norm_spec_lit" ---

constexpr auto kSkinnedVertex = join(kHeader, R"(
in vec3 vattr_position;
in vec3 vattr_normal;
in vec2 vattr_texcoord;
in vec3 vattr_tangent;
in vec4 vattr_weights;
in vec4 vattr_bones;
uniform mat4 u_projection;
uniform mat4 u_modelview;
uniform int u_nbones;
uniform vec3 u_bone_c[MAX_BONE];
uniform vec3 u_bone_t[MAX_BONE];
uniform mat3 u_bone_r[MAX_BONE];
out vec3 interp_normal;
out vec3 interp_tangent;
out vec3 interp_viewer;
out vec2 interp_texcoord;

void main()
{
    // Right for rotations and uniform scales, which is all the models get.
    mat3 rotation = mat3(u_modelview);
    interp_texcoord = vattr_texcoord;
    if (u_nbones == 0) {
        vec4 eye = u_modelview * vec4(vattr_position, 1.0);
        interp_normal = normalize(rotation * vattr_normal);
        interp_tangent = normalize(rotation * vattr_tangent);
        interp_viewer = eye.xyz / eye.w;
        gl_Position = u_projection * eye;
        return;
    }
    // Four influences always: unused ones carry weight 0.
    vec3 position = vec3(0.0);
    vec3 normal = vec3(0.0);
    vec3 tangent = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        float weight = vattr_weights[i];
        int bone = clamp(int(vattr_bones[i]), 0, MAX_BONE - 1);
        mat3 r = u_bone_r[bone];
        position += (r * (vattr_position - u_bone_c[bone]) + u_bone_t[bone]) * weight;
        normal += (r * vattr_normal) * weight;
        tangent += (r * vattr_tangent) * weight;
    }
    vec4 eye = u_modelview * vec4(position, 1.0);
    interp_viewer = eye.xyz;
    interp_normal = normalize(rotation * normal);
    interp_tangent = normalize(rotation * tangent);
    gl_Position = u_projection * eye;
}
)");

// --- "norm_env": additive environment reflection pass ------------------------

constexpr auto kNormEnvFragment = join(kHeader, kFragmentPrecision, kTangentFrame, R"(
uniform sampler2D u_tex;
uniform mat3 u_envmat;
uniform vec3 u_specular_color;
out vec4 f_fragcolor;

void main()
{
    vec3 normal = perturbed_normal();
    vec3 v = normalize(u_envmat * reflect(interp_viewer, normal));
    // Polar map: straight up is the texture's centre, straight down its edge
    // circle, the angle from up divided by 2 pi along the horizontal
    // direction. Straight down has no horizontal direction; any will do.
    float horizontal = length(v.xz);
    vec2 direction = horizontal > 0.0 ? v.xz / horizontal : vec2(1.0, 0.0);
    vec2 tc = direction * (acos(clamp(v.y, -1.0, 1.0)) * 0.15915494309189535);
    f_fragcolor = texture(u_tex, tc + 0.5) * vec4(u_specular_color, 1.0);
}
)");

// --- "norm_spec_lit": normal-mapped, specular-lit models ----------------------

constexpr auto kNormSpecLitFragment =
    join(kHeader, kFragmentPrecision, kFog, kTangentFrame, kSunTerms, R"(
uniform sampler2D u_tex;
uniform sampler2D u_smap;
uniform float u_shininess;
out vec4 f_fragcolor;

void main()
{
    vec2 sun = sun_terms(perturbed_normal());
    vec4 colour = u_ambient;
    colour.rgb += u_diffuse * sun.x;
    colour *= texture(u_tex, interp_texcoord);
    if (colour.a < 0.75)
        discard;
    vec4 specular = texture(u_smap, interp_texcoord);
    specular.rgb *= u_specular_color;
    // A specular map alpha of 1 means "use the material's shininess".
    float exponent = specular.a * 128.0 + 0.125;
    if (exponent >= 127.875)
        exponent = u_shininess;
    colour.rgb += specular.rgb * pow(sun.y, exponent);
    colour.rgb = apply_fog(colour.rgb);
    f_fragcolor = colour;
}
)");

// --- "terrain_normals": the ground's normal-and-light texture ---------------

constexpr auto kTerrainNormalsVertex = join(kHeader, R"(
in vec4 vattr_position;
in vec4 vattr_texcoord;
uniform mat4 u_projection;
uniform mat4 u_modelview;
uniform mat4 u_texture1;
out vec2 interp_tc;
out vec2 interp_texcoord;

void main()
{
    vec4 shadow = u_texture1 * vattr_position;
    interp_tc = shadow.xy / shadow.w;
    interp_texcoord = vattr_texcoord.st;
    gl_Position = u_projection * (u_modelview * vattr_position);
}
)");

// Writes the layout that the detail lookup in kTerrainFragment expects: x in red, the light factor
// (one minus the shadow red) in green, z in blue, each mapped from -1..1 to 0..1, with the
// vertical component dropped. Capping the horizontal length at 126/128 keeps the rebuilt vertical
// at least sqrt(1 - 0.969), about 0.18. Example: n = (1, 0, 0) becomes (0.984, 0, 0) and is stored
// as red 0.992.
constexpr auto kTerrainNormalsFragment = join(kHeader, kFragmentPrecision, R"(
uniform sampler2D u_tex;
uniform sampler2D u_shadows;
in vec2 interp_tc;
in vec2 interp_texcoord;
out vec4 f_fragcolor;

void main()
{
    // Decals are drawn turned on the ground; the screen-space slope of s
    // gives the turn, which is applied to the decal's horizontal normal.
    vec2 ds = vec2(dFdx(interp_texcoord.s), -dFdy(interp_texcoord.s));
    float slope = length(ds);
    vec2 column0 = slope > 0.0 ? ds / slope : vec2(1.0, 0.0);
    mat2 turn = mat2(column0, vec2(-column0.y, column0.x));

    vec4 decal = texture(u_tex, interp_texcoord);
    // Stored with green and blue swapped: r, g, b are x, z, y.
    vec3 n = decal.rbg * 2.0 - 1.0;
    n.x = -n.x;
    n.xz = n.xz * turn;
    float light = 1.0 - texture(u_shadows, interp_tc).r;

    n = normalize(n);
    const float kMaxHorizontal = 126.0 / 128.0;
    if (n.x * n.x + n.z * n.z > kMaxHorizontal * kMaxHorizontal) {
        n.y = 0.0;
        n = normalize(n) * kMaxHorizontal;
    }
    // The vertical component is rebuilt from the horizontal pair by "terrain".
    f_fragcolor = vec4((n.x + 1.0) * 0.5, light, (n.z + 1.0) * 0.5, decal.a);
}
)");

// --- "terrain": the displaced, lit heightfield ---------------------------------
// Heights and sample coordinates stay in high precision: medium precision
// cannot hold sample numbers of a large terrain or small height differences.

constexpr auto kTerrainVertex = join(kHeader, R"(
in vec4 vattr_position;
uniform mat4 u_projection;
uniform mat4 u_modelview;
uniform highp sampler2D u_heights;
uniform float u_heights_dim_inv;
uniform float u_spacing;
uniform float u_spacing_inv;
uniform float u_texscale;
uniform float u_meshscale;
uniform vec2 u_texoffset;
uniform vec2 u_meshoffset;
out vec2 interp_texcoord;
out vec2 interp_hcoord;
out vec3 interp_viewer;
// A varying rather than a uniform, so it reaches the fragment shader at its
// default medium precision under OpenGL ES.
out mat3 interp_modelview;

void main()
{
    vec2 v = vattr_position.xy * u_meshscale + u_meshoffset;
    interp_texcoord = (v + u_texoffset) * u_texscale;
    // Snapped to the nearest height sample so neighbouring patches of
    // different detail meet without cracks.
    vec2 h = floor(v * u_spacing_inv + 0.5);
    interp_hcoord = h;
    float height = textureLod(u_heights, (h + 0.5) * u_heights_dim_inv, 0.0).r;
    vec4 eye = u_modelview * vec4(h.x * u_spacing, height, h.y * u_spacing, 1.0);
    interp_viewer = eye.xyz / eye.w;
    interp_modelview = mat3(u_modelview);
    gl_Position = u_projection * eye;
}
)");

// The inputs are declared in a chunk of their own ahead of kFog and kSunTerms because sun_terms
// reads interp_viewer. kTangentFrame is left out: its u_nmap and interp_texcoord would clash with
// the declarations here, and the terrain builds its frame from the heights instead.
constexpr auto kTerrainFragment = join(kHeader, kFragmentPrecision, R"(
in vec2 interp_texcoord;
in highp vec2 interp_hcoord;
in vec3 interp_viewer;
in mat3 interp_modelview;
)", kFog, kSunTerms, R"(
uniform sampler2D u_tex;
uniform sampler2D u_nmap;
uniform sampler2D u_smap;
uniform highp sampler2D u_heights;
uniform highp float u_heights_dim_inv;
uniform highp float u_spacing;
out vec4 f_fragcolor;

highp float height_at(highp vec2 offset)
{
    return texture(u_heights, (interp_hcoord + offset + 0.5) * u_heights_dim_inv).r;
}

void main()
{
    // Ground normal from heights half a sample away on each side.
    highp float north = height_at(vec2(0.0, -0.5));
    highp float south = height_at(vec2(0.0, 0.5));
    highp float east = height_at(vec2(0.5, 0.0));
    highp float west = height_at(vec2(-0.5, 0.0));
    highp vec3 x_axis = vec3(u_spacing, east - west, 0.0);
    highp vec3 z_axis = vec3(0.0, south - north, u_spacing);
    vec3 ground = normalize(cross(z_axis, x_axis));

    // A frame standing on the ground normal.
    vec3 r1 = ground;
    vec3 r2 = normalize(cross(vec3(1.0, 0.0, 0.0), r1));
    vec3 r0 = cross(r1, r2);

    // The detail texture holds the horizontal normal in red and blue and
    // the light factor in green.
    vec4 detail = texture(u_nmap, interp_texcoord);
    float light = detail.g;
    vec3 n;
    n.x = detail.r * 2.0 - 1.0;
    n.z = detail.b * 2.0 - 1.0;
    n.y = sqrt(max(1.0 - n.z * n.z - n.x * n.x, 0.0));
    n = normalize(interp_modelview * (mat3(r0, r1, r2) * n));

    vec2 sun = sun_terms(n);
    vec4 colour = u_ambient;
    colour.rgb += u_diffuse * sun.x * light;
    colour *= texture(u_tex, interp_texcoord);
    vec4 specular = texture(u_smap, interp_texcoord);
    float exponent = specular.g * 128.0 + 0.125;
    colour.rgb += specular.r * u_specular_color * pow(sun.y, exponent) * light;
    colour.rgb = apply_fog(colour.rgb);
    f_fragcolor = colour;
}
)");

// --- "tilemap": a flat surface tiled through a tile index map ------------------

constexpr auto kTilemapVertex = join(kHeader, R"(
in vec4 vattr_position;
uniform mat4 u_projection;
uniform mat4 u_modelview;
uniform float u_spacing_inv;
out vec2 interp_tilecoord;

void main()
{
    // One tile spans two grid spacings.
    interp_tilecoord = vattr_position.xz * u_spacing_inv * 0.5;
    gl_Position = u_projection * (u_modelview * vattr_position);
}
)");

// Example with u_atlas_dim_inv = 1/16, sixteen cells a side: tile number 37 gives fract(37/16) =
// 0.3125, column 5, and floor(2.3125)/16 = 0.125, row 2. The cell spans a = 0.0625, and f,
// squeezed into 0.0625..0.9375, picks a point inside it.
constexpr auto kTilemapFragment = join(kHeader, kFragmentPrecision, R"(
uniform sampler2D u_tex;
uniform mediump sampler2D u_tilemap;
uniform highp float u_tilemap_dim_inv;
uniform highp float u_atlas_dim_inv;
in highp vec2 interp_tilecoord;
out vec4 f_fragcolor;

void main()
{
    highp vec2 tile = floor(interp_tilecoord);
    highp vec2 f = interp_tilecoord - tile;
    // The tile number is a byte: high bits the atlas row, low bits the
    // column. Rounded, since the texel comes back as a fraction of 255.
    highp float number = floor(texture(u_tilemap, (tile + 0.5) * u_tilemap_dim_inv).r * 255.0 + 0.5);
    highp float a = u_atlas_dim_inv;
    highp vec2 atlas = vec2(fract(number * a), floor(number * a) * a);
    // Only the middle seven eighths of a cell, so neighbours never bleed in.
    f = f * 0.875 + 0.0625;
    f_fragcolor = texture(u_tex, atlas + f * a);
}
)");

}  // namespace

// Entries are read by index, from 1 up to kProgramSlotCount - 1, so their order must match the
// slot numbers shaders.cpp uses, such as kProgramNormEnv. The two skinned programs point at the
// same vertex text and differ only in their fragment source.
const ProgramSource kProgramSources[kProgramSlotCount] = {
    {nullptr, nullptr, nullptr},
    {"unlit", kUnlitVertex.data(), kUnlitFragment.data()},
    {"norm_env", kSkinnedVertex.data(), kNormEnvFragment.data()},
    {"norm_spec_lit", kSkinnedVertex.data(), kNormSpecLitFragment.data()},
    {"terrain_normals", kTerrainNormalsVertex.data(), kTerrainNormalsFragment.data()},
    {"terrain", kTerrainVertex.data(), kTerrainFragment.data()},
    {"tilemap", kTilemapVertex.data(), kTilemapFragment.data()},
};
