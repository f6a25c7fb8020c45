// Models on the GL: uploading each mesh into one static vertex buffer and an
// index buffer, the level choice by distance, the lit and reflection passes,
// the editor's wireframe and the small integer handles.
#include "render/model_draw.h"

#include "platform/log.h"
#include "render/gl_wrapper.h"

#include <algorithm>
#include <cstring>

// Turns each mesh's plain arrays into a vertex array holding one packed static vertex buffer and
// an index buffer, then draws models from those objects using the scene values in g_model_scene.
// model_upload must run before a mesh can draw, since draw_mesh skips any mesh whose vertex array
// is still 0; release_mesh zeroes the names so a later upload rebuilds them. Every draw picks a
// level by camera distance, loads the bone pose, sets the light per mesh and adds to
// g_model_counters. The wireframe and the handle lookups read the mesh arrays and the model cache
// directly.
ModelScene g_model_scene = {{0.0f, 0.0f, 0.0f}, 1.0f, 0.0f, false, {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}};
ModelCounters g_model_counters{};

namespace {

// Vertex arrays need GL 3 (or ES 3); an older context never gets this far in
// the game, and without entry points there is nothing to call.
bool gl_usable()
{
    return slgl_ready() && slgl_version_supported();
}

bool has_skin(const ModelMesh& mesh)
{
    // A mesh is skinned only when both influence arrays hold exactly kMaxBoneInfluences slots per
    // vertex; otherwise it is uploaded without weights and bone numbers.
    const size_t slots = size_t(mesh.vertex_count) * kMaxBoneInfluences;
    return mesh.bone_count > 0 && mesh.weights.size() == slots && mesh.bones.size() == slots;
}

// Models built in code (the data generator) bypass the reader's checks, so
// the arrays are measured before the GL is asked to read them.
bool mesh_consistent(const ModelMesh& mesh)
{
    // Clamping before the conversion keeps a negative count from wrapping to a huge size; the
    // negative case is then refused outright.
    const size_t v = size_t(std::max(mesh.vertex_count, 0));
    const size_t t = size_t(std::max(mesh.triangle_count, 0));
    if (mesh.vertex_count < 0 || mesh.triangle_count < 0)
        return false;
    if (mesh.positions.size() < v * 3 || mesh.normals.size() < v * 3 || mesh.tangents.size() < v * 3 ||
        mesh.uvs.size() < v * 2 || mesh.triangles.size() < t * 3)
        return false;
    // An index naming a vertex past the count would make the GL read beyond the vertex sections.
    for (size_t i = 0; i < t * 3; ++i)
        if (mesh.triangles[i] >= v)
            return false;
    return true;
}

void append(std::vector<unsigned char>& bytes, const void* data, size_t size)
{
    const size_t at = bytes.size();
    bytes.resize(at + size);
    // memcpy with a null source is undefined even for zero bytes, and an empty vector's data() may
    // be null.
    if (size)
        memcpy(bytes.data() + at, data, size);
}

const void* offset_pointer(size_t offset)
{
    // With an array buffer bound, the GL takes the attribute pointer as a byte offset into that
    // buffer.
    return reinterpret_cast<const void*>(offset);
}

void upload_mesh(const ModelMesh& mesh, const std::string& name)
{
    // A mesh that already has a vertex array is left as it is, so a second model_upload creates no
    // extra objects.
    if (mesh.vertex_array != 0)
        return;
    if (!mesh_consistent(mesh)) {
        koru_log("Can't upload a mesh of %.900s: its arrays do not match its counts\n", name.c_str());
        return;
    }
    const size_t v = size_t(mesh.vertex_count);
    const bool skin = has_skin(mesh);

    // Sections one after another: positions, normals, tangents, texture
    // coordinates, then with bones the weights and the bone numbers.
    std::vector<unsigned char> bytes;
    // Per vertex: 12 bytes position, 12 normal, 12 tangent and 8 texture coordinates make 44, plus
    // 16 of weights and 16 of bone numbers make 76. For 100 vertices the normals start at 1200,
    // tangents 2400, uvs 3600, weights 4400 and bones 6000.
    bytes.reserve(v * (skin ? 76 : 44));
    const size_t normals_at = v * 12, tangents_at = v * 24, uvs_at = v * 36, weights_at = v * 44,
                 bones_at = v * 60;
    append(bytes, mesh.positions.data(), v * 12);
    append(bytes, mesh.normals.data(), v * 12);
    append(bytes, mesh.tangents.data(), v * 12);
    append(bytes, mesh.uvs.data(), v * 8);
    if (skin) {
        append(bytes, mesh.weights.data(), v * 16);
        append(bytes, mesh.bones.data(), v * 16);
    }

    GLuint array = 0, buffers[2] = {0, 0};
    slglGenVertexArrays(1, &array);
    slglGenBuffers(2, buffers);
    // Deleting the name 0 is ignored by the GL, so both buffers can be deleted without checking
    // which one was given.
    if (array == 0 || buffers[0] == 0 || buffers[1] == 0) {
        koru_log("Can't upload a mesh of %.900s: the GL gave no buffer names\n", name.c_str());
        if (array)
            slglDeleteVertexArrays(1, &array);
        slglDeleteBuffers(2, buffers);
        return;
    }
    slglBindVertexArray(array);
    slglBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    slglBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes.size()), bytes.data(), GL_STATIC_DRAW);
    // Stride 0 means each section is tightly packed, one attribute after another.
    slglVertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, 0, offset_pointer(0));
    slglEnableVertexAttribArray(kAttribPosition);
    slglVertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, 0, offset_pointer(normals_at));
    slglEnableVertexAttribArray(kAttribNormal);
    slglVertexAttribPointer(kAttribTangent, 3, GL_FLOAT, GL_FALSE, 0, offset_pointer(tangents_at));
    slglEnableVertexAttribArray(kAttribTangent);
    slglVertexAttribPointer(kAttribTexcoord, 2, GL_FLOAT, GL_FALSE, 0, offset_pointer(uvs_at));
    slglEnableVertexAttribArray(kAttribTexcoord);
    if (skin) {
        slglVertexAttribPointer(kAttribWeights, 4, GL_FLOAT, GL_FALSE, 0, offset_pointer(weights_at));
        slglEnableVertexAttribArray(kAttribWeights);
        // Integers converted to floats on the way in: the shader declares
        // the bone numbers as a vec4, which every dialect can index with.
        slglVertexAttribPointer(kAttribBones, 4, GL_INT, GL_FALSE, 0, offset_pointer(bones_at));
        slglEnableVertexAttribArray(kAttribBones);
    }
    // The index buffer binding belongs to the vertex array, so it is bound
    // while the array is and stays with it.
    slglBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    slglBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(size_t(mesh.triangle_count) * 3 * sizeof(uint32_t)),
                   mesh.triangles.data(), GL_STATIC_DRAW);
    // The vertex array is unbound first so the element buffer binding recorded in it survives; the
    // array buffer binding is not part of the vertex array and can be cleared afterwards.
    slglBindVertexArray(0);
    slglBindBuffer(GL_ARRAY_BUFFER, 0);

    // The names are stored only after a complete upload, so a failed one leaves 0 and the mesh
    // draws nothing.
    mesh.vertex_array = array;
    mesh.vertex_buffer = buffers[0];
    mesh.index_buffer = buffers[1];
}

void release_mesh(const ModelMesh& mesh, bool gl)
{
    // Without a usable GL the names are only forgotten, since there are no entry points to delete
    // them with.
    if (gl) {
        if (mesh.vertex_array) {
            GLuint array = mesh.vertex_array;
            slglDeleteVertexArrays(1, &array);
        }
        const GLuint buffers[2] = {mesh.vertex_buffer, mesh.index_buffer};
        if (buffers[0] || buffers[1])
            slglDeleteBuffers(2, buffers);
    }
    mesh.vertex_array = 0;
    mesh.vertex_buffer = 0;
    mesh.index_buffer = 0;
}

// The pose of this draw, or none: a count of 0 is sent too, so bones left
// by the previous model never move this one.
void set_pose(const BonePose* pose)
{
    // Clamping keeps a bad count from reading past the 32 entries of each array.
    const int count = pose ? std::clamp(pose->count, 0, kMaxPoseBones) : 0;
    if (count == 0) {
        slglSetBones(0, nullptr, nullptr, nullptr);
        return;
    }
    slglSetBones(count, &pose->centres[0][0], &pose->translations[0][0], &pose->rotations[0][0]);
}

// One bind and one indexed draw; a mesh the GL never got draws nothing.
void draw_mesh(const ModelMesh& mesh)
{
    if (mesh.vertex_array == 0 || mesh.triangle_count <= 0)
        return;
    slglBindVertexArray(mesh.vertex_array);
    // Three 32-bit indices per triangle, read from the start of the element buffer the vertex
    // array carries.
    slglDrawElements(GL_TRIANGLES, GLsizei(mesh.triangle_count) * 3, GL_UNSIGNED_INT, nullptr);
    slglBindVertexArray(0);
    g_model_counters.polygons += mesh.triangle_count;
    g_model_counters.vertices += mesh.vertex_count;
}

}  // namespace

void model_upload(const Model* model)
{
    // Without a usable GL nothing is uploaded and the meshes keep vertex array 0.
    if (!model || !gl_usable())
        return;
    for (const ModelLevel& level : model->levels)
        for (const ModelMesh& mesh : level.file.meshes)
            upload_mesh(mesh, level.name);
}

void model_release(const Model* model)
{
    if (!model)
        return;
    const bool gl = gl_usable();
    for (const ModelLevel& level : model->levels)
        for (const ModelMesh& mesh : level.file.meshes)
            release_mesh(mesh, gl);
}

const ModelLevel* model_choose_level(const Model* model, const float position[3], const ModelScene& scene)
{
    if (!model || model->levels.empty())
        return nullptr;
    double d2 = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double d = double(position[i]) - double(scene.camera[i]);
        d2 += d * d;
    }
    // d2 is a squared distance, so the scale is applied squared too.
    d2 *= double(scene.lod_scale) * double(scene.lod_scale);
    const ModelLevel* chosen = &model->levels[0];
    // Each further level replaces the chosen one unless its threshold minus the bias is positive
    // and beyond the scaled distance; the walk stops at the first such level. With thresholds 10
    // and 30, bias 0, scale 1 and the camera 20 away, d2 is 400: 100 > 400 fails so level 1 is
    // taken, then 900 > 400 stops the walk.
    for (size_t i = 1; i < model->levels.size(); ++i) {
        const double t = model->levels[i].threshold - double(scene.lod_bias);
        if (t > 0.0 && t * t > d2)
            break;
        chosen = &model->levels[i];
    }
    return chosen;
}

void model_draw_lit(const Model* model, const float position[3], const BonePose* pose, bool own_specular)
{
    const ModelScene& scene = g_model_scene;
    const ModelLevel* level = model_choose_level(model, position, scene);
    if (!level)
        return;
    set_pose(pose);
    const float* sun = scene.sun_colour;
    for (const ModelMesh& mesh : level->file.meshes) {
        // A break, not a continue: no mesh after the first reflective one is drawn in this pass.
        if (mesh.mode == kMeshReflective)
            break;
        if (mesh.mode == kMeshSelfLit) {
            // A self-lit mesh shows its colour through the ambient term alone, with diffuse and
            // specular set to black; the scene's alpha is kept.
            slglSetAmbient(mesh.colour[0], mesh.colour[1], mesh.colour[2], scene.ambient[3]);
            slglSetDiffuse(0.0f, 0.0f, 0.0f);
            slglSetSpecularColor(0.0f, 0.0f, 0.0f);
            slglSetShininess(1.0f);
        } else {
            slglSetAmbient(scene.ambient[0], scene.ambient[1], scene.ambient[2], scene.ambient[3]);
            slglSetDiffuse(sun[0], sun[1], sun[2]);
            if (own_specular)
                slglSetSpecularColor(sun[0], sun[1], sun[2]);
            else
                slglSetSpecularColor(sun[0] * mesh.colour[0], sun[1] * mesh.colour[1], sun[2] * mesh.colour[2]);
            // For lit meshes the mode value is the shininess, floored at 0.125.
            slglSetShininess(std::max(mesh.mode, 0.125f));
        }
        draw_mesh(mesh);
    }
}

void model_draw_reflections(const Model* model, const float position[3], const BonePose* pose)
{
    const ModelLevel* level = model_choose_level(model, position, g_model_scene);
    if (!level)
        return;
    // The pose is sent once, and only when the level has a reflective mesh to draw.
    bool posed = false;
    for (const ModelMesh& mesh : level->file.meshes) {
        if (mesh.mode != kMeshReflective)
            continue;
        if (!posed)
            set_pose(pose);
        posed = true;
        const float r = mesh.reflectivity;
        slglSetSpecularColor(mesh.colour[0] * r, mesh.colour[1] * r, mesh.colour[2] * r);
        draw_mesh(mesh);
    }
}

bool model_needs_reflections(const Model* model)
{
    if (!model || !g_model_scene.environment_mapping)
        return false;
    // Every level is checked, not only the one a draw would choose.
    for (const ModelLevel& level : model->levels)
        if (level.file.has_reflective)
            return true;
    return false;
}

void model_draw_wireframe(const Model* model)
{
    if (!model || model->levels.empty())
        return;
    // The last level in the list is the one outlined.
    const ModelFile& file = model->levels.back().file;
    bool any = false;
    for (const ModelMesh& mesh : file.meshes)
        any = any || mesh.triangle_count > 0;
    // Without triangles no empty Begin/End pair is issued.
    if (!any)
        return;
    slglBegin(GL_LINES);
    for (const ModelMesh& mesh : file.meshes) {
        // Bounds come from the array sizes rather than the counts, so a mesh built in code cannot
        // make this read past its data; each triangle gives three segments, and shared edges are
        // drawn twice.
        const size_t v = mesh.positions.size() / 3;
        const size_t t = std::min(size_t(std::max(mesh.triangle_count, 0)), mesh.triangles.size() / 3);
        for (size_t i = 0; i < t; ++i) {
            const uint32_t* corner = &mesh.triangles[i * 3];
            if (corner[0] >= v || corner[1] >= v || corner[2] >= v)
                continue;
            for (int e = 0; e < 3; ++e) {
                const float* a = &mesh.positions[size_t(corner[e]) * 3];
                const float* b = &mesh.positions[size_t(corner[(e + 1) % 3]) * 3];
                slglVertex(a[0], a[1], a[2]);
                slglVertex(b[0], b[1], b[2]);
            }
        }
    }
    slglEnd();
}

void model_counters_reset()
{
    g_model_counters = ModelCounters{};
}

int32_t model_handle(const Model* model)
{
    // 0 stands for no model.
    return model ? model->handle : 0;
}

const Model* model_from_handle(int32_t handle)
{
    // Handles of 0 or below never match; otherwise the cache is searched in order for the model
    // carrying the handle.
    if (handle <= 0)
        return nullptr;
    for (const std::unique_ptr<Model>& model : g_models.models)
        if (model->handle == handle)
            return model.get();
    return nullptr;
}
