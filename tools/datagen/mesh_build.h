// Building triangle models in code and writing them as ".rg" model text:
// the bike parts, the rider and the helmet are made from these pieces.
//
// A MeshBuild is one mesh of a model: its material line (mode,
// reflectivity, colour) and its vertices and triangles. Pieces are added in
// the mesh's own frame through an optional placement (a 3 x 4 transform);
// normals follow the placement's rotation. Texture coordinates are given
// with v counted from the top of the picture, as the game keeps them; the
// writer turns them into the file's bottom-up v.
//
// Everything is plain arithmetic on doubles with fixed rounding in the
// writer, so the files come out byte-identical on every machine.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A 3 x 4 placement: rotation columns x, y, z and the translation.
struct Place {
    double x[3] = {1, 0, 0};
    double y[3] = {0, 1, 0};
    double z[3] = {0, 0, 1};
    double t[3] = {0, 0, 0};
};
Place place_at(double x, double y, double z);
// Turned about an axis through the origin by `angle` radians, then moved.
Place place_turned(const double axis[3], double angle, double x, double y, double z);
// a after b: first b, then a.
Place place_then(const Place& a, const Place& b);

// A rectangle of the texture, in 0..1 units, v from the top.
struct UvRect {
    double u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

constexpr int kMaxBuildBones = 32;

struct BuildVertex {
    double p[3];
    double n[3];
    double uv[2];
    float weight[kMaxBuildBones];  // bone weights; only the model's bone count is written
};

struct MeshBuild {
    float mode = 32;          // specular exponent, or -1 reflective, -2 self-lit
    float reflectivity = 1;
    float colour[3] = {1, 1, 1};
    std::vector<BuildVertex> vertices;
    std::vector<uint32_t> triangles;  // 3 a triangle, counter-clockwise seen from outside
    // Weights given to the vertices added from now on: bone b with weight
    // w for each (b, w) set; clear_weights() binds new vertices to nothing.
    float current_weight[kMaxBuildBones] = {};
};

void mesh_weights(MeshBuild& mesh, const int* bones, const float* weights, int count);
void mesh_clear_weights(MeshBuild& mesh);

// Appends a vertex (placed) and returns its number.
uint32_t mesh_vertex(MeshBuild& mesh, const Place& place, const double p[3], const double n[3], double u, double v);
void mesh_triangle(MeshBuild& mesh, uint32_t a, uint32_t b, uint32_t c);

// Pieces. Each takes the placement of its own frame and a texture rectangle
// that its surface is spread over.
// A box of half sizes hx, hy, hz about the origin (flat-shaded faces).
void mesh_box(MeshBuild& mesh, const Place& place, double hx, double hy, double hz, const UvRect& uv);
// A closed tube along +y from y0 to y1, radius r0 at y0 and r1 at y1, with
// `sides` around (smooth) and flat caps when `caps` is set.
void mesh_tube(MeshBuild& mesh, const Place& place, double y0, double y1, double r0, double r1, int sides, bool caps,
               const UvRect& uv);
// A tube from point a to point b (radius r), for struts, bars and spokes.
void mesh_rod(MeshBuild& mesh, const Place& place, const double a[3], const double b[3], double r, int sides,
              const UvRect& uv);
// An ellipsoid of half sizes rx, ry, rz, with `rings` from pole to pole and
// `sides` around (poles on y).
void mesh_ellipsoid(MeshBuild& mesh, const Place& place, double rx, double ry, double rz, int rings, int sides,
                    const UvRect& uv);
// A torus about the x axis (a wheel's plane is y-z): major radius R, minor
// radius r, `around` segments along the ring and `across` around the tube.
void mesh_torus(MeshBuild& mesh, const Place& place, double major, double minor, int around, int across,
                const UvRect& uv);
// A flat outline in the y-z plane (points counter-clockwise seen from +x)
// pushed from x = -half_width to x = +half_width, with its sides and both
// faces; the faces take the texture rectangle as the outline's bounding box.
void mesh_extrude(MeshBuild& mesh, const Place& place, const std::vector<double>& outline_yz, double half_width,
                  const UvRect& uv);

// A whole model: its meshes in file order (reflective meshes last), and its
// bones for "RG2" (none writes "RG1").
struct ModelBuild {
    std::vector<MeshBuild> meshes;
    std::vector<std::string> bone_names;  // the header's word joins them with ','
};

// The model's text: "RG1", or "RG2 <bones> <names>", then each mesh's
// header, vertices (position, normal, u, file v, weights) and triangles.
// Numbers are written with at most 5 decimals.
std::string model_text(const ModelBuild& model);

// Triangles over all meshes. Coarser levels are made by calling the part
// builders again with fewer sides; the count lets tests see each is lighter.
int64_t model_triangle_count(const ModelBuild& model);
