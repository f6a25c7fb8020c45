// What the drawing side hands the modules below it, which never call up:
// the terrain's listener (height changes and a terrain going away), the
// track loader's drawing table (load generations of textures and models,
// freeing the unused ones, texture memory, the ground's drawing side) and
// the title screen's drawer. The game installs them at start-up; the
// simulation harness and a server leave them out and draw nothing.
#pragma once

void scene_install_hooks();
// Takes them out again: the modules below go back to drawing nothing.
void scene_remove_hooks();
