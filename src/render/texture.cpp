// The texture loader: names, aliases and the cache, the file kinds, the
// reduction and detail steps, the upload, and generations. Animations are in
// texture_anim.cpp, the decoders in the file layer (files/image_decode.h),
// the mip chains in texture_mip.cpp.
#include "render/texture.h"

#include "files/alloc.h"
#include "files/stream.h"
#include "platform/log.h"
#include "render/gl_wrapper.h"
#include "render/texture_internal.h"
#include "render/texture_mip.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Built by a lambda so the frame limit starts at kDefaultAnimFrameLimit while every other field,
// generation included, starts at zero.
TextureState g_textures = [] {
    TextureState state{};
    state.options.anim_frame_limit = kDefaultAnimFrameLimit;
    return state;
}();

namespace {

constexpr int kInitialRecords = 8;
constexpr int kInitialAliases = 16;
constexpr int kInitialImages = 8;
// Longer names cannot be data names the file layer opens anyway.
constexpr size_t kNameLimit = 1024;
// Links to links deeper than this are taken for a loop of changing names.
constexpr int kLinkDepthLimit = 32;
// Where a chain of links that comes back to itself ends.
constexpr const char* kWhiteTexture = "@colors/white.png";

// Example: "grass-repeat.png" repeats both ways; "rail-hrepeat.png" only along s, since the h
// before repeat keeps "-repeat." from matching.
int repeat_flags(const char* name)
{
    if (strstr(name, "-repeat."))
        return kTextureRepeatS | kTextureRepeatT;
    int flags = 0;
    if (strstr(name, "-hrepeat."))
        flags |= kTextureRepeatS;
    if (strstr(name, "-vrepeat."))
        flags |= kTextureRepeatT;
    return flags;
}

bool has_key(const char* info, const char* key)
{
    return info && strstr(info, key);
}

// Cached textures last a generation longer each time they are asked for, so
// a track that shares a texture with the one before keeps it; start-up
// textures (generation 0) stay forever.
void refresh_generation(int* generation)
{
    if (*generation != 0)
        *generation = g_textures.generation;
}

// An exact match wins over a case-insensitive one, which is accepted with a warning. 0 means not
// cached; the GL never names a texture 0.
uint32_t cached_texture(const char* name)
{
    for (int i = 0; i < g_textures.record_count; ++i) {
        TextureRecord& record = g_textures.records[i];
        if (strcmp(record.name, name) == 0) {
            refresh_generation(&record.generation);
            return record.id;
        }
    }
    for (int i = 0; i < g_textures.record_count; ++i) {
        TextureRecord& record = g_textures.records[i];
        if (strcasecmp(record.name, name) == 0) {
            koru_log("Warning: case mismatch on '%.900s'\n", name);
            refresh_generation(&record.generation);
            return record.id;
        }
    }
    return 0;
}

// Step 1 drops levels for the user's reduction level, the detail test drops
// those a half-size level reproduces, and what is left is uploaded.
uint32_t reduce_and_upload(const char* name, Image* chain, int file_width, int file_height,
                           char* info, int reduction, int flags)
{
    // Takes ownership of chain and info. chain is always freed here; info either goes to the new
    // record or is freed, by this function or by add_texture_record on failure.
    int width = 0, height = 0;
    const int reduced = mip_reduction_drop(chain->width, chain->height, reduction);
    unsigned char* top = mip_level(chain->pixels, chain->width, chain->height, chain->channels,
                                   reduced, &width, &height);
    // The detail test runs on the reduced level, so the sizes logged as original are those after
    // step 1.
    const int detail = mip_detail_drop(top, width, height, chain->channels);
    int final_width = 0, final_height = 0;
    top = mip_level(top, width, height, chain->channels, detail, &final_width, &final_height);
    if (detail > 0) {
        koru_log("%.64s reduced to %dx%d (originally %dx%d)\n", name, final_width, final_height,
                 width, height);
    }
    int levels = 0;
    size_t bytes = 0;
    uint32_t id =
        upload_texture(top, final_width, final_height, chain->channels, flags, &levels, &bytes);
    // Read before image_free releases the chain.
    const int channels = chain->channels;
    image_free(chain);
    if (!id) {
        mem_free(info);
        return 0;
    }
    return add_texture_record(name, id, final_width, final_height, channels, levels, flags, bytes,
                              info, file_width, file_height);
}

// "R6", "R7" and PPM images: no info text and never compressed.
uint32_t load_plain(const char* name, ByteSource* source, TextureFileKind kind, int reduction,
                    int flags)
{
    Image image{};
    // The RGB kind decodes to 3 channels and the RGBA kind to 4; for PPM the flag selects the
    // ASCII variant.
    bool decoded = kind == kFilePredictiveRgb || kind == kFilePredictiveRgba
        ? decode_predictive(source, kind == kFilePredictiveRgb ? 3 : 4, name, &image)
        : decode_ppm(source, kind == kFilePpmAscii, name, &image);
    if (!decoded)
        return 0;
    const int file_width = image.width, file_height = image.height;
    // The second argument is always false here: these kinds carry no info text to turn it on.
    if (!mip_make_chain(&image, false)) {
        koru_log("Out of memory loading texture '%.900s'\n", name);
        image_free(&image);
        return 0;
    }
    return reduce_and_upload(name, &image, file_width, file_height, nullptr, reduction, flags);
}

uint32_t load_png(const char* name, int reduction, int flags)
{
    DataStream* stream = stream_open(name, "rb");
    if (!stream)
        return 0;
    ByteSource source = source_of_stream(stream);
    Image image{};
    char* info = nullptr;
    bool decoded = decode_png(&source, name, &image, &info);
    // Closed once decoded; the info file below is read separately by name.
    stream_close(stream);
    if (!decoded) {
        mem_free(info);
        return 0;
    }
    // Example: "grass.png" also reads "grass.png.info", whose text is appended to the PNG's own.
    // The buffer holds any name load_named accepts plus the suffix.
    char side_name[kNameLimit + 8];
    snprintf(side_name, sizeof side_name, "%s.info", name);
    if (char* side = file_to_string(side_name)) {
        append_text(&info, side);
        mem_free(side);
    }

    int file_width = image.width, file_height = image.height;
    bool chained = false;
    if (has_key(info, "[mip_custom]")) {
        // After unpacking, the image height stands in for the file height in the record and in the
        // power-of-two warning.
        chained = mip_unpack_custom(&image);
        if (chained)
            file_height = image.height;
        else
            koru_log("Warning: Invalid height for custom MIP map in '%.950s'\n", name);
    }
    // Reached when there was no custom map or it failed to unpack; [mip_max_alpha] in the info
    // turns on mip_make_chain's second argument.
    if (!chained && !mip_make_chain(&image, has_key(info, "[mip_max_alpha]"))) {
        koru_log("Out of memory loading texture '%.900s'\n", name);
        image_free(&image);
        mem_free(info);
        return 0;
    }
    const int mode = g_textures.options.compression_mode;
    // Mode 0 never compresses, 1 only textures whose info has [compress], 2 all of them;
    // upload_texture still declines on OpenGL ES.
    if (mode == 2 || (mode == 1 && has_key(info, "[compress]")))
        flags |= kTextureCompress;
    return reduce_and_upload(name, &image, file_width, file_height, info, reduction, flags);
}

uint32_t load_named(const char* requested, int depth);

// A link file: the alias goes in first, pointing at white, so that a chain
// of links that comes back to this name ends on the white texture; once the
// target is loaded the alias points at what was loaded.
uint32_t load_link(const char* name, const char* target, int depth)
{
    // Both copies are made before the array grows, so a failure leaves no half-built alias.
    char* alias_name = copy_text(name);
    char* alias_target = copy_text(kWhiteTexture);
    if (!alias_name || !alias_target ||
        !grow_array(&g_textures.aliases, &g_textures.alias_capacity, g_textures.alias_count,
                    kInitialAliases)) {
        mem_free(alias_name);
        mem_free(alias_target);
        return 0;
    }
    // Kept as an index, not a pointer: the recursive load may add aliases and move the array.
    const int index = g_textures.alias_count++;
    g_textures.aliases[index] = TextureAlias{alias_name, alias_target};

    uint32_t id = load_named(target, depth + 1);
    // The loaded texture's own name, so later requests for the link go straight to the cache
    // entry.
    const char* loaded = id ? texture_name(id) : nullptr;
    // A target that failed is tried again the next time the link is asked for.
    if (char* replacement = copy_text(loaded ? loaded : target)) {
        // Replaced only when the copy succeeds; otherwise the alias keeps pointing at white.
        mem_free(g_textures.aliases[index].target);
        g_textures.aliases[index].target = replacement;
    }
    return id;
}

uint32_t load_named(const char* requested, int depth)
{
    if (!requested || !requested[0])
        return 0;
    // depth counts link hops from the first request; the 33rd nested link gives up.
    if (depth > kLinkDepthLimit) {
        koru_log("Too many links loading texture '%.900s'\n", requested);
        return 0;
    }
    // A leading '!' asks for the full size. It is stripped before alias and cache lookup, so "!x"
    // and "x" share one entry and whichever comes first sets its size.
    const bool full_size = requested[0] == '!';
    const char* wanted = full_size ? requested + 1 : requested;
    // Only one alias step; where the target is itself a link, the file read below recurses through
    // load_link.
    for (int i = 0; i < g_textures.alias_count; ++i) {
        if (strcmp(g_textures.aliases[i].name, wanted) == 0) {
            wanted = g_textures.aliases[i].target;
            break;
        }
    }
    // A copy: loading a link may replace the alias target read above.
    char name[kNameLimit];
    // Names of 1024 characters or more are refused rather than cut.
    if (strlen(wanted) >= sizeof name) {
        koru_log("Texture name too long: '%.900s'\n", wanted);
        return 0;
    }
    strcpy(name, wanted);
    if (uint32_t id = cached_texture(name))
        return id;

    DataStream* stream = stream_open(name, "rb");
    if (!stream) {
        if (g_textures.options.verbose)
            koru_log("Can't open texture \"%.900s\"\n", name);
        return 0;
    }
    ByteSource source = source_of_stream(stream);
    char token[16];
    // A file with no readable leading token is treated as a PNG.
    TextureFileKind kind = read_token(&source, token) ? texture_file_kind(token) : kFilePng;
    // Taken from the name after alias lookup, so an aliased request repeats as its target's name
    // says.
    const int flags = repeat_flags(name);
    const int reduction = full_size ? 0 : g_textures.options.reduction_level;
    switch (kind) {
    case kFileLink: {
        char target[kNameLimit];
        // The rest of a link file, trimmed, names the target.
        read_rest_trimmed(&source, target, sizeof target);
        stream_close(stream);
        return load_link(name, target, depth);
    }
    case kFileAnimation: {
        SeqFile seq{};
        bool read = read_seq(&source, name, true, &seq);
        stream_close(stream);
        // Closed before either branch, since load_png reopens the file by name.
        if (read)
            return load_animation(name, &seq, flags);
        // The animation is discarded and the file tried as a PNG, which
        // fails with its own line.
        return load_png(name, reduction, flags);
    }
    case kFilePredictiveRgb:
    case kFilePredictiveRgba:
    case kFilePpm:
    case kFilePpmAscii: {
        // Closed only after decoding, since load_plain reads from the open stream.
        uint32_t id = load_plain(name, &source, kind, reduction, flags);
        stream_close(stream);
        return id;
    }
    case kFilePng:
        break;
    }
    // libpng reads the file from its first byte again.
    stream_close(stream);
    return load_png(name, reduction, flags);
}

}  // namespace

// Returns null when allocation fails; every caller here checks.
char* copy_text(const char* text)
{
    size_t length = strlen(text);
    auto* copy = static_cast<char*>(mem_alloc(length + 1));
    if (copy)
        memcpy(copy, text, length + 1);
    return copy;
}

void texture_set_options(const TextureOptions& options)
{
    g_textures.options.reduction_level = std::clamp(options.reduction_level, 0, 10);
    g_textures.options.compression_mode = std::clamp(options.compression_mode, 0, 2);
    g_textures.options.anim_frame_limit = std::max(options.anim_frame_limit, 16384);
    g_textures.options.verbose = options.verbose;
    image_set_verbose(options.verbose);
}

uint32_t load_texture(const char* name)
{
    return load_named(name, 0);
}

uint32_t upload_texture(const unsigned char* chain, int width, int height, int channels, int flags,
                        int* levels, size_t* bytes)
{
    *levels = 0;
    *bytes = 0;
    // Without a context nothing is generated; both outputs stay zero.
    if (!slgl_ready()) {
        koru_log("Can't create a %dx%d texture: no GL context\n", width, height);
        return 0;
    }
    // Errors left by others would otherwise be taken for a refused wrap mode.
    for (int i = 0; i < 16 && slglGetError() != GL_NO_ERROR; ++i) {
    }
    GLuint id = 0;
    slglGenTextures(1, &id);
    if (id == 0) {
        koru_log("Can't create a %dx%d texture: the GL gave no texture name\n", width, height);
        return 0;
    }
    slglBindTexture(GL_TEXTURE_2D, id);
    slglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                      flags & kTextureRepeatS ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    slglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,
                      flags & kTextureRepeatT ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    // A driver that refuses the wrap mode gets the plainest filters.
    const bool nearest = slglGetError() != GL_NO_ERROR;
    // Without mipmaps only the top level is uploaded, and the min filter takes no mipmap mode.
    const bool mipmaps = !(flags & kTextureNoMipmaps);
    slglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    // Example: mipmapped with the wrap modes accepted gives GL_LINEAR_MIPMAP_LINEAR; after a
    // refusal, GL_NEAREST_MIPMAP_NEAREST.
    GLint min_filter = mipmaps ? (nearest ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR)
                               : (nearest ? GL_NEAREST : GL_LINEAR);
    slglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);

    // OpenGL ES has no generic compressed formats to ask for.
    const bool compress = (flags & kTextureCompress) && g_slgl.info.major > 1 && !g_slgl.info.es;
    // Anything but 3 channels is uploaded as RGBA; create_texture allows only 3 or 4.
    const GLenum format = channels == 3 ? GL_RGB : GL_RGBA;
    const GLint internal_format =
        compress ? (channels == 3 ? GL_COMPRESSED_RGB : GL_COMPRESSED_RGBA) : GLint(format);
    GLint alignment = 4;
    slglGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Rows are tightly packed: a 5-texel RGB row is 15 bytes, which alignment 4 would read as 16.
    // The caller's alignment is restored after the upload.
    slglPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int count = mipmaps ? mip_level_count(width, height) : 1;
    const unsigned char* level_pixels = chain;
    int level_width = width, level_height = height;
    // The chain stores levels back to back, largest first. Each step advances by the uncompressed
    // size of the level just sent and takes the next sizes from mip_next_size.
    for (int level = 0; level < count; ++level) {
        slglTexImage2D(GL_TEXTURE_2D, level, internal_format, level_width, level_height, 0, format,
                       GL_UNSIGNED_BYTE, level_pixels);
        size_t level_bytes = mip_level_bytes(level_width, level_height, channels);
        // Where the driver did compress, its reported size replaces the uncompressed byte count in
        // the total.
        if (compress) {
            GLint compressed = 0, size = 0;
            slglGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED, &compressed);
            if (compressed) {
                slglGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE,
                                           &size);
                level_bytes = size_t(std::max(size, 0));
            }
        }
        *bytes += level_bytes;
        level_pixels += mip_level_bytes(level_width, level_height, channels);
        level_width = mip_next_size(level_width);
        level_height = mip_next_size(level_height);
    }
    slglPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    slglBindTexture(GL_TEXTURE_2D, 0);
    // One check covers the whole upload; any error deletes the texture and reports no bytes.
    GLenum error = slglGetError();
    if (error != GL_NO_ERROR) {
        koru_log("Can't create a %dx%d texture (GL error 0x%04x)\n", width, height, error);
        slglDeleteTextures(1, &id);
        *bytes = 0;
        return 0;
    }
    *levels = count;
    // Only successful uploads are added to the memory total.
    g_textures.memory += *bytes;
    return id;
}

uint32_t create_texture(const unsigned char* chain, int width, int height, int channels, int flags)
{
    // Checked here because upload_texture does not check its arguments.
    if (!chain || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) {
        koru_log("Can't create a texture of %dx%d with %d channels\n", width, height, channels);
        return 0;
    }
    int levels = 0;
    size_t bytes = 0;
    return upload_texture(chain, width, height, channels, flags, &levels, &bytes);
}

void delete_created_texture(uint32_t id, size_t bytes)
{
    if (id == 0)
        return;
    // Without a context only the memory total is reduced; the subtraction stops at zero.
    if (slgl_ready()) {
        GLuint doomed = id;
        slglDeleteTextures(1, &doomed);
    }
    g_textures.memory -= std::min(bytes, g_textures.memory);
}

uint32_t add_texture_record(const char* name, uint32_t id, int width, int height, int channels,
                            int levels, int flags, size_t bytes, char* info, int file_width,
                            int file_height)
{
    // Judged on the file's size, not the reduced size uploaded.
    if (!is_power_of_two(file_width) || !is_power_of_two(file_height))
        koru_log("Warning: Non power of 2 texture '%.950s'\n", name);
    char* name_copy = copy_text(name);
    // On failure, the texture and info, both owned here by now, are released.
    if (!name_copy ||
        !grow_array(&g_textures.records, &g_textures.record_capacity, g_textures.record_count,
                    kInitialRecords)) {
        koru_log("Out of memory loading texture '%.900s'\n", name);
        mem_free(name_copy);
        mem_free(info);
        delete_created_texture(id, bytes);
        return 0;
    }
    // The record takes ownership of info and the name copy and starts at the current generation.
    g_textures.records[g_textures.record_count++] = TextureRecord{
        id, g_textures.generation, bytes, info, name_copy, width, height, channels, levels, flags};
    return id;
}

const Image* load_kept_image(const char* name, int channels)
{
    if (!name || (channels != 3 && channels != 4))
        return nullptr;
    for (int i = 0; i < g_textures.image_count; ++i) {
        KeptImage& kept = g_textures.images[i];
        // Matched on name and channel count, so one file loaded both as RGB and as RGBA is kept
        // twice.
        if (kept.image.channels == channels && strcmp(kept.name, name) == 0) {
            refresh_generation(&kept.generation);
            return &kept.image;
        }
    }
    Image image{};
    // A failed load is not cached, so it is tried again the next time.
    bool loaded = channels == 3 ? image_load_rgb(name, &image) : image_load_rgba(name, &image);
    if (!loaded)
        return nullptr;
    char* name_copy = copy_text(name);
    if (!name_copy ||
        !grow_array(&g_textures.images, &g_textures.image_capacity, g_textures.image_count,
                    kInitialImages)) {
        mem_free(name_copy);
        image_free(&image);
        return nullptr;
    }
    KeptImage& kept = g_textures.images[g_textures.image_count++];
    kept = KeptImage{name_copy, g_textures.generation, image};
    return &kept.image;
}

const TextureRecord* texture_record(uint32_t id)
{
    // 0 is never a GL texture name, so it has no record.
    if (id == 0)
        return nullptr;
    for (int i = 0; i < g_textures.record_count; ++i) {
        if (g_textures.records[i].id == id)
            return &g_textures.records[i];
    }
    return nullptr;
}

const char* texture_name(uint32_t id)
{
    const TextureRecord* record = texture_record(id);
    return record ? record->name : nullptr;
}

const char* texture_info(uint32_t id)
{
    const TextureRecord* record = texture_record(id);
    return record ? record->info : nullptr;
}

size_t texture_memory()
{
    return g_textures.memory;
}

int texture_next_generation()
{
    // Textures asked for after this carry the new number; delete_textures(false) then drops those
    // left at older non-zero numbers.
    return ++g_textures.generation;
}

void delete_textures(bool all)
{
    const bool verbose = g_textures.options.verbose;
    // Example with generation 3 current: records at 3 and 0 stay, one at 2 goes; with all set,
    // every one goes.
    auto doomed = [all](int generation) {
        return all || (generation != 0 && generation != g_textures.generation);
    };
    const bool gl = slgl_ready();
    int kept = 0;
    // Compacts the array in place, keeping survivors in their order.
    for (int i = 0; i < g_textures.record_count; ++i) {
        TextureRecord& record = g_textures.records[i];
        if (!doomed(record.generation)) {
            g_textures.records[kept++] = record;
            continue;
        }
        if (verbose)
            koru_log("deleting tid %d (%.900s)\n", int(record.id), record.name);
        // Without a context only the bookkeeping is released.
        if (gl) {
            GLuint id = record.id;
            slglDeleteTextures(1, &id);
        }
        g_textures.memory -= std::min(record.bytes, g_textures.memory);
        mem_free(record.info);
        mem_free(record.name);
    }
    g_textures.record_count = kept;

    kept = 0;
    for (int i = 0; i < g_textures.image_count; ++i) {
        KeptImage& image = g_textures.images[i];
        if (!doomed(image.generation)) {
            g_textures.images[kept++] = image;
            continue;
        }
        if (verbose)
            koru_log("deleting image %.900s\n", image.name);
        image_free(&image.image);
        mem_free(image.name);
    }
    g_textures.image_count = kept;

    // Animations are dropped by the same all flag.
    delete_animations(all);

    // Aliases and the arrays themselves go only on a full delete; a partial one keeps every alias.
    if (all) {
        for (int i = 0; i < g_textures.alias_count; ++i) {
            mem_free(g_textures.aliases[i].name);
            mem_free(g_textures.aliases[i].target);
        }
        mem_free(g_textures.aliases);
        mem_free(g_textures.records);
        mem_free(g_textures.images);
        g_textures.aliases = nullptr;
        g_textures.records = nullptr;
        g_textures.images = nullptr;
        g_textures.alias_count = g_textures.alias_capacity = 0;
        g_textures.record_capacity = g_textures.image_capacity = 0;
    }
}
