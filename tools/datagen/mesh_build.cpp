// Model pieces as triangles, and the ".rg" text they are written as.
//
// Angles go through a sine and cosine of our own made from + - * / only:
// the C library's may differ by an ulp between machines, and the files must
// not. Every piece is made in its own frame and moved through the placement
// afterwards; the winding of each triangle is then chosen from its vertex
// normals, so mirrored placements (a left part made from a right one) still
// come out counter-clockwise seen from outside.
#include "datagen/mesh_build.h"
#include "sim/geometry.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Sine on [-pi/2, pi/2] by its series, far past double precision there.
double series_sin(double x)
{
    double x2 = x * x;
    double term = x;
    double sum = x;
    for (int k = 1; k <= 12; k++) {
        term = -term * x2 / static_cast<double>((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

double fixed_sin(double x)
{
    // Whole turns are taken off first, then the angle is folded into [-pi/2, pi/2] by sin(pi - x)
    // = sin(x). For x = 7, turns is 1 and x becomes about 0.717; for x = 2.5 it becomes pi - 2.5,
    // about 0.642.
    double turns = std::floor(x / (2 * kPi) + 0.5);
    x -= turns * (2 * kPi);  // now in [-pi, pi]
    if (x > kPi / 2)
        x = kPi - x;
    else if (x < -kPi / 2)
        x = -kPi - x;
    return series_sin(x);
}

// Cosine as a shifted sine, so it goes through the same reduction and the same + - * / series.
double fixed_cos(double x) { return fixed_sin(x + kPi / 2); }

// A triangle of vertices already in the mesh, wound so that its face agrees
// with the vertex normals; slivers with no area are left out.
void add_facing(MeshBuild& mesh, uint32_t a, uint32_t b, uint32_t c)
{
    const BuildVertex& va = mesh.vertices[a];
    const BuildVertex& vb = mesh.vertices[b];
    const BuildVertex& vc = mesh.vertices[c];
    double e1[3] = {vb.p[0] - va.p[0], vb.p[1] - va.p[1], vb.p[2] - va.p[2]};
    double e2[3] = {vc.p[0] - va.p[0], vc.p[1] - va.p[1], vc.p[2] - va.p[2]};
    double face[3];
    cross3(face, e1, e2);
    // The cross product's squared length is four times the squared area, so this drops triangles
    // whose doubled area is under 1e-12.
    if (dot3(face, face) < 1e-24)
        return;
    double normal[3] = {va.n[0] + vb.n[0] + vc.n[0], va.n[1] + vb.n[1] + vc.n[1], va.n[2] + vb.n[2] + vc.n[2]};
    // The summed vertex normals show the side meant to face out. If the face normal of a, b, c
    // points against them, the triangle is stored as a, c, b instead.
    if (dot3(face, normal) < 0)
        mesh_triangle(mesh, a, c, b);
    else
        mesh_triangle(mesh, a, b, c);
}

// A grid of (rows + 1) x (columns + 1) vertices made by `at`, joined into
// quads; the first vertex number is `first`.
void join_grid(MeshBuild& mesh, uint32_t first, int rows, int columns)
{
    // Vertices lie row by row, columns + 1 to a row, and each quad a b over c d is split along a
    // to d. With 2 columns, the first quad is first, first + 1, first + 3, first + 4.
    for (int i = 0; i < rows; i++) {
        for (int j = 0; j < columns; j++) {
            uint32_t a = first + static_cast<uint32_t>(i * (columns + 1) + j);
            uint32_t b = a + 1;
            uint32_t c = a + static_cast<uint32_t>(columns + 1);
            uint32_t d = c + 1;
            add_facing(mesh, a, b, d);
            add_facing(mesh, a, d, c);
        }
    }
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Writes a number with at most 5 decimals and no trailing zeros; "-0"
// becomes "0" so that tiny negative rounding does not change the bytes.
void put_number(std::string& out, double value)
{
    char text[64];
    // For example, 1.5 prints as 1.50000 and ends as 1.5, and 2 ends as 2. A value of -0.000001
    // prints as -0.00000, is cut to -0 and becomes 0; anything finer than 5 decimals is rounded
    // away.
    std::snprintf(text, sizeof text, "%.5f", value);
    char* dot_at = std::strchr(text, '.');
    if (dot_at) {
        char* end = text + std::strlen(text);
        while (end > dot_at + 1 && end[-1] == '0')
            *--end = '\0';
        if (end == dot_at + 1)
            *dot_at = '\0';
    }
    if (std::strcmp(text, "-0") == 0)
        std::strcpy(text, "0");
    out += text;
}

// Twice the signed area of an outline in (y, z), positive counter-clockwise
// seen from +x.
double outline_area(const std::vector<double>& yz)
{
    // The shoelace sum over each edge, wrapping from the last corner to the first: the unit square
    // (0,0), (1,0), (1,1), (0,1) gives 2.
    size_t n = yz.size() / 2;
    double sum = 0;
    for (size_t i = 0; i < n; i++) {
        size_t k = (i + 1) % n;
        sum += yz[2 * i] * yz[2 * k + 1] - yz[2 * k] * yz[2 * i + 1];
    }
    return sum;
}

// Ear clipping of a simple counter-clockwise outline; corners in `order`.
std::vector<int> triangulate(const std::vector<double>& yz)
{
    // Corner numbers in the result index the original outline. `order` holds the corners not yet
    // clipped; each pass of the while loop clips at most one ear and rescans from the start, with
    // at most 10000 passes.
    int n = static_cast<int>(yz.size() / 2);
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        order[static_cast<size_t>(i)] = i;
    std::vector<int> out;
    auto y = [&](int i) { return yz[static_cast<size_t>(2 * i)]; };
    auto z = [&](int i) { return yz[static_cast<size_t>(2 * i + 1)]; };
    auto turn = [&](int a, int b, int c) { return (y(b) - y(a)) * (z(c) - z(a)) - (z(b) - z(a)) * (y(c) - y(a)); };
    int guard = 0;
    while (order.size() > 3 && guard < 10000) {
        guard++;
        bool clipped = false;
        int m = static_cast<int>(order.size());
        for (int i = 0; i < m && !clipped; i++) {
            int a = order[static_cast<size_t>((i + m - 1) % m)];
            int b = order[static_cast<size_t>(i)];
            int c = order[static_cast<size_t>((i + 1) % m)];
            // A corner that turns clockwise or goes straight on is not an ear of a
            // counter-clockwise outline.
            if (turn(a, b, c) <= 0)
                continue;
            bool inside = false;
            for (int p : order) {
                if (p == a || p == b || p == c)
                    continue;
                // The tests allow zero, so another corner lying on the ear's edge counts as inside
                // and the ear is not clipped.
                if (turn(a, b, p) >= 0 && turn(b, c, p) >= 0 && turn(c, a, p) >= 0) {
                    inside = true;
                    break;
                }
            }
            if (inside)
                continue;
            out.insert(out.end(), {a, b, c});
            order.erase(order.begin() + i);
            clipped = true;
        }
        if (!clipped)
            break;  // not simple: what is left is fanned below
    }
    // Fans from the first corner left over. After full clipping this is just the last triangle,
    // and with fewer than 3 corners it adds nothing.
    for (size_t i = 1; i + 1 < order.size(); i++)
        out.insert(out.end(), {order[0], order[i], order[i + 1]});
    return out;
}

}  // namespace

// Sets only the offset; the axis columns keep Place's own starting values.
Place place_at(double x, double y, double z)
{
    Place p;
    p.t[0] = x;
    p.t[1] = y;
    p.t[2] = z;
    return p;
}

Place place_turned(const double axis[3], double angle, double x, double y, double z)
{
    double k[3] = {axis[0], axis[1], axis[2]};
    normalize3(k);
    // The axis is normalised first, so its length does not matter. Row m[r] is where local axis r
    // goes: about axis (0, 0, 1) by pi/2, x goes to +y, a counter-clockwise quarter turn seen from
    // +z.
    double c = fixed_cos(angle), s = fixed_sin(angle), t = 1 - c;
    // Rodrigues' rotation, column by column.
    double m[3][3] = {
        {t * k[0] * k[0] + c, t * k[0] * k[1] + s * k[2], t * k[0] * k[2] - s * k[1]},
        {t * k[0] * k[1] - s * k[2], t * k[1] * k[1] + c, t * k[1] * k[2] + s * k[0]},
        {t * k[0] * k[2] + s * k[1], t * k[1] * k[2] - s * k[0], t * k[2] * k[2] + c},
    };
    Place p = place_at(x, y, z);
    for (int i = 0; i < 3; i++) {
        p.x[i] = m[0][i];
        p.y[i] = m[1][i];
        p.z[i] = m[2][i];
    }
    return p;
}

// The placement that applies b first and then a. Its axes are b's axes turned by a's, and its
// offset is b's offset turned by a's plus a's offset. In general, place_then(a, b) differs from
// place_then(b, a).
Place place_then(const Place& a, const Place& b)
{
    // a(b(p)) = Ra (Rb p + tb) + ta
    Place out;
    auto rotate = [&](const double v[3], double o[3]) {
        for (int i = 0; i < 3; i++)
            o[i] = a.x[i] * v[0] + a.y[i] * v[1] + a.z[i] * v[2];
    };
    rotate(b.x, out.x);
    rotate(b.y, out.y);
    rotate(b.z, out.z);
    rotate(b.t, out.t);
    for (int i = 0; i < 3; i++)
        out.t[i] += a.t[i];
    return out;
}

// Replaces every weight: all are cleared, then each listed bone gets its weight. For a bone listed
// twice the last weight wins, and bone numbers outside 0 to kMaxBuildBones - 1 are skipped.
// Vertices made afterwards copy these weights, so call this before the mesh_vertex calls it should
// affect.
void mesh_weights(MeshBuild& mesh, const int* bones, const float* weights, int count)
{
    mesh_clear_weights(mesh);
    for (int i = 0; i < count; i++)
        if (bones[i] >= 0 && bones[i] < kMaxBuildBones)
            mesh.current_weight[bones[i]] = weights[i];
}

void mesh_clear_weights(MeshBuild& mesh)
{
    for (float& w : mesh.current_weight)
        w = 0;
}

// Returns the new vertex's number, its index in mesh.vertices, for use with mesh_triangle or
// add_facing.
uint32_t mesh_vertex(MeshBuild& mesh, const Place& place, const double p[3], const double n[3], double u, double v)
{
    BuildVertex out;
    for (int i = 0; i < 3; i++)
        out.p[i] = place.x[i] * p[0] + place.y[i] * p[1] + place.z[i] * p[2] + place.t[i];
    // Normals go through the cofactor matrix, which keeps them at right
    // angles to the surface under scaling too; its sign follows the
    // determinant, so a mirror still leaves them pointing out.
    double cx[3], cy[3], cz[3];
    cross3(cx, place.y, place.z);
    cross3(cy, place.z, place.x);
    cross3(cz, place.x, place.y);
    // Take a mirror of x, with place.x = (-1, 0, 0) and unit y and z: cx = (1, 0, 0) and det = -1,
    // so a normal (1, 0, 0) comes out as (-1, 0, 0), pointing out of the mirrored part.
    double det = dot3(place.x, cx);
    double sign = det < 0 ? -1.0 : 1.0;
    for (int i = 0; i < 3; i++)
        out.n[i] = sign * (cx[i] * n[0] + cy[i] * n[1] + cz[i] * n[2]);
    normalize3(out.n);
    out.uv[0] = u;
    out.uv[1] = v;
    // The bone weights last set on the mesh are stamped on this vertex.
    std::memcpy(out.weight, mesh.current_weight, sizeof out.weight);
    mesh.vertices.push_back(out);
    return static_cast<uint32_t>(mesh.vertices.size() - 1);
}

// Appends the three numbers as they are, with no winding check or sliver test, unlike add_facing.
void mesh_triangle(MeshBuild& mesh, uint32_t a, uint32_t b, uint32_t c)
{
    mesh.triangles.insert(mesh.triangles.end(), {a, b, c});
}

// Each of the six faces gets four vertices of its own, so its normal stays flat: 24 vertices and
// 12 triangles, with fewer triangles only when a half size is near 0. hx, hy and hz are half sizes
// about the place's origin.
void mesh_box(MeshBuild& mesh, const Place& place, double hx, double hy, double hz, const UvRect& uv)
{
    const double h[3] = {hx, hy, hz};
    for (int axis = 0; axis < 3; axis++) {
        for (int side = -1; side <= 1; side += 2) {
            int ua = (axis + 1) % 3, va = (axis + 2) % 3;
            double n[3] = {0, 0, 0};
            n[axis] = side;
            uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
            for (int corner = 0; corner < 4; corner++) {
                double su = (corner == 1 || corner == 2) ? 1 : -1;
                double sv = corner >= 2 ? 1 : -1;
                double p[3];
                p[axis] = side * h[axis];
                p[ua] = su * h[ua];
                p[va] = sv * h[va];
                // The corners go (-,-), (+,-), (+,+), (-,+) in the face's two other axes. v runs
                // from uv.v1 on the minus side to uv.v0 on the plus side.
                mesh_vertex(mesh, place, p, n, lerp(uv.u0, uv.u1, (su + 1) / 2), lerp(uv.v1, uv.v0, (sv + 1) / 2));
            }
            add_facing(mesh, first, first + 1, first + 2);
            add_facing(mesh, first, first + 2, first + 3);
        }
    }
}

void mesh_tube(MeshBuild& mesh, const Place& place, double y0, double y1, double r0, double r1, int sides, bool caps,
               const UvRect& uv)
{
    if (sides < 3)
        sides = 3;
    double length = y1 - y0;
    // The normals lean along the tube by how fast the radius shrinks. For example, r0 = 2 and r1 =
    // 1 over length 1 give slope 1, so the normals sit at 45 degrees toward the narrow end.
    double slope = length != 0 ? (r0 - r1) / length : 0;
    uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
    for (int row = 0; row <= 1; row++) {
        double y = row ? y1 : y0, r = row ? r1 : r0;
        // Each ring has sides + 1 vertices: the last repeats the first in place but has u = uv.u1,
        // so the texture does not wrap back across the seam.
        for (int j = 0; j <= sides; j++) {
            double a = 2 * kPi * j / sides;
            double c = fixed_cos(a), s = fixed_sin(a);
            double p[3] = {r * c, y, r * s};
            double n[3] = {c, slope, s};
            normalize3(n);
            mesh_vertex(mesh, place, p, n, lerp(uv.u0, uv.u1, static_cast<double>(j) / sides), row ? uv.v0 : uv.v1);
        }
    }
    join_grid(mesh, first, 1, sides);
    if (!caps)
        return;
    for (int end = 0; end <= 1; end++) {
        double y = end ? y1 : y0, r = end ? r1 : r0;
        // A cap of zero radius, such as a cone's point, is skipped.
        if (r <= 0)
            continue;
        double n[3] = {0, end ? 1.0 : -1.0, 0};
        // When y1 is below y0 the ends swap sides, so the cap normals flip to keep pointing out.
        if (length < 0)
            n[1] = -n[1];
        double centre[3] = {0, y, 0};
        double uc = (uv.u0 + uv.u1) / 2, vc = (uv.v0 + uv.v1) / 2;
        // Caps get their own vertices carrying the flat cap normal, and map the disc onto the
        // middle of the uv rectangle.
        uint32_t middle = mesh_vertex(mesh, place, centre, n, uc, vc);
        for (int j = 0; j <= sides; j++) {
            double a = 2 * kPi * j / sides;
            double c = fixed_cos(a), s = fixed_sin(a);
            double p[3] = {r * c, y, r * s};
            mesh_vertex(mesh, place, p, n, uc + c * (uv.u1 - uv.u0) / 2, vc + s * (uv.v1 - uv.v0) / 2);
        }
        for (int j = 0; j < sides; j++)
            add_facing(mesh, middle, middle + 1 + static_cast<uint32_t>(j), middle + 2 + static_cast<uint32_t>(j));
    }
}

void mesh_rod(MeshBuild& mesh, const Place& place, const double a[3], const double b[3], double r, int sides,
              const UvRect& uv)
{
    double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    double length = length3(d);
    // A rod of zero length makes nothing.
    if (length <= 0)
        return;
    // y runs along the rod. For a rod straight up, (0, 1, 0), the x axis is least aligned and is
    // picked, giving z = (0, 0, 1) and x = (1, 0, 0).
    double y[3] = {d[0] / length, d[1] / length, d[2] / length};
    // Any unit vector across the rod for x; the least aligned axis is the
    // steadiest choice.
    double pick[3] = {0, 0, 0};
    double ax = std::fabs(y[0]), ay = std::fabs(y[1]), az = std::fabs(y[2]);
    pick[(ax <= ay && ax <= az) ? 0 : (ay <= az ? 1 : 2)] = 1;
    double z[3], x[3];
    cross3(z, pick, y);
    normalize3(z);
    cross3(x, y, z);
    Place local;
    for (int i = 0; i < 3; i++) {
        local.x[i] = x[i];
        local.y[i] = y[i];
        local.z[i] = z[i];
        local.t[i] = a[i];
    }
    // An open tube from a to b in the place's frame, without caps.
    mesh_tube(mesh, place_then(place, local), 0, length, r, r, sides, false, uv);
}

void mesh_ellipsoid(MeshBuild& mesh, const Place& place, double rx, double ry, double rz, int rings, int sides,
                    const UvRect& uv)
{
    if (rings < 2)
        rings = 2;
    if (sides < 3)
        sides = 3;
    uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
    for (int i = 0; i <= rings; i++) {
        // theta runs from 0 at the +y pole (y = ry) to pi at the -y pole. Each pole is sides + 1
        // coinciding vertices, whose triangles have no area and are dropped by add_facing.
        double theta = kPi * i / rings;
        double st = fixed_sin(theta), ct = fixed_cos(theta);
        for (int j = 0; j <= sides; j++) {
            double phi = 2 * kPi * j / sides;
            double c = fixed_cos(phi), s = fixed_sin(phi);
            double p[3] = {rx * st * c, ry * ct, rz * st * s};
            // Dividing by the radii makes the normal follow the gradient of the ellipsoid's
            // equation, so it stays at right angles to a squashed surface.
            double n[3] = {st * c / rx, ct / ry, st * s / rz};
            normalize3(n);
            mesh_vertex(mesh, place, p, n, lerp(uv.u0, uv.u1, static_cast<double>(j) / sides),
                        lerp(uv.v0, uv.v1, static_cast<double>(i) / rings));
        }
    }
    join_grid(mesh, first, rings, sides);
}

void mesh_torus(MeshBuild& mesh, const Place& place, double major, double minor, int around, int across,
                const UvRect& uv)
{
    if (around < 3)
        around = 3;
    if (across < 3)
        across = 3;
    uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
    for (int i = 0; i <= around; i++) {
        double a = 2 * kPi * i / around;
        double ca = fixed_cos(a), sa = fixed_sin(a);
        for (int j = 0; j <= across; j++) {
            double b = 2 * kPi * j / across;
            double cb = fixed_cos(b), sb = fixed_sin(b);
            // The tube's circle lies around the x axis: ring is its distance from that axis,
            // between major - minor and major + minor, and angle a turns the circle about x.
            double ring = major + minor * cb;
            double p[3] = {minor * sb, ring * ca, ring * sa};
            double n[3] = {sb, cb * ca, cb * sa};
            mesh_vertex(mesh, place, p, n, lerp(uv.u0, uv.u1, static_cast<double>(i) / around),
                        lerp(uv.v0, uv.v1, static_cast<double>(j) / across));
        }
    }
    join_grid(mesh, first, around, across);
}

void mesh_extrude(MeshBuild& mesh, const Place& place, const std::vector<double>& outline_yz, double half_width,
                  const UvRect& uv)
{
    size_t n = outline_yz.size() / 2;
    if (n < 3)
        return;
    // Only whole (y, z) pairs are used; a trailing odd value is dropped.
    std::vector<double> yz(outline_yz.begin(), outline_yz.begin() + static_cast<long>(2 * n));
    // A clockwise outline is reversed by swapping pair i with pair n - 1 - i, so triangulate
    // always gets a counter-clockwise one.
    if (outline_area(yz) < 0) {
        for (size_t i = 0; i < n / 2; i++) {
            std::swap(yz[2 * i], yz[2 * (n - 1 - i)]);
            std::swap(yz[2 * i + 1], yz[2 * (n - 1 - i) + 1]);
        }
    }
    double ymin = yz[0], ymax = yz[0], zmin = yz[1], zmax = yz[1];
    for (size_t i = 0; i < n; i++) {
        ymin = std::fmin(ymin, yz[2 * i]);
        ymax = std::fmax(ymax, yz[2 * i]);
        zmin = std::fmin(zmin, yz[2 * i + 1]);
        zmax = std::fmax(zmax, yz[2 * i + 1]);
    }
    // A flat outline has zero width or height; 1 is used then, so the uv division below never
    // divides by zero.
    double dy = ymax > ymin ? ymax - ymin : 1, dz = zmax > zmin ? zmax - zmin : 1;
    std::vector<int> faces = triangulate(yz);
    // Both faces read the right way round from their own side: seen from +x
    // the rear (+z) is on the left, seen from -x on the right.
    for (int side = -1; side <= 1; side += 2) {
        double normal[3] = {static_cast<double>(side), 0, 0};
        uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
        for (size_t i = 0; i < n; i++) {
            double p[3] = {side * half_width, yz[2 * i], yz[2 * i + 1]};
            double across = (yz[2 * i + 1] - zmin) / dz;
            // u is mirrored on the +x face so the picture reads the same way from each side.
            double u = side > 0 ? 1 - across : across;
            double v = (ymax - yz[2 * i]) / dy;
            mesh_vertex(mesh, place, p, normal, lerp(uv.u0, uv.u1, u), lerp(uv.v0, uv.v1, v));
        }
        for (size_t t = 0; t + 2 < faces.size(); t += 3)
            add_facing(mesh, first + static_cast<uint32_t>(faces[t]), first + static_cast<uint32_t>(faces[t + 1]),
                       first + static_cast<uint32_t>(faces[t + 2]));
    }
    // The rim: one flat quad per outline edge, the texture run along it.
    double perimeter = 0;
    for (size_t i = 0; i < n; i++) {
        size_t k = (i + 1) % n;
        perimeter += std::hypot(yz[2 * k] - yz[2 * i], yz[2 * k + 1] - yz[2 * i + 1]);
    }
    double run = 0;
    for (size_t i = 0; i < n; i++) {
        size_t k = (i + 1) % n;
        double ey = yz[2 * k] - yz[2 * i], ez = yz[2 * k + 1] - yz[2 * i + 1];
        double length = std::hypot(ey, ez);
        if (length <= 0)
            continue;
        // (ez, -ey) points out of a counter-clockwise outline. For example, the unit square's edge
        // from (0, 0) to (1, 0) gets (0, -1) in (y, z), away from the square.
        double normal[3] = {0, ez / length, -ey / length};
        // u advances by distance around the outline, so each edge takes its share of the texture
        // by length.
        double u0 = run / perimeter, u1 = (run + length) / perimeter;
        run += length;
        uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
        double corners[4][3] = {{-half_width, yz[2 * i], yz[2 * i + 1]},
                                {-half_width, yz[2 * k], yz[2 * k + 1]},
                                {half_width, yz[2 * k], yz[2 * k + 1]},
                                {half_width, yz[2 * i], yz[2 * i + 1]}};
        mesh_vertex(mesh, place, corners[0], normal, lerp(uv.u0, uv.u1, u0), uv.v1);
        mesh_vertex(mesh, place, corners[1], normal, lerp(uv.u0, uv.u1, u1), uv.v1);
        mesh_vertex(mesh, place, corners[2], normal, lerp(uv.u0, uv.u1, u1), uv.v0);
        mesh_vertex(mesh, place, corners[3], normal, lerp(uv.u0, uv.u1, u0), uv.v0);
        add_facing(mesh, first, first + 1, first + 2);
        add_facing(mesh, first, first + 2, first + 3);
    }
}

std::string model_text(const ModelBuild& model)
{
    std::string out;
    size_t bones = model.bone_names.size();
    // Bones past kMaxBuildBones are dropped from the header, and so are their weight columns
    // below.
    if (bones > static_cast<size_t>(kMaxBuildBones))
        bones = static_cast<size_t>(kMaxBuildBones);
    // With no bones the header is RG1 and no weight columns follow. Otherwise it is RG2, the count
    // and the names joined by commas, such as "RG2 2 hip,knee".
    if (bones == 0) {
        out += "RG1\n";
    } else {
        out += "RG2 " + std::to_string(bones) + " ";
        for (size_t i = 0; i < bones; i++) {
            if (i)
                out += ',';
            out += model.bone_names[i];
        }
        out += '\n';
    }
    for (const MeshBuild& mesh : model.meshes) {
        // Each mesh starts with a line of mode, reflectivity, each colour value, the vertex count
        // and the triangle count.
        put_number(out, mesh.mode);
        out += ' ';
        put_number(out, mesh.reflectivity);
        for (float c : mesh.colour) {
            out += ' ';
            put_number(out, c);
        }
        out += ' ' + std::to_string(mesh.vertices.size()) + ' ' + std::to_string(mesh.triangles.size() / 3) + '\n';
        for (const BuildVertex& v : mesh.vertices) {
            // The texture's v is written as 1 - v.
            const double fields[8] = {v.p[0], v.p[1], v.p[2], v.n[0], v.n[1], v.n[2], v.uv[0], 1 - v.uv[1]};
            for (int i = 0; i < 8; i++) {
                if (i)
                    out += ' ';
                put_number(out, fields[i]);
            }
            for (size_t b = 0; b < bones; b++) {
                out += ' ';
                put_number(out, v.weight[b]);
            }
            out += '\n';
        }
        // Trailing indices short of a whole triangle are not written.
        for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3)
            out += std::to_string(mesh.triangles[t]) + ' ' + std::to_string(mesh.triangles[t + 1]) + ' ' +
                   std::to_string(mesh.triangles[t + 2]) + '\n';
    }
    return out;
}

// Counts only whole triangles, the same ones model_text writes.
int64_t model_triangle_count(const ModelBuild& model)
{
    int64_t count = 0;
    for (const MeshBuild& mesh : model.meshes)
        count += static_cast<int64_t>(mesh.triangles.size() / 3);
    return count;
}
