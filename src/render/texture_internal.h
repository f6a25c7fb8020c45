// Shared between the texture loader's files (texture.cpp, texture_anim.cpp):
// the upload, the growable arrays and the record bookkeeping.
#pragma once

#include "files/alloc.h"
#include "files/image_decode.h"
#include "render/texture.h"

#include <cstddef>
#include <cstdint>

// Grows a mem_alloc array so that one more entry fits: `initial` entries at
// first, then twice as many each time. False when memory ran out.
template <typename T> bool grow_array(T** array, int* capacity, int count, int initial)
{
    if (count < *capacity)
        return true;
    int bigger = *capacity > 0 ? *capacity * 2 : initial;
    auto* grown = static_cast<T*>(mem_realloc(*array, sizeof(T) * size_t(bigger)));
    if (!grown)
        return false;
    *array = grown;
    *capacity = bigger;
    return true;
}

// A mem_alloc copy of text; null when memory ran out.
char* copy_text(const char* text);

// Uploads a chain as a new GL texture (create_texture without the checks of
// its arguments' origin) and reports the levels uploaded and the bytes they
// take; the memory counter grows by those bytes. 0, with one log line, when
// there is no GL or the GL refused.
uint32_t upload_texture(const unsigned char* chain, int width, int height, int channels, int flags,
                        int* levels, size_t* bytes);

// Appends the texture record of a successful load, after the non-power-of-
// two warning for the size the file had. Takes over `info`. On failure
// (memory) deletes the texture and returns 0; else the id.
uint32_t add_texture_record(const char* name, uint32_t id, int width, int height, int channels,
                            int levels, int flags, size_t bytes, char* info, int file_width,
                            int file_height);

// Makes the texture of an animation read from a ".seq" file: every image
// becomes a power-of-two chain cut to the frame limit, the image of step 0
// is uploaded, and the animation is kept. Takes over the file's arrays in
// every case. 0 on failure.
uint32_t load_animation(const char* name, SeqFile* seq, int flags);

// Frees every animation whose texture has no record any more, logging each
// with the verbose flag; with `all`, every animation, and the array.
void delete_animations(bool all);
