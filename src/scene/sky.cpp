/*
 * Draws the sky as five faces of a unit box around the eye, or clears the screen to the plain
 * colour instead, and returns the number of texture binds it made (0 when plain).
 */
#include "scene/sky.h"

#include "render/gl_wrapper.h"

// The four corners of each face in drawing order, matching the five textures. No face lies at y =
// -1, so there is no bottom.
const float kSkyCorners[5][4][3] = {
    {{-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}},
    {{1, 1, -1}, {1, -1, -1}, {1, -1, 1}, {1, 1, 1}},
    {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}},
    {{-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}},
    {{-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}},
};

// Each coordinate is inset 1/128 from the picture's edges.
const float kSkyTexCoords[4][2] = {
    {0.0078125f, 0.0078125f},
    {0.0078125f, 0.9921875f},
    {0.9921875f, 0.9921875f},
    {0.9921875f, 0.0078125f},
};

int32_t sky_draw(bool plain, const uint32_t textures[5])
{
    if (plain) {
        slglClearColor(kPlainSky[0], kPlainSky[1], kPlainSky[2], kPlainSky[3]);
        slglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return 0;
    }
    // Depth writes stay off while the faces draw, so the unit-distance box never hides anything
    // drawn after it.
    slglClear(GL_DEPTH_BUFFER_BIT);
    slglDepthMask(GL_FALSE);
    slglDisable(GL_BLEND);
    int32_t binds = 0;
    for (int face = 0; face < 5; face++) {
        // A face without a texture binds white and is tinted the plain sky colour. Every face
        // counts as a bind, even when it repeats the previous texture.
        slglBindTexture(GL_TEXTURE_2D, textures[face] ? textures[face] : g_slgl.white_texture);
        g_slgl.stats.texture_changes++;
        binds++;
        slglBegin(GL_QUADS);
        if (textures[face])
            slglColor(1, 1, 1, 1);
        else
            slglColor(kPlainSky[0], kPlainSky[1], kPlainSky[2], 1);
        for (int corner = 0; corner < 4; corner++) {
            slglTexCoord(kSkyTexCoords[corner][0], kSkyTexCoords[corner][1]);
            const float* c = kSkyCorners[face][corner];
            slglVertex(c[0], c[1], c[2]);
        }
        slglEnd();
    }
    slglDepthMask(GL_TRUE);
    return binds;
}
