// A tyre on the ground: each wheel touches the ground through one soft,
// frictional contact joint per tic. The tyre is a torus; grip, slip and
// rolling resistance come from the surface type under the contact point.
#pragma once
#include "terrain/terrain.h"

#include <ode/ode.h>

#include <cstdint>

struct TireContact {
    dBodyID body;          // the wheel
    double axle[3];        // in the wheel's own frame: (1, 0, 0)
    double major;          // torus radii, ft
    double minor;
    double point[3];       // world, the deepest point of the tube
    double velocity[3];    // of the wheel body at the point: the slip velocity
    double normal[3];      // unit ground normal at the contact
    double depth;          // penetration; <= 0 not touching (stored as 0)
    int32_t surface;       // surface number under the point
    dJointFeedback feedback;  // the contact joint's, when one was made
};

// Sets up a wheel's record: its body and torus radii, not touching.
void tire_contact_init(TireContact& contact, dBodyID wheel, double major, double minor);

// The deepest point of a torus (centre, unit axle, radii) below the ground
// of the cells under it: the wheel circle's point deepest below each
// triangle, its distance to the triangle, depth = minor - distance (a
// circle point under the triangle's face counts its height negative, so
// the depth exceeds minor). The greatest depth wins. False when nothing is
// deeper than rounding; the touch then has depth 0, the point at the
// centre and the normal straight up.
struct TireTouch {
    double depth;
    double point[3];   // on the tube's surface, deepest into the ground
    double normal[3];  // unit, out of the ground: the face's normal, or from
                       // the nearest edge or corner toward the circle point
};
bool tire_find_contact(const Terrain& terrain, const double centre[3], const double axle[3], double major,
                       double minor, TireTouch& touch);

// The friction coefficient of a surface for slip measure s, by the
// surface's slip function kind (0, and any unknown kind, interpolates on s
// squared against the squared point speeds; 1 and 2 on s itself). Below
// the first point its mu holds, above the last used point that one's.
double surface_friction(const SurfaceType& surface, double slip);
// The slip measure of the contact for the surface's slip function kind,
// from the record's point and velocity and the wheel body's motion: |v|,
// or for kind 2 the part of the contact's motion along v that is not the
// wheel rolling about its axle, within -|v|..|v|.
double tire_slip_measure(const TireContact& contact, int slip_function);
// The rolling resistance pair (at zero and full depth) for tangential
// speed w, blended by the compression fraction l. Points with a speed
// <= 0 are unused wherever they sit; with none used there is none.
double surface_roll_resistance(const SurfaceType& surface, double w, double l);

// The contact's spring and damper as ODE's soft ERP and CFM for a tic of
// h seconds: stiffer and more damped as the tube is pressed in (depth
// over minor, up to 1, cubed).
void tire_softness(double depth, double minor, double h, double& erp, double& cfm);
// Friction direction 1 of the contact: across the slip (normal x
// velocity), or across the wheel (normal x axle) when the slip has no
// direction along the ground. False when neither gives one.
bool tire_friction_direction(const double normal[3], const double velocity[3], const double axle[3],
                             double direction[3]);

// Finds the wheel's contact, makes its contact joint in the contact group
// (with its feedback in the record) and applies rolling resistance.
// `grip` scales the friction (1 unless arcade physics lowers it). Returns
// whether the wheel touches.
bool tire_contact(const Terrain& terrain, TireContact& contact, double grip, double tic_length);
// Recomputes the contact point, velocity, normal, depth and surface
// without making a joint. Not touching: depth 0, the point at the wheel
// centre (the velocity the centre's) and the normal straight up.
void tire_contact_sample(const Terrain& terrain, TireContact& contact);
