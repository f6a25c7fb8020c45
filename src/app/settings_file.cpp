#include "app/settings_file.h"

#include "files/bindings.h"
#include "files/folders.h"
#include "files/replace_file.h"
#include "files/stream.h"
#include "platform/input.h"
#include "platform/log.h"
#include "sim/setup.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>


namespace {

// Longer lines are cut here. No value means anything past a few hundred
// characters; the cut keeps a file of one enormous line from holding its
// whole size in memory.
constexpr size_t kMaxLineLength = 65536;

enum class FieldKind {
    integer,
    window_size,  // an integer of at least 1
    text,
    number,
    choice,
    map_scale,
    // Places in the order without a key of their own.
    bike_setup,   // the setup's keys, written by the setup writer
    bindings,
};

// One key of the file and the setting it names; only the pointer of its
// kind is set.
struct Field {
    const char* key;
    FieldKind kind;
    int32_t* integer = nullptr;
    char* text = nullptr;
    NumberSetting* number = nullptr;
    ChoiceSetting* choice = nullptr;
    float* scale = nullptr;
};

// The generated keys "slot00" .. "slot39" and "server_name_hist00" ..
// "server_name_hist15".
struct NumberedKeys {
    char slot[kStartGateCount][8];
    char history[kServerNameHistoryCount][24];
};

const NumberedKeys& numbered_keys()
{
    static const NumberedKeys keys = [] {
        NumberedKeys k{};
        for (int i = 0; i < kStartGateCount; i++)
            snprintf(k.slot[i], sizeof k.slot[i], "slot%02d", i);
        for (int i = 0; i < kServerNameHistoryCount; i++)
            snprintf(k.history[i], sizeof k.history[i], "server_name_hist%02d", i);
        return k;
    }();
    return keys;
}

// Every key in the order it is written.
std::vector<Field> settings_fields(Settings& s)
{
    std::vector<Field> f;
    f.reserve(128);
    auto integer = [&](const char* key, int32_t& v, FieldKind kind = FieldKind::integer) {
        f.push_back(Field{key, kind, &v});
    };
    auto text = [&](const char* key, char* v) { f.push_back(Field{key, FieldKind::text, nullptr, v}); };
    auto number = [&](const char* key, NumberSetting& v) {
        f.push_back(Field{key, FieldKind::number, nullptr, nullptr, &v});
    };
    auto choice = [&](const char* key, ChoiceSetting& v) {
        f.push_back(Field{key, FieldKind::choice, nullptr, nullptr, nullptr, &v});
    };
    const NumberedKeys& keys = numbered_keys();

    integer("xres", s.xres, FieldKind::window_size);
    integer("yres", s.yres, FieldKind::window_size);
    integer("draw_fps", s.draw_fps);
    integer("draw_time", s.draw_time);
    integer("draw_ping", s.draw_ping);
    integer("draw_speed", s.draw_speed);
    integer("spy", s.spy);
    text("track", s.track);
    choice("record", s.record);
    choice("skill", s.skill);
    number("minutes", s.minutes);
    number("laps", s.laps);
    for (int i = 0; i < kStartGateCount; i++)
        choice(keys.slot[i], s.slot[i]);
    number("ghost_fade_distance", s.ghost_fade_distance);
    choice("time_trial_abort", s.time_trial_abort);
    f.push_back(Field{"", FieldKind::bike_setup});
    choice("video_mode", s.video_mode);
    text("server_name", s.server_name);
    for (int i = 0; i < kServerNameHistoryCount; i++)
        text(keys.history[i], s.server_name_hist[i]);
    number("ground_detail", s.ground_detail);
    number("ground_texture_detail", s.ground_texture_detail);
    choice("ground_mesh_dim", s.ground_mesh_dim);
    choice("ground_texture_levels", s.ground_texture_levels);
    choice("ground_texture_dim", s.ground_texture_dim);
    choice("ground_texture_dim_new", s.ground_texture_dim_new);
    number("ground_texture_update_rate", s.ground_texture_update_rate);
    choice("ground_mipmaps", s.ground_mipmaps);
    choice("texture_compress", s.texture_compress);
    choice("render_texture", s.render_texture);
    choice("use_shader", s.use_shader);
    number("roost_density", s.roost_density);
    number("treadmark_limit", s.treadmark_limit);
    number("reshade_delay", s.reshade_delay);
    number("terrain_resync_rate", s.terrain_resync_rate);
    choice("lens_flare", s.lens_flare);
    choice("reflections", s.reflections);
    choice("hide_rider", s.hide_rider);
    choice("rigid_camera", s.rigid_camera);
    number("model_detail", s.model_detail);
    number("model_texture_detail", s.model_texture_detail);
    number("fov", s.fov);
    number("first_person_height", s.first_person_height);
    number("first_person_angle", s.first_person_angle);
    number("first_person_gimbal", s.first_person_gimbal);
    number("third_person_height", s.third_person_height);
    number("third_person_distance", s.third_person_distance);
    number("volume", s.volume);
    number("comp_volume", s.comp_volume);
    choice("playback_mode", s.playback_mode);
    integer("billboard_optimize_lookahead", s.billboard_optimize_lookahead);
    integer("message_lines", s.message_lines);
    integer("demo_backups", s.demo_backups);
    f.push_back(Field{"map_scale", FieldKind::map_scale, nullptr, nullptr, nullptr, nullptr,
                      &s.map_scale});
    f.push_back(Field{"", FieldKind::bindings});
    return f;
}

// A number as "%f" scans it: leading blanks, then decimal or hexadecimal
// floating point, infinity or NaN, with anything after it ignored. NaN has
// no place in any range and is refused.
bool scan_number(const std::string& value, double& out)
{
    const char* start = value.c_str();
    char* end = nullptr;
    double v = strtod(start, &end);
    if (end == start || std::isnan(v))
        return false;
    out = v;
    return true;
}

// An integer as "%d" scans it; one outside int32 is refused rather than
// wrapped.
bool scan_integer(const std::string& value, int32_t& out)
{
    const char* start = value.c_str();
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(start, &end, 10);
    if (end == start || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = int32_t(v);
    return true;
}

bool select_option(ChoiceSetting& choice, std::string_view value)
{
    for (int32_t i = 0; i < choice.option_count; i++) {
        if (value == choice.options[i]) {
            choice.current = i;
            return true;
        }
    }
    return false;
}

// The names read for the bindings, one key name and one axis name per
// binding. Kept here rather than interned, so that reading many files (a
// fuzzer does) does not grow memory.
char g_binding_key_names[kBindingCount][kSettingTextSize];
char g_binding_axis_names[kBindingCount][kSettingTextSize];

// Copies a control name into its slot, cut to fit: names the platform gives
// are short, and a cut one simply does not resolve. Null for no name.
const char* keep_name(char (&slot)[kSettingTextSize], std::string_view name)
{
    if (name.empty())
        return nullptr;
    size_t length = name.size() < sizeof slot - 1 ? name.size() : sizeof slot - 1;
    memcpy(slot, name.data(), length);
    slot[length] = '\0';
    return slot;
}

void read_binding(int index, std::string_view value)
{
    Binding& b = bindings()[index];
    size_t start = value.find_first_not_of(" \t");
    value = start == std::string_view::npos ? std::string_view() : value.substr(start);

    if (b.axis)
        koru_close_axis(b.axis);
    b.key_name = nullptr;
    b.key_code = 0;
    b.axis_name = nullptr;
    b.axis = nullptr;
    b.axis_low = 0.0f;
    b.axis_high = 1.0f;
    b.value = 0.0f;

    size_t close = value.find(')');
    if (value.starts_with('(') && close != std::string_view::npos) {
        std::string range(value.substr(0, close + 1));
        float low = 0.0f, high = 0.0f;
        if (sscanf(range.c_str(), "(%f,%f)", &low, &high) == 2) {
            b.axis_low = low;
            b.axis_high = high;
            b.axis_name = keep_name(g_binding_axis_names[index], value.substr(close + 1));
            return;
        }
        if (value.starts_with("(k)"))
            value.remove_prefix(3);
    }
    b.key_name = keep_name(g_binding_key_names[index], value);
}

int binding_index(std::string_view key)
{
    for (int i = 0; i < kBindingCount; i++)
        if (key == binding_key(i))
            return i;
    return -1;
}

void read_field(const Field& field, std::string_view value)
{
    std::string copy(value);
    switch (field.kind) {
    case FieldKind::integer:
    case FieldKind::window_size: {
        int32_t v = 0;
        // A window needs a size; a bad one would leave the game without one.
        if (scan_integer(copy, v) && (field.kind == FieldKind::integer || v >= 1))
            *field.integer = v;
        break;
    }
    case FieldKind::text:
        // A cut host or folder name would name something else.
        if (value.size() < size_t(kSettingTextSize))
            memcpy(field.text, copy.c_str(), copy.size() + 1);
        break;
    case FieldKind::number: {
        double v = 0;
        if (scan_number(copy, v))
            number_set(*field.number, v);
        break;
    }
    case FieldKind::choice:
        select_option(*field.choice, value);
        break;
    case FieldKind::map_scale: {
        double v = 0;
        if (scan_number(copy, v))
            *field.scale = float(v < kMapScaleMinimum   ? kMapScaleMinimum
                                 : v > kMapScaleMaximum ? kMapScaleMaximum
                                                        : v);
        break;
    }
    case FieldKind::bike_setup:
    case FieldKind::bindings:
        break;
    }
}

// Keys that older versions wrote: still understood, never written.
bool read_old_key(Settings& s, std::string_view key, std::string_view value)
{
    // Its work is done by the texture levels now.
    if (key == "ground_texture_distance")
        return true;
    // Rendering into a texture object became the direct hardware method.
    if (key == "use_fbo") {
        if (value == "Yes")
            choice_select(s.render_texture, "Hardware/Direct");
        else if (value == "No")
            choice_select(s.render_texture, "Hardware/Copy");
        return true;
    }
    return false;
}

void read_line(Settings& s, BikeSetup& setup, const std::vector<Field>& fields,
               std::string_view line)
{
    size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return;
    std::string_view key = line.substr(0, equals);
    std::string_view value = line.substr(equals + 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n'))
        value.remove_suffix(1);
    if (setup_read_line(setup, key, value))
        return;
    // A NUL would end the value early wherever it is used as text, so the
    // value is not what the line says; none of the keys below takes it.
    if (value.find('\0') != std::string_view::npos)
        return;
    for (const Field& field : fields) {
        if (field.key[0] && key == field.key) {
            read_field(field, value);
            return;
        }
    }
    int binding = binding_index(key);
    if (binding >= 0) {
        read_binding(binding, value);
        return;
    }
    read_old_key(s, key, value);
}

// Splits text fed in pieces into lines, each cut to kMaxLineLength, and
// reads each.
struct LineReader {
    Settings& settings;
    BikeSetup& setup;
    std::vector<Field> fields;
    std::string line;

    LineReader(Settings& s, BikeSetup& b) : settings(s), setup(b), fields(settings_fields(s)) {}

    void feed(std::string_view text)
    {
        while (!text.empty()) {
            size_t end = text.find('\n');
            std::string_view piece = text.substr(0, end);
            size_t room = kMaxLineLength - line.size();
            line.append(piece.substr(0, piece.size() < room ? piece.size() : room));
            if (end == std::string_view::npos)
                return;
            read_line(settings, setup, fields, line);
            line.clear();
            text.remove_prefix(end + 1);
        }
    }

    void finish()
    {
        if (!line.empty())
            read_line(settings, setup, fields, line);
        line.clear();
    }
};

void append_format(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void append_format(std::string& out, const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length < 0)
        return;
    if (size_t(length) < sizeof buffer) {
        out.append(buffer, size_t(length));
        return;
    }
    std::vector<char> big(size_t(length) + 1);
    va_start(args, format);
    vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    out.append(big.data(), size_t(length));
}

void append_bindings(std::string& out)
{
    const Binding* b = bindings();
    for (int i = 0; i < kBindingCount; i++) {
        const char* key = binding_key(i);
        if (b[i].axis_name && b[i].axis_name[0])
            append_format(out, "%s=(%f,%f)%s\n", key, double(b[i].axis_low),
                          double(b[i].axis_high), b[i].axis_name);
        else if (b[i].key_name && b[i].key_name[0])
            append_format(out, "%s=(k)%s\n", key, b[i].key_name);
    }
}

}  // namespace

bool read_settings(Settings& settings, BikeSetup& setup)
{
    DataStream* stream = stream_open("@config", "rb");
    if (!stream)
        return false;
    LineReader reader(settings, setup);
    char chunk[4096];
    size_t count = 0;
    while ((count = stream_read(stream, chunk, sizeof chunk)) > 0)
        reader.feed(std::string_view(chunk, count));
    reader.finish();
    stream_close(stream);
    return true;
}

void settings_read_text(Settings& settings, BikeSetup& setup, std::string_view text)
{
    LineReader reader(settings, setup);
    reader.feed(text);
    reader.finish();
}

std::string settings_text(const Settings& settings, const BikeSetup& setup)
{
    // The field list points into the settings to read them as well; here
    // they are only looked at.
    std::vector<Field> fields = settings_fields(const_cast<Settings&>(settings));
    std::string out;
    for (const Field& field : fields) {
        switch (field.kind) {
        case FieldKind::integer:
        case FieldKind::window_size:
            append_format(out, "%s=%d\n", field.key, *field.integer);
            break;
        case FieldKind::text:
            append_format(out, "%s=%s\n", field.key, field.text);
            break;
        case FieldKind::number:
            append_format(out, "%s=%f\n", field.key, field.number->value);
            break;
        case FieldKind::choice:
            append_format(out, "%s=%s\n", field.key, choice_text(*field.choice));
            break;
        case FieldKind::map_scale:
            append_format(out, "%s=%f\n", field.key, double(*field.scale));
            break;
        case FieldKind::bike_setup:
            setup_write(setup, out);
            break;
        case FieldKind::bindings:
            append_bindings(out);
            break;
        }
    }
    return out;
}

bool write_settings(const Settings& settings, const BikeSetup& setup)
{
    std::string tried;
    int error = 0;
    if (data_file_replace("@config", settings_text(settings, setup), &tried, &error))
        return true;
    if (tried.empty())
        koru_log("Can't write the settings file: no home or data folder\n");
    else
        koru_log("Can't write the settings file %s: %s\n", tried.c_str(), strerror(error));
    return false;
}
