// Fork and shock force laws, the rear linkage and the setup mapping.
#include "sim/suspension.h"

#include <cmath>
#include <cstdio>

namespace {

// A NaN value fails the first test and comes back as `low`, so every clamped setting treats NaN as
// the bottom of its range.
double clamp(double value, double low, double high)
{
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

double lerp(double low, double high, double fraction)
{
    return low + fraction * (high - low);
}

// The ramp that fades a suspension force in over the first 1/32 of its
// travel, so a fully extended joint never pushes against its stop.
double fade_in(double compressed_fraction)
{
    // Compressed fraction 1/64 gives 0.5, and 1/32 or more gives 1. A negative fraction, from a
    // joint past full extension, gives 0.
    return clamp(32.0 * compressed_fraction, 0.0, 1.0);
}

// One cubic Hermite piece over u in 0..1 from value 0 to `rise`, with end
// slopes h0 and h1 already scaled to the piece's span. Gives the value and
// the derivative with respect to u.
void hermite(double rise, double h0, double h1, double u, double* value, double* slope)
{
    // `l` and `m` are chosen so that value(1) = rise, slope(0) = h0 and slope(1) = h1. For
    // example, the value at 1 is m + l + h0 = rise.
    double l = 3.0 * rise - h1 - 2.0 * h0;
    double m = h1 + h0 - 2.0 * rise;
    *value = ((m * u + l) * u + h0) * u;
    *slope = (2.0 * l + 3.0 * m * u) * u + h0;
}

DamperValues damper_at(const DamperBase& base, double compression, double slow_compression,
                       double rebound, double slow_rebound)
{
    // The high speed settings scale the base coefficients. The low speed settings scale the base
    // knee by -1..1, so a slow setting of 50 gives no knee and 100 gives the full base knee.
    DamperValues d;
    d.compression = float(base.compression * damping_multiplier(compression));
    d.compression_knee = float(base.compression_knee * knee_factor(slow_compression));
    d.rebound = float(base.rebound * damping_multiplier(rebound));
    d.rebound_knee = float(base.rebound_knee * knee_factor(slow_rebound));
    return d;
}

}  // namespace

SuspensionSettings suspension_default_settings()
{
    SuspensionSettings s;
    s.fork_compression = 50;
    s.fork_slow_compression = 50;
    s.fork_rebound = 50;
    s.fork_slow_rebound = 50;
    s.fork_spring_rate = 50;
    s.fork_preload = 50;
    s.fork_oil_level = 50;
    s.shock_compression = 75;
    s.shock_slow_compression = 50;
    s.shock_rebound = 75;
    s.shock_slow_rebound = 50;
    s.shock_spring_rate = 50;
    s.shock_preload = 50;
    return s;
}

Suspension suspension_at_creation(const BikeSpec& bike)
{
    Suspension s;
    s.fork.damper.compression = bike.fork_damping.compression;
    s.fork.damper.compression_knee = 0;
    s.fork.damper.rebound = bike.fork_damping.rebound;
    s.fork.damper.rebound_knee = 0;
    s.fork.spring_rate = float(lerp(bike.fork_spring_rate[0], bike.fork_spring_rate[1], 0.5));
    s.fork.preload = float(lerp(bike.fork_preload[0], bike.fork_preload[1], 0.5));
    // The air gap starts at the low end of its range, which is what an oil level setting of 100
    // would give. The fork damper matches slow settings of 50, with zero knees.
    s.fork.air_gap = bike.fork_air_gap[0];
    // A new bike's shock is damped twice its base and rebounds with the full
    // knee: stiff until the first setup arrives.
    s.shock.damper.compression = float(2.0 * bike.shock_damping.compression);
    s.shock.damper.compression_knee = 0;
    s.shock.damper.rebound = float(2.0 * bike.shock_damping.rebound);
    // The full base knee is what a slow rebound setting of 100 would give.
    s.shock.damper.rebound_knee = bike.shock_damping.rebound_knee;
    s.shock.spring_rate = float(lerp(bike.shock_spring_rate[0], bike.shock_spring_rate[1], 0.5));
    s.shock.preload = float(lerp(bike.shock_preload[0], bike.shock_preload[1], 0.5));
    return s;
}

Suspension suspension_from_settings(const BikeSpec& bike, const SuspensionSettings& v)
{
    Suspension s;
    s.fork.damper = damper_at(bike.fork_damping, v.fork_compression, v.fork_slow_compression,
                              v.fork_rebound, v.fork_slow_rebound);
    s.fork.spring_rate = float(lerp(bike.fork_spring_rate[0], bike.fork_spring_rate[1],
                                    setting_fraction(v.fork_spring_rate)));
    s.fork.preload = float(lerp(bike.fork_preload[0], bike.fork_preload[1], setting_fraction(v.fork_preload)));
    // Raising the oil level setting moves the air gap toward `fork_air_gap[1]`.
    s.fork.air_gap = float(lerp(bike.fork_air_gap[0], bike.fork_air_gap[1], setting_fraction(v.fork_oil_level)));
    s.shock.damper = damper_at(bike.shock_damping, v.shock_compression, v.shock_slow_compression,
                               v.shock_rebound, v.shock_slow_rebound);
    s.shock.spring_rate = float(lerp(bike.shock_spring_rate[0], bike.shock_spring_rate[1],
                                     setting_fraction(v.shock_spring_rate)));
    s.shock.preload = float(lerp(bike.shock_preload[0], bike.shock_preload[1], setting_fraction(v.shock_preload)));
    return s;
}

double damping_multiplier(double v)
{
    // Setting 50 gives 2^0 = 1, 0 gives 0.25 and 100 gives 4. So the clamp bites only outside
    // 0..100, or on NaN, which becomes 0.25.
    return clamp(std::exp2(0.04 * v - 2.0), 0.25, 4.0);
}

double knee_factor(double v)
{
    // Setting 0 gives -1, 50 gives 0 and 100 gives 1.
    return clamp(0.02 * v - 1.0, -1.0, 1.0);
}

double setting_fraction(double v)
{
    return clamp(v / 100.0, 0.0, 1.0);
}

double damper_curve(double s, double k)
{
    // Both branches give 0 at s = 0. With k = 7, s = 0.5 gives 4 (8s), and s = 2 gives 9 (s + k),
    // past the crossover at s = k/7 = 1.
    if (k >= 0)
        return std::fmin(8.0 * s, s + k);
    return std::fmax(s / 8.0, s + k);
}

double damper_force(const DamperValues& damper, double rate)
{
    // A compressing rate gives a positive, extending force. Rate 0 takes the rebound branch and
    // gives -G(0, k) = 0.
    if (rate < 0)
        return damper_curve(-rate * damper.compression, damper.compression_knee);
    return -damper_curve(rate * damper.rebound, damper.rebound_knee);
}

double fork_air_force(double q, double air_gap, double travel)
{
    double column = air_gap + travel;
    // At q = 0 the ratio is 1 and the force is 0. The force rises steeply as q approaches the
    // column length; capping q at the travel keeps the divisor at or above the air gap.
    return (std::pow(column / (column - q), kForkAirExponent) - 1.0) * kForkAirForce;
}

double fork_force(const BikeSpec& bike, const ForkValues& fork, double x, double rate)
{
    double travel = bike.fork_travel;
    double force = damper_force(fork.damper, rate);
    // Because x is negative while compressed, preload - x grows with compression, and the spring
    // pushes toward extension.
    force += (fork.preload - x) * fork.spring_rate;
    // The oil never lets the fork bottom past its travel, so the air column
    // is never squeezed beyond that.
    double q = std::fmin(-x, travel);
    force += fork_air_force(q, fork.air_gap, travel);
    // The fade uses the uncapped position, so a fork past its travel still gets the full force.
    return force * fade_in(-x / travel);
}

LinkagePoint shock_linkage(const ShockLinkage& k, double x)
{
    // Clamping keeps both Hermite pieces inside their 0..1 parameter range.
    x = clamp(x, 0.0, 1.0);
    double xk = k.knee_position;
    double value;
    double slope;
    LinkagePoint p;
    // Both pieces share `slope_knee` at the knee and the first ends at `knee_compression`, so
    // compression and leverage are continuous there. Slopes per travel fraction are scaled by the
    // span into per-u slopes, and the derivative is divided back.
    if (x <= xk) {
        hermite(k.knee_compression, k.slope_start * xk, k.slope_knee * xk, x / xk, &value, &slope);
        p.compression = value;
        p.leverage = slope / xk;
    } else {
        double span = 1.0 - xk;
        hermite(k.full_compression - k.knee_compression, k.slope_knee * span, k.slope_end * span,
                (x - xk) / span, &value, &slope);
        p.compression = k.knee_compression + value;
        p.leverage = slope / span;
    }
    return p;
}

double shock_torque(const BikeSpec& bike, const ShockValues& shock, double angle, double rate)
{
    const ShockLinkage& k = bike.shock_linkage;
    LinkagePoint p = shock_linkage(k, -angle / k.travel);
    // The leverage is per unit of travel fraction, not per radian; shaft
    // speed and torque both use it that way, so the two stay consistent.
    double damping = damper_force(shock.damper, rate * p.leverage);
    double spring = (shock.preload + p.compression) * shock.spring_rate;
    // Leverage times linear force gives the hinge torque. With angle and rate both negative on
    // compression, a positive torque pushes the swingarm back toward extension.
    return fade_in(-angle / k.travel) * p.leverage * (spring + damping);
}

JointMotor suspension_motor(double force)
{
    JointMotor m;
    // A pushing force targets a fast extension, so the motor keeps working at its force limit. A
    // target of 0 lets it only resist motion, with up to |force|.
    m.velocity = force >= 0 ? 100.0 : 0.0;
    m.max_force = std::fabs(force);
    return m;
}

double fork_position_fraction(const BikeSpec& bike, double x)
{
    // 0 is fully extended and 1 is fully compressed. The result is not clamped.
    return -x / bike.fork_travel;
}

double shock_position_fraction(const BikeSpec& bike, double angle)
{
    return -angle / bike.shock_linkage.travel;
}

DamperSpeedShares damper_speed_shares(const DamperBase& base, double rate)
{
    double s;
    double k;
    if (rate < 0) {
        s = -rate * base.compression;
        k = base.compression_knee;
    } else {
        s = rate * base.rebound;
        k = base.rebound_knee;
    }
    DamperSpeedShares shares;
    shares.high = s + k;
    // For example, s = 3 and k = 1 give high 4 and low 0.25. When high is exactly 0, low is set to
    // 0 to avoid dividing by zero.
    shares.low = shares.high != 0 ? k / shares.high : 0.0;
    return shares;
}

double fork_rate_kg_per_mm(double lbf_per_ft)
{
    return lbf_per_ft * kForkRateToKgPerMm;
}

double shock_rate_kg_per_mm(double lbf_per_ft)
{
    return lbf_per_ft * kShockRateToKgPerMm;
}

void format_fork_rate(char* text, size_t size, double lbf_per_ft)
{
    // snprintf truncates to `size` and always terminates when `size` is above 0.
    snprintf(text, size, "%.3f kg/mm", fork_rate_kg_per_mm(lbf_per_ft));
}

void format_shock_rate(char* text, size_t size, double lbf_per_ft)
{
    snprintf(text, size, "%.2f kg/mm", shock_rate_kg_per_mm(lbf_per_ft));
}

void format_millimetres(char* text, size_t size, double feet)
{
    snprintf(text, size, "%.2f mm", feet * kFeetToMillimetres);
}
