// Fuzzes the ".shp" reader with the input as the whole file: it must never
// read past the bytes it was given, and whatever it accepts must hold
// only finite, non-negative sizes with the bound they imply.
#include "sim/shape.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CollisionShape shape{};
    if (!shape_parse(reinterpret_cast<const char*>(data), size, shape)) {
        check(shape.spheres.empty() && shape.bound == 0.0);
        return 0;
    }
    check(shape.spheres.size() <= 4096);
    double bound = 0.0;
    for (const ShapeSphere& s : shape.spheres) {
        for (double v : {s.centre[0], s.centre[1], s.centre[2], s.radius, s.friction, s.spring, s.damping})
            check(std::isfinite(v));
        check(s.radius >= 0.0 && s.friction >= 0.0 && s.spring >= 0.0 && s.damping >= 0.0);
        double reach = std::hypot(s.centre[0], s.centre[1], s.centre[2]) + s.radius;
        bound = reach > bound ? reach : bound;
    }
    check(std::isfinite(shape.bound) && shape.bound == bound);
    return 0;
}
