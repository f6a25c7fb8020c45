// Texture animations: playing ".seq" files (read by files/image_seq.cpp)
// into their textures, and the CPU-side image track scripts draw into.
#include "files/alloc.h"
#include "platform/log.h"
#include "render/gl_wrapper.h"
#include "render/texture_internal.h"
#include "render/texture_mip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kInitialAnimations = 8;

// The starting capacity handed to grow_array when the animations array first has to grow.
TextureAnimation* find_animation(uint32_t id)
{
    // Linear search that returns the first animation whose texture id matches.
    for (int i = 0; i < g_textures.animation_count; ++i) {
        if (g_textures.animations[i].id == id)
            return &g_textures.animations[i];
    }
    return nullptr;
}

// Frees only CPU memory: every image, the step table and the script image. It makes no GL call, so
// the texture itself outlives this.
void free_animation(TextureAnimation* animation)
{
    for (int i = 0; i < animation->image_count; ++i)
        image_free(&animation->images[i]);
    mem_free(animation->images);
    mem_free(animation->sequence);
    mem_free(animation->scratch);
}

// Replaces the top `levels` levels of the texture with a chain of its size;
// levels < 0 means every level down to 1 x 1.
void upload_levels(const TextureAnimation& animation, const unsigned char* chain, int levels)
{
    // Without GL nothing is uploaded. texture_anim_update still moves current on, so the texture
    // keeps the image it last received.
    if (!slgl_ready())
        return;
    const Image& frame = animation.images[0];
    // Format and sizes come from image 0; the chain is walked as if every image had that size.
    const GLenum format = frame.channels == 3 ? GL_RGB : GL_RGBA;
    if (levels < 0)
        levels = mip_level_count(frame.width, frame.height);
    // The unpack alignment is saved, set to 1 and restored afterwards. Rows of three-channel or
    // small levels are not always a multiple of 4 bytes: a 5-texel RGB row is 15 bytes.
    GLint alignment = 4;
    slglGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    slglPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    slglBindTexture(GL_TEXTURE_2D, animation.id);
    int width = frame.width, height = frame.height;
    // Each level's data follows the previous one in the chain, and the sides shrink by
    // mip_next_size at each step.
    for (int level = 0; level < levels; ++level) {
        slglTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, width, height, format, GL_UNSIGNED_BYTE,
                          chain);
        chain += mip_level_bytes(width, height, frame.channels);
        width = mip_next_size(width);
        height = mip_next_size(height);
    }
    slglBindTexture(GL_TEXTURE_2D, 0);
    slglPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

// A double from a script as a whole number, NaN as 0 and far values pinned
// well inside int.
int whole(double value)
{
    // NaN and out-of-range doubles have no defined conversion to int, so NaN becomes 0 and
    // everything else is pinned to ±1e9 first.
    if (std::isnan(value))
        return 0;
    return int(std::clamp(value, -1e9, 1e9));
}

// Nearest texel of a fraction of a side; halves go down.
int texel_of(double fraction, int size)
{
    // Takes the centre of the texel and rounds up from half a texel below, so exact halves go
    // down. For example, 0.3 of 5 is 1.5, which gives ceil(1.0) = 1.
    double v = fraction * size - 0.5;
    if (std::isnan(v))
        return 0;
    return whole(std::ceil(std::clamp(v, -1e9, 1e9)));
}

// Lays a source pixel of 4 bytes over a destination by its alpha.
void blend(const unsigned char* source, unsigned char* target)
{
    // a is the source alpha and b the target alpha. A transparent source leaves a visible target
    // alone. An opaque source or a transparent target is simply copied, so two transparent texels
    // copy the source.
    const int a = source[3], b = target[3];
    if (a == 0 && b != 0)
        return;
    if (a == 0 || a == 255 || b == 0) {
        memcpy(target, source, 4);
        return;
    }
    // Over an opaque target the colour is a plain mix. With a = 128, source 200 over target 100
    // gives (25600 + 12700) / 255 = 150, and the alpha stays 255.
    if (b == 255) {
        for (int c = 0; c < 3; ++c)
            target[c] = (unsigned char)((source[c] * a + target[c] * (255 - a)) / 255);
        target[3] = 255;
        return;
    }
    // The general case weights each colour by its share of the result's alpha. With a = b = 128, n
    // = 48896 and the new alpha is 128 + 16256 / 255 = 191.
    const int n = b * (255 - a) + 255 * a;
    for (int c = 0; c < 3; ++c)
        target[c] = (unsigned char)((source[c] * a * 255 + target[c] * b * (255 - a)) / n);
    target[3] = (unsigned char)(a + b * (255 - a) / 255);
}

}  // namespace

uint32_t load_animation(const char* name, SeqFile* seq, int flags)
{
    // The file's own size is taken before chains and level drops change the images, and it goes
    // into the record.
    const int file_width = seq->images[0].width, file_height = seq->images[0].height;
    for (int i = 0; i < seq->image_count; ++i) {
        Image& image = seq->images[i];
        // One frame that cannot be built frees the whole sequence, so no animation is made.
        if (!mip_make_chain(&image, false)) {
            koru_log("Out of memory loading texture '%.900s'\n", name);
            seq_free(seq);
            return 0;
        }
        // Drops top levels until the frame fits within anim_frame_limit texels.
        mip_drop_levels(
            &image,
            mip_frame_limit_drop(image.width, image.height, g_textures.options.anim_frame_limit));
    }
    // The array is grown before any upload, so a failure here leaves no texture to clean up.
    if (!grow_array(&g_textures.animations, &g_textures.animation_capacity,
                    g_textures.animation_count, kInitialAnimations)) {
        seq_free(seq);
        return 0;
    }
    // The image of step 0 is uploaded now and becomes current, so update re-uploads only when a
    // later step shows another image.
    const int first = seq->sequence[0];
    const Image& shown = seq->images[first];
    int levels = 0;
    size_t bytes = 0;
    uint32_t id = upload_texture(shown.pixels, shown.width, shown.height, shown.channels, flags,
                                 &levels, &bytes);
    if (!id) {
        seq_free(seq);
        return 0;
    }
    TextureAnimation& animation = g_textures.animations[g_textures.animation_count++];
    animation = TextureAnimation{};
    animation.id = id;
    animation.length = seq->length;
    animation.image_count = seq->image_count;
    animation.current = first;
    animation.period = seq->period;
    animation.loop = seq->loop;
    // The animation takes over the images and the step table. The seq is then zeroed, so freeing
    // it later releases neither.
    animation.images = seq->images;
    animation.sequence = seq->sequence;
    const int width = shown.width, height = shown.height, channels = shown.channels;
    *seq = SeqFile{};
    // Should the record not fit, the animation goes with its texture.
    uint32_t recorded = add_texture_record(name, id, width, height, channels, levels, flags, bytes,
                                           nullptr, file_width, file_height);
    // Drops the animation just appended, which is the last one in the array.
    if (!recorded) {
        free_animation(&g_textures.animations[--g_textures.animation_count]);
        return 0;
    }
    return id;
}

// Compacts the array in place and keeps the order. An animation survives only while texture_record
// still finds its id, so it goes only once its texture record is gone.
void delete_animations(bool all)
{
    const bool verbose = g_textures.options.verbose;
    int kept = 0;
    for (int i = 0; i < g_textures.animation_count; ++i) {
        TextureAnimation& animation = g_textures.animations[i];
        if (!all && texture_record(animation.id)) {
            g_textures.animations[kept++] = animation;
            continue;
        }
        if (verbose)
            koru_log("deleting anim %d for tid %d\n", i, int(animation.id));
        free_animation(&animation);
    }
    g_textures.animation_count = kept;
    // Shutdown also frees the array itself, so the next load grows it from nothing.
    if (all) {
        mem_free(g_textures.animations);
        g_textures.animations = nullptr;
        g_textures.animation_capacity = 0;
    }
}

void texture_anim_update(int time)
{
    for (int i = 0; i < g_textures.animation_count; ++i) {
        TextureAnimation& animation = g_textures.animations[i];
        if (animation.paused)
            continue;
        // 64-bit arithmetic keeps time minus start from overflowing, and times before start count
        // as step 0. With start 100, period 10 and time 135 the step is 3, which wraps to 0 when a
        // looping animation has 3 steps.
        int64_t step = std::max<int64_t>(int64_t(time) - animation.start, 0) / animation.period;
        if (animation.loop)
            step %= animation.length;
        else
            step = std::min<int64_t>(step, animation.length - 1);
        const int image = animation.sequence[step];
        // The texture is touched only when the step's image differs from the one shown.
        if (image == animation.current)
            continue;
        // -1 uploads the image's whole chain.
        upload_levels(animation, animation.images[image].pixels, -1);
        animation.current = image;
    }
}

void texture_anim_restart(uint32_t id, int start)
{
    // Uploads nothing; the next update picks the step for the new start.
    if (TextureAnimation* animation = find_animation(id)) {
        animation->paused = false;
        animation->start = start;
    }
}

void texture_anim_pause(uint32_t id)
{
    if (TextureAnimation* animation = find_animation(id))
        animation->paused = true;
}

const TextureAnimation* texture_animation(uint32_t id)
{
    // Id 0 is never searched for.
    return id ? find_animation(id) : nullptr;
}

bool texture_anim_begin_custom(uint32_t id)
{
    TextureAnimation* animation = id ? find_animation(id) : nullptr;
    if (!animation)
        return false;
    const Image& frame = animation->images[0];
    // The script image is allocated once, with room for the whole chain of image 0. It is kept
    // until free_animation.
    if (!animation->scratch) {
        animation->scratch = static_cast<unsigned char*>(
            mem_alloc(mip_chain_bytes(frame.width, frame.height, frame.channels)));
        if (!animation->scratch)
            return false;
    }
    // Only level 0 is cleared, to all zeros; the lower levels are rebuilt from it when the drawing
    // ends.
    memset(animation->scratch, 0, mip_level_bytes(frame.width, frame.height, frame.channels));
    return true;
}

bool texture_anim_paste_custom(uint32_t id, int frame, double source_x, double source_y,
                               double target_x, double target_y, double width, double height)
{
    TextureAnimation* animation = id ? find_animation(id) : nullptr;
    if (!animation || !animation->scratch || frame < 0 || frame >= animation->image_count)
        return false;
    const Image& image = animation->images[frame];
    const int w = image.width, h = image.height, channels = image.channels;
    // Positions round to the nearest texel, while sizes are truncated: a width of 0.5 on 5 texels
    // is 2.
    int sx = texel_of(source_x, w), sy = texel_of(source_y, h);
    int tx = texel_of(target_x, w), ty = texel_of(target_y, h);
    int cw = whole(std::trunc(width * w)), ch = whole(std::trunc(height * h));
    // The rectangle is first cut at whichever start, source or target, lies further in.
    cw = std::min(cw, w - std::max(sx, tx));
    ch = std::min(ch, h - std::max(sy, ty));
    // A negative position shortens the rectangle and moves the other one on.
    if (sx < 0) {
        cw += sx;
        tx -= sx;
        sx = 0;
    }
    // For example, tx = -2 with cw = 5 and sx = 1 gives cw = 3, sx = 3 and tx = 0.
    if (tx < 0) {
        cw += tx;
        sx -= tx;
        tx = 0;
    }
    if (sy < 0) {
        ch += sy;
        ty -= sy;
        sy = 0;
    }
    if (ty < 0) {
        ch += ty;
        sy -= ty;
        ty = 0;
    }
    // A start past the edge or an empty rectangle pastes nothing.
    if (sx >= w || tx >= w || sy >= h || ty >= h || cw <= 0 || ch <= 0)
        return false;
    // Cut again because the shifts above moved the starts inwards.
    cw = std::min({cw, w - sx, w - tx});
    ch = std::min({ch, h - sy, h - ty});
    for (int y = 0; y < ch; ++y) {
        const unsigned char* from =
            image.pixels + (size_t(sy + y) * size_t(w) + size_t(sx)) * size_t(channels);
        unsigned char* to =
            animation->scratch + (size_t(ty + y) * size_t(w) + size_t(tx)) * size_t(channels);
        // Three-channel rows are copied as they are; four-channel texels are blended over what is
        // already there.
        if (channels != 4) {
            memcpy(to, from, size_t(cw) * size_t(channels));
            continue;
        }
        for (int x = 0; x < cw; ++x)
            blend(from + 4 * x, to + 4 * x);
    }
    return true;
}

bool texture_anim_end_custom(uint32_t id)
{
    TextureAnimation* animation = id ? find_animation(id) : nullptr;
    if (!animation || !animation->scratch)
        return false;
    const Image& frame = animation->images[0];
    // Every smaller level is rebuilt from the level 0 the script drew.
    mip_build_chain(animation->scratch, frame.width, frame.height, frame.channels, false);
    // Level by level while both sides halve to something: a long, thin
    // texture keeps its last few levels as they were.
    int levels = 0;
    // For example, 256 x 16 gives 5 levels, because 16 >> 5 is 0. Levels 5 to 8 of its 9 are not
    // replaced.
    while ((frame.width >> levels) > 0 && (frame.height >> levels) > 0)
        ++levels;
    upload_levels(*animation, animation->scratch, levels);
    return true;
}
