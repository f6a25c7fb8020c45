// Small vector helpers on plain double[3], for the collision tests, the
// cameras and the models the data generator builds.
#pragma once
#include <cmath>

inline double dot3(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline void sub3(double* out, const double* a, const double* b)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

inline void cross3(double* out, const double* a, const double* b)
{
    double x = a[1] * b[2] - a[2] * b[1];
    double y = a[2] * b[0] - a[0] * b[2];
    double z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

inline double length3(const double* a)
{
    return sqrt(dot3(a, a));
}

// Where on triangle (a, b, c) the point p is nearest, and whether that is
// inside the face (the foot of p falls within the triangle) rather than on
// an edge or a corner.
bool closest_point_on_triangle(const double* p, const double* a, const double* b, const double* c, double* out);

// Scales `a` to unit length in place; a zero vector stays zero.
inline void normalize3(double* a)
{
    double length = length3(a);
    if (length > 0) {
        a[0] /= length;
        a[1] /= length;
        a[2] /= length;
    }
}
