// Fuzzes the predictive "R6"/"R7" reader from memory, and the ".seq" reader
// that embeds it. Decoded images must be as large as their headers said.
#include "files/image_decode.h"
#include "render/texture_mip.h"

#include <cstdint>
#include <cstdlib>

namespace {

// A failed condition aborts the process, which the fuzzing engine reports as a crash for this
// input.
void check(bool condition)
{
    if (!condition)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Image image{};
    // The same bytes go first to the predictive reader and then, below, to the sequence reader, so
    // one input exercises both.
    if (decode_predictive_memory(data, size, &image)) {
        check(image.pixels && image.width > 0 && image.height > 0);
        check(image.channels == 3 || image.channels == 4);
        // Each decoded sample needs at least one input byte, so the image can be no larger than
        // the input.
        check(size_t(image.width) * size_t(image.height) * size_t(image.channels) <= size);
        // Only images of at most 4096 texels build a mip chain, which keeps each run short;
        // four-channel images set the chain's flag.
        if (int64_t(image.width) * image.height <= 4096 &&
            mip_make_chain(&image, image.channels == 4))
            mip_detail_drop(image.pixels, image.width, image.height, image.channels);
        image_free(&image);
    } else {
        // A refused input must leave no pixel buffer behind.
        check(image.pixels == nullptr);
    }

    SeqFile seq{};
    if (decode_seq_memory(data, size, &seq)) {
        check(seq.length > 0 && seq.image_count > 0 && seq.period > 0);
        // Every sequence entry must index one of the decoded images.
        for (int i = 0; i < seq.length; ++i)
            check(seq.sequence[i] >= 0 && seq.sequence[i] < seq.image_count);
        for (int i = 0; i < seq.image_count; ++i) {
            // Every image matches the first one in width, height and channels.
            check(seq.images[i].width == seq.images[0].width);
            check(seq.images[i].height == seq.images[0].height);
            check(seq.images[i].channels == seq.images[0].channels);
        }
        seq_free(&seq);
    }
    return 0;
}
