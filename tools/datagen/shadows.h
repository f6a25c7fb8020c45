// Sun shadows baked into "shadows.pgm": for every height sample, how much of
// the sun it sees, found by marching from the sample toward the sun over the
// heightfield. The sun is given a small disc so shadow edges are soft.
#pragma once
#include "archive.h"
#include "heightfield.h"

#include <vector>

// Sun visibility per sample, row-major like the heights: 255 in full sun,
// 0 in full shadow. `sun` points toward the sun and must rise above the
// horizon.
std::vector<unsigned char> shadows_compute(const Heightfield& field, const double sun[3]);

// The binary PGM of an N x N visibility map.
Bytes shadows_pgm(const std::vector<unsigned char>& visibility, int size);
