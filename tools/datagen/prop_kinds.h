// The kinds of statue the generator can place (props.h makes them), apart
// from their models so that course descriptions can name them.
#pragma once

enum PropKind : int {
    kPropHayBale,
    kPropTuffOrange,
    kPropTuffBlue,
    kPropStartGate,
    kPropTower,
    kPropTentRed,
    kPropTentBlue,
    kPropWall,
    kPropGrandstand,
    kPropLightTower,
    kPropCount
};
