// Triangle models: bikes, riders, statues and other track objects, read from
// ".rg" text files found through the data folders.
//
// A file is white-space separated text. It starts with "RG1" (no bones) or
// "RG2" followed by the bone count and one word that is skipped; any other
// version is refused. A file whose first token is not "RG" and a number is
// the older single-mesh layout: vertex count, triangle count, the vertices
// and the triangles, read as one lit mesh of mode 32 with colour and
// reflectivity 1.
//
// After the header come meshes until the file ends or a mesh header does
// not read. A mesh header is mode, reflectivity, red, green, blue (numbers)
// and the vertex and triangle counts; then per vertex its position, normal,
// u and v and (with bones) one weight per bone; then the triangles as three
// 0-based vertex numbers each.
//
// Reading needs no GL: the parse works on a byte buffer and produces plain
// arrays, which the drawing side uploads. Loaded models are kept in a cache
// by name until their load generation is deleted, like textures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Mesh modes below 0; any other mode is a lit mesh whose value is its
// specular exponent.
constexpr float kMeshReflective = -1.0f;  // drawn only by the environment pass
constexpr float kMeshSelfLit = -2.0f;     // drawn with its colour as ambient light

// Vertices keep at most this many bone influences, the most the skinning
// shader blends.
constexpr int kMaxBoneInfluences = 4;

struct ModelMesh {
    float mode;
    float reflectivity;  // 1 unless the mode is negative
    float colour[3];
    int vertex_count;
    int triangle_count;  // after degenerate triangles were removed
    int bone_count;      // bones of the file; 0 without skinning
    std::vector<float> positions;  // 3 a vertex
    std::vector<float> normals;    // 3 a vertex, as the file gives them
    std::vector<float> tangents;   // 3 a vertex, unit length
    std::vector<float> uvs;        // 2 a vertex; v counted from the top (1 - v of the file)
    std::vector<float> weights;    // 4 a vertex with bones, summing to 1; else empty
    std::vector<int32_t> bones;    // 4 a vertex with bones, the bone of each weight
    std::vector<uint32_t> triangles;  // 3 a triangle, each below vertex_count
    // GL objects of the uploaded mesh, 0 while it has none (no GL, or not
    // uploaded yet). Mutable: the cache hands out const models, and giving
    // them GL objects does not change what they are.
    mutable uint32_t vertex_array = 0;
    mutable uint32_t vertex_buffer = 0;
    mutable uint32_t index_buffer = 0;
};

struct ModelFile {
    int version;     // 1 or 2; 0 for the older single-mesh layout
    int bone_count;  // 0 unless version 2
    std::vector<ModelMesh> meshes;  // at least one after a successful parse
    bool has_reflective;            // some mesh has the reflective mode
    int degenerate_removed;         // triangles dropped over all meshes
    // Warnings to log, each a whole line without the line feed; they never
    // stop a load.
    std::vector<std::string> warnings;
    // Why the parse failed, for the caller's one-line report; empty on success.
    std::string error;
};

// More bones than any skeleton has; the cap keeps a hostile count from
// turning each vertex into millions of reads.
constexpr int kMaxModelBones = 256;

// Parses the text of a model file: `size` bytes, no NUL needed. `name` goes
// into the warnings. False, with `out.error` set and no meshes, when the
// version is not 1 or 2, a count is negative or cannot fit in the bytes
// there are, any vertex or triangle field does not read, or not even the
// first mesh header reads. Numbers that are not finite do not read.
bool model_parse(const char* text, size_t size, const char* name, ModelFile& out);

// Reads and parses the data file `name` ("@bikes/frame.rg" and so on) and
// logs the warnings. False when the file cannot be opened or does not parse.
bool model_file_read(const char* name, ModelFile& out);

// --- The cache of loaded models ----------------------------------------------

// One level of detail: the model's own file, or a coarser file named like it
// with "_lod" and a number x, used from distance 2^x on.
struct ModelLevel {
    std::string name;  // the data name it was read from
    double threshold;  // 0 for the model's own file
    ModelFile file;
};

struct Model {
    std::string name;  // as requested
    int generation;    // load generation it was loaded (or last asked for) in
    std::vector<ModelLevel> levels;  // the model's own file, then coarser by rising threshold
    int32_t handle = 0;  // unique for the run, from 1 (model_handle)
};

// The cache's whole state. Each model lives on the heap so the pointers
// handed out stay valid while the list grows.
struct ModelState {
    std::vector<std::unique_ptr<Model>> models;  // in load order
    int generation;              // current load generation; 0 during start-up
    bool verbose;                // log every deletion
};

extern ModelState g_models;

// The model for a data name, from the cache when it was loaded before (a
// name differing only in letter case logs "Warning: case mismatch on
// '%.900s'" and returns the cached model); its coarser levels are loaded
// with it. Null when the file cannot be read.
const Model* load_model(const char* name);

// A coarser level found by file name.
struct ModelLodName {
    std::string name;  // "@" name to load
    double threshold;  // 2^x
};
// The coarser levels of model `name` among the data file names `names`
// (without "@", null-terminated list): for an "@" name, every file whose
// name starts with the model's name up to its last "." followed by "_lod"
// and a number x, with a trailing ".gz" taken off. Sorted by rising
// threshold. Empty for names without "@".
std::vector<ModelLodName> model_lod_names(const char* name, const char* const* names);

// Starts a new load generation (the track loader does, before loading a
// track) and returns it.
int model_next_generation();
// all = false: frees every model of a generation that is neither 0 nor the
// current one. all = true: frees every model. The verbose flag logs each as
// "deleting model %.900s".
void delete_models(bool all);
