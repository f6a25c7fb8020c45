// Reading ".rg" model files into plain arrays: the header and the two
// layouts, bone weights, tangents and the removal of degenerate triangles.
#include "render/model.h"

#include "files/alloc.h"
#include "files/stream.h"
#include "platform/log.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A degenerate texture mapping still gives the triangle's vertices a
// direction this long, so that a vertex used only by such triangles gets a
// tangent along one of its edges instead of none.
const double kTinyTangent = std::ldexp(1.0, -20);
// Triangles whose doubled area squared is below this draw nothing and only
// upset the tangent sums of their neighbours.
const double kDegenerateArea2 = std::ldexp(1.0, -80);
// Longest word the version 2 header may carry after the bone count.
constexpr size_t kHeaderWordLimit = 1023;

// Reads the text like the C library's "%d" and "%f": white space is
// skipped and a field ends where its characters end. The text is a
// NUL-terminated copy, so the C conversions stop at its end.
struct Scanner {
    const char* p;
    const char* end;

    bool integer(long& out)
    {
        char* stop = nullptr;
        errno = 0;
        long value = strtol(p, &stop, 10);
        if (stop == p || errno == ERANGE || value < INT_MIN || value > INT_MAX)
            return false;
        p = stop;
        out = value;
        return true;
    }

    bool number(float& out)
    {
        char* stop = nullptr;
        double value = strtod(p, &stop);
        // Infinities and NaNs would spread through the tangents and the
        // skinning; a file holding them is broken.
        if (stop == p || !std::isfinite(value) || std::fabs(value) > double(FLT_MAX))
            return false;
        p = stop;
        out = float(value);
        return true;
    }

    void skip_space()
    {
        while (p < end && isspace(static_cast<unsigned char>(*p)))
            ++p;
    }

    void skip_word(size_t limit)
    {
        skip_space();
        for (size_t n = 0; n < limit && p < end && *p && !isspace(static_cast<unsigned char>(*p)); ++n)
            ++p;
    }

    size_t remaining() const { return size_t(end - p); }
};

// Every field takes at least one character and a separator, so a count
// whose fields cannot fit in the bytes left would fail on a field anyway;
// refusing it first keeps a hostile count from allocating.
bool counts_fit(long count, size_t fields_each, size_t remaining)
{
    if (count < 0)
        return false;
    return uint64_t(count) * fields_each <= (uint64_t(remaining) + 1) / 2;
}

// Keeps the four strongest-so-far influences: each positive weight takes
// the slot holding the smallest weight (the lowest such slot on ties). A
// vertex can then be skinned with a fixed four, at the cost of the extra
// influences; the caller is told when that happened.
bool add_influence(float* weights, int32_t* bones, float weight, int bone)
{
    int smallest = 0;
    for (int slot = 1; slot < kMaxBoneInfluences; ++slot)
        if (weights[slot] < weights[smallest])
            smallest = slot;
    const bool dropped = weights[smallest] != 0.0f;
    weights[smallest] = weight;
    bones[smallest] = bone;
    return dropped;
}

void normalise_influences(float* weights)
{
    double sum = 0.0;
    for (int slot = 0; slot < kMaxBoneInfluences; ++slot)
        sum += weights[slot];
    for (int slot = 0; slot < kMaxBoneInfluences; ++slot)
        weights[slot] = sum > 0.0 ? float(weights[slot] / sum) : 1.0f / kMaxBoneInfluences;
}

struct Vec3 {
    double x, y, z;
};

Vec3 vertex_position(const ModelMesh& mesh, uint32_t i)
{
    const float* p = &mesh.positions[size_t(i) * 3];
    return {p[0], p[1], p[2]};
}

Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 scale(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool triangle_in_range(const ModelMesh& mesh, const uint32_t* t)
{
    const uint32_t v = uint32_t(mesh.vertex_count);
    return t[0] < v && t[1] < v && t[2] < v;
}

// The tangent a triangle gives its three vertices: the direction of rising
// u in the triangle's plane, turned so that it, the v direction and the
// face normal keep one handedness across the model.
Vec3 triangle_tangent(const ModelMesh& mesh, const uint32_t* t)
{
    const Vec3 a = vertex_position(mesh, t[0]);
    const Vec3 e1 = sub(vertex_position(mesh, t[1]), a);
    const Vec3 e2 = sub(vertex_position(mesh, t[2]), a);
    const float* uv = mesh.uvs.data();
    const double du1 = double(uv[t[1] * 2]) - uv[t[0] * 2];
    const double dv1 = double(uv[t[1] * 2 + 1]) - uv[t[0] * 2 + 1];
    const double du2 = double(uv[t[2] * 2]) - uv[t[0] * 2];
    const double dv2 = double(uv[t[2] * 2 + 1]) - uv[t[0] * 2 + 1];
    const double det = du1 * dv2 - dv1 * du2;
    if (std::fabs(det) < kTinyTangent) {
        const double l1 = std::sqrt(dot(e1, e1));
        const double l2 = std::sqrt(dot(e2, e2));
        if (l1 > l2)
            return scale(e1, kTinyTangent / l1);
        if (l2 > 0.0)
            return scale(e2, kTinyTangent / l2);
        return {kTinyTangent, 0.0, 0.0};
    }
    Vec3 tangent = scale(sub(scale(e1, dv2), scale(e2, dv1)), 1.0 / det);
    const Vec3 bitangent = scale(sub(scale(e2, du1), scale(e1, du2)), 1.0 / det);
    if (dot(cross(e1, e2), cross(tangent, bitangent)) <= 0.0)
        tangent = scale(tangent, -1.0);
    return tangent;
}

void compute_tangents(ModelMesh& mesh)
{
    std::vector<Vec3> sums(size_t(mesh.vertex_count), Vec3{0.0, 0.0, 0.0});
    for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
        const uint32_t* t = &mesh.triangles[i];
        if (!triangle_in_range(mesh, t))
            continue;
        const Vec3 tangent = triangle_tangent(mesh, t);
        for (int k = 0; k < 3; ++k) {
            Vec3& sum = sums[t[k]];
            sum = {sum.x + tangent.x, sum.y + tangent.y, sum.z + tangent.z};
        }
    }
    mesh.tangents.resize(size_t(mesh.vertex_count) * 3);
    for (size_t v = 0; v < sums.size(); ++v) {
        const double length = std::sqrt(dot(sums[v], sums[v]));
        // Huge coordinates can overflow the sum; such a vertex gets the
        // same fallback as one without any tangent.
        const Vec3 unit = length > 0.0 && std::isfinite(length) ? scale(sums[v], 1.0 / length)
                                                                : Vec3{1.0, 0.0, 0.0};
        mesh.tangents[v * 3] = float(unit.x);
        mesh.tangents[v * 3 + 1] = float(unit.y);
        mesh.tangents[v * 3 + 2] = float(unit.z);
    }
}

// Drops triangles that point past the vertices or have no area, keeping the
// order of the rest. Returns how many went.
int remove_degenerate(ModelMesh& mesh)
{
    size_t kept = 0;
    const size_t total = mesh.triangles.size();
    for (size_t i = 0; i + 2 < total; i += 3) {
        const uint32_t* t = &mesh.triangles[i];
        if (!triangle_in_range(mesh, t))
            continue;
        const Vec3 a = vertex_position(mesh, t[0]);
        const Vec3 n = cross(sub(vertex_position(mesh, t[1]), a), sub(vertex_position(mesh, t[2]), a));
        if (!(dot(n, n) >= kDegenerateArea2))
            continue;
        for (int k = 0; k < 3; ++k)
            mesh.triangles[kept + size_t(k)] = t[k];
        kept += 3;
    }
    mesh.triangles.resize(kept);
    mesh.triangle_count = int(kept / 3);
    return int((total - kept) / 3);
}

enum class MeshRead { kDone, kNoHeader, kFailed };

// Reads the vertices and triangles of one mesh whose header is in `mesh`.
MeshRead read_mesh_body(Scanner& in, long vertex_count, long triangle_count, const char* name,
                        ModelMesh& mesh, std::string& error, std::vector<std::string>& warnings)
{
    const int bones = mesh.bone_count;
    const size_t fields_each = 8 + size_t(bones);
    if (!counts_fit(vertex_count, fields_each, in.remaining()) || triangle_count < 0) {
        error = format_message("bad vertex count %ld", vertex_count);
        return MeshRead::kFailed;
    }
    const size_t v = size_t(vertex_count);
    mesh.vertex_count = int(vertex_count);
    mesh.positions.resize(v * 3);
    mesh.normals.resize(v * 3);
    mesh.uvs.resize(v * 2);
    if (bones > 0) {
        mesh.weights.assign(v * kMaxBoneInfluences, 0.0f);
        mesh.bones.assign(v * kMaxBoneInfluences, 0);
    }
    bool warned = false;
    for (size_t i = 0; i < v; ++i) {
        float fields[8];
        for (float& field : fields) {
            if (!in.number(field)) {
                error = format_message("unreadable field in vertex %zu", i);
                return MeshRead::kFailed;
            }
        }
        for (int k = 0; k < 3; ++k) {
            mesh.positions[i * 3 + size_t(k)] = fields[k];
            mesh.normals[i * 3 + size_t(k)] = fields[3 + k];
        }
        mesh.uvs[i * 2] = fields[6];
        // Files count v from the bottom of the image, the GL from the top.
        mesh.uvs[i * 2 + 1] = 1.0f - fields[7];
        if (bones == 0)
            continue;
        float* weights = &mesh.weights[i * kMaxBoneInfluences];
        int32_t* slots = &mesh.bones[i * kMaxBoneInfluences];
        for (int bone = 0; bone < bones; ++bone) {
            float weight = 0.0f;
            if (!in.number(weight)) {
                error = format_message("unreadable weight in vertex %zu", i);
                return MeshRead::kFailed;
            }
            if (weight > 0.0f && add_influence(weights, slots, weight, bone) && !warned) {
                warnings.push_back(
                    format_message("Warning: vertex with more than 4 bone influences in '%.900s'", name));
                warned = true;
            }
        }
        normalise_influences(weights);
    }
    if (!counts_fit(triangle_count, 3, in.remaining())) {
        error = format_message("bad triangle count %ld", triangle_count);
        return MeshRead::kFailed;
    }
    mesh.triangles.resize(size_t(triangle_count) * 3);
    for (size_t i = 0; i < mesh.triangles.size(); ++i) {
        long index = 0;
        if (!in.integer(index)) {
            error = format_message("unreadable triangle %zu", i / 3);
            return MeshRead::kFailed;
        }
        // A negative number wraps to a huge one and is removed as out of range.
        mesh.triangles[i] = uint32_t(int32_t(index));
    }
    mesh.triangle_count = int(triangle_count);
    compute_tangents(mesh);
    return MeshRead::kDone;
}

MeshRead read_mesh(Scanner& in, int bones, const char* name, ModelMesh& mesh, std::string& error,
                   std::vector<std::string>& warnings)
{
    mesh = ModelMesh{};
    float header[5];
    long vertex_count = 0, triangle_count = 0;
    for (float& field : header)
        if (!in.number(field))
            return MeshRead::kNoHeader;
    if (!in.integer(vertex_count) || !in.integer(triangle_count))
        return MeshRead::kNoHeader;
    mesh.mode = header[0];
    mesh.reflectivity = mesh.mode < 0.0f ? header[1] : 1.0f;
    for (int k = 0; k < 3; ++k)
        mesh.colour[k] = header[2 + k];
    mesh.bone_count = bones;
    return read_mesh_body(in, vertex_count, triangle_count, name, mesh, error, warnings);
}

// The older layout: one lit mesh with no header of its own.
bool read_legacy(Scanner& in, const char* name, ModelFile& out)
{
    long vertex_count = 0, triangle_count = 0;
    if (!in.integer(vertex_count) || !in.integer(triangle_count)) {
        out.error = "no model header";
        return false;
    }
    ModelMesh mesh{};
    mesh.mode = 32.0f;
    mesh.reflectivity = 1.0f;
    mesh.colour[0] = mesh.colour[1] = mesh.colour[2] = 1.0f;
    if (read_mesh_body(in, vertex_count, triangle_count, name, mesh, out.error, out.warnings) !=
        MeshRead::kDone)
        return false;
    out.meshes.push_back(std::move(mesh));
    return true;
}

// The "RG" header: true with the version when the first token is "RG" and
// a number, false (nothing consumed) for the older layout.
bool read_version(Scanner& in, long& version, bool& overflow)
{
    Scanner look = in;
    look.skip_space();
    overflow = false;
    if (look.remaining() < 2 || look.p[0] != 'R' || look.p[1] != 'G')
        return false;
    look.p += 2;
    if (!look.integer(version)) {
        // Digits that do not fit an int are still an "RG" header, just one
        // with a version no reader knows.
        char* stop = nullptr;
        (void)strtol(look.p, &stop, 10);
        overflow = stop != look.p;
        if (!overflow)
            return false;
        version = -1;
    }
    in = look;
    return true;
}

bool parse_into(Scanner& in, const char* name, ModelFile& out)
{
    long version = 0;
    bool overflow = false;
    if (!read_version(in, version, overflow)) {
        out.version = 0;
        return read_legacy(in, name, out);
    }
    if (version != 1 && version != 2) {
        out.error = overflow ? std::string("bad version") : format_message("bad version %ld", version);
        return false;
    }
    out.version = int(version);
    if (version == 2) {
        long bones = 0;
        if (!in.integer(bones) || bones < 0 || bones > kMaxModelBones) {
            out.error = "bad bone count";
            return false;
        }
        out.bone_count = int(bones);
        in.skip_word(kHeaderWordLimit);
    }
    for (;;) {
        ModelMesh mesh;
        MeshRead result = read_mesh(in, out.bone_count, name, mesh, out.error, out.warnings);
        if (result == MeshRead::kFailed)
            return false;
        if (result == MeshRead::kNoHeader)
            break;
        out.meshes.push_back(std::move(mesh));
    }
    if (out.meshes.empty()) {
        out.error = "no mesh";
        return false;
    }
    return true;
}

}  // namespace

bool model_parse(const char* text, size_t size, const char* name, ModelFile& out)
{
    out = ModelFile{};
    if (!name)
        name = "";
    // The scanner's C conversions need a terminated copy.
    std::string copy(text ? text : "", text ? size : 0);
    Scanner in{copy.c_str(), copy.c_str() + copy.size()};
    if (!parse_into(in, name, out)) {
        std::string error = out.error.empty() ? std::string("unreadable") : out.error;
        out = ModelFile{};
        out.error = std::move(error);
        return false;
    }
    for (ModelMesh& mesh : out.meshes) {
        out.degenerate_removed += remove_degenerate(mesh);
        if (mesh.mode == kMeshReflective)
            out.has_reflective = true;
    }
    if (out.degenerate_removed > 0)
        out.warnings.push_back(
            format_message("%d degenerate triangles deleted in %.100s", out.degenerate_removed, name));
    return true;
}

bool model_file_read(const char* name, ModelFile& out)
{
    out = ModelFile{};
    if (!name)
        return false;
    char* text = file_to_string(name);
    if (!text) {
        out.error = "cannot open";
        return false;
    }
    const bool parsed = model_parse(text, strlen(text), name, out);
    mem_free(text);
    for (const std::string& line : out.warnings)
        koru_log("%s\n", line.c_str());
    return parsed;
}
