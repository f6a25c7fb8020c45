// The things that stand around a track as statues: hay bales, plastic tuff
// blocks, the start gate piece, a timing tower, paddock tents, stadium
// walls, grandstands and light towers. All share one picture atlas
// ("scenery/props.png" with its "_norm" and "_spec" maps beside it, where
// the game looks for a picture's companions), so a scene of them binds one
// set of textures. Those a rider can ride into have a collision shape of
// spheres.
//
// Model frames: feet, y up, standing on the ground at the origin. A statue's
// angle turns its x axis to (cos a, 0, -sin a).
#pragma once
#include "archive.h"
#include "mesh_build.h"
#include "prop_kinds.h"
#include "textures.h"

#include <string>
#include <vector>


struct PropFiles {
    const char* model;    // data names without '@'
    const char* shape;    // "" for none: out of the riders' reach
};
const PropFiles& prop_files(PropKind kind);
// The atlas every prop is painted on.
const char* prop_picture();

ModelBuild prop_model(PropKind kind);
// The ".shp" text; "" for a prop without a shape.
std::string prop_shape_text(PropKind kind);

// The atlas, 512 x 512 RGB, and its maps.
Picture prop_colour_picture();
Picture prop_normal_picture();
Picture prop_specular_picture();

// Every prop's model and shape, the atlas with its maps, and "startgate.ppm"
// as a link to the gate's picture, for gate lines that name no picture.
bool add_props(Archive& archive);
