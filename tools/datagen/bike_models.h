// The bike's part models, built from the bike table's geometry: frame,
// fork upper and lower, swingarm, both wheels, side plates and front plate.
//
// Each part is in its own body's frame: vertices relative to the body's
// position in the BikeSpec (+x right, +y up, -z forward). Lit meshes come
// first and reflective meshes (chrome, pipe, discs, rims) last, since the
// lit pass stops at the first reflective one. The wheel models' first mesh
// is the tyre alone, a torus on the wheel's contact radii (its section is
// narrowed across the wheel, never along the radius); the knobs stand out
// of it as their own mesh. The plates map each face to the whole plate
// picture so the painted number reads from outside.
//
// Every model comes in three levels: the file itself, "_lod4" (from 16 ft)
// and "_lod6" (from 64 ft), each lighter than the one before; the coarsest
// has no knobs and no spokes.
#pragma once
#include "archive.h"
#include "mesh_build.h"

#include <cstdint>

struct BikeSpec;

enum BikePart : int32_t {
    kPartFrame,
    kPartForkUpper,
    kPartForkLower,
    kPartSwingarm,
    kPartFrontWheel,
    kPartRearWheel,
    kPartSidePlates,
    kPartFrontPlate,
    kBikePartCount
};

// The file name ending of each part after the stem: "_frame", "_forkupper"...
extern const char* const kBikePartSuffix[kBikePartCount];

constexpr int kBikeLevelCount = 3;
// The "_lod" number of each level; 0 for the model's own file.
extern const int kBikeLevelLod[kBikeLevelCount];

// One part at one level. `two_stroke` picks the frame's exhaust (expansion
// chamber and silencer, or header and muffler); other parts ignore it.
ModelBuild bike_part_model(const BikeSpec& bike, BikePart part, bool two_stroke, int level);

// Adds "<stem><suffix>.rg.gz" and its "_lod4"/"_lod6" levels, gzip
// compressed, for every graphics prefix of the bike table (stem = prefix
// without its '-'). Each distinct model is built and compressed once.
bool add_bike_models(Archive& archive);
