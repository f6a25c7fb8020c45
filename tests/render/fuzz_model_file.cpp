// Fuzzes the ".rg" model reader with the input as the whole file: it must
// never read past the bytes it was given, and whatever it accepts must have
// arrays of the sizes its counts say, finite values, unit tangents, bone
// weights summing to 1 and only triangles inside the vertices.
#include "render/model.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

void check_mesh(const ModelMesh& mesh, int bone_count)
{
    const size_t v = size_t(mesh.vertex_count);
    check(mesh.vertex_count >= 0 && mesh.triangle_count >= 0);
    check(mesh.bone_count == bone_count);
    check(mesh.positions.size() == v * 3 && mesh.normals.size() == v * 3 && mesh.tangents.size() == v * 3);
    check(mesh.uvs.size() == v * 2);
    check(mesh.triangles.size() == size_t(mesh.triangle_count) * 3);
    for (float x : {mesh.mode, mesh.reflectivity, mesh.colour[0], mesh.colour[1], mesh.colour[2]})
        check(std::isfinite(x));
    for (const std::vector<float>* values : {&mesh.positions, &mesh.normals, &mesh.uvs})
        for (float x : *values)
            check(std::isfinite(x));
    for (size_t i = 0; i < v; ++i) {
        const float* t = &mesh.tangents[i * 3];
        check(std::fabs(std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]) - 1.0f) < 1e-3f);
    }
    for (uint32_t index : mesh.triangles)
        check(index < v);
    if (bone_count == 0) {
        check(mesh.weights.empty() && mesh.bones.empty());
        return;
    }
    check(mesh.weights.size() == v * 4 && mesh.bones.size() == v * 4);
    for (size_t i = 0; i < v; ++i) {
        float sum = 0.0f;
        for (int slot = 0; slot < 4; ++slot) {
            const float w = mesh.weights[i * 4 + size_t(slot)];
            check(std::isfinite(w) && w >= 0.0f && w <= 1.0f);
            sum += w;
            const int32_t bone = mesh.bones[i * 4 + size_t(slot)];
            check(bone >= 0 && bone < bone_count);
        }
        check(std::fabs(sum - 1.0f) < 1e-3f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ModelFile model{};
    if (!model_parse(reinterpret_cast<const char*>(data), size, "@fuzz.rg", model)) {
        check(model.meshes.empty() && !model.error.empty());
        return 0;
    }
    check(!model.meshes.empty() && model.error.empty());
    check(model.version >= 0 && model.version <= 2);
    check(model.bone_count >= 0 && model.bone_count <= kMaxModelBones);
    bool reflective = false;
    for (const ModelMesh& mesh : model.meshes) {
        check_mesh(mesh, model.bone_count);
        reflective = reflective || mesh.mode == kMeshReflective;
    }
    check(reflective == model.has_reflective);
    return 0;
}
