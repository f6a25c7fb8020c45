// Engine sound definitions: the ".braap" text files that describe how a
// bike's engine sounds, the sampled sound tables they name, and the sample
// files of the tables. Only the reading lives here; the synthesis reads the
// records.
//
// A ".braap" file is lines of text ('#' starts a comment):
//   pipe <length> <spread> <gain> <first tap> <last tap>   one exhaust resonator
//   minrpm <rpm>            the lowest engine speed the sound plays at
//   lowtorque <lbf*ft>      the torque at which the load is 0
//   hightorque <lbf*ft>     the torque at which the load is 1
//   bias <n> ...            up to 100 per-firing engine speed offsets
//   scale <n> ...           up to 100 per-firing engine speed factors
//   soundtable <file>       a sampled sound table
//
// A sound table file is "SOUNDTABLE <rows> <columns>", the row engine
// speeds (rpm), the column loads (0..1), then per cell, row by row, a list
// of firing numbers ended by -1, the number of engine firings the cell's
// recording holds and the name of its sample file. A sample file is signed
// 16-bit little-endian samples.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One exhaust resonator: it sets the echo taps first_tap..last_tap.
struct EngineSoundPipe {
    float length;   // ft
    float spread;
    float gain;     // shared by its taps
    int32_t first_tap;
    int32_t last_tap;
};
// What a "pipe" line leaves out.
constexpr EngineSoundPipe kPipeDefaults = {5.0f, 0.91820717f, -0.85f, 0, 15};

constexpr size_t kMaxFiringOffsets = 100;  // "bias" and "scale" values kept

// A sample file, decoded to -1..1 and shared by every cell that names it.
struct SoundSamples {
    std::string name;
    std::vector<float> values;
};

struct SoundCell {
    const SoundSamples* samples;   // never null in a loaded table, never empty
    float firings;                 // engine firings in the recording, > 0
    std::vector<int32_t> firing_list;  // firing numbers (>= 0); empty: in order
};

struct SoundTable {
    std::string name;
    std::vector<float> row_rpm;      // one per row
    std::vector<float> column_load;  // one per column
    std::vector<SoundCell> cells;    // rows x columns, row by row
};

struct EngineSoundDefinition {
    std::string name;     // a built-in default's name, or the file read
    float firing_factor;  // engine firings per revolution
    float min_rpm;
    float low_torque;
    float high_torque;
    std::vector<EngineSoundPipe> pipes;  // in file order; later ones win
    std::vector<float> bias;   // 1..100 values
    std::vector<float> scale;  // 1..100 values
    std::string table_name;    // "" when none is named
    const SoundTable* table;   // null: none named, or it could not be read
};

// --- Definitions -----------------------------------------------------------

// The built-in definition of a bike class, without its recordings (the
// synthesis makes those): "default_four_stroke" for classes ending in 'f',
// "default_50" for class "50" and "default_two_stroke" for the others.
void engine_sound_class_default(const char* bike_class, EngineSoundDefinition& out);
// Applies the lines of a ".braap" text (`size` bytes, no NUL needed) to
// `definition`. A "pipe" line is appended, its missing trailing numbers
// taken from kPipeDefaults; "bias" and "scale" replace their list with the
// numbers given (the first 100); the others replace their value; a
// "soundtable" line sets the table name. A line whose numbers do not read,
// or are not finite, changes nothing; unknown lines are skipped.
void braap_parse(const char* text, size_t size, EngineSoundDefinition& definition);
// The ".braap" names tried for a bike texture, in order: the texture's name
// with its extension replaced, the name cut at its last '-' (when there is
// one), then the bike class's "@default<class>.braap" (for the five
// classes).
std::vector<std::string> braap_candidates(const char* bike_texture, const char* bike_class);
// The rider's definition: the first candidate that opens is read over the
// class default's values, with no pipes, one bias 0 and one scale 1, and its
// sound table loaded (failures reported on the console). Without a file
// `out` is the class default. Returns whether a file was read.
bool engine_sound_definition_load(const char* bike_texture, const char* bike_class, EngineSoundDefinition& out);

// --- Sound tables --------------------------------------------------------

// Decodes a sample file's bytes (a trailing odd byte is ignored). False
// when it holds no whole sample.
bool sound_samples_parse(const uint8_t* bytes, size_t size, SoundSamples& out);

// Finds a cell's sample file by name; null when it cannot be read.
using SoundSampleLoader = std::function<const SoundSamples*(const char* name)>;
// Parses a sound table text (`size` bytes, no NUL needed) named `name`.
// False, with `out` emptied and `message` set to the one line to report:
//   "Error reading '<name>'"            header, sizes or row/column values
//   "(<row>, <column>) Bad remap entry"  a firing number that is not a whole
//                                        number >= 0 (or too many of them)
//   "(<row>, <column>) Error reading '<file>'"  the firing count and sample
//                                        file do not read (file: the table),
//                                        the count is not above 0, or the
//                                        sample file cannot be read
bool sound_table_parse(const char* text, size_t size, const char* name, const SoundSampleLoader& load,
                       SoundTable& out, std::string& message);

// The table in file `name`, read once and then shared for the rest of the
// run; its sample files likewise. Null when it cannot be read, after one
// console line saying why; a failed name is tried again on the next call.
const SoundTable* sound_table_load(const char* name);
// The sample file `name`, read once and shared; null when it cannot be
// read or holds no sample.
const SoundSamples* sound_samples_load(const char* name);
// Frees every table and sample file; shutdown calls it. Records handed out
// before become invalid.
void engine_sound_files_free_all();
int32_t sound_table_cache_count();
int32_t sound_samples_cache_count();
