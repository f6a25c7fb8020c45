#include "sim/geometry.h"

namespace {

void blend(double* out, const double* a, const double* b, double t)
{
    for (int i = 0; i < 3; i++)
        out[i] = a[i] + (b[i] - a[i]) * t;
}

}  // namespace

// Walks the Voronoi regions of the triangle: the three corners, the three
// edges, then the face; the barycentric tests are done on dot products
// only, so a degenerate triangle still gives a point on it.
bool closest_point_on_triangle(const double* p, const double* a, const double* b, const double* c, double* out)
{
    double ab[3], ac[3], ap[3];
    sub3(ab, b, a);
    sub3(ac, c, a);
    sub3(ap, p, a);
    double d1 = dot3(ab, ap);
    double d2 = dot3(ac, ap);
    if (d1 <= 0.0 && d2 <= 0.0) {
        blend(out, a, a, 0.0);
        return false;
    }
    double bp[3];
    sub3(bp, p, b);
    double d3 = dot3(ab, bp);
    double d4 = dot3(ac, bp);
    if (d3 >= 0.0 && d4 <= d3) {
        blend(out, b, b, 0.0);
        return false;
    }
    double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) {
        blend(out, a, b, d1 / (d1 - d3));
        return false;
    }
    double cp[3];
    sub3(cp, p, c);
    double d5 = dot3(ab, cp);
    double d6 = dot3(ac, cp);
    if (d6 >= 0.0 && d5 <= d6) {
        blend(out, c, c, 0.0);
        return false;
    }
    double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) {
        blend(out, a, c, d2 / (d2 - d6));
        return false;
    }
    double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0) {
        blend(out, b, c, (d4 - d3) / ((d4 - d3) + (d5 - d6)));
        return false;
    }
    double sum = va + vb + vc;
    if (!(sum > 0.0)) {  // no area: the nearest corner will do
        blend(out, a, a, 0.0);
        return false;
    }
    double v = vb / sum;
    double w = vc / sum;
    for (int i = 0; i < 3; i++)
        out[i] = a[i] + ab[i] * v + ac[i] * w;
    return true;
}
