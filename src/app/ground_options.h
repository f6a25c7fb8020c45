// What the player's settings and the command line ask of the ground
// drawing: the mesh, texture pyramid and mipmaps a track's ground is made
// with, how much coarser the far ground may be drawn, and how many changed
// height blocks reach the graphics card each frame.
#pragma once
#include "app/detail.h"
#include "app/settings_defaults.h"
#include "scene/terrain_draw.h"

// The ground drawing settings for the settings and the derived detail
// values (which "--detail" and "--max-detail-distance" override). Surface
// textures come through the game's texture loader.
TerrainDrawSettings ground_draw_settings(const Settings& settings, const DetailValues& detail);

// Height blocks sent a frame: 2^terrain_resync_rate, no limit in the editor.
int ground_resync_blocks(const Settings& settings, bool editing);
