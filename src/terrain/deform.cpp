// Ground deformation: merging samples, the message codes, the queue and
// applying requests to the heights.
#include "terrain/deform.h"

#include "terrain/terrain.h"
#include "terrain/terrain_files.h"

#include <algorithm>
#include <cmath>

namespace {

// A request stands for at most this much travel.
constexpr float kRunTravel = 1.0f;
// A message's differences along one axis span at most this much, so its
// 8-bit codes step a quarter foot at worst.
constexpr float kMessageSpan = 64.0f;
// A single difference the 16-bit code can hold with the margins around
// it; a bigger jump (a rider put somewhere else) starts a new message
// rather than decoding to the wrong place.
constexpr float kLongestStep = 1023.0f;
// The smallest and largest differences are widened by this before coding
// so that the decoded range encloses the true one.
constexpr double kDifferenceMargin = 0.0625;
// 65535 / 2048, as the coder has always had it.
constexpr double kDifferenceScale = 31.999512;
constexpr double kPositionCodes = 16777215.0;
// Requests within this distance (squared) of the rider wait.
constexpr float kNearRider2 = 100.0f;
// More queued than this and nothing waits for the rider.
constexpr int32_t kBacklog = 8192;

struct DeformState {
    int32_t strength;
    bool frozen;
    DeformSender sender;
    void* sender_user;
    int32_t head;
    int32_t length;
    bool waiting;          // a deadline is set
    int32_t deadline;      // the tic from which waiting requests go anyway
    bool full_reported;
    DeformRequest queue[kDeformQueueSize];
};

DeformState g_deform = {};

template <typename T>
T clamp(T v, T lo, T hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// --- Batching ----------------------------------------------------------------

void emit_pending(const Terrain& terrain, DeformBatcher& b)
{
    if (b.pending_count <= 0)
        return;
    uint8_t bytes[kDeformMessageMax];
    int32_t length = deform_encode(b.pending, b.pending_count, terrain.extent, bytes);
    b.pending_count = 0;
    if (length > 0)
        deform_emit(terrain, bytes, length);
}

// Appends a finished request to the wheel's message, sending the message
// first when it is full or the request would stretch its differences too
// far for the codes.
void append_request(const Terrain& terrain, DeformBatcher& b, const DeformRequest& q, int32_t tic)
{
    if (b.pending_count > 0) {
        const DeformRequest& previous = b.pending[b.pending_count - 1];
        float dx = q.x - previous.x;
        float dz = q.z - previous.z;
        bool first = b.pending_count == 1;
        float x0 = first ? dx : std::min(b.dx_min, dx), x1 = first ? dx : std::max(b.dx_max, dx);
        float z0 = first ? dz : std::min(b.dz_min, dz), z1 = first ? dz : std::max(b.dz_max, dz);
        bool restart = b.pending_count >= kDeformMessageRequests || x1 - x0 > kMessageSpan ||
                       z1 - z0 > kMessageSpan || fabsf(dx) > kLongestStep || fabsf(dz) > kLongestStep;
        if (restart) {
            emit_pending(terrain, b);
        } else {
            b.dx_min = x0;
            b.dx_max = x1;
            b.dz_min = z0;
            b.dz_max = z1;
        }
    }
    if (b.pending_count == 0)
        b.dx_min = b.dx_max = b.dz_min = b.dz_max = 0.0f;
    b.pending[b.pending_count++] = q;
    b.stamp_tic = tic;
}

// --- Message codes -----------------------------------------------------------

uint16_t read16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

void write16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

uint32_t read24(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
}

void write24(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}

// The weight's two bits in the low bits, the vector code above them.
uint8_t weight_and_vector(int32_t weight, int shift, double v)
{
    return uint8_t(((weight >> shift) & 3) | (deform_code_vector(v) << 2));
}

// A difference against the message's decoded range, in 8 bits.
uint8_t code_step(double d, double smallest, double largest)
{
    if (!(d >= smallest))
        return 0;
    double code = std::round((std::min(d, largest) - smallest) * 255.0 / (largest - smallest));
    return uint8_t(clamp(code, 0.0, 255.0));
}

double step_of(uint8_t code, double smallest, double largest)
{
    return smallest + double(code) / 255.0 * (largest - smallest);
}

// A message stores weights in four bits; the merge can make 16.
int32_t stored_weight(int32_t weight)
{
    return clamp(weight, 0, 15);
}

// --- Bumps -----------------------------------------------------------------

// Visits every sample within `radius` feet of (x, z), on the grid or off
// it, with its falloff; `visit(index, falloff, column, row)` gets index -1
// for samples off the grid. The radius is kept to the grid's side: a
// bigger one reaches nothing more on the grid, and a silly tile parameter
// must not stall the frame.
template <typename Visit>
void for_each_sample(const Terrain& t, float x, float z, float radius, Visit visit)
{
    double spacing = double(t.spacing);
    if (!(spacing > 0.0))
        return;
    double cx = double(x) / spacing;
    double cz = double(z) / spacing;
    double r = std::min(double(radius) / spacing, double(t.samples));
    if (!(r > 0.0) || !std::isfinite(cx) || !std::isfinite(cz))
        return;
    double base_col = std::floor(cx);
    double base_row = std::floor(cz);
    int reach = int(std::ceil(r)) + 1;
    double r2 = r * r;
    double last = double(t.samples - 1);
    for (int j = -reach; j <= reach; ++j) {
        double row = base_row + double(j);
        double dz = row - cz;
        for (int i = -reach; i <= reach; ++i) {
            double col = base_col + double(i);
            double dx = col - cx;
            double d2 = dx * dx + dz * dz;
            if (!(d2 < r2))
                continue;
            double s = std::sqrt(d2) / r;
            double falloff = 1.0 - 3.0 * s * s + 2.0 * s * s * s;
            bool on = col >= 0.0 && col <= last && row >= 0.0 && row <= last;
            int c = on ? int(col) : -1;
            int w = on ? int(row) : -1;
            visit(on ? w * t.samples + c : -1, falloff, c, w);
        }
    }
}

// The rectangle of samples a bump wrote.
struct Changed {
    int c0 = 0, r0 = 0, c1 = -1, r1 = -1;
    void add(int c, int r)
    {
        if (c1 < c0) {
            c0 = c1 = c;
            r0 = r1 = r;
            return;
        }
        c0 = std::min(c0, c);
        c1 = std::max(c1, c);
        r0 = std::min(r0, r);
        r1 = std::max(r1, r);
    }
};

// Adds amount x falloff over the circle, or only sums it while frozen.
double add_falloff(Terrain& t, float x, float z, float radius, double amount)
{
    double sum = 0.0;
    bool write = !g_deform.frozen && amount != 0.0;
    Changed changed;
    for_each_sample(t, x, z, radius, [&](int index, double falloff, int c, int r) {
        double add = amount * falloff;
        sum += add;
        if (index < 0 || !write)
            return;
        float h = t.heights[index] + float(add);
        t.heights[index] = h;
        t.highest = std::max(t.highest, h);
        t.lowest = std::min(t.lowest, h);
        changed.add(c, r);
    });
    if (changed.c1 >= changed.c0) {
        ++t.change_counter;
        terrain_heights_changed(changed.c0, changed.r0, changed.c1, changed.r1);
    }
    return sum;
}

}  // namespace

// --- Strength and freezing ---------------------------------------------------

void deform_set_strength(int32_t strength)
{
    g_deform.strength = strength;
}

int32_t deform_strength()
{
    return g_deform.strength;
}

void deform_set_frozen(bool frozen)
{
    g_deform.frozen = frozen;
}

bool deform_frozen()
{
    return g_deform.frozen;
}

// --- Samples, requests and messages -------------------------------------------

void deform_batcher_reset(DeformBatcher& b)
{
    b = DeformBatcher{};
}

void deform_sample(const Terrain& terrain, DeformBatcher& b, float x, float z, float vx, float vz, int32_t tic)
{
    if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(vx) || !std::isfinite(vz))
        return;
    float d = b.has_last ? hypotf(x - b.last_x, z - b.last_z) : 0.0f;
    b.last_x = x;
    b.last_z = z;
    b.has_last = true;
    if (b.count < kDeformRunSamples && b.travelled + d < kRunTravel) {
        b.sum[0] += x;
        b.sum[1] += z;
        b.sum[2] += vx;
        b.sum[3] += vz;
        b.count++;
        b.travelled += d;
        return;
    }
    double n = double(b.count);
    DeformRequest q{float(b.sum[0] / n), float(b.sum[1] / n), float(b.sum[2] / n), float(b.sum[3] / n), b.count};
    // The new run starts with this sample; travel beyond the foot that
    // ended the old run counts toward the new one, unless it was a jump.
    float carried = b.travelled + d - kRunTravel;
    b.travelled = b.count >= kDeformRunSamples || !(carried < kRunTravel) ? 0.0f : carried;
    b.sum[0] = x;
    b.sum[1] = z;
    b.sum[2] = vx;
    b.sum[3] = vz;
    b.count = 1;
    append_request(terrain, b, q, tic);
}

void deform_flush(const Terrain& terrain, DeformBatcher& b, int32_t tic)
{
    if (b.pending_count > 0 && tic - b.stamp_tic > kDeformStaleTics)
        emit_pending(terrain, b);
}

void deform_set_sender(DeformSender sender, void* user)
{
    g_deform.sender = sender;
    g_deform.sender_user = user;
}

void deform_emit(const Terrain& terrain, const uint8_t* bytes, int32_t length)
{
    if (g_deform.sender)
        g_deform.sender(bytes, length, g_deform.sender_user);
    else
        deform_receive(terrain, bytes, size_t(length > 0 ? length : 0));
}

int32_t deform_receive(const Terrain& terrain, const uint8_t* bytes, size_t length)
{
    DeformRequest requests[kDeformMessageRequests];
    int32_t count = deform_decode(bytes, length, terrain.extent, requests);
    for (int32_t i = 0; i < count; ++i)
        deform_queue_push(requests[i]);
    return count;
}

uint16_t deform_code_difference(double d)
{
    if (!(d >= -1024.0))
        return 0;
    double code = std::round((std::min(d, 1024.0) + 1024.0) * kDifferenceScale);
    return uint16_t(clamp(code, 0.0, 65535.0));
}

double deform_difference_of(uint16_t code)
{
    return double(code) / 65535.0 * 2048.0 - 1024.0;
}

uint32_t deform_code_position(double p, float extent)
{
    if (!(extent > 0.0f) || !(p > 0.0))
        return 0;
    double e = double(extent);
    return uint32_t(std::round(std::min(p, e) / e * kPositionCodes));
}

double deform_position_of(uint32_t code, float extent)
{
    return double(code & 0xffffffu) / kPositionCodes * double(extent);
}

uint8_t deform_code_vector(double v)
{
    if (!(v > -1.0))
        return 0;
    double code = std::floor((std::min(v, 1.0) + 1.0) / 2.0 * 64.0);
    return uint8_t(std::min(code, 63.0));
}

double deform_vector_of(uint8_t code)
{
    return clamp(double(code & 63) / 64.0 * 2.0 - 1.0, -1.0, 1.0);
}

int32_t deform_encode(const DeformRequest* q, int32_t count, float extent, uint8_t* out)
{
    if (count < 1 || count > kDeformMessageRequests)
        return 0;
    double dx_min = 0.0, dx_max = 0.0, dz_min = 0.0, dz_max = 0.0;
    for (int32_t k = 1; k < count; ++k) {
        double dx = double(q[k].x) - double(q[k - 1].x);
        double dz = double(q[k].z) - double(q[k - 1].z);
        dx_min = k == 1 ? dx : std::min(dx_min, dx);
        dx_max = k == 1 ? dx : std::max(dx_max, dx);
        dz_min = k == 1 ? dz : std::min(dz_min, dz);
        dz_max = k == 1 ? dz : std::max(dz_max, dz);
    }
    uint16_t sx = deform_code_difference(dx_min - kDifferenceMargin);
    uint16_t sz = deform_code_difference(dz_min - kDifferenceMargin);
    uint16_t lx = deform_code_difference(dx_max + kDifferenceMargin);
    uint16_t lz = deform_code_difference(dz_max + kDifferenceMargin);
    out[0] = kDeformMessageType;
    write16(out + 1, sx);
    write16(out + 3, sz);
    write16(out + 5, lx);
    write16(out + 7, lz);
    uint32_t px = deform_code_position(q[0].x, extent);
    uint32_t pz = deform_code_position(q[0].z, extent);
    write24(out + 9, px);
    write24(out + 12, pz);
    int32_t weight = stored_weight(q[0].weight);
    out[15] = weight_and_vector(weight, 0, q[0].vx);
    out[16] = weight_and_vector(weight, 2, q[0].vz);

    // Each difference is taken from where the decoder will believe the
    // previous request to be, so the rounding of one step is corrected by
    // the next instead of piling up.
    double smallest_x = deform_difference_of(sx), largest_x = deform_difference_of(lx);
    double smallest_z = deform_difference_of(sz), largest_z = deform_difference_of(lz);
    double x = deform_position_of(px, extent);
    double z = deform_position_of(pz, extent);
    uint8_t* p = out + 17;
    for (int32_t k = 1; k < count; ++k, p += 4) {
        uint8_t cx = code_step(double(q[k].x) - x, smallest_x, largest_x);
        uint8_t cz = code_step(double(q[k].z) - z, smallest_z, largest_z);
        x += step_of(cx, smallest_x, largest_x);
        z += step_of(cz, smallest_z, largest_z);
        weight = stored_weight(q[k].weight);
        p[0] = cx;
        p[1] = cz;
        p[2] = weight_and_vector(weight, 0, q[k].vx);
        p[3] = weight_and_vector(weight, 2, q[k].vz);
    }
    return 4 * count + kDeformMessageHeader;
}

int32_t deform_decode(const uint8_t* bytes, size_t length, float extent, DeformRequest* out)
{
    if (!bytes || length < size_t(4 + kDeformMessageHeader) || length > size_t(kDeformMessageMax) ||
        (length - kDeformMessageHeader) % 4 != 0 || bytes[0] != kDeformMessageType)
        return -1;
    int32_t count = int32_t((length - kDeformMessageHeader) / 4);
    double smallest_x = deform_difference_of(read16(bytes + 1));
    double smallest_z = deform_difference_of(read16(bytes + 3));
    double largest_x = deform_difference_of(read16(bytes + 5));
    double largest_z = deform_difference_of(read16(bytes + 7));
    double x = deform_position_of(read24(bytes + 9), extent);
    double z = deform_position_of(read24(bytes + 12), extent);
    const uint8_t* p = bytes + 15;
    for (int32_t k = 0; k < count; ++k) {
        if (k > 0) {
            x += step_of(p[0], smallest_x, largest_x);
            z += step_of(p[1], smallest_z, largest_z);
            p += 2;
        }
        DeformRequest& q = out[k];
        q.x = float(x);
        q.z = float(z);
        q.vx = float(deform_vector_of(uint8_t(p[0] >> 2)));
        q.vz = float(deform_vector_of(uint8_t(p[1] >> 2)));
        q.weight = (p[0] & 3) | ((p[1] & 3) << 2);
        p += 2;
    }
    return count;
}

// --- The queue ---------------------------------------------------------------

bool deform_queue_push(const DeformRequest& request)
{
    DeformState& s = g_deform;
    if (s.length >= kDeformQueueSize) {
        if (!s.full_reported) {
            s.full_reported = true;
            terrain_post("Erode queue full!");
        }
        return false;
    }
    s.queue[(s.head + s.length) % kDeformQueueSize] = request;
    s.length++;
    return true;
}

int32_t deform_queue_length()
{
    return g_deform.length;
}

bool deform_queue_peek(int32_t index, DeformRequest& out)
{
    if (index < 0 || index >= g_deform.length)
        return false;
    out = g_deform.queue[(g_deform.head + index) % kDeformQueueSize];
    return true;
}

void deform_queue_clear()
{
    g_deform.head = 0;
    g_deform.length = 0;
    g_deform.waiting = false;
}

// --- Applying ------------------------------------------------------------------

int32_t deform_step(Terrain& terrain, const float* rider, float strength, int32_t tic)
{
    DeformState& s = g_deform;
    if (!(strength > 0.0f))
        return 0;
    if ((s.waiting && tic >= s.deadline) || s.length > kBacklog) {
        s.waiting = false;
        rider = nullptr;
    }
    int32_t budget = 4 + s.length / 512 + std::max(s.length - kBacklog, 0) / 64;
    bool frozen = s.frozen;
    s.frozen = false;
    int32_t applied = 0;
    for (int32_t i = 0; i < budget && s.length > 0; ++i) {
        const DeformRequest& q = s.queue[s.head];
        if (rider) {
            float dx = q.x - rider[0];
            float dz = q.z - rider[1];
            if (dx * dx + dz * dz < kNearRider2) {
                // Under the wheels the tyre model is still working on this
                // ground; let the rider get clear first, but not forever.
                if (!s.waiting || tic + kDeformWaitTics < s.deadline)
                    s.deadline = tic + kDeformWaitTics;
                s.waiting = true;
                break;
            }
        }
        DeformRequest request = q;
        s.head = (s.head + 1) % kDeformQueueSize;
        s.length--;
        deform_apply(terrain, request, strength);
        s.waiting = false;
        applied++;
    }
    s.frozen = frozen;
    return applied;
}

void erode_limit_scales(const SurfaceType& surface, float depth, float& outer, float& inner)
{
    int count = clamp(surface.erode_limit_count, 0, kMaxErodeLimits);
    if (count == 0) {
        outer = inner = 1.0f;
        return;
    }
    const ErodeLimit* limit = surface.erode_limit;
    int index = 0;
    float fraction = 0.0f;
    if (count > 1 && depth >= limit[0].depth) {
        index = count - 1;
        for (int i = 0; i + 1 < count; ++i) {
            if (depth < limit[i + 1].depth) {
                index = i;
                fraction = (depth - limit[i].depth) / (limit[i + 1].depth - limit[i].depth);
                break;
            }
        }
    }
    const ErodeLimit& a = limit[index];
    const ErodeLimit& b = limit[std::min(index + 1, count - 1)];
    outer = a.scale1 + fraction * (b.scale1 - a.scale1);
    inner = a.scale2 + fraction * (b.scale2 - a.scale2);
}

bool deform_apply(Terrain& t, const DeformRequest& q, float strength)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.z) || !std::isfinite(q.vx) || !std::isfinite(q.vz))
        return false;
    const SurfaceType& s = surface_type(t, surface_at(t, q.x, q.z));
    const float* e = s.erode;

    // The throw: longer pushes throw further, up to the surface's
    // displacement. A decoded vector can be zero; it throws nowhere.
    float length = hypotf(q.vx, q.vz);
    float w = clamp((length - 0.125f) * 8.0f / 7.0f, 0.0f, 1.0f) * e[kErodeDisplacement];
    float ux = length > 0.0f ? q.vx / length : 0.0f;
    float uz = length > 0.0f ? q.vz / length : 0.0f;
    float x1 = q.x - ux * w;
    float z1 = q.z - uz * w;
    float h0 = terrain_height(t, q.x, q.z);
    float h1 = terrain_height(t, x1, z1);
    float rise = h1 - h0;
    if (rise > e[kErodeMaxSlope] * w || rise < e[kErodeMinSlope] * w)
        return false;

    float n = strength / 2048.0f;
    if (h1 < h0 && w != 0.0f)
        n *= 1.0f + e[kErodeDownhillScale] * (h0 - h1) / w;
    float outer, inner;
    erode_limit_scales(s, terrain_base_height(t, q.x, q.z) - h0, outer, inner);

    double v1 = bump_add(t, q.x, q.z, e[kErodeRadius], -(float(q.weight) * e[kErodeDepth] * n * outer));
    double v2 = bump_add(t, q.x, q.z, e[kErodeInnerRadius], -(n * e[kErodeInnerDepth] * inner));
    // What was dug goes down again at the deposit point.
    bump_spread(t, x1, z1, e[kErodeRadius], float(-(v1 + v2)));
    return true;
}

double bump_add(Terrain& terrain, float x, float z, float radius, float amount)
{
    return add_falloff(terrain, x, z, radius, double(amount));
}

double bump_spread(Terrain& terrain, float x, float z, float radius, float total)
{
    double sum = 0.0;
    for_each_sample(terrain, x, z, radius, [&](int, double falloff, int, int) { sum += falloff; });
    return add_falloff(terrain, x, z, radius, double(total) / std::max(sum, 1.0));
}
