// The rider's models, built in code: the skinned rider in riding gear, the
// same body as seen from the rider's own eyes, the helmet, and the number
// plate worn on the back, with coarser levels of the rider and the helmet.
//
// The skinned models are modelled in the seated pose of the bike table's
// skeleton, in the rider upper body's frame (+x right, +y up, -z forward),
// and weighted to the bones of "sim/rider_bones.h" in their order; the game
// moves each vertex with its bones about their seated joints. The helmet is
// modelled about the head point, -z forward, without bones.
//
// The atlas regions below are shared with the texture painter: each region
// is where one part of the gear lands in the 512 x 512 pictures.
#pragma once
#include "archive.h"
#include "mesh_build.h"
#include "sim/bike_table.h"

// Riding gear, "rider_body.png". Limb and torso regions run u around the
// part (0 at the seam, which lies on the back or the inside) and v along it.
namespace gear_atlas {
// Jersey: u 0 back, 0.25 right, 0.5 front, 0.75 left; v from the hem to the collar.
constexpr UvRect kTorso = {0.0, 0.0, 0.5, 0.375};
constexpr UvRect kSleeve = {0.5, 0.0, 1.0, 0.25};     // shoulder at the top, wrist at the bottom
constexpr UvRect kHips = {0.0, 0.375, 0.5, 0.5};      // pants round the seat: u as the jersey, v seat to waist
constexpr UvRect kLeg = {0.5, 0.25, 1.0, 0.5};        // hip at the top, into the boot at the bottom
constexpr UvRect kGlove = {0.0, 0.5, 0.25, 0.75};     // cuff (top 0.3), then the fist along the grip
constexpr UvRect kBoot = {0.25, 0.5, 0.75, 0.75};     // shaft: top edge at the top, ankle at the bottom
constexpr UvRect kBootFoot = {0.75, 0.5, 1.0, 0.75};  // the foot part of the boot
constexpr UvRect kSole = {0.75, 0.75, 1.0, 0.875};
constexpr UvRect kKnee = {0.0, 0.75, 0.25, 0.875};    // knee guard shell
constexpr UvRect kCollar = {0.25, 0.75, 0.5, 0.875};  // neck and collar
constexpr UvRect kBuckle = {0.5, 0.75, 0.75, 0.875};  // metal of the boot buckles
}  // namespace gear_atlas

// Helmet, "rider_head.png".
namespace helmet_atlas {
constexpr UvRect kShell = {0.0, 0.0, 1.0, 0.625};     // u 0 back, 0.5 front; v 0 crown, 1 bottom rim
constexpr UvRect kPeak = {0.0, 0.625, 0.5, 0.8125};   // u round the blade, v left to right
constexpr UvRect kChin = {0.5, 0.625, 1.0, 0.8125};   // chin bar: u round it, v cheek to cheek
constexpr UvRect kStrap = {0.0, 0.8125, 1.0, 0.875};  // goggle strap: u along it, v across
constexpr UvRect kGoggle = {0.0, 0.875, 0.5, 1.0};    // goggle frame: u round it, v along it
constexpr UvRect kLens = {0.5, 0.875, 0.75, 1.0};     // the dark lens under the reflection
constexpr UvRect kRim = {0.75, 0.875, 1.0, 1.0};      // lining seen at the bottom opening
}  // namespace helmet_atlas

// Detail levels: 0 the full model, then the "_lod4" and "_lod6" levels.
constexpr int kRiderDetailLevels = 3;
constexpr int kRiderLodNumber[kRiderDetailLevels] = {0, 4, 6};

ModelBuild rider_body_model(const RiderSkeleton& skeleton, int detail);
// Arms, gloves, legs, boots and the front of the torso below the chest:
// nothing that would sit at the eye when the camera is in the helmet.
ModelBuild rider_body_firstperson_model(const RiderSkeleton& skeleton);
ModelBuild rider_head_model(int detail);
// A plate on the jersey's back, bound to the torso, textured 0..1 across it
// (u left to right and v top to bottom as seen from behind).
ModelBuild rider_plate_model(const RiderSkeleton& skeleton);

// Adds "rider_body.rg", "rider_body_firstperson.rg", "rider_head.rg",
// "rider_plate.rg" and the "_lod4"/"_lod6" levels of the body and helmet.
bool add_rider_models(Archive& archive);
