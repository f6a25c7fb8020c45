// Drawing a rider: the bike's part models on their simulated bodies, the
// skinned rider posed from the simulation, the helmet, the number plates,
// and the chrome in a second, additive pass. The scene asks each visible
// rider to draw itself once a frame; nothing here moves a simulated body.
//
// The lit pass binds colour, normal and specular maps to units 0, 1 and 2
// and draws, in order: with the bike texture the frame, fork upper, fork
// lower and swingarm; with the wheel texture both wheels; with the riding
// gear the rider (seen from outside) or the first-person body; with the
// helmet texture the head; with the plate the front plate, the side plates
// and (from outside) the rider's back plate. The reflection pass then draws
// the reflective meshes of the same models with the environment texture.
#pragma once
#include "scene/rider_pose.h"

#include <cstdint>

// What every rider draw of a frame shares; the scene sets it.
struct RiderDrawState {
    uint32_t environment;  // environment texture of the reflection pass; 0 draws no reflections
    int32_t verbosity;     // 2 and up: robot path markers
};
extern RiderDrawState g_rider_draw;

// Draws the rider in `slot` (nothing for an empty slot). In the two
// first-person views the bike is cut while the rider rides: no swingarm or
// rear wheel, and in the reflection pass no fork lower or front wheel
// either, which would otherwise fill the view from the eye; a crashed
// rider's whole bike is drawn.
void rider_draw(int32_t slot, RiderView view);

// Which parts a view draws.
struct RiderDrawParts {
    bool swingarm;
    bool rear_wheel;
    bool fork_lower_reflections;
    bool front_wheel_reflections;
    bool rider_body;         // the outside body, helmet and back plate
    bool first_person_body;
};
RiderDrawParts rider_draw_parts(RiderView view, bool crashed);

// A point of a robot's path as the path markers show it.
struct PathMarker {
    float position[3];
    float speed;  // negative: the robot is airborne there
};
// Flat markers for a robot's path: a black 3 ft square at each point with a
// coloured 2 ft square 0.25 ft (the target point) or 0.125 ft (any other)
// above and below it; the colour tells the target, the airborne points and
// the rest apart.
void rider_draw_path_markers(const PathMarker* points, int32_t count, int32_t target);

// --- Number plates ------------------------------------------------------------

constexpr int32_t kPlateSize = 128;

struct PlateColours {
    uint8_t background[4];  // r, g, b, a
    uint8_t foreground[4];
};
// The plate colours in a picture's info text: "[numberbackground:" and
// "[numberforeground:" each followed by three or four numbers 0..255 (red,
// green, blue, alpha). A missing or unreadable entry keeps the default:
// white plate, black digits.
PlateColours plate_colours(const char* info);
// Paints `number` onto a plate image (kPlateSize square, RGBA) in the given
// colours.
void plate_paint(uint8_t* rgba, const PlateColours& colours, const char* number);
// The loaders the game installs for a bike's plate: a texture painted from
// the bike texture's info text, and its release.
uint32_t plate_texture_make(uint32_t bike_texture, const char* number);
void plate_texture_free(uint32_t texture);
