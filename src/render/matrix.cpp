/*
 * Builds and applies the column-major 4x4 matrices the GL wrapper keeps. at() maps a row and
 * column to their slot, and each builder starts from zero() or mat4_identity() and writes only the
 * cells its transform changes. Intermediate values are computed in double and narrowed to float as
 * each cell is stored.
 */
#include "render/matrix.h"

#include <cmath>

namespace {

// Element at row r, column c.
float& at(Mat4& a, int r, int c)
{
    // Row 1, column 3 is m[13], the cell where a translation's y lands.
    return a.m[c * 4 + r];
}

Mat4 zero()
{
    // Value-initialisation zeroes all 16 floats.
    return Mat4{};
}

}  // namespace

Mat4 mat4_identity()
{
    Mat4 a = zero();
    // With r equal to c, c * 4 + r is 5r, so these are the diagonal cells.
    a.m[0] = a.m[5] = a.m[10] = a.m[15] = 1.0f;
    return a;
}

Mat4 mat4_multiply(const Mat4& a, const Mat4& b)
{
    Mat4 out;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[k * 4 + r] * b.m[c * 4 + k];
            out.m[c * 4 + r] = sum;
        }
    }
    return out;
}

Mat4 mat4_translation(float x, float y, float z)
{
    Mat4 a = mat4_identity();
    at(a, 0, 3) = x;
    at(a, 1, 3) = y;
    at(a, 2, 3) = z;
    return a;
}

Mat4 mat4_scaling(float x, float y, float z)
{
    Mat4 a = mat4_identity();
    at(a, 0, 0) = x;
    at(a, 1, 1) = y;
    at(a, 2, 2) = z;
    return a;
}

Mat4 mat4_rotation(float angle_degrees, float x, float y, float z)
{
    double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    // A zero-length axis cannot be normalised, so no rotation is made.
    if (length == 0.0)
        return mat4_identity();
    double ux = x / length, uy = y / length, uz = z / length;
    double radians = angle_degrees * 0.017453292519943295;
    double c = std::cos(radians), s = std::sin(radians), t = 1.0 - c;
    Mat4 a = mat4_identity();
    // Axis (0, 0, 1) at 90 degrees gives c = 0, s = 1, so column 0 becomes (0, 1, 0): x turns onto
    // y.
    at(a, 0, 0) = float(ux * ux * t + c);
    at(a, 0, 1) = float(ux * uy * t - uz * s);
    at(a, 0, 2) = float(ux * uz * t + uy * s);
    at(a, 1, 0) = float(uy * ux * t + uz * s);
    at(a, 1, 1) = float(uy * uy * t + c);
    at(a, 1, 2) = float(uy * uz * t - ux * s);
    at(a, 2, 0) = float(uz * ux * t - uy * s);
    at(a, 2, 1) = float(uz * uy * t + ux * s);
    at(a, 2, 2) = float(uz * uz * t + c);
    return a;
}

Mat4 mat4_frustum(float left, float right, float bottom, float top, float near_plane,
                  float far_plane)
{
    double l = left, r = right, b = bottom, t = top, n = near_plane, f = far_plane;
    Mat4 a = zero();
    at(a, 0, 0) = float(2.0 * n / (r - l));
    at(a, 1, 1) = float(2.0 * n / (t - b));
    at(a, 0, 2) = float((r + l) / (r - l));
    at(a, 1, 2) = float((t + b) / (t - b));
    at(a, 2, 2) = float((f + n) / (n - f));
    // Sets w = -z, so the later divide by w gives perspective.
    at(a, 3, 2) = -1.0f;
    at(a, 2, 3) = float(-2.0 * f * n / (f - n));
    return a;
}

Mat4 mat4_ortho(float left, float right, float bottom, float top, float near_plane,
                float far_plane)
{
    double l = left, r = right, b = bottom, t = top, n = near_plane, f = far_plane;
    Mat4 a = mat4_identity();
    at(a, 0, 0) = float(2.0 / (r - l));
    at(a, 1, 1) = float(2.0 / (t - b));
    // With n = 1 and f = 3, z = -1 maps to 1 - 2 = -1 and z = -3 to 3 - 2 = 1.
    at(a, 2, 2) = float(-2.0 / (f - n));
    at(a, 0, 3) = float(-(r + l) / (r - l));
    at(a, 1, 3) = float(-(t + b) / (t - b));
    at(a, 2, 3) = float(-(f + n) / (f - n));
    return a;
}

void mat4_transform(const Mat4& m, const float in[4], float out[4])
{
    for (int r = 0; r < 4; ++r)
        out[r] = m.m[r] * in[0] + m.m[4 + r] * in[1] + m.m[8 + r] * in[2] + m.m[12 + r] * in[3];
}
