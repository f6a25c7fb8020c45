#include "sky.h"

#include "lighting.h"
#include "noise.h"

#include <cmath>

namespace {

// The box's corners (x, y, z) in the order drawn; texture coordinates
// (a, a), (a, b), (b, b), (b, a) go with corners 1 to 4, a and b inset.
const double kCorners[kSkyFaceCount][4][3] = {
    {{-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}},
    {{1, 1, -1}, {1, -1, -1}, {1, -1, 1}, {1, 1, 1}},
    {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}},
    {{-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}},
    {{-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}},
};
const double kInset = 1.0 / 128.0;

const char* const kSkyNames[6] = {"sky_n.png", "sky_e.png", "sky_s.png", "sky_w.png", "sky_u.png", "sky_env.png"};

double dot3(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// x to the power 2^n by squaring.
double power_of_two_power(double x, int n)
{
    for (int i = 0; i < n; i++)
        x *= x;
    return x;
}

unsigned char byte_of(double v)
{
    return static_cast<unsigned char>(255.0 * clamp01(v) + 0.5);
}

// An RGBA picture of white light shaped by alpha(dx, dy), with dx, dy from
// -1 to 1 across the picture.
template <typename Shape>
Picture flare_picture(Shape alpha)
{
    const int size = kFlarePictureSize;
    Picture picture{size, size, 4, {}};
    picture.pixels.reserve(size_t(size) * size * 4);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            double dx = (x + 0.5) / size * 2.0 - 1.0, dy = (y + 0.5) / size * 2.0 - 1.0;
            unsigned char rgba[4] = {255, 255, 255, byte_of(alpha(dx, dy))};
            picture.pixels.insert(picture.pixels.end(), rgba, rgba + 4);
        }
    }
    return picture;
}

}  // namespace

void sky_face_direction(SkyFace face, int column, int row, int size, double direction[3])
{
    // The texel centre's texture coordinates, then where they fall between
    // the inset edges (a little beyond them for the outermost texels, which
    // is what the face shows there).
    double s = (column + 0.5) / size, t = (row + 0.5) / size;
    double across = (s - kInset) / (1.0 - 2.0 * kInset);
    double down = (t - kInset) / (1.0 - 2.0 * kInset);
    const double(*c)[3] = kCorners[face];
    for (int k = 0; k < 3; k++)
        direction[k] = c[0][k] + (c[3][k] - c[0][k]) * across + (c[1][k] - c[0][k]) * down;
}

void sky_colour(const LightDesign& light, const double direction[3], double rgb[3])
{
    double length = std::sqrt(dot3(direction, direction));
    double d[3] = {direction[0] / length, direction[1] / length, direction[2] / length};
    double sun[3];
    light_sun_direction(light, sun);
    double elevation = d[1];

    if (elevation < 0.0) {
        // Below the horizon: the far ground, lost in the haze near the
        // horizon line so the sky and the fogged terrain meet in one colour.
        double t = smoothstep(0.0, 0.35, -elevation);
        for (int k = 0; k < 3; k++)
            rgb[k] = light.fog_colour[k] + (light.far_ground[k] - light.fog_colour[k]) * t;
        return;
    }
    // The haze thickens toward the horizon: the gradient follows the cube of
    // the angle down from the zenith.
    double down = 1.0 - elevation;
    double haze = down * down * down;
    for (int k = 0; k < 3; k++)
        rgb[k] = light.zenith[k] + (light.fog_colour[k] - light.zenith[k]) * haze;

    double toward_sun = dot3(d, sun);
    double near_sun = toward_sun > 0.0 ? toward_sun : 0.0;
    // A wide soft brightening on the sun's side, a tighter halo and the disc
    // (about 1.5 degrees across: the cosine of 0.75 degrees is 1 - 0.0000857).
    double wide = power_of_two_power(near_sun, 3) * 0.22;
    double halo = power_of_two_power(near_sun, 7) * 0.45;
    double disc = smoothstep(1.0 - 0.00016, 1.0 - 0.00008, toward_sun);

    // Clouds on a flat layer overhead: its coordinates are the direction
    // projected onto the plane, so clouds shrink and crowd toward the
    // horizon, where they fade into the haze.
    double lift = elevation + 0.12;
    double px = d[0] / lift * 2.2, pz = d[2] / lift * 2.2;
    double n = fractal_noise(px, pz, light.sky_seed, 5, 0.5);
    double threshold = 0.45 - 0.9 * light.cloud_cover;
    double cloud = smoothstep(threshold, threshold + 0.45, n) * smoothstep(0.0, 0.18, elevation);
    // Thick parts are darker underneath; the sun's side is brighter.
    double thick = smoothstep(threshold + 0.3, threshold + 0.9, n);
    double lit = 0.85 - 0.25 * thick + 0.3 * power_of_two_power(near_sun, 2);
    for (int k = 0; k < 3; k++) {
        double cloud_rgb = light.cloud_colour[k] * lit;
        cloud_rgb += (light.fog_colour[k] - cloud_rgb) * haze * 0.6;
        rgb[k] += (cloud_rgb - rgb[k]) * cloud * 0.9;
        rgb[k] += light.sun_glow[k] * (wide + halo) * (1.0 - 0.7 * cloud);
        rgb[k] += (1.0 - rgb[k]) * disc;
    }
}

Picture sky_face_picture(const LightDesign& light, SkyFace face)
{
    const int size = kSkyFaceSize;
    Picture picture{size, size, 3, {}};
    picture.pixels.reserve(size_t(size) * size * 3);
    for (int row = 0; row < size; row++) {
        for (int column = 0; column < size; column++) {
            double direction[3], rgb[3];
            sky_face_direction(face, column, row, size, direction);
            sky_colour(light, direction, rgb);
            for (double v : rgb)
                picture.pixels.push_back(byte_of(v));
        }
    }
    return picture;
}

Picture sky_environment_picture(const LightDesign& light)
{
    const int size = kSkyEnvironmentSize;
    Picture picture{size, size, 3, {}};
    picture.pixels.reserve(size_t(size) * size * 3);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            double dx = (x + 0.5) / size - 0.5, dy = (y + 0.5) / size - 0.5;
            double radius = std::sqrt(dx * dx + dy * dy);
            // The angle from straight up, in degrees; past the edge circle
            // the picture keeps straight down.
            double from_up = radius * 2.0 * 180.0;
            from_up = from_up > 180.0 ? 180.0 : from_up;
            double sine, cosine;
            if (from_up <= 90.0) {
                sin_cos_degrees(from_up, sine, cosine);
            } else {
                sin_cos_degrees(180.0 - from_up, sine, cosine);
                cosine = -cosine;
            }
            double direction[3] = {radius > 0.0 ? sine * dx / radius : 0.0, cosine,
                                   radius > 0.0 ? sine * dy / radius : 0.0};
            double rgb[3];
            sky_colour(light, direction, rgb);
            for (double v : rgb)
                picture.pixels.push_back(byte_of(v));
        }
    }
    return picture;
}

Picture flare_glow_picture()
{
    return flare_picture([](double dx, double dy) {
        double r2 = dx * dx + dy * dy;
        double fall = clamp01(1.0 - r2);
        return fall * fall * fall;
    });
}

Picture flare_ring_picture()
{
    return flare_picture([](double dx, double dy) {
        double r = std::sqrt(dx * dx + dy * dy);
        double band = 1.0 - clamp01((r - 0.8 > 0 ? r - 0.8 : 0.8 - r) / 0.12);
        return band * band * 0.9 + 0.08 * clamp01(1.0 - r);
    });
}

Picture flare_hexagon_picture()
{
    return flare_picture([](double dx, double dy) {
        // Distance to a hexagon's edge: the largest projection on the three
        // axes 60 degrees apart (cos 30 = sqrt(3) / 2).
        const double c30 = std::sqrt(3.0) / 2.0;
        double ax = dx < 0 ? -dx : dx;
        double ay = dy < 0 ? -dy : dy;
        double a = ay;
        double b = c30 * ax + 0.5 * ay;
        double edge = a > b ? a : b;
        return 0.6 * (1.0 - smoothstep(0.78, 0.86, edge)) * (0.6 + 0.4 * edge);
    });
}

bool add_flare_pictures(Archive& archive)
{
    return archive_add(archive, "flares/glow.png", picture_png(flare_glow_picture())) &&
           archive_add(archive, "flares/ring.png", picture_png(flare_ring_picture())) &&
           archive_add(archive, "flares/hexagon.png", picture_png(flare_hexagon_picture()));
}

std::string sky_picture_name(const std::string& folder, int index)
{
    return folder + "/" + kSkyNames[index];
}

bool add_track_sky(Archive& archive, const std::string& folder, const LightDesign& light)
{
    for (int face = 0; face < kSkyFaceCount; face++)
        if (!archive_add(archive, sky_picture_name(folder, face), picture_png(sky_face_picture(light, SkyFace(face)))))
            return false;
    return archive_add(archive, sky_picture_name(folder, 5), picture_png(sky_environment_picture(light)));
}
