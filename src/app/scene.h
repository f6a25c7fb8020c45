// The 3-D view of the loaded track: sets the ground up for drawing after a
// track loads, refreshes it each frame, and draws it from the view's camera.
#pragma once

struct Game;
struct FreeCamera;

// After a track has loaded: makes the ground's textures and mesh. Does
// nothing without a loaded terrain.
void scene_track_loaded(Game& g);
// Before the track is freed, while the GL context still exists.
void scene_track_unloading();
// Once a frame after the tics: uploads changed ground and walks the quadtree.
void scene_update(Game& g);
// Draws the ground seen from the free camera into the current viewport,
// whose projection is already set.
void scene_draw_trackside(const FreeCamera& camera);
