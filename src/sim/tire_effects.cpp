// Treadmarks, roost, dig samples and the debug markers of the tyres.
#include "sim/tire_effects.h"

#include "sim/geometry.h"
#include "sim/random.h"
#include "sim/world.h"
#include "terrain/deform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

TireEffects g_tire_effects = {
    1000,    // roost_density, as the settings start
    100000,  // treadmark_limit
    0, {}, {}, 0, kTireLogSpacing, {},
};

namespace {

constexpr double kPi = 3.14159265358979323846;
// A wheel sliding along with its travel (locked, ploughing) pushes its dirt
// ahead in a thin sheet instead of carrying it round the tyre.
constexpr double kPloughAngle = kPi / 64;
// The front wheel is under the mudguard: it throws from a short arc only.
constexpr double kFrontAngleLimit = kPi / 8;
constexpr double kRearAngleLimit = 2 * kPi;
// Throws turned off the wheel's way over the ground, alternately left and
// right.
constexpr double kSplashTurn = kPi / 4;
// Below this horizontal speed (squared) a wheel's way is its heading.
constexpr double kStillSpeed2 = 1e-12;

template <typename T>
T clamp(T v, T lo, T hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// A threshold of a treadmark rule: at least s, or with a negative s below
// -s.
bool passes(double value, double threshold)
{
    return threshold >= 0.0 ? value >= threshold : value < -threshold;
}

double wheel_speed(const TireContact& c)
{
    const dReal* v = dBodyGetLinearVel(c.body);
    return sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void world_axle(const TireContact& c, double axle[3])
{
    dVector3 a;
    dBodyVectorToWorld(c.body, c.axle[0], c.axle[1], c.axle[2], a);
    double length = sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    double k = length > 0.0 ? 1.0 / length : 0.0;
    for (int i = 0; i < 3; i++)
        axle[i] = a[i] * k;
}

// The wheel's way over the ground (unit x, z): its horizontal velocity, or
// where it points when it stands still.
void travel_direction(const TireContact& c, double d[2])
{
    const dReal* v = dBodyGetLinearVel(c.body);
    double vv = v[0] * v[0] + v[2] * v[2];
    if (vv > kStillSpeed2) {
        double k = 1.0 / sqrt(vv);
        d[0] = v[0] * k;
        d[1] = v[2] * k;
        return;
    }
    // Forward is up x axle: (axle z, -axle x) along the ground.
    double axle[3];
    world_axle(c, axle);
    double hx = axle[2], hz = -axle[0];
    double hh = hx * hx + hz * hz;
    if (hh > kStillSpeed2) {
        double k = 1.0 / sqrt(hh);
        d[0] = hx * k;
        d[1] = hz * k;
    } else {
        d[0] = 0.0;
        d[1] = -1.0;
    }
}

// Turns v about the unit axis by angle (Rodrigues).
void rotate(double out[3], const double v[3], const double axis[3], double angle)
{
    double c = cos(angle), s = sin(angle);
    double k[3];
    cross3(k, axis, v);
    double along = dot3(axis, v) * (1.0 - c);
    for (int i = 0; i < 3; i++)
        out[i] = v[i] * c + k[i] * s + axis[i] * along;
}

void add_spread(double velocity[3], double randomize)
{
    for (int i = 0; i < 3; i++)
        velocity[i] += randomize * random_spread(random_next());
}

// What a roost kind needs of its wheel, worked out once a tic.
struct ThrowingWheel {
    const TireContact* contact;
    int32_t index;        // 0 front, 1 rear
    double slip;
    double centre[3];
    double axle[3];       // unit, world
    double spin_sign;     // the way round the tyre the thrown dirt goes
    double spin_speed;    // of the tread, ft/s
    bool ploughing;       // sliding along with its travel
    double ground_velocity[3];  // the wheel's velocity along the ground
};

ThrowingWheel throwing_wheel(const TireContact& c, int32_t index)
{
    ThrowingWheel w{};
    w.contact = &c;
    w.index = index;
    w.slip = length3(c.velocity);
    const dReal* p = dBodyGetPosition(c.body);
    for (int i = 0; i < 3; i++)
        w.centre[i] = p[i];
    world_axle(c, w.axle);
    const dReal* spin = dBodyGetAngularVel(c.body);
    double omega[3] = {spin[0], spin[1], spin[2]};
    double about = dot3(omega, w.axle);
    w.spin_speed = fabs(about) * (c.major + c.minor);
    // The dirt goes round the tyre the way the tread slides over the
    // ground: up the back of a spinning wheel, over the front of one
    // ploughing along. Turning the contact about the axle by a positive
    // angle moves it along axle x lever.
    double lever[3], ahead[3];
    sub3(lever, c.point, w.centre);
    cross3(ahead, w.axle, lever);
    double way = dot3(ahead, c.velocity);
    w.spin_sign = way < 0.0 ? -1.0 : (way > 0.0 ? 1.0 : (about < 0.0 ? -1.0 : 1.0));
    const dReal* v = dBodyGetLinearVel(c.body);
    double velocity[3] = {v[0], v[1], v[2]};
    w.ploughing = c.velocity[0] * v[0] + c.velocity[2] * v[2] > 0.0;
    double up = dot3(velocity, c.normal);
    for (int i = 0; i < 3; i++)
        w.ground_velocity[i] = velocity[i] - c.normal[i] * up;
    return w;
}

// The arc of tread behind the contact that throws: from the kind's angle
// at slow spin to its angle at fast spin.
double throw_arc(const RoostKind& kind, const ThrowingWheel& w)
{
    if (w.ploughing)
        return kPloughAngle;
    const float* k = kind.values;
    double slow = k[kRoostSlowSpeed], fast = k[kRoostFastSpeed];
    double a = k[kRoostSlowAngle], b = k[kRoostFastAngle];
    double arc;
    if (!(fast > slow))
        arc = w.spin_speed < fast ? a : b;
    else if (w.spin_speed <= slow)
        arc = a;
    else if (w.spin_speed >= fast)
        arc = b;
    else
        arc = a + (b - a) * (w.spin_speed - slow) / (fast - slow);
    double limit = w.index == 0 ? kFrontAngleLimit : kRearAngleLimit;
    return clamp(arc, 0.0, limit);
}

// Dirt off the tread: a point of the tyre's circumference the wheel has
// just turned away from the ground, with the tread's velocity there.
RoostThrow throw_off_tread(const RoostKind& kind, const ThrowingWheel& w)
{
    const TireContact& c = *w.contact;
    const float* k = kind.values;
    double theta = random_unit(random_next()) * throw_arc(kind, w) * w.spin_sign;
    double lever[3], turned[3];
    sub3(lever, c.point, w.centre);
    rotate(turned, lever, w.axle, theta);
    RoostThrow t{};
    for (int i = 0; i < 3; i++)
        t.position[i] = w.centre[i] + turned[i];
    dVector3 v;
    dBodyGetPointVel(c.body, t.position[0], t.position[1], t.position[2], v);
    for (int i = 0; i < 3; i++)
        t.velocity[i] = v[i] * k[kRoostDig];
    t.velocity[1] *= k[kRoostVscale];
    add_spread(t.velocity, k[kRoostRandomize]);
    return t;
}

// A splash: thrown off to the side of the wheel's way over the ground,
// from somewhere along this tic's stretch of it.
RoostThrow throw_splash(const RoostKind& kind, const ThrowingWheel& w, int32_t particle, int32_t tic)
{
    const TireContact& c = *w.contact;
    const float* k = kind.values;
    double side = ((particle + tic) & 1) ? kSplashTurn : -kSplashTurn;
    double turned[3];
    rotate(turned, w.ground_velocity, c.normal, side);
    double back = random_unit(random_next()) * kSimTicLength;
    double scale = random_unit(random_next()) * k[kRoostDig];
    RoostThrow t{};
    for (int i = 0; i < 3; i++) {
        t.position[i] = c.point[i] - w.ground_velocity[i] * back;
        t.velocity[i] = turned[i] * scale;
    }
    t.velocity[1] *= k[kRoostVscale];
    add_spread(t.velocity, k[kRoostRandomize]);
    return t;
}

// floor(count) particles and one more with the fraction's chance, at most
// `rounds`.
int32_t particles_this_round(double count, int32_t rounds)
{
    double whole = floor(clamp(std::isfinite(count) ? count : 0.0, 0.0, double(rounds) + 1.0));
    int32_t n = int32_t(whole);
    if (random_unit(random_next()) < count - whole)
        n++;
    return std::min(n, rounds);
}

}  // namespace

void tire_effects_set_roost_density(int32_t density)
{
    g_tire_effects.roost_density = clamp(density, 0, 1000);
}

void tire_effects_set_treadmark_limit(int32_t limit)
{
    g_tire_effects.treadmark_limit = limit;
}

void tire_effects_reset()
{
    g_tire_effects.marks.clear();
    g_tire_effects.roost.clear();
    g_tire_effects.treadmark_count = 0;
}

void tire_log_set(uint32_t flags, float spacing)
{
    g_tire_effects.log_flags = flags;
    g_tire_effects.log_spacing = spacing;
}

void tire_log_clear()
{
    g_tire_effects.log_markers.clear();
}

void tire_effects_before_step(const Terrain& terrain, int32_t tic)
{
    TireEffects& e = g_tire_effects;
    e.roost.clear();
    int32_t count = rider_count();
    if (count == 0)
        return;
    int32_t rounds = roost_rounds(e.roost_density);
    int32_t start = ((tic % count) + count) % count;
    for (int32_t k = 0; k < kRiderSlotCount; k++) {
        RiderSlot* r = g_riders[(start + k) % kRiderSlotCount];
        if (!r)
            continue;
        tire_roost_step(*r, terrain, tic, rounds, e.roost);
        tire_track_step(*r, terrain, tic);
    }
}

void tire_effects_after_step(const Terrain& terrain, int32_t tic)
{
    for (RiderSlot* r : g_riders)
        if (r)
            tire_marks_step(*r, terrain, tic);
}

bool tire_sample(RiderSlot& r, const Terrain& terrain, int32_t tic)
{
    if (r.parts.bike < 0 || r.sample_tic == tic)
        return false;
    r.sample_tic = tic;
    for (TireContact& c : r.tire)
        tire_contact_sample(terrain, c);
    return true;
}

bool treadmark_step(const Terrain& terrain, double stamp[3], const double contact[3], double slip, double speed,
                    int32_t wheel_number)
{
    TireEffects& e = g_tire_effects;
    if (e.treadmark_count > e.treadmark_limit)
        return false;
    double dx = contact[0] - stamp[0];
    double dz = contact[2] - stamp[2];
    double d = sqrt(dx * dx + dz * dz);
    int32_t surface = surface_at(terrain, float(stamp[0]), float(stamp[2]));
    const SurfaceType& type = surface_type(terrain, surface);
    int32_t rules = clamp(type.treadmark_count, 0, kMaxTreadmarkKinds);
    double widest = 0.0;
    for (int32_t i = 0; i < rules; i++) {
        const TreadmarkKind& rule = type.treadmark[i];
        const float* v = rule.values;
        double spacing = v[kTreadSpacing];
        widest = std::max(widest, spacing);
        // A rule without a positive spacing would stamp every tic on the
        // same spot.
        bool fires = spacing > 0.0 && d >= spacing && passes(slip, v[kTreadSlipThreshold]) &&
                     passes(speed, v[kTreadSpeedThreshold]) && (rule.front == -1 || rule.front == wheel_number);
        if (!fires)
            continue;
        double ux = dx / d, uz = dz / d;
        double centre = spacing / 2 - double(v[kTreadOffset]);
        TreadMark mark{};
        mark.x = float(stamp[0] + ux * centre);
        mark.z = float(stamp[2] + uz * centre);
        mark.direction[0] = float(-ux);
        mark.direction[1] = float(-uz);
        mark.angle = float(atan2(-uz, -ux));
        mark.size = v[kTreadSize];
        mark.aspect = v[kTreadAspect];
        mark.surface = surface;
        mark.kind = i;
        mark.wheel = wheel_number;
        e.marks.push_back(mark);
        stamp[0] += ux * spacing;
        stamp[1] = 0.0;
        stamp[2] += uz * spacing;
        e.treadmark_count++;
        return true;
    }
    if (d > widest) {
        stamp[0] = contact[0];
        stamp[1] = contact[1];
        stamp[2] = contact[2];
    }
    return false;
}

void tire_track_step(RiderSlot& r, const Terrain& terrain, int32_t tic)
{
    if (r.parts.bike < 0)
        return;
    tire_sample(r, terrain, tic);
    for (int32_t i = 0; i < 2; i++) {
        const TireContact& c = r.tire[i];
        TireMarkState& m = r.marks[i];
        if (!(c.depth > 0.0)) {
            m.restart = true;
            continue;
        }
        if (m.restart) {
            m.restart = false;
            for (int k = 0; k < 3; k++)
                m.last[k] = c.point[k];
            continue;
        }
        treadmark_step(terrain, m.last, c.point, length3(c.velocity), wheel_speed(c),
                       i == 0 ? kTreadFrontWheel : kTreadRearWheel);
    }
}

TirePush tire_push(const SurfaceType& surface, const TirePushInput& in)
{
    const float* e = surface.erode;
    const double* f = in.force;
    double n[3] = {in.normal[0], in.normal[1], in.normal[2]};
    double nn = dot3(n, n);
    double a = nn > 0.0 ? dot3(f, n) / nn : 0.0;
    // The force along the ground, less as much of its part into the ground
    // as the surface says.
    double p = e[kErodeProjectToGround];
    double tx = f[0] - p * a * n[0];
    double tz = f[2] - p * a * n[2];

    double lower = e[kErodeSlipLower], upper = e[kErodeSlipUpper];
    double base = e[kErodeSlipBaseScale], top = e[kErodeSlipScale];
    double slip_factor = in.slip <= lower ? base
                         : (in.slip >= upper || !(upper > lower))
                             ? top
                             : base + (top - base) * (in.slip - lower) / (upper - lower);
    double off = e[kErodeOffSpeed], on = e[kErodeOnSpeed];
    double speed_factor =
        on > off ? clamp((in.speed - off) / (on - off), 0.0, 1.0) : (in.speed >= on ? 1.0 : 0.0);
    tx *= slip_factor * speed_factor;
    tz *= slip_factor * speed_factor;

    // Along the travel and across it (across is the bike's right when it
    // travels its own forward way, -z).
    const double* d = in.direction;
    double along = tx * d[0] + tz * d[1];
    double across = (tx * -d[1] + tz * d[0]) * e[kErodeLateralScale];
    tx = along * d[0] - across * d[1];
    tz = along * d[1] + across * d[0];
    if (in.front) {
        tx *= e[kErodeFrontScale];
        tz *= e[kErodeFrontScale];
    }

    TirePush out{};
    out.t[0] = tx;
    out.t[1] = tz;
    double m = sqrt(tx * tx + tz * tz);
    double dig_lower = e[kErodeLower], dig_upper = e[kErodeUpper];
    if (m > dig_lower && m * m > 1.0 / 1024.0) {
        double share = dig_upper > dig_lower ? clamp((m - dig_lower) / (dig_upper - dig_lower), 0.0, 1.0) : 1.0;
        double k = (0.125 + 0.875 * share) / m;
        out.sample = true;
        out.vector[0] = float(tx * k);
        out.vector[1] = float(tz * k);
    }
    return out;
}

void tire_marks_step(RiderSlot& r, const Terrain& terrain, int32_t tic)
{
    // Only riders whose contacts were made here this tic have forces to
    // read; playback riders dig on their own computers.
    if (r.parts.bike < 0 || r.kind == kRiderPlayback || r.state.contact_tic != tic)
        return;
    TireEffects& e = g_tire_effects;
    bool eroding = deform_strength() > 0;
    bool logging = (e.log_flags & kTireLogErode) != 0;
    if (!eroding && !logging)
        return;
    TireLogWheel log[2] = {};
    for (int32_t i = 0; i < 2; i++) {
        TireContact& c = r.tire[i];
        TirePushInput in{};
        in.speed = wheel_speed(c);
        in.slip = length3(c.velocity);
        in.front = i == 0;
        travel_direction(c, in.direction);
        bool sampled = false;
        TirePush push{};
        if (c.depth > 0.0) {
            for (int k = 0; k < 3; k++)
                in.force[k] = c.feedback.f1[k];
            terrain_normal(terrain, float(c.point[0]), float(c.point[2]), in.normal);
            push = tire_push(surface_type(terrain, c.surface), in);
            if (eroding && push.sample) {
                deform_sample(terrain, r.deform[i], float(c.point[0]), float(c.point[2]), push.vector[0],
                              push.vector[1], tic);
                sampled = true;
            }
        }
        if (eroding && !sampled)
            deform_flush(terrain, r.deform[i], tic);
        const double* d = in.direction;
        log[i].speed = in.speed;
        log[i].slip = in.slip;
        log[i].fx = in.force[0] * -d[1] + in.force[2] * d[0];
        log[i].fz = in.force[0] * d[0] + in.force[2] * d[1];
        log[i].pfx = push.t[0] * -d[1] + push.t[1] * d[0];
        log[i].pfz = push.t[0] * d[0] + push.t[1] * d[1];
    }
    if (!logging)
        return;
    const dReal* p = dBodyGetPosition(r.parts.body[kBodyFrame]);
    if (!e.log_markers.empty()) {
        const float* last = e.log_markers.back().position;
        double dx = p[0] - last[0], dy = p[1] - last[1], dz = p[2] - last[2];
        double spacing = e.log_spacing;
        if (!(dx * dx + dy * dy + dz * dz > spacing * spacing))
            return;
    }
    e.log_markers.push_back(TireLogMarker{{float(p[0]), float(p[1]), float(p[2])}, tire_log_text(log[0], log[1])});
}

std::string tire_log_text(const TireLogWheel& f, const TireLogWheel& r)
{
    // The forces are shown as the ground gets them; adding 0 keeps a
    // negated zero from printing as "-0.00".
    char text[kTireLogTextMax + 1];
    snprintf(text, sizeof text,
             "front:\nspeed=%.2f\nslip=%.2f\nfx=%.2f\nfz=%.2f\npfx=%.2f\npfz=%.2f\n"
             "rear:\nspeed=%.2f\nslip=%.2f\nfx=%.2f\nfz=%.2f\npfx=%.2f\npfz=%.2f\n",
             f.speed, f.slip, -f.fx + 0.0, -f.fz + 0.0, -f.pfx + 0.0, -f.pfz + 0.0, r.speed, r.slip,
             -r.fx + 0.0, -r.fz + 0.0, -r.pfx + 0.0, -r.pfz + 0.0);
    return text;
}

int32_t roost_rounds(int32_t density)
{
    density = std::max(density, 0);
    int32_t rounds = density / 100;
    int32_t remainder = density % 100;
    if (remainder > 0 && random_percent(random_next()) < remainder)
        rounds++;
    return rounds;
}

void tire_roost_step(RiderSlot& r, const Terrain& terrain, int32_t tic, int32_t rounds,
                     std::vector<RoostThrow>& out)
{
    if (rounds <= 0 || r.parts.bike < 0)
        return;
    tire_sample(r, terrain, tic);
    ThrowingWheel wheels[2];
    int32_t touching = 0;
    for (int32_t i = 0; i < 2; i++)
        if (r.tire[i].depth > 0.0)
            wheels[touching++] = throwing_wheel(r.tire[i], i);
    for (int32_t round = 0; round < rounds; round++) {
        for (int32_t w = 0; w < touching; w++) {
            const ThrowingWheel& wheel = wheels[w];
            int32_t surface = wheel.contact->surface;
            const SurfaceType& type = surface_type(terrain, surface);
            int32_t kinds = clamp(type.roost_count, 0, kMaxRoostKinds);
            for (int32_t k = 0; k < kinds; k++) {
                const RoostKind& kind = type.roost[k];
                bool splash = kind.values[kRoostSplash] != 0.0f;
                if (!splash && !(wheel.slip >= kind.values[kRoostSlipThreshold]))
                    continue;
                int32_t n = particles_this_round(kind.values[kRoostCount], rounds);
                for (int32_t p = 0; p < n; p++) {
                    RoostThrow t = splash ? throw_splash(kind, wheel, p, tic) : throw_off_tread(kind, wheel);
                    t.slot = r.slot;
                    t.wheel = wheel.index;
                    t.surface = surface;
                    t.kind = k;
                    out.push_back(t);
                }
            }
        }
    }
}
