/*
 * Draws one rider per call. It copies each simulated body's transform into a matrix, chooses the
 * parts to show from the view and the crash state, and computes the skinned pose only when some
 * rider body is shown. It then runs a lit pass, and an additive reflection pass when an
 * environment texture is set and the model scene allows environment mapping. view_groups lists the
 * parts of each material group, draw_pass binds each group's textures, and draw_part picks each
 * part's matrix by its placement. Robot path markers and number plate textures, coloured from the
 * bike picture's info text, are also made here.
 */
#include "scene/rider_draw.h"

#include "render/font.h"
#include "render/gl_wrapper.h"
#include "render/model_draw.h"
#include "render/texture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

RiderDrawState g_rider_draw{};

namespace {

// A part model, the body it rides on (or the pose's own place for the
// rider's models), and whether it is skinned with the rider pose.
enum class Placement { body, rider_pose, head };
struct PartDraw {
    int32_t model;      // BikeModel
    int32_t body;       // BikeBody, for Placement::body
    Placement placement;
};

// ODE keeps rotations as 3 x 4 rows; the GL wants column-major 4 x 4.
void body_matrix(dBodyID body, float m[16])
{
    // Transposes ODE's row-major 3 x 4 rotation into the upper 3 x 3 of a column-major matrix:
    // r[1] (row 0, column 1) lands in m[4].
    const dReal* r = dBodyGetRotation(body);
    const dReal* p = dBodyGetPosition(body);
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++)
            m[col * 4 + row] = float(r[row * 4 + col]);
    m[3] = m[7] = m[11] = 0.0f;
    m[12] = float(p[0]);
    m[13] = float(p[1]);
    m[14] = float(p[2]);
    m[15] = 1.0f;
}

void bind_unit(int unit, uint32_t texture)
{
    // Switches the active unit as well, so the last unit bound stays active.
    slglActiveTexture(GL_TEXTURE0 + GLenum(unit));
    slglBindTexture(GL_TEXTURE_2D, texture);
    ++g_slgl.stats.texture_changes;
}

// Colour, normal map and specular map of one material; the flat normal and
// the white specular stand in for maps a picture does not have.
bool bind_material(uint32_t colour, uint32_t normal, uint32_t specular)
{
    // Unit 0 goes last, so it is the active unit afterwards.
    bind_unit(2, specular ? specular : g_slgl.white_texture);
    bind_unit(1, normal ? normal : g_slgl.flat_normal_texture);
    bind_unit(0, colour ? colour : g_slgl.white_texture);
    // Tells model_draw_lit whether the material has its own specular map.
    return specular != 0;
}

// Scratch state for one rider's draw: body matrices and the pose.
struct Frame {
    const RiderSlot* rider;
    RiderPose pose;
    bool posed;
    float matrix[kBikeBodyCount][16];
};

void draw_part(Frame& f, const PartDraw& part, bool reflections, bool own_specular)
{
    const Model* model = model_from_handle(f.rider->parts.model[part.model]);
    if (!model)
        return;
    // The reflection pass skips models that model_needs_reflections reports as needing none.
    if (reflections && !model_needs_reflections(model))
        return;
    const float* m = nullptr;
    const BonePose* bones = nullptr;
    switch (part.placement) {
    case Placement::body:
        m = f.matrix[part.body];
        break;
    // Rider-pose and head parts are added only when rider_body or first_person_body is set, which
    // is when f.posed is true, so f.pose has always been computed for them.
    case Placement::rider_pose:
        m = f.pose.body_matrix;
        bones = &f.pose.bones;
        break;
    case Placement::head:
        m = f.pose.head_matrix;
        break;
    }
    // The matrix's translation column serves as the model's world position.
    const float position[3] = {m[12], m[13], m[14]};
    slglPushMatrix();
    slglMultMatrix(m);
    if (reflections)
        model_draw_reflections(model, position, bones);
    else
        model_draw_lit(model, position, bones, own_specular);
    slglPopMatrix();
}

// One material's group of parts in drawing order.
struct Group {
    int32_t texture;  // BikeTexture, or -1 for the plate
    // Four is the bike group's largest count: frame, fork upper, fork lower and swingarm.
    PartDraw parts[4];
    int32_t count;
};

// The parts of each group that this view draws, in the order they are drawn.
int32_t view_groups(const RiderDrawParts& p, bool reflections, Group out[5])
{
    // All five groups are always returned, and some may be empty.
    int32_t n = 0;
    Group bike{kTextureBike, {}, 0};
    bike.parts[bike.count++] = {kModelFrame, kBodyFrame, Placement::body};
    bike.parts[bike.count++] = {kModelForkUpper, kBodyForkUpper, Placement::body};
    if (!reflections || p.fork_lower_reflections)
        bike.parts[bike.count++] = {kModelForkLower, kBodyForkLower, Placement::body};
    if (p.swingarm)
        bike.parts[bike.count++] = {kModelSwingarm, kBodySwingarm, Placement::body};
    out[n++] = bike;

    Group wheels{kTextureWheel, {}, 0};
    if (!reflections || p.front_wheel_reflections)
        wheels.parts[wheels.count++] = {kModelFrontWheel, kBodyFrontWheel, Placement::body};
    if (p.rear_wheel)
        wheels.parts[wheels.count++] = {kModelRearWheel, kBodyRearWheel, Placement::body};
    out[n++] = wheels;

    Group gear{kTextureRider, {}, 0};
    // Either the outside body or the first-person body, never both.
    if (p.rider_body)
        gear.parts[gear.count++] = {kModelRider, kBodyRider, Placement::rider_pose};
    else if (p.first_person_body)
        gear.parts[gear.count++] = {kModelRiderFirstPerson, kBodyRider, Placement::rider_pose};
    out[n++] = gear;

    Group helmet{kTextureHead, {}, 0};
    if (p.rider_body)
        helmet.parts[helmet.count++] = {kModelHead, kBodyRider, Placement::head};
    out[n++] = helmet;

    Group plate{-1, {}, 0};
    plate.parts[plate.count++] = {kModelFrontPlate, kBodyForkUpper, Placement::body};
    plate.parts[plate.count++] = {kModelSidePlates, kBodyFrame, Placement::body};
    if (p.rider_body)
        plate.parts[plate.count++] = {kModelRiderPlate, kBodyRider, Placement::rider_pose};
    out[n++] = plate;
    return n;
}

void draw_pass(Frame& f, const RiderDrawParts& p, bool reflections)
{
    const BikeBodies& parts = f.rider->parts;
    Group groups[5];
    int32_t count = view_groups(p, reflections, groups);
    for (int32_t g = 0; g < count; g++) {
        const Group& group = groups[g];
        if (group.count == 0)
            continue;
        bool own_specular = false;
        if (reflections) {
            // In the reflection pass only the normal map is bound, on unit 1, since unit 0 holds
            // the environment. The plate (-1) gets the flat normal.
            uint32_t normal = group.texture >= 0 ? parts.normal_map[group.texture] : 0;
            bind_unit(1, normal ? normal : g_slgl.flat_normal_texture);
        } else if (group.texture >= 0) {
            own_specular = bind_material(parts.texture[group.texture], parts.normal_map[group.texture],
                                         parts.specular_map[group.texture]);
        } else {
            // The plate has no normal or specular map, so bind_material substitutes the flat
            // normal and the white specular.
            own_specular = bind_material(parts.plate, 0, 0);
        }
        for (int32_t i = 0; i < group.count; i++)
            draw_part(f, group.parts[i], reflections, own_specular);
    }
}

bool read_colour(const char* info, const char* key, uint8_t out[4])
{
    // Finds the key, then reads up to four base-10 numbers, each clamped to 0..255. Example:
    // "[numberbackground:10 20 30]" gives 10, 20, 30 and alpha 255. Commas stop the read:
    // "10,20,30" reads only 10, and fewer than three numbers fail.
    const char* at = info ? strstr(info, key) : nullptr;
    if (!at)
        return false;
    at += strlen(key);
    long value[4] = {0, 0, 0, 255};
    int count = 0;
    while (count < 4) {
        char* end = nullptr;
        long v = strtol(at, &end, 10);
        if (end == at)
            break;
        value[count++] = v < 0 ? 0 : v > 255 ? 255 : v;
        at = end;
    }
    if (count < 3)
        return false;
    for (int i = 0; i < 4; i++)
        out[i] = uint8_t(value[i]);
    return true;
}

}  // namespace

RiderDrawParts rider_draw_parts(RiderView view, bool crashed)
{
    RiderDrawParts p{};
    // Parts are cut only in a non-outside view while the rider is not crashed (crash_counter 0).
    bool cut = view != kRiderViewOutside && !crashed;
    p.swingarm = !cut;
    p.rear_wheel = !cut;
    p.fork_lower_reflections = !cut;
    p.front_wheel_reflections = !cut;
    p.rider_body = view == kRiderViewOutside;
    p.first_person_body = view == kRiderViewFirstBody;
    return p;
}

void rider_draw(int32_t slot, RiderView view)
{
    if (slot < 0 || slot >= kRiderSlotCount || !g_riders[slot])
        return;
    static Frame f;  // the pose is a few kilobytes; one rider is drawn at a time
    f.rider = g_riders[slot];
    const BikeBodies& parts = f.rider->parts;
    // A negative bike index means there is no bike to draw.
    if (parts.bike < 0)
        return;
    for (int32_t b = 0; b < kBikeBodyCount; b++)
        body_matrix(parts.body[b], f.matrix[b]);
    RiderDrawParts p = rider_draw_parts(view, f.rider->state.crash_counter > 0);
    // The pose is the costly part of a rider; the hidden-rider view has no
    // use for it.
    f.posed = p.rider_body || p.first_person_body;
    // Fills the static frame's pose, which draw_part reads for rider-pose and head parts.
    if (f.posed)
        rider_pose_compute(*f.rider, f.pose);

    // Lit pass: normal alpha blending.
    slglEnable(GL_BLEND);
    slglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    slglUseProgram(kProgramNormSpecLit);
    draw_pass(f, p, false);

    if (g_rider_draw.environment && g_model_scene.environment_mapping) {
        slglUseProgram(kProgramNormEnv);
        // Reflections add to the lit colour. Unit 2 is cleared of the lit pass's specular, and
        // unit 0 takes the environment texture.
        slglBlendFunc(GL_ONE, GL_ONE);
        bind_unit(2, 0);
        bind_unit(0, g_rider_draw.environment);
        draw_pass(f, p, true);
        // Unbinds the normal map that draw_pass left on unit 1.
        bind_unit(1, 0);
    }
    // Leaves unit 0 active, the alpha blend function set with blending off, and the unlit program
    // current.
    slglActiveTexture(GL_TEXTURE0);
    slglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    slglDisable(GL_BLEND);
    slglUseProgram(kProgramUnlit);
}

void rider_draw_path_markers(const PathMarker* points, int32_t count, int32_t target)
{
    if (!points || count <= 0)
        return;
    slglUseProgram(kProgramUnlit);
    slglBindTexture(GL_TEXTURE_2D, g_slgl.white_texture);
    // A flat square of half-size `half` in the x-z plane, `lift` above or below the point.
    auto square = [](const float c[3], float half, float lift) {
        slglVertex(c[0] - half, c[1] + lift, c[2] - half);
        slglVertex(c[0] - half, c[1] + lift, c[2] + half);
        slglVertex(c[0] + half, c[1] + lift, c[2] + half);
        slglVertex(c[0] + half, c[1] + lift, c[2] - half);
    };
    // One quad batch for all markers: three squares each.
    slglBegin(GL_QUADS);
    for (int32_t i = 0; i < count; i++) {
        const PathMarker& m = points[i];
        // Black is set again for every marker because the coloured squares change the current
        // colour.
        slglColor(0, 0, 0, 1);
        square(m.position, 1.5f, 0.0f);
        bool is_target = i == target;
        if (is_target)
            slglColor(1.0f, 0.9f, 0.1f, 1);  // the point the robot steers for
        else if (m.speed < 0)
            slglColor(0.2f, 0.6f, 1.0f, 1);  // airborne
        else
            slglColor(0.2f, 0.9f, 0.3f, 1);
        float lift = is_target ? 0.25f : 0.125f;
        square(m.position, 1.0f, lift);
        square(m.position, 1.0f, -lift);
    }
    slglEnd();
}

PlateColours plate_colours(const char* info)
{
    // The defaults are a white background and black digits, both opaque.
    PlateColours c{{255, 255, 255, 255}, {0, 0, 0, 255}};
    uint8_t value[4];
    if (read_colour(info, "[numberbackground:", value))
        memcpy(c.background, value, 4);
    if (read_colour(info, "[numberforeground:", value))
        memcpy(c.foreground, value, 4);
    return c;
}

void plate_paint(uint8_t* rgba, const PlateColours& colours, const char* number)
{
    // Every pixel is filled with the background before the digits are painted.
    for (int32_t i = 0; i < kPlateSize * kPlateSize; i++)
        memcpy(rgba + size_t(i) * 4, colours.background, 4);
    const uint8_t* f = colours.foreground;
    // A null number paints no digits.
    paint_number(rgba, kPlateSize, kPlateSize, f[0], f[1], f[2], f[3], std::string_view(number ? number : ""));
}

uint32_t plate_texture_make(uint32_t bike_texture, const char* number)
{
    // One static buffer is reused by every call, so calls must not run at the same time.
    static uint8_t pixels[kPlateSize * kPlateSize * 4];
    plate_paint(pixels, plate_colours(texture_info(bike_texture)), number);
    return create_texture(pixels, kPlateSize, kPlateSize, 4, kTextureNoMipmaps);
}

void plate_texture_free(uint32_t texture)
{
    // Plates are made without mipmaps or compression, so their size is exact.
    delete_created_texture(texture, size_t(kPlateSize) * kPlateSize * 4);
}
