// The shared grid mesh and its stitched index lists.
#include "scene/terrain_mesh.h"

#include "files/alloc.h"
#include "render/gl_wrapper.h"
#include "scene/terrain_quadtree.h"

#include <cstring>

namespace {

// Vertex (i, j), with an odd vertex on a stitched edge moved onto the even
// one before it along that edge. A triangle that loses its area this way is
// dropped; its neighbour across the moved vertex grows over the gap, so the
// cells along the edge still tile the square.
struct Snapper {
    // Squares along a side of the grid; each row holds cells + 1 vertices.
    int cells;
    // Bit set of kEdge flags naming the edges whose odd vertices snap to the even vertex before
    // them.
    int stitch;

    int at(int i, int j) const
    {
        // Corners have even coordinates because cells is even, so at most one rule moves a vertex.
        // For example, with cells 4 and the north edge stitched, at(3, 0) becomes (2, 0), which is
        // index 2.
        if ((stitch & kEdgeNorth) && j == 0 && (i & 1))
            --i;
        else if ((stitch & kEdgeSouth) && j == cells && (i & 1))
            --i;
        else if ((stitch & kEdgeWest) && i == 0 && (j & 1))
            --j;
        else if ((stitch & kEdgeEast) && i == cells && (j & 1))
            --j;
        // Vertices are numbered row by row, so (2, 1) with cells 4 is 1 * 5 + 2 = 7.
        return j * (cells + 1) + i;
    }
};

// Calls emit(a, b, c) for every triangle of the stitched grid.
template <typename Emit>
void for_each_triangle(int cells, int stitch, Emit emit)
{
    Snapper s = {cells, stitch};
    // After snapping, a triangle with two equal corners has no area, so it is skipped.
    auto triangle = [&](int a, int b, int c) {
        if (a != b && b != c && a != c)
            emit(a, b, c);
    };
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            int a = s.at(i, j), b = s.at(i + 1, j);
            int c = s.at(i, j + 1), e = s.at(i + 1, j + 1);
            // Counter-clockwise from above: the corner along +z comes
            // before the one along +x.
            if (((i + j) & 1) == 0) {
                // With cells 4 and north stitched, cell (0, 0) keeps (0, 5, 6), loses (0, 6, 0),
                // and odd cell (1, 0) becomes (0, 6, 2), filling the gap.
                triangle(a, c, e);
                triangle(a, e, b);
            } else {
                triangle(a, c, b);
                triangle(b, c, e);
            }
        }
    }
}

}  // namespace

int mesh_cells(int mesh_detail)
{
    // Always even, so a snapped odd vertex has an even one to fall onto: detail 0 gives 2 cells,
    // detail 3 gives 16.
    return 2 << mesh_detail;
}

// With out null it only counts, so a caller can size the buffer first; an unstitched 2-cell grid
// gives 8 triangles, 24 indices. Indices are stored in 16 bits, so (cells + 1)^2 must stay within
// 65536.
int mesh_triangle_indices(int cells, int stitch, uint16_t* out)
{
    int count = 0;
    for_each_triangle(cells, stitch, [&](int a, int b, int c) {
        if (out) {
            out[count] = uint16_t(a);
            out[count + 1] = uint16_t(b);
            out[count + 2] = uint16_t(c);
        }
        count += 3;
    });
    return count;
}

// Each kept triangle gives its three edges as six indices, so an edge shared by two triangles
// appears twice.
int mesh_line_indices(int cells, int stitch, uint16_t* out)
{
    int count = 0;
    for_each_triangle(cells, stitch, [&](int a, int b, int c) {
        if (out) {
            const int lines[6] = {a, b, b, c, c, a};
            for (int k = 0; k < 6; ++k)
                out[count + k] = uint16_t(lines[k]);
        }
        count += 6;
    });
    return count;
}

bool terrain_mesh_create(TerrainMesh& mesh, int cells)
{
    mesh = TerrainMesh{};
    mesh.cells = cells;
    int side = cells + 1;
    int total = 0;
    // Counting pass: variants are laid back to back, triangles for every stitch and then lines, so
    // first and count address one shared index buffer.
    for (int kind = 0; kind < 2; ++kind) {
        for (int stitch = 0; stitch < kStitchVariants; ++stitch) {
            mesh.first[kind][stitch] = total;
            mesh.count[kind][stitch] = kind == 0 ? mesh_triangle_indices(cells, stitch, nullptr)
                                                 : mesh_line_indices(cells, stitch, nullptr);
            total += mesh.count[kind][stitch];
        }
    }
    // Positions are (i, j) pairs in cell units.
    auto* positions = static_cast<float*>(mem_alloc(size_t(side) * size_t(side) * 2 * sizeof(float)));
    auto* indices = static_cast<uint16_t*>(mem_alloc(size_t(total) * sizeof(uint16_t)));
    // On failure no GL objects exist, though cells, first and count are already filled in.
    if (!positions || !indices) {
        mem_free(positions);
        mem_free(indices);
        return false;
    }
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            positions[2 * (j * side + i)] = float(i);
            positions[2 * (j * side + i) + 1] = float(j);
        }
    }
    for (int kind = 0; kind < 2; ++kind) {
        for (int stitch = 0; stitch < kStitchVariants; ++stitch) {
            uint16_t* at = indices + mesh.first[kind][stitch];
            if (kind == 0)
                mesh_triangle_indices(cells, stitch, at);
            else
                mesh_line_indices(cells, stitch, at);
        }
    }

    // The caller's vertex array and array buffer are saved and restored afterwards. The element
    // buffer binding belongs to the new vertex array, so it needs no restoring.
    GLint saved_array = 0, saved_buffer = 0;
    slglGetIntegerv(GL_VERTEX_ARRAY_BINDING, &saved_array);
    slglGetIntegerv(GL_ARRAY_BUFFER_BINDING, &saved_buffer);
    GLuint names[2] = {};
    slglGenVertexArrays(1, names);
    mesh.vertex_array = names[0];
    slglGenBuffers(2, names);
    mesh.vertex_buffer = names[0];
    mesh.index_buffer = names[1];
    slglBindVertexArray(mesh.vertex_array);
    slglBindBuffer(GL_ARRAY_BUFFER, mesh.vertex_buffer);
    slglBufferData(GL_ARRAY_BUFFER, GLsizeiptr(side) * side * 2 * GLsizeiptr(sizeof(float)),
                   positions, GL_STATIC_DRAW);
    slglBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.index_buffer);
    slglBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(total) * GLsizeiptr(sizeof(uint16_t)),
                   indices, GL_STATIC_DRAW);
    // Only (x, y) is given; the program reads z = 0 and w = 1.
    slglVertexAttribPointer(kAttribPosition, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    slglEnableVertexAttribArray(kAttribPosition);
    slglBindVertexArray(GLuint(saved_array));
    slglBindBuffer(GL_ARRAY_BUFFER, GLuint(saved_buffer));
    mem_free(positions);
    mem_free(indices);
    return true;
}

void terrain_mesh_free(TerrainMesh& mesh)
{
    if (mesh.vertex_array) {
        GLuint array = mesh.vertex_array;
        slglDeleteVertexArrays(1, &array);
    }
    GLuint buffers[2] = {mesh.vertex_buffer, mesh.index_buffer};
    if (buffers[0] || buffers[1])
        slglDeleteBuffers(2, buffers);
    // Zeroed names make a repeated call delete nothing.
    mesh = TerrainMesh{};
}
