// 4x4 float matrices as the GL wrapper keeps them: column-major (element at
// row r, column c is m[c * 4 + r]), multiplied with column vectors, so that
// post-multiplying the current matrix applies the new transform first.
#pragma once

struct Mat4 {
    float m[16];
};

Mat4 mat4_identity();
// a x b.
Mat4 mat4_multiply(const Mat4& a, const Mat4& b);
Mat4 mat4_translation(float x, float y, float z);
Mat4 mat4_scaling(float x, float y, float z);
// Rotation by angle degrees about the axis (x, y, z), normalised here; right
// handed (counter-clockwise looking down the axis). A zero axis gives the
// identity.
Mat4 mat4_rotation(float angle_degrees, float x, float y, float z);
// Perspective frustum with the near plane rectangle (left, right, bottom, top)
// at distance near_plane and the far plane at far_plane.
Mat4 mat4_frustum(float left, float right, float bottom, float top, float near_plane,
                  float far_plane);
Mat4 mat4_ortho(float left, float right, float bottom, float top, float near_plane,
                float far_plane);
// m x (x, y, z, w), written to out[4].
void mat4_transform(const Mat4& m, const float in[4], float out[4]);
