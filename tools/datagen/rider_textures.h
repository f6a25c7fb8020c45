// The rider's pictures, painted in code over the atlas regions of
// "rider_models.h": the riding gear (jersey, pants, gloves, boots, knee
// guards) and the helmet, each with its normal map (tangent space, blue up)
// and specular map (grey gloss), in a default look and alternative colour
// schemes that the game lists as skins.
#pragma once
#include "archive.h"
#include "textures.h"

// Side of every rider picture.
const int kRiderTextureSize = 512;

// Colour schemes: 0 is the default look, the rest are offered as skins
// named "<base>-<name>.png".
int rider_scheme_count();
const char* rider_scheme_name(int scheme);

// RGB pictures.
Picture rider_body_texture(int scheme);
Picture rider_body_normal_map();
Picture rider_body_specular_map();
Picture rider_head_texture(int scheme);
Picture rider_head_normal_map();
Picture rider_head_specular_map();

// Adds "rider_body.png", "rider_head.png" with their "_norm.png" and
// "_spec.png" maps, and each alternative as "rider_body-<name>.png" and
// "rider_head-<name>.png" whose "_norm.png" and "_spec.png" are "LINK" files
// to the default maps, as the looks differ in colour only (a look whose maps
// did differ would get its own).
bool add_rider_textures(Archive& archive);
