// Ground deformation: tyres dig the dirt under them and throw it a little
// way in the direction they push the ground.
//
// The tyre model hands in one sample per wheel and tic; a wheel's batcher
// merges samples into requests (16 samples or a foot of travel each) and
// packs requests into compact messages (4 bytes a request). A message is
// emitted to whoever installed a sender (the network: every client applies
// the server's relay of it, its own included, so all dig the same ground),
// or, offline, decoded straight into the queue. Each frame a few queued
// requests are applied to the heights with the surface's erode_ values.
//
// How much digging happens overall is one strength: 1024 is strength 1,
// zero or less switches deformation off.
#pragma once
#include <cstddef>
#include <cstdint>

struct Terrain;
struct SurfaceType;

constexpr int32_t kDeformStrengthOne = 1024;
constexpr int32_t kDeformQueueSize = 0x20000;       // requests
constexpr int32_t kDeformRunSamples = 16;           // samples merged into one request at most
constexpr int32_t kDeformMessageRequests = 64;      // requests in one message at most
constexpr uint8_t kDeformMessageType = 1;
constexpr int32_t kDeformMessageHeader = 13;        // a message is 4 bytes a request plus this
constexpr int32_t kDeformMessageMax = 4 * kDeformMessageRequests + kDeformMessageHeader;
constexpr int32_t kDeformStaleTics = 64;            // a pending message older than this goes out
constexpr int32_t kDeformWaitTics = 256;            // the longest a request waits near the rider

// One dig: where, which way the dirt goes (length 0.125 .. 1 from the
// tyre model; a decoded one may be anything a 6-bit code gives) and how
// many samples it stands for (0 .. 15 in a message).
struct DeformRequest {
    float x, z;
    float vx, vz;
    int32_t weight;
};
static_assert(sizeof(DeformRequest) == 20, "the queue holds 20-byte requests");

// One wheel's samples on their way to requests and messages. Owned by the
// rider; emptied when the rider is reset.
struct DeformBatcher {
    // The run of samples being merged.
    double sum[4];          // x, z, vx, vz
    int32_t count;          // 0 .. 16
    float travelled;        // since the run's first sample
    float last_x, last_z;   // the last sample's position
    bool has_last;
    // The message being filled.
    DeformRequest pending[kDeformMessageRequests];
    int32_t pending_count;
    float dx_min, dx_max;   // of the differences between successive requests
    float dz_min, dz_max;
    int32_t stamp_tic;      // the tic of the last append
};

// --- Strength and freezing ---------------------------------------------------

// Offline the strength comes from "--erode"; online the server sets it.
void deform_set_strength(int32_t strength);
int32_t deform_strength();
// While frozen, the bump shapes change no height. deform_step lifts the
// freeze for its own work, so only the editor and tests need to care.
void deform_set_frozen(bool frozen);
bool deform_frozen();

// --- Samples, requests and messages -------------------------------------------

void deform_batcher_reset(DeformBatcher& batcher);
// One tic's sample of a wheel in ground contact: position and the push
// vector (length 0.125 .. 1). A sample that is not a finite number is
// ignored.
void deform_sample(const Terrain& terrain, DeformBatcher& batcher, float x, float z, float vx, float vz,
                   int32_t tic);
// A tic in which the wheel made no sample: a pending message last added
// to more than 64 tics ago goes out.
void deform_flush(const Terrain& terrain, DeformBatcher& batcher, int32_t tic);

// Where emitted messages go. Null (the start): decoded into the queue at
// once, as offline.
using DeformSender = void (*)(const uint8_t* bytes, int32_t length, void* user);
void deform_set_sender(DeformSender sender, void* user);
void deform_emit(const Terrain& terrain, const uint8_t* bytes, int32_t length);
// Decodes a message (a relayed one, or one read from a demo) into the
// queue. Returns the number of requests it held, or -1 when the bytes are
// not a message (nothing is queued then).
int32_t deform_receive(const Terrain& terrain, const uint8_t* bytes, size_t length);

// The message of `count` requests (1 .. 64), positions coded over the
// terrain's extent. Writes 4 * count + 13 bytes to `out` (room for
// kDeformMessageMax) and returns that length; 0 for a bad count.
int32_t deform_encode(const DeformRequest* requests, int32_t count, float extent, uint8_t* out);
// Reads a message into `out` (room for 64). Returns the number of requests,
// or -1 when the type, the length or the count is wrong.
int32_t deform_decode(const uint8_t* bytes, size_t length, float extent, DeformRequest* out);

// The codes a message is made of.
// A difference, 16 bits over -1024 .. 1024; below -1024 is 0.
uint16_t deform_code_difference(double d);
double deform_difference_of(uint16_t code);
// A position, 24 bits over 0 .. extent.
uint32_t deform_code_position(double p, float extent);
double deform_position_of(uint32_t code, float extent);
// A vector component, 6 bits over -1 .. 1.
uint8_t deform_code_vector(double v);
double deform_vector_of(uint8_t code);

// --- The queue ---------------------------------------------------------------

// Appends a request; a full queue drops it and says "Erode queue full!"
// once per run.
bool deform_queue_push(const DeformRequest& request);
int32_t deform_queue_length();
// The request `index` places behind the head; false beyond the length.
bool deform_queue_peek(int32_t index, DeformRequest& out);
// Empties the queue and forgets the waiting deadline (track load, race
// reset).
void deform_queue_clear();

// --- Applying ------------------------------------------------------------------

// Once a frame: applies 4 + length / 512 + max(length - 8192, 0) / 64
// requests from the head, `strength` being the setting / 1024. With
// `rider` (x, z of the local rider; null for none) a request within 10 ft
// waits until the rider has moved away or 256 tics have passed since the
// first wait; a backlog of more than 8192 does not wait. Nothing happens
// with a strength of zero or less. Returns the number applied.
int32_t deform_step(Terrain& terrain, const float* rider, float strength, int32_t tic);
// One request with the parameters of the surface under it: dig at the
// request and put the same dirt down behind it. False when the request is
// discarded (too steep a throw, or not finite numbers).
bool deform_apply(Terrain& terrain, const DeformRequest& request, float strength);
// The outer and inner dig scales of a surface at `depth` below the base
// heights, interpolated between its depth limits.
void erode_limit_scales(const SurfaceType& surface, float depth, float& outer, float& inner);

// The two height-changing shapes, over every sample within `radius` feet of
// (x, z), weighted by the falloff 1 - 3t^2 + 2t^3 of the distance fraction
// t. bump_add adds amount x falloff and returns the sum of what it added,
// counting samples off the grid (which are not written). bump_spread puts
// down `total`, divided by the falloff sum (at least 1), by the falloff;
// it returns what it meant to add, counting samples off the grid. Both
// widen the terrain's range, count a change and mark the changed samples
// for drawing; while frozen they write nothing.
double bump_add(Terrain& terrain, float x, float z, float radius, float amount);
double bump_spread(Terrain& terrain, float x, float z, float radius, float total);
