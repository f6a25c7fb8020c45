// Fuzzes the PPM and PGM readers ("P6", "P3", "P5", "P2") from memory. A
// decoded image must be as large as its header said, and small ones also go
// through the mip chain building the loader does next.
#include "files/image_decode.h"
#include "render/texture_mip.h"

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
    Image image{};
    if (!decode_netpbm_memory(data, size, &image)) {
        check(image.pixels == nullptr);
        return 0;
    }
    check(image.pixels && image.width > 0 && image.height > 0);
    check(image.channels == 1 || image.channels == 3);
    // Every sample was read, so the input holds at least one byte per sample.
    check(size_t(image.width) * size_t(image.height) * size_t(image.channels) <= size);
    if (int64_t(image.width) * image.height <= 4096 && mip_make_chain(&image, false)) {
        check(is_power_of_two(image.width) && is_power_of_two(image.height));
        mip_detail_drop(image.pixels, image.width, image.height, image.channels);
    }
    image_free(&image);
    return 0;
}
