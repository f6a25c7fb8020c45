// The 3-D view of the loaded track: sets the ground up for drawing after a
// track loads, refreshes it each frame, and draws it from the view's camera.
#pragma once
#include <cstdint>

#include "app/cameras.h"

struct Game;

// Once at start-up, before any track loads: hands the player's ground
// settings and "--terrain-wireframe" to the terrain drawing, which makes
// every track's ground with them.
void scene_configure(Game& g);
// Once a frame after the tics: uploads changed ground and walks the quadtree.
void scene_update(Game& g);
// Which rider the scene is drawn for and how that rider shows: from
// outside (chase and trackside), or from his own eyes with the bike cut and
// either nothing of him or his first-person body.
struct SceneView {
    int32_t viewed_slot;  // -1: none
    int32_t viewed_as;    // RiderView of the viewed rider
    int32_t width;        // the viewport, pixels
    int32_t height;
    double fov;           // degrees across the width
    // Called with each drawing stage's label as it starts (the stutter
    // report's checkpoints); null for none.
    void (*checkpoint)(const char* label);
};

// Draws the scene from `camera` into the current viewport, projection
// included: sky, ground, riders, statues, billboards, ghosts, name tags and
// lens flares.
void scene_draw(Game& g, const SceneCamera& camera, const SceneView& view);
