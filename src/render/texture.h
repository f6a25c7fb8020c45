// The texture loader: every image the game shows is loaded by name through
// load_texture, which returns a GL texture name (0 on failure) and keeps it
// in a cache by name until its load generation is deleted.
//
// File kinds are told by the first whitespace-delimited token: "R6"/"R7"
// (predictive-coded RGB/RGBA), "P6"/"P3" (PPM), "ANIM1" (a ".seq" texture
// animation), "LINK" (another texture's name) and anything else PNG. Each
// image gets its whole mip chain built on the CPU (sides that are not powers
// of two are resampled down first); the user's reduction level and a detail
// test drop top levels before the upload.
//
// Names: a leading "!" loads without the reduction level; "-repeat." in the
// name wraps both directions, "-hrepeat." horizontally, "-vrepeat."
// vertically; all other textures clamp to the edge. A PNG's text chunks and
// a side file named like the image with ".info" appended make its info text,
// searched for "[mip_max_alpha]", "[mip_custom]" and "[compress]".
//
// Decoding needs no GL; only the upload does. Without an initialised GL
// wrapper an upload is refused with one log line and the load returns 0.
// Everything runs on the game thread.
#pragma once

#include "files/image.h"

#include <cstddef>
#include <cstdint>

// Flags of create_texture.
enum TextureFlags : int {
    kTextureRepeatS = 1,    // wrap horizontally (else clamp to the edge)
    kTextureRepeatT = 2,    // wrap vertically
    kTextureCompress = 4,   // ask the driver for a compressed internal format
    kTextureNoMipmaps = 8,  // level 0 only, linear filtering
};

// The settings the loader reads; the settings file and command line own
// them and hand them over with texture_set_options.
struct TextureOptions {
    int reduction_level;   // top levels dropped from large textures, 0 to 10
    int compression_mode;  // 0 never, 1 when the info text says "[compress]", 2 always
    int anim_frame_limit;  // texels of the largest animation frame
    bool verbose;          // log missing files and every deletion
};

struct TextureRecord {
    uint32_t id;     // GL texture name
    int generation;  // load generation it was loaded (or last asked for) in
    size_t bytes;    // texture memory it accounts for
    char* info;      // PNG text chunks and ".info" file, null when none
    char* name;      // as requested, after alias replacement
    int width;       // of the uploaded top level
    int height;
    int channels;
    int levels;  // levels uploaded
    int flags;   // TextureFlags it was created with
};

// Made by link files: loading `name` loads `target` instead.
struct TextureAlias {
    char* name;
    char* target;
};

struct TextureAnimation {
    uint32_t id;  // the texture it plays into
    int length;   // steps in the sequence
    int image_count;
    int current;  // image number uploaded now
    int period;   // time units per step
    bool loop;
    int start;  // time of step 0
    bool paused;
    Image* images;           // each holding its whole mip chain, all of one size
    unsigned char* scratch;  // CPU-side image for script drawing, with room for its chain
    int* sequence;           // image number of each step
};

// An image kept in memory by name (load_kept_image), freed by generation
// like the textures.
struct KeptImage {
    char* name;
    int generation;
    Image image;
};

// The loader's whole state. Plain data so tests and the statistics can read
// it; change it only through the functions below.
struct TextureState {
    TextureRecord* records;  // in load order
    int record_count;
    int record_capacity;
    TextureAlias* aliases;
    int alias_count;
    int alias_capacity;
    TextureAnimation* animations;
    int animation_count;
    int animation_capacity;
    KeptImage* images;
    int image_count;
    int image_capacity;
    int generation;  // current load generation; 0 during start-up
    size_t memory;   // texture memory of every live texture, in bytes
    TextureOptions options;
};

extern TextureState g_textures;

constexpr int kDefaultAnimFrameLimit = 262144;

// --- Settings --------------------------------------------------------------

// Values are clamped: reduction 0..10, compression 0..2, frame limit at
// least 16,384 texels.
void texture_set_options(const TextureOptions& options);

// --- Loading ---------------------------------------------------------------

// The texture id for a data name, from the cache when it was loaded before
// (a name differing only in letter case logs "Warning: case mismatch on
// '%.900s'" and returns the cached id); 0 when it cannot be loaded.
uint32_t load_texture(const char* name);

// Creates a texture from a mip chain (level 0 and every smaller level down
// to 1 x 1; level 0 only with kTextureNoMipmaps) of 3 or 4 channels. The
// memory counter grows by what it uploads. No texture record is made: the
// caller owns the texture. 0, with one log line, when there is no GL.
uint32_t create_texture(const unsigned char* chain, int width, int height, int channels, int flags);
// Deletes a texture create_texture made and takes the `bytes` it uploaded
// off the memory counter (width x height x channels for an uncompressed
// texture without mipmaps), so textures made and freed over and over, such
// as number plates, do not inflate it. Nothing for id 0.
void delete_created_texture(uint32_t id, size_t bytes);

// Loads an image to memory (level 0 only, 3 or 4 channels) and keeps it by
// name and channel count with the current generation; later calls return
// the same image. Null when it cannot be loaded.
const Image* load_kept_image(const char* name, int channels);

// --- Lookups ---------------------------------------------------------------

// The record of a texture id, null for an id the loader did not make.
const TextureRecord* texture_record(uint32_t id);
// The name a texture was loaded by; null when unknown.
const char* texture_name(uint32_t id);
// Its info text; null when it has none or is unknown.
const char* texture_info(uint32_t id);
// Texture memory in use, in bytes.
size_t texture_memory();

// --- Generations -----------------------------------------------------------

// Starts a new load generation (the track loader does, before loading a
// track) and returns it.
int texture_next_generation();
// all = false: deletes every texture, kept image and animation of a
// generation that is neither 0 nor the current one. all = true: deletes
// everything and frees the arrays (shutdown). The verbose flag logs each
// deletion.
void delete_textures(bool all);

// --- Animations --------------------------------------------------------------

// Steps every running animation to time t (once a frame, with the race
// clock): step = max(t - start, 0) / period, wrapped when looping, else held
// on the last step; a changed image is uploaded into the texture.
void texture_anim_update(int time);
// Clears the paused flag and sets the start time.
void texture_anim_restart(uint32_t id, int start);
void texture_anim_pause(uint32_t id);
// The animation of a texture id, null when it has none.
const TextureAnimation* texture_animation(uint32_t id);

// The CPU-side image scripts draw into. Begin makes it (once; room for the
// whole chain) and clears its top level; paste copies a rectangle of one
// animation frame into it, positions and sizes given as fractions of the
// texture's width and height; end builds its chain and uploads every level.
// False for an unknown texture, one without the image (paste, end) or a
// rectangle that comes to nothing.
bool texture_anim_begin_custom(uint32_t id);
bool texture_anim_paste_custom(uint32_t id, int frame, double source_x, double source_y,
                               double target_x, double target_y, double width, double height);
bool texture_anim_end_custom(uint32_t id);
