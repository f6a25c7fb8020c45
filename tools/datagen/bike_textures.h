// The bike and wheel pictures: colour schemes laid out on one bike atlas,
// the wheel picture, and each one's normal and specular maps. The models of
// bike_models.h map their surfaces into the rectangles below, so the two
// files share this layout and nothing else.
#pragma once
#include "archive.h"
#include "mesh_build.h"
#include "textures.h"

#include <string>
#include <vector>

// The bike atlas (v from the top). Each rectangle is one kind of surface.
namespace bike_atlas {
constexpr UvRect kShroud{0, 0, 0.5, 0.25};         // radiator wings with the bold graphics
constexpr UvRect kPlastic{0.5, 0, 0.75, 0.25};     // fenders in the scheme colour
constexpr UvRect kTank{0.75, 0, 1, 0.25};          // tank, plain plastic with a stripe
constexpr UvRect kSeat{0, 0.25, 0.5, 0.375};       // seat cover, stitched
constexpr UvRect kFrame{0.5, 0.25, 0.75, 0.375};   // frame spars and tubes
constexpr UvRect kEngine{0.75, 0.25, 1, 0.5};      // cases, cylinder, covers
constexpr UvRect kPipe{0, 0.375, 0.25, 0.5};       // exhaust pipe, blued steel
constexpr UvRect kSilencer{0.25, 0.375, 0.5, 0.5}; // silencer can with a decal band
constexpr UvRect kRadiator{0.5, 0.375, 0.75, 0.5}; // radiator core
constexpr UvRect kRubber{0, 0.5, 0.25, 0.625};     // black plastic and rubber
constexpr UvRect kGrip{0.25, 0.5, 0.5, 0.625};     // knurled grips
constexpr UvRect kBarPad{0.5, 0.5, 0.75, 0.625};   // bar pad
constexpr UvRect kChrome{0.75, 0.5, 1, 0.625};     // fork stanchions
constexpr UvRect kAnodised{0, 0.625, 0.25, 0.75};  // clamps and fork tubes
constexpr UvRect kChain{0.25, 0.625, 0.5, 0.75};   // chain and pegs
constexpr UvRect kAlloy{0.5, 0.625, 0.75, 0.75};   // swingarm and bars, brushed
constexpr UvRect kCaliper{0.75, 0.625, 0.875, 0.75};
constexpr UvRect kSpring{0.875, 0.625, 1, 0.75};   // shock spring, coils painted on
constexpr UvRect kSidePanel{0, 0.75, 0.5, 1};      // airbox covers with graphics
constexpr UvRect kSkid{0.5, 0.75, 0.75, 1};        // skid plate
constexpr UvRect kForkGuard{0.75, 0.75, 1, 1};     // fork guards
}  // namespace bike_atlas

// The wheel picture.
namespace wheel_atlas {
constexpr UvRect kTyre{0, 0, 1, 0.5};  // u around the tyre, v across its section from the tread
constexpr UvRect kRim{0, 0.5, 0.5, 0.625};
constexpr UvRect kHub{0.5, 0.5, 0.75, 0.625};
constexpr UvRect kSpoke{0.75, 0.5, 1, 0.625};
constexpr UvRect kDisc{0, 0.625, 0.5, 0.875};
constexpr UvRect kKnob{0.5, 0.625, 0.75, 0.75};
constexpr UvRect kSprocket{0.75, 0.625, 1, 0.75};
}  // namespace wheel_atlas

// A colour scheme of the bike picture, stored once as "bikes/<name>.png".
struct BikeScheme {
    const char* name;
    unsigned char plastic[3];   // main plastics
    unsigned char graphic[3];   // bold shapes on the shrouds and panels
    unsigned char accent[3];    // thin stripes, bar pad
    unsigned char seat[3];
    unsigned char frame[3];
    unsigned char anodised[3];  // clamps and fork tubes
    unsigned char plate_background[3];
    unsigned char plate_digits[3];
};

// Every scheme; the brand schemes come first.
const std::vector<BikeScheme>& bike_schemes();
const BikeScheme* bike_scheme(const char* name);

// The scheme a graphics prefix ("cr125-", "450sxfv2016-") wears by default.
const char* bike_brand_scheme(const char* prefix);
// The schemes every bike also offers as skins "<prefix><scheme>.png": all
// of them, the brand's own included.
const std::vector<const char*>& bike_alternative_schemes();

// A look of the wheel picture: rim and sprocket colours. The first, named
// "", is "wheels.png"; the others are the skins "wheels-<name>.png".
struct WheelScheme {
    const char* name;
    unsigned char rim[3];
    unsigned char sprocket[3];
};
const std::vector<WheelScheme>& wheel_schemes();

// The pictures, 512 x 512 RGB: colour, tangent-space normal map (blue up)
// and specular map.
Picture bike_colour_picture(const BikeScheme& scheme);
Picture bike_normal_picture();
Picture bike_specular_picture();
Picture wheel_colour_picture(const WheelScheme& look);
Picture wheel_normal_picture();
Picture wheel_specular_picture();

// The info text of a scheme's picture: its number plate colours.
std::string bike_scheme_info(const BikeScheme& scheme);

// Adds "bikes/<scheme>.png" with its maps and ".info" for every scheme, the
// per-bike "LINK" files (default skin and one skin per scheme, each with
// "_norm" and "_spec" links) for every graphics prefix of the bike table, and
// "wheels.png" with its maps and each wheel skin with links to them.
bool add_bike_textures(Archive& archive);
