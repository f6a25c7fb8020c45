// The stock collision shapes: one ".shp" file of spheres for each of a
// bike's seven rigid bodies, shaped to the one chassis every bike of the
// table shares. The game digests these files as its fixed files, so their
// bytes are part of what online play agrees on: they are written with fixed
// four-decimal numbers and "\n" line ends, the same on every machine.
#pragma once
#include "archive.h"

#include <string>
#include <vector>

// The chassis the shapes are made for, in bike-local feet at rest: y up,
// x across the bike (+x right), z along it with the front at the smaller z.
// These copy the bike table's shared geometry; the tests hold them to it.
struct ChassisGeometry {
    double front_wheel[3];
    double front_major;  // tyre torus radii
    double front_minor;
    double rear_wheel[3];
    double rear_major;
    double rear_minor;
    double frame[3];
    double fork_upper[3];  // the steering head
    double fork_lower[3];
    double swingarm[3];
    double swingarm_pivot[3];
    double rider[3];
    double fork_travel;      // ft along the steering axis, lower towards upper
    double swingarm_travel;  // rad the rear axle turns up about the pivot, the most of any bike
    double fork_leg_x;       // each fork leg and swingarm arm lies this far to either side
    double swingarm_arm_x;
};
const ChassisGeometry& chassis_geometry();

// The files, in the order the game's fixed-file check reads them.
enum StockShape : int {
    kShapeFrame,
    kShapeForkUpper,
    kShapeForkLower,
    kShapeSwingarm,
    kShapeFrontWheel,
    kShapeRearWheel,
    kShapeRider,
    kStockShapeCount
};

struct StockShapeFile {
    const char* name;  // archive member name, "generic_frame.shp" and so on
    std::string text;
};

// All seven files, indexed by StockShape. Sphere centres are relative to
// their body's position in ChassisGeometry.
std::vector<StockShapeFile> stock_shapes();

// The text with every "\n" replaced by `line_end`, as a player's tools might
// have converted it.
std::string with_line_ends(const std::string& text, const std::string& line_end);

// Appends the seven files at the archive's top level, in StockShape order.
bool add_stock_shapes(Archive& archive);
