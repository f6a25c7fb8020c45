// The grid mesh every ground patch is drawn with: (cells + 1)^2 vertices at
// whole-number positions (i, j), i along world x and j along world z, which
// the "terrain" program scales and offsets onto a patch's square. Its cells
// are split along alternating diagonals like the heightfield's own grid, so
// a patch at the finest depth has exactly the triangles the ground queries
// use. Sixteen triangle lists, one per set of stitched edges (PatchEdge
// bits), and as many line lists for the wireframe view, share one buffer.
#pragma once
#include <cstdint>

constexpr int kStitchVariants = 16;

// Cells along a side of the mesh for the sub-mesh setting d: 2^(d+1).
int mesh_cells(int mesh_detail);

// Writes the triangle list of the mesh for a stitch mask and returns its
// index count (out may be null to count only). Triangles wind counter-
// clockwise seen from above (+y). On a stitched edge every odd vertex is
// left out, so the edge runs along the coarser neighbour's vertices only.
int mesh_triangle_indices(int cells, int stitch, uint16_t* out);
// The same triangles as lines: three edges each.
int mesh_line_indices(int cells, int stitch, uint16_t* out);

struct TerrainMesh {
    int cells;
    uint32_t vertex_array;
    uint32_t vertex_buffer;
    uint32_t index_buffer;
    // Offset (in indices) and count of each list; [0] triangles, [1] lines.
    int first[2][kStitchVariants];
    int count[2][kStitchVariants];
};

// Builds the vertex and index buffers and their vertex array (needs GL).
// False when memory ran out.
bool terrain_mesh_create(TerrainMesh& mesh, int cells);
void terrain_mesh_free(TerrainMesh& mesh);
