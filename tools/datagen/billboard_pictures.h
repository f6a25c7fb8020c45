// The pictures of camera-facing scenery, RGBA with the shape in alpha:
// trees and bushes, course tape and banners, and the flag men with their
// poses and boards. Figures stand on the picture's bottom edge, which the
// game puts on the ground.
#pragma once
#include "archive.h"
#include "textures.h"

#include <string>
#include <vector>

struct BillboardPicture {
    const char* name;  // data name without '@'
    double aspect;     // width / height, as the billboard should be drawn
};

// Trees and bushes: several looks for the hills.
const std::vector<BillboardPicture>& vegetation_pictures();
// Course tape on its stakes and banners on two poles.
const BillboardPicture& tape_picture();
const std::vector<BillboardPicture>& banner_pictures();
// The start flag man's five pictures in the order the race shows them:
// standing with the board down, lifting it, holding it up, walking off,
// standing aside.
const std::vector<BillboardPicture>& starter_pictures();
// The lap board: normal, half-way, last lap, finished.
const std::vector<BillboardPicture>& lap_board_pictures();
// A marshal by a jump: flag down, then waving.
const std::vector<BillboardPicture>& marshal_pictures();

Picture billboard_picture(const std::string& name);

// Every picture above.
bool add_billboard_pictures(Archive& archive);
