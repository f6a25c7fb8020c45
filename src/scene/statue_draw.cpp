/*
 * Draws statues in two passes. The lit pass binds each statue's colour, normal and specular
 * textures and draws it with the lit program under alpha blending. A second, additive pass runs
 * only if some drawn model needs reflections and the settings allow it; it uses the environment
 * picture on unit 0. Both passes choose statues with the same test and place each one the same
 * way, so the reflection pass covers only statues the lit pass drew. Every bind is counted both in
 * the returned stats and in the wrapper's global counter.
 */
#include "scene/statue_draw.h"

#include "race/scenery.h"
#include "render/gl_wrapper.h"
#include "render/model_draw.h"

#include <algorithm>
#include <cmath>

namespace {

// Callers compare squared distances against squared limits, so no square root is taken.
float distance_squared_to(const float a[3], const float b[3])
{
    float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Leaves `unit` active; the draw code switches back to unit 0 before each draw.
void bind_unit(int unit, uint32_t texture)
{
    slglActiveTexture(GL_TEXTURE0 + GLenum(unit));
    slglBindTexture(GL_TEXTURE_2D, texture);
}

// Pushes the statue's place and rotation; the caller pops.
void place(const Statue& s, const SceneEye& eye, const StatueSettings& settings)
{
    // The facing choice is made afresh on every call, from the same inputs in both passes, so a
    // statue turns the same way in each.
    float d2 = distance_squared_to(s.position, eye.position);
    bool facing = statue_faces_camera(s.facing_distance, d2, settings.lod_scale, settings.lod_bias);
    float rotation[16];
    statue_rotation(s, facing, eye.position, rotation);
    slglPushMatrix();
    slglTranslate(s.position[0], s.position[1], s.position[2]);
    slglMultMatrix(rotation);
    slglColor(1, 1, 1, 1);
}

// Null model or zero colour texture excludes the statue before the distance cull is tried.
bool drawable(const Statue& s, const StatueLook& look, const SceneEye& eye, const StatueSettings& settings)
{
    if (!look.model || !look.colour)
        return false;
    return !statue_skipped(settings.model_detail, distance_squared_to(s.position, eye.position));
}

}  // namespace

bool statue_skipped(float model_detail, float distance_squared)
{
    // Above detail 10 nothing is culled. Example: detail 2 gives limit 80, so a statue is skipped
    // when distance_squared exceeds 6400, that is, farther than 80 units.
    if (model_detail > 10.0f)
        return false;
    float limit = 20.0f * model_detail * model_detail;
    return distance_squared > limit * limit;
}

bool statue_faces_camera(float facing_distance, float distance_squared, float lod_scale, float lod_bias)
{
    // Written as a negation so that a NaN facing distance also keeps the statue's own rotation.
    if (!(facing_distance > 0.0f))
        return false;
    // Example: facing distance 100, bias 20 and scale 1 give a reach of 80, so the statue faces
    // the camera once it is more than 80 units away.
    float reach = facing_distance - lod_bias;
    return distance_squared * lod_scale * lod_scale > reach * reach;
}

void statue_rotation(const Statue& s, bool facing, const float camera[3], float out[16])
{
    // Starts from the identity, since indices 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix.
    for (int i = 0; i < 16; i++)
        out[i] = i % 5 == 0 ? 1.0f : 0.0f;
    if (facing) {
        float dx = camera[0] - s.position[0], dz = camera[2] - s.position[2];
        float length = std::sqrt(dx * dx + dz * dz);
        // Right above the statue any heading will do.
        float sine = length > 1e-6f ? dx / length : 0.0f;
        // Column-major, so out[0..2] is the first column (cos, 0, -sin) and out[8..10] the third
        // (sin, 0, cos). Example: a camera straight along +x gives sine 1 and cosine 0, so the
        // third axis becomes (1, 0, 0).
        float cosine = length > 1e-6f ? dz / length : 1.0f;
        // A turn about +y by atan2(dx, dz): the third axis becomes (dx, 0, dz).
        out[0] = cosine;
        out[2] = -sine;
        out[8] = sine;
        out[10] = cosine;
        return;
    }
    // Each of the statue's axes fills one column of the upper 3 x 3; the translation and the last
    // row stay from the identity.
    for (int column = 0; column < 3; column++)
        for (int row = 0; row < 3; row++)
            out[column * 4 + row] = s.axes[column][row];
}

StatueStats statues_draw(const std::vector<Statue>& statues, const std::vector<StatueLook>& looks,
                         const SceneEye& eye, const StatueSettings& settings)
{
    StatueStats stats{0, 0};
    // Extra entries in the longer vector are ignored.
    size_t n = std::min(statues.size(), looks.size());
    if (n == 0)
        return stats;
    auto count_bind = [&stats] {
        g_slgl.stats.texture_changes++;
        stats.texture_changes++;
    };

    // Lit pass.
    slglUseProgram(kProgramNormSpecLit);
    slglEnable(GL_BLEND);
    slglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The colour texture is rebound only when it differs from the previous drawn statue's.
    // Starting at 0 forces the first bind, because drawable rejects a zero colour.
    uint32_t colour = 0;
    bool any_reflective = false;
    for (size_t i = 0; i < n; i++) {
        const Statue& s = statues[i];
        const StatueLook& look = looks[i];
        if (!drawable(s, look, eye, settings))
            continue;
        if (look.colour != colour) {
            bind_unit(0, look.colour);
            colour = look.colour;
            count_bind();
        }
        // Normal and specular maps are bound for every statue, with a fallback texture when the
        // statue has none, and each bind is counted.
        bind_unit(1, look.normal_map ? look.normal_map : g_slgl.flat_normal_texture);
        count_bind();
        bool own_specular = look.specular_map != 0;
        bind_unit(2, own_specular ? look.specular_map : g_slgl.white_texture);
        count_bind();
        // Unit 0 must be active again before the matrix and draw calls.
        slglActiveTexture(GL_TEXTURE0);
        place(s, eye, settings);
        model_draw_lit(look.model, s.position, nullptr, own_specular);
        slglPopMatrix();
        stats.drawn++;
        // Records whether the reflection pass has anything to draw; only drawn statues can set it.
        any_reflective = any_reflective || model_needs_reflections(look.model);
    }

    // Reflection pass: the environment added on where the material says.
    bind_unit(2, 0);
    bind_unit(1, 0);
    if (any_reflective && settings.reflections && settings.environment) {
        slglUseProgram(kProgramNormEnv);
        // ONE, ONE adds the environment's colour onto what the lit pass left.
        slglBlendFunc(GL_ONE, GL_ONE);
        bind_unit(0, settings.environment);
        count_bind();
        for (size_t i = 0; i < n; i++) {
            const Statue& s = statues[i];
            const StatueLook& look = looks[i];
            if (!drawable(s, look, eye, settings) || !model_needs_reflections(look.model))
                continue;
            bind_unit(1, look.normal_map ? look.normal_map : g_slgl.flat_normal_texture);
            count_bind();
            slglActiveTexture(GL_TEXTURE0);
            place(s, eye, settings);
            model_draw_reflections(look.model, s.position, nullptr);
            slglPopMatrix();
        }
        bind_unit(1, 0);
    }
    // Restores the state callers expect: unit 0 active, standard alpha blend function, blending
    // off, and "unlit" current.
    slglActiveTexture(GL_TEXTURE0);
    slglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    slglDisable(GL_BLEND);
    slglUseProgram(kProgramUnlit);
    return stats;
}
