// Collision shapes: sets of spheres in a body's frame, read from ".shp"
// text files, and the contact tests built on them: a shape against the
// ground, against another shape, against a wheel's tyre torus, and the
// one-sided rope (tether) between two bodies.
//
// A ".shp" file is white-space separated text: the sphere count, then per
// sphere its centre x y z (in the body's frame), radius (ft), friction
// coefficient, spring (lbf/ft) and damping (lbf*s/ft).
#pragma once
#include "terrain/terrain.h"

#include <ode/ode.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct ShapeSphere {
    double centre[3];
    double radius;
    double friction;
    double spring;
    double damping;
};

struct CollisionShape {
    char name[64];
    std::vector<ShapeSphere> spheres;
    double bound;  // largest |centre| + radius; 0 without spheres
};

// Parses the text of a ".shp" file: `size` bytes, no NUL needed. False when
// the count or any number does not parse, the count is negative or above
// 4096, a number is not finite, or a radius, friction, spring or damping is
// negative; `out` is then left empty.
bool shape_parse(const char* text, size_t size, CollisionShape& out);
// The shape in file `name` ("@name.shp" through the data folders), read
// once and then cached by name for the rest of the run. Null when the file
// is missing or does not parse (the caller reports it); a failed name is
// tried again on the next call.
const CollisionShape* shape_load(const char* name);
// Frees every cached shape; shutdown calls it. Shapes handed out before
// become invalid.
void shape_free_all();
int32_t shape_cache_count();

// One user's copy of a shape, with the spheres' world centres.
struct ShapeInstance {
    const CollisionShape* shape;  // null: nothing to collide
    std::vector<ShapeSphere> world;  // centres in world space, updated by shape_instance
    double centre[3];             // the body's (or statue's) world position
};

void shape_instance_init(ShapeInstance& instance, const CollisionShape* shape);
// Moves the instance's spheres to a body at `position` turned by `rotation`
// (ODE's 3x4 row-major matrix).
void shape_instance_place(ShapeInstance& instance, const dReal* position, const dReal* rotation);
// The same from a body's current position and rotation.
void shape_instance_place_body(ShapeInstance& instance, dBodyID body);

// How a touch between two shapes acts.
enum ContactResponse : int32_t {
    kResponseJoint,   // a soft contact joint in the contact group
    kResponseForce,   // a spring-damper force on each enabled body
    kResponseReport,  // nothing applied, only reported
};

// A sphere against the ground. The deepest triangle of the cells under the
// sphere wins; without a positive depth there is no touch.
struct GroundTouch {
    double depth;
    double normal[3];  // unit, never pointing down
    double point[3];   // centre - radius * normal
};
bool sphere_ground_touch(const Terrain& terrain, const double centre[3], double radius, GroundTouch& touch);

// Every sphere of a placed instance against the ground; each touching
// sphere makes a contact joint between `body` and the world (a fixed
// 2500 lbf/ft spring and 250 lbf*s/ft damper, the sphere's friction).
// Returns whether any sphere touched.
bool shape_collide_ground(const Terrain& terrain, const ShapeInstance& instance, dBodyID body, double tic_length);

// Two placed instances against each other with the given response; a null
// body stands for the unmoving world (a statue). Returns whether any pair
// of spheres touched, coincident centres included.
bool shape_collide_shapes(const ShapeInstance& a, dBodyID body_a, const ShapeInstance& b, dBodyID body_b,
                          ContactResponse response, double tic_length);

// A wheel's tyre as a torus: the tube (minor radius) swept around a circle
// (major radius) about the axle, which passes through the wheel's centre.
struct TyreTorus {
    double centre[3];
    double axle[3];  // world, unit length
    double major;
    double minor;
};
// The torus of a wheel body whose axle is its own x axis.
TyreTorus tyre_torus_of_body(dBodyID wheel, double major, double minor);
// A torus against a placed shape, and a torus against a torus, with the
// same responses and soft values as shape against shape (the torus side
// takes the friction, spring and damping of the sphere it meets, or of the
// other tyre: friction 1, spring 10000, damping 100 between two tyres).
bool torus_collide_shape(const TyreTorus& torus, dBodyID wheel, const ShapeInstance& shape, dBodyID body,
                         ContactResponse response, double tic_length);
bool torus_collide_torus(const TyreTorus& a, dBodyID wheel_a, const TyreTorus& b, dBodyID wheel_b,
                         ContactResponse response, double tic_length);

// A one-sided rope of length `max_length` from point `a` on body_1 to point
// `b` on body_2 (body-relative points): nothing while the points are within
// the length, else one contact joint pulling them together. Returns whether
// a joint was made.
bool tether(dBodyID body_1, const dReal* a, dBodyID body_2, const dReal* b, double max_length, double tic_length);
