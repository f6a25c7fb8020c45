// Fuzzes the deformation message reader with the input as one datagram's
// message: it must never read past the bytes it was given, must refuse
// anything but a whole message, and whatever it accepts must hold only
// finite requests with the vector and weight ranges the codes allow. An
// accepted message written again and read again must come back the same
// wherever its positions lie on the ground.
#include "terrain/deform.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

constexpr float kExtent = 512.0f;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly `size` bytes, so a read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    DeformRequest out[kDeformMessageRequests];
    int32_t count = deform_decode(bytes.data(), bytes.size(), kExtent, out);
    if (count < 0) {
        check(size < 17 || size > size_t(kDeformMessageMax) || (size - 13) % 4 != 0 || data[0] != 1);
        return 0;
    }
    check(count >= 1 && count <= kDeformMessageRequests && size == size_t(4 * count + 13));
    for (int32_t k = 0; k < count; k++) {
        const DeformRequest& q = out[k];
        check(std::isfinite(q.x) && std::isfinite(q.z));
        check(q.vx >= -1.0f && q.vx < 1.0f && q.vz >= -1.0f && q.vz < 1.0f);
        check(q.weight >= 0 && q.weight <= 15);
    }
    check(out[0].x >= 0.0f && out[0].x <= kExtent && out[0].z >= 0.0f && out[0].z <= kExtent);

    // Requests on the ground and no further apart than a message allows
    // survive a second trip with their vectors and weights exact.
    bool on_ground = true;
    for (int32_t k = 0; k < count; k++)
        on_ground = on_ground && out[k].x >= 0.0f && out[k].x <= kExtent && out[k].z >= 0.0f &&
                    out[k].z <= kExtent;
    if (!on_ground)
        return 0;
    uint8_t again[kDeformMessageMax];
    check(deform_encode(out, count, kExtent, again) == 4 * count + 13);
    DeformRequest back[kDeformMessageRequests];
    check(deform_decode(again, size_t(4 * count + 13), kExtent, back) == count);
    for (int32_t k = 0; k < count; k++) {
        check(back[k].vx == out[k].vx && back[k].vz == out[k].vz && back[k].weight == out[k].weight);
        check(std::isfinite(back[k].x) && std::isfinite(back[k].z));
    }
    return 0;
}
