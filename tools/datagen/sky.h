// A track's painted sky: the five faces of the box drawn around the eye,
// the environment picture that chrome reflects, and the lens flare pictures
// that every track shares.
//
// Every texel is painted from the world direction it shows, so the faces
// meet without seams and the sun sits where the lighting's sun vector
// points. The faces follow the box's corner order: face k spans its corners
// with texture coordinates inset by 1/128, image rows running from t = 0 at
// the top of the picture.
#pragma once
#include "archive.h"
#include "course_description.h"
#include "textures.h"

#include <string>

enum SkyFace : int { kSkyNorth, kSkyEast, kSkySouth, kSkyWest, kSkyUp, kSkyFaceCount };

const int kSkyFaceSize = 256;
const int kSkyEnvironmentSize = 256;
const int kFlarePictureSize = 128;

// The world direction (not unit length) that texel (column, row) of a face
// shows.
void sky_face_direction(SkyFace face, int column, int row, int size, double direction[3]);

// The colour seen looking along `direction` (any length), 0..1 per channel.
void sky_colour(const LightDesign& light, const double direction[3], double rgb[3]);

// One face, RGB.
Picture sky_face_picture(const LightDesign& light, SkyFace face);
// The same sky and the ground below it as a polar map: straight up in the
// middle, the horizon a quarter of the side out, straight down on the edge
// circle; across the picture x follows world x and y world z.
Picture sky_environment_picture(const LightDesign& light);

// Lens flare elements, white with the shape in alpha.
Picture flare_glow_picture();
Picture flare_ring_picture();
Picture flare_hexagon_picture();

// "flares/glow.png", "flares/ring.png" and "flares/hexagon.png".
bool add_flare_pictures(Archive& archive);
// "<folder>/sky_n.png" ... "sky_u.png" and "sky_env.png".
bool add_track_sky(Archive& archive, const std::string& folder, const LightDesign& light);
// The data names of the track's six sky pictures in the lighting file's
// order: north, east, south, west, up, environment.
std::string sky_picture_name(const std::string& folder, int index);
