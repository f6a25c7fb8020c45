// Engine sound definitions, sound tables and sample files: reading, and the
// caches that share tables and samples between riders.
#include "sim/engine_sound_files.h"

#include "files/alloc.h"
#include "files/stream.h"
#include "platform/log.h"
#include "sim/console.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// A file name in a table or a ".braap" line is one word of at most this
// many characters; a longer word is read in pieces, as the C library's
// "%1023s" would.
constexpr size_t kMaxFileNameLength = 1023;
// Message arguments are cut so that one line stays one line.
constexpr int kMessageNameLength = 512;

// Bounds that keep a broken or hostile table from asking for gigabytes: no
// recording needs more cells, and no cell more firing numbers, than this.
constexpr long kMaxTableSide = 256;
constexpr long kMaxTableCells = 4096;
constexpr size_t kMaxFiringList = 4096;
// Sample files larger than this are refused (over three minutes of sound).
constexpr size_t kMaxSampleFileBytes = size_t(16) << 20;
constexpr double kSampleScale = 1.0 / 32768.0;

struct CachedTable {
    std::string name;
    std::unique_ptr<SoundTable> table;
};
// Records live on the heap so the pointers handed out stay valid while the
// lists grow.
std::vector<CachedTable> g_tables;
std::vector<std::unique_ptr<SoundSamples>> g_samples;

const char* skip_space(const char* p)
{
    while (*p && isspace(static_cast<unsigned char>(*p)))
        p++;
    return p;
}

// The scanning follows "%f", "%d" and "%s": leading white space is skipped
// and a value ends where its characters end. The texts are NUL-terminated
// copies, so the C conversions stop at their end.
bool read_float(const char*& p, float& out)
{
    char* end = nullptr;
    double value = strtod(p, &end);
    if (end == p || !std::isfinite(value) || !std::isfinite(float(value)))
        return false;
    p = end;
    out = float(value);
    return true;
}

bool read_int(const char*& p, int32_t& out)
{
    char* end = nullptr;
    errno = 0;
    long value = strtol(p, &end, 10);
    if (end == p || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return false;
    p = end;
    out = int32_t(value);
    return true;
}

bool read_word(const char*& p, std::string& out)
{
    p = skip_space(p);
    const char* start = p;
    while (*p && !isspace(static_cast<unsigned char>(*p)) && size_t(p - start) < kMaxFileNameLength)
        p++;
    if (p == start)
        return false;
    out.assign(start, size_t(p - start));
    return true;
}

// A list of numbers, the first kMaxFiringOffsets of them kept. False when
// not even one reads.
bool read_float_list(const char* p, std::vector<float>& out)
{
    std::vector<float> values;
    float v;
    while (read_float(p, v))
        if (values.size() < kMaxFiringOffsets)
            values.push_back(v);
    if (values.empty())
        return false;
    out = std::move(values);
    return true;
}

void apply_line(const char* p, EngineSoundDefinition& d)
{
    std::string keyword;
    if (!read_word(p, keyword))
        return;
    float v;
    if (keyword == "pipe") {
        // Whatever does not read takes its default from there on.
        EngineSoundPipe pipe = kPipeDefaults;
        if (read_float(p, pipe.length) && read_float(p, pipe.spread) && read_float(p, pipe.gain) &&
            read_int(p, pipe.first_tap))
            read_int(p, pipe.last_tap);
        d.pipes.push_back(pipe);
    } else if (keyword == "minrpm") {
        if (read_float(p, v))
            d.min_rpm = v;
    } else if (keyword == "lowtorque") {
        if (read_float(p, v))
            d.low_torque = v;
    } else if (keyword == "hightorque") {
        if (read_float(p, v))
            d.high_torque = v;
    } else if (keyword == "bias") {
        // An empty list would leave the synthesis nothing to take turns
        // with, so a line without numbers keeps the old one.
        read_float_list(p, d.bias);
    } else if (keyword == "scale") {
        read_float_list(p, d.scale);
    } else if (keyword == "soundtable") {
        std::string name;
        if (read_word(p, name))
            d.table_name = name;
    }
}

bool file_bytes(const char* name, std::vector<uint8_t>& out)
{
    DataStream* stream = stream_open(name, "rb");
    if (!stream)
        return false;
    out.clear();
    uint8_t block[65536];
    bool ok = true;
    for (;;) {
        size_t n = stream_read(stream, block, sizeof block);
        if (n == 0)
            break;
        if (out.size() + n > kMaxSampleFileBytes) {
            ok = false;
            break;
        }
        out.insert(out.end(), block, block + n);
    }
    stream_close(stream);
    return ok;
}

}  // namespace

// ---------------------------------------------------------------- definitions

void engine_sound_class_default(const char* bike_class, EngineSoundDefinition& out)
{
    const char* c = bike_class ? bike_class : "";
    size_t length = strlen(c);
    bool four_stroke = length > 0 && c[length - 1] == 'f';
    bool fifty = strcmp(c, "50") == 0;
    out = EngineSoundDefinition{};
    out.min_rpm = 1000.0f;
    out.bias.assign(1, 0.0f);
    out.scale.assign(1, 1.0f);
    out.table = nullptr;
    if (four_stroke) {
        // A four-stroke fires every other revolution.
        out.name = "default_four_stroke";
        out.firing_factor = 0.5f;
        out.low_torque = -2.5f;
        out.high_torque = 2.5f;
        out.pipes.push_back(kPipeDefaults);
    } else {
        out.name = fifty ? "default_50" : "default_two_stroke";
        out.firing_factor = 1.0f;
        out.low_torque = -3.5f;
        out.high_torque = fifty ? 1.5f : 3.5f;
        out.pipes.push_back(EngineSoundPipe{1.75f, 0.3f, -0.75f, 0, 15});
    }
}

void braap_parse(const char* text, size_t size, EngineSoundDefinition& d)
{
    std::string copy;
    if (text && size > 0)
        copy.assign(text, size);
    // Lines end at a line feed or at a NUL byte; a comment runs from '#' to
    // the end of its line.
    const char* p = copy.c_str();
    std::string line;
    while (*p) {
        const char* end = p;
        while (*end && *end != '\n')
            end++;
        const char* hash = static_cast<const char*>(memchr(p, '#', size_t(end - p)));
        line.assign(p, size_t((hash ? hash : end) - p));
        apply_line(line.c_str(), d);
        p = *end ? end + 1 : end;
    }
}

std::vector<std::string> braap_candidates(const char* bike_texture, const char* bike_class)
{
    std::vector<std::string> names;
    std::string texture = bike_texture ? bike_texture : "";
    if (!texture.empty()) {
        // Only the file's own name has an extension or a colour suffix; a
        // folder may have dots and dashes of its own.
        size_t slash = texture.find_last_of("/\\");
        size_t base = slash == std::string::npos ? 0 : slash + 1;
        size_t dot = texture.rfind('.');
        std::string stem = dot != std::string::npos && dot >= base ? texture.substr(0, dot) : texture;
        names.push_back(stem + ".braap");
        size_t dash = texture.rfind('-');
        if (dash != std::string::npos && dash >= base)
            names.push_back(texture.substr(0, dash) + ".braap");
    }
    static const char* const kClasses[] = {"50", "125", "250f", "250", "450f"};
    for (const char* c : kClasses)
        if (bike_class && strcmp(bike_class, c) == 0)
            names.push_back(std::string("@default") + c + ".braap");
    return names;
}

bool engine_sound_definition_load(const char* bike_texture, const char* bike_class, EngineSoundDefinition& out)
{
    engine_sound_class_default(bike_class, out);
    for (const std::string& name : braap_candidates(bike_texture, bike_class)) {
        char* text = file_to_string(name.c_str());
        if (!text)
            continue;
        // A file starts from the class's engine, but with its own sound:
        // no echoes and no per-firing variation unless it says so.
        EngineSoundDefinition d = out;
        d.name = name;
        d.pipes.clear();
        d.bias.assign(1, 0.0f);
        d.scale.assign(1, 1.0f);
        d.table_name.clear();
        d.table = nullptr;
        braap_parse(text, strlen(text), d);
        mem_free(text);
        if (!d.table_name.empty())
            d.table = sound_table_load(d.table_name.c_str());
        out = std::move(d);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- sound tables

bool sound_samples_parse(const uint8_t* bytes, size_t size, SoundSamples& out)
{
    out.values.clear();
    size_t count = bytes ? size / 2 : 0;
    if (count == 0)
        return false;
    out.values.resize(count);
    for (size_t i = 0; i < count; i++) {
        auto sample = int16_t(uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
        out.values[i] = float(sample * kSampleScale);
    }
    return true;
}

bool sound_table_parse(const char* text, size_t size, const char* name, const SoundSampleLoader& load,
                       SoundTable& out, std::string& message)
{
    const char* table_name = name ? name : "";
    out = SoundTable{};
    message.clear();
    auto fail = [&](std::string line) {
        out = SoundTable{};
        message = std::move(line);
        return false;
    };
    auto table_error = [&]() { return fail(format_message("Error reading '%.*s'", kMessageNameLength, table_name)); };

    std::string copy;
    if (text && size > 0)
        copy.assign(text, size);
    const char* p = skip_space(copy.c_str());
    static const char kTag[] = "SOUNDTABLE";
    if (strncmp(p, kTag, sizeof kTag - 1) != 0)
        return table_error();
    p += sizeof kTag - 1;
    int32_t rows = 0, columns = 0;
    if (!read_int(p, rows) || !read_int(p, columns) || rows < 1 || columns < 1 || rows > kMaxTableSide ||
        columns > kMaxTableSide || long(rows) * columns > kMaxTableCells)
        return table_error();
    out.row_rpm.resize(size_t(rows));
    for (float& v : out.row_rpm)
        if (!read_float(p, v))
            return table_error();
    out.column_load.resize(size_t(columns));
    for (float& v : out.column_load)
        if (!read_float(p, v))
            return table_error();

    out.cells.resize(size_t(rows) * size_t(columns));
    for (int32_t r = 0; r < rows; r++) {
        for (int32_t c = 0; c < columns; c++) {
            SoundCell& cell = out.cells[size_t(r) * size_t(columns) + size_t(c)];
            // Firing numbers are taken modulo the cell's firing count, so
            // only numbers from 0 up make sense; -1 ends the list.
            for (;;) {
                int32_t entry = 0;
                if (!read_int(p, entry) || entry < -1 || (entry >= 0 && cell.firing_list.size() >= kMaxFiringList))
                    return fail(format_message("(%d, %d) Bad remap entry", r, c));
                if (entry == -1)
                    break;
                cell.firing_list.push_back(entry);
            }
            std::string file;
            if (!read_float(p, cell.firings) || !read_word(p, file) || !(cell.firings > 0.0f))
                return fail(format_message("(%d, %d) Error reading '%.*s'", r, c, kMessageNameLength, table_name));
            cell.samples = load ? load(file.c_str()) : nullptr;
            if (!cell.samples || cell.samples->values.empty())
                return fail(format_message("(%d, %d) Error reading '%.*s'", r, c, kMessageNameLength, file.c_str()));
        }
    }
    out.name = table_name;
    return true;
}

const SoundSamples* sound_samples_load(const char* name)
{
    if (!name)
        return nullptr;
    for (const auto& cached : g_samples)
        if (cached->name == name)
            return cached.get();
    std::vector<uint8_t> bytes;
    auto samples = std::make_unique<SoundSamples>();
    if (!file_bytes(name, bytes) || !sound_samples_parse(bytes.data(), bytes.size(), *samples))
        return nullptr;
    samples->name = name;
    g_samples.push_back(std::move(samples));
    return g_samples.back().get();
}

const SoundTable* sound_table_load(const char* name)
{
    if (!name)
        return nullptr;
    for (const CachedTable& cached : g_tables)
        if (cached.name == name)
            return cached.table.get();
    char* text = file_to_string(name);
    if (!text) {
        sim_console("Error reading '%.*s'", kMessageNameLength, name);
        return nullptr;
    }
    auto table = std::make_unique<SoundTable>();
    std::string message;
    bool parsed = sound_table_parse(text, strlen(text), name, sound_samples_load, *table, message);
    mem_free(text);
    if (!parsed) {
        sim_console("%s", message.c_str());
        return nullptr;
    }
    g_tables.push_back(CachedTable{name, std::move(table)});
    return g_tables.back().table.get();
}

void engine_sound_files_free_all()
{
    g_tables.clear();
    g_tables.shrink_to_fit();
    g_samples.clear();
    g_samples.shrink_to_fit();
}

int32_t sound_table_cache_count()
{
    return int32_t(g_tables.size());
}

int32_t sound_samples_cache_count()
{
    return int32_t(g_samples.size());
}
