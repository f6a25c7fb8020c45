/*
 * Seeded pseudo-random draws and smooth 2D value noise, built only from integer mixing and double
 * arithmetic. A small stateful generator gives sequences of draws, while hash_point gives each
 * integer lattice point a fixed value from its coordinates and a seed. The noise functions blend
 * the four lattice values around a point with a quintic fade, can wrap the lattice with a period
 * so a picture tiles, and the fractal forms add octaves at doubling frequency.
 */
#include "noise.h"

#include <cmath>

Rng rng_seeded(uint64_t seed)
{
    Rng rng;
    rng.state = seed;
    return rng;
}

// Steps the state by a fixed constant, then mixes a copy with two xor-shift-and-multiply rounds
// and a last xor-shift; only the top 32 bits are returned.
uint32_t rng_next(Rng& rng)
{
    rng.state += 0x9E3779B97F4A7C15ull;
    uint64_t z = rng.state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return uint32_t(z >> 32);
}

double rng_unit(Rng& rng)
{
    return double(rng_next(rng)) / 4294967296.0;
}

double rng_range(Rng& rng, double low, double high)
{
    return low + (high - low) * rng_unit(rng);
}

uint32_t hash_point(int32_t x, int32_t y, uint32_t seed)
{
    // x fills the high 32 bits and y the low, so (x, y) and (y, x) start apart and negative values
    // keep their bits; the seed is folded in before two multiply rounds.
    uint64_t h = (uint64_t(uint32_t(x)) << 32) | uint32_t(y);
    h ^= uint64_t(seed) * 0xD6E8FEB86659FD93ull;
    h = (h ^ (h >> 32)) * 0xD6E8FEB86659FD93ull;
    h = (h ^ (h >> 32)) * 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return uint32_t(h);
}

static double lattice_value(int32_t x, int32_t y, uint32_t seed)
{
    // 2^31 maps the full 32-bit range onto [-1, 1) exactly.
    return double(hash_point(x, y, seed)) / 2147483648.0 - 1.0;
}

// Quintic fade: zero first and second derivatives at the lattice lines, so
// slopes (which the bike feels) stay continuous across cells.
static double fade(double t)
{
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

double value_noise(double x, double y, uint32_t seed)
{
    double fx = std::floor(x);
    double fy = std::floor(y);
    int32_t ix = int32_t(fx);
    int32_t iy = int32_t(fy);
    double u = fade(x - fx);
    double v = fade(y - fy);
    double a = lattice_value(ix, iy, seed);
    double b = lattice_value(ix + 1, iy, seed);
    double c = lattice_value(ix, iy + 1, seed);
    double d = lattice_value(ix + 1, iy + 1, seed);
    double top = a + (b - a) * u;
    double bottom = c + (d - c) * u;
    return top + (bottom - top) * v;
}

double fractal_noise(double x, double y, uint32_t seed, int octaves, double gain)
{
    double sum = 0.0;
    double amplitude = 1.0;
    double total = 0.0;
    double frequency = 1.0;
    for (int i = 0; i < octaves; i++) {
        sum += amplitude * value_noise(x * frequency, y * frequency, seed + uint32_t(i) * 7919u);
        total += amplitude;
        amplitude *= gain;
        frequency *= 2.0;
    }
    // Dividing by the summed amplitudes keeps the mix within one octave's range: three octaves at
    // gain 0.5 divide by 1.75. At least one octave is needed, or total stays zero.
    return sum / total;
}

double periodic_noise(double x, double y, int period_x, int period_y, uint32_t seed)
{
    double fx = std::floor(x);
    double fy = std::floor(y);
    int32_t ix = int32_t(fx);
    int32_t iy = int32_t(fy);
    double u = fade(x - fx);
    double v = fade(y - fy);
    // A positive modulo wraps cells into 0..period-1: ix = -1 with period 4 gives 3, whose right
    // neighbour wraps to 0, so the noise repeats every 4 units.
    int32_t x0 = ((ix % period_x) + period_x) % period_x;
    int32_t y0 = ((iy % period_y) + period_y) % period_y;
    int32_t x1 = (x0 + 1) % period_x;
    int32_t y1 = (y0 + 1) % period_y;
    double a = lattice_value(x0, y0, seed);
    double b = lattice_value(x1, y0, seed);
    double c = lattice_value(x0, y1, seed);
    double d = lattice_value(x1, y1, seed);
    double top = a + (b - a) * u;
    double bottom = c + (d - c) * u;
    return top + (bottom - top) * v;
}

double periodic_fractal(double x, double y, int period_x, int period_y, uint32_t seed, int octaves, double gain)
{
    double sum = 0.0;
    double amplitude = 1.0;
    double total = 0.0;
    double frequency = 1.0;
    for (int i = 0; i < octaves; i++) {
        sum += amplitude *
               periodic_noise(x * frequency, y * frequency, period_x << i, period_y << i, seed + uint32_t(i) * 7919u);
        total += amplitude;
        amplitude *= gain;
        frequency *= 2.0;
    }
    return sum / total;
}

double clamp01(double t)
{
    return t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
}

double smoothstep(double edge0, double edge1, double x)
{
    double t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0 - 2.0 * t);
}

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

void sin_cos_degrees(double degrees, double& sine, double& cosine)
{
    const double kPi = 3.14159265358979323846;
    double a = degrees * kPi / 180.0;
    double a2 = a * a;
    // Twelve terms of each series reach double precision for |a| <= pi/2.
    double s = 0.0, c = 0.0;
    double term_s = a, term_c = 1.0;
    for (int k = 0; k < 12; k++) {
        s += term_s;
        c += term_c;
        // Each term comes from the one before by a ratio, so sine runs a, -a^3/6, a^5/120 and
        // cosine 1, -a^2/2, a^4/24 with no factorials computed.
        term_s *= -a2 / double((2 * k + 2) * (2 * k + 3));
        term_c *= -a2 / double((2 * k + 1) * (2 * k + 2));
    }
    sine = s;
    cosine = c;
}

double tan_degrees(double degrees)
{
    double s, c;
    sin_cos_degrees(degrees, s, c);
    return s / c;
}
