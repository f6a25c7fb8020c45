// The sky behind everything: five pictures on the inside of a unit cube
// around the eye, drawn before the camera's translation so the sky never
// comes nearer. The plain mode clears to one colour instead and leaves the
// sky pictures alone.
#pragma once
#include <cstdint>

// The plain background, also the title screen's.
constexpr float kPlainSky[4] = {0.196078f, 0.6f, 0.8f, 0.0f};

// The five faces in drawing order (north, east, south, west, up), four
// corners each; every face takes the texture coordinates of kSkyTexCoords
// in corner order.
extern const float kSkyCorners[5][4][3];
// Inset by 1/128 so that filtering never reaches the opposite edge.
extern const float kSkyTexCoords[4][2];

// With `plain` clears colour and depth to the plain background; otherwise
// clears depth and draws the five faces ("unlit" current, modelview holding
// the camera's rotation only) with depth writes and blending off, each face
// with its texture; a face whose picture is missing (0) shows the plain
// background's colour rather than a white wall. Depth writes are on after.
// Returns the textures bound.
int32_t sky_draw(bool plain, const uint32_t textures[5]);
