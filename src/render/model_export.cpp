// Writing a model as "mesh2" blocks for a ray tracer's scene file, for the
// track editor's scene export.
#include "render/model_draw.h"

#include <algorithm>

namespace {

// Every write is checked through the stream's error flag at the end; a
// failed fprintf also sets it, so one test covers them all.
void write_count(FILE* out, size_t count)
{
    // The count stands alone on its line; the commas go between the items.
    std::fprintf(out, "\t\t%zu\n", count);
}

const char* separator(size_t i, size_t count)
{
    return i + 1 < count ? "," : "";
}

void write_vectors(FILE* out, const char* list, const std::vector<float>& values, size_t count)
{
    std::fprintf(out, "\t%s {\n", list);
    write_count(out, count);
    for (size_t i = 0; i < count; ++i) {
        const float* v = &values[i * 3];
        std::fprintf(out, "\t\t<%f,%f,%f>%s\n", double(v[0]), double(v[1]), double(v[2]), separator(i, count));
    }
    std::fprintf(out, "\t}\n");
}

void write_mesh(FILE* out, const ModelMesh& mesh)
{
    // Counts the arrays cannot back are cut to what they hold, so a model
    // built by hand never makes the export read past its data.
    const size_t v = std::min({size_t(std::max(mesh.vertex_count, 0)), mesh.positions.size() / 3,
                               mesh.normals.size() / 3, mesh.uvs.size() / 2});
    const size_t t = std::min(size_t(std::max(mesh.triangle_count, 0)), mesh.triangles.size() / 3);
    std::fprintf(out, "mesh2 {\n");
    write_vectors(out, "vertex_vectors", mesh.positions, v);
    write_vectors(out, "normal_vectors", mesh.normals, v);
    std::fprintf(out, "\tuv_vectors {\n");
    write_count(out, v);
    for (size_t i = 0; i < v; ++i)
        std::fprintf(out, "\t\t<%f,%f>%s\n", double(mesh.uvs[i * 2]), double(mesh.uvs[i * 2 + 1]), separator(i, v));
    std::fprintf(out, "\t}\n");
    std::fprintf(out, "\tface_indices {\n");
    write_count(out, t);
    for (size_t i = 0; i < t; ++i) {
        const uint32_t* f = &mesh.triangles[i * 3];
        std::fprintf(out, "\t\t<%d,%d,%d>%s\n", int(f[0]), int(f[1]), int(f[2]), separator(i, t));
    }
    std::fprintf(out, "\t}\n");
    std::fprintf(out, "}\n");
}

}  // namespace

bool model_export(const Model* model, FILE* out)
{
    if (!model || !out || model->levels.empty())
        return false;
    const std::vector<ModelMesh>& meshes = model->levels[0].file.meshes;
    const bool several = meshes.size() > 1;
    if (several)
        std::fprintf(out, "union {\n");
    for (const ModelMesh& mesh : meshes)
        write_mesh(out, mesh);
    if (several)
        std::fprintf(out, "}\n");
    // Flushed so that a full disk shows now rather than at the caller's close.
    return std::fflush(out) == 0 && std::ferror(out) == 0;
}
