/*
 * Reads the command line into start-up and detail values through a table of rules, each pairing an
 * option name with whether it takes a value and a function that applies it. parse_command_line
 * walks the arguments and match_option finds the rule. The value comes from after "=" or from the
 * next argument, and the rule writes through an OptionTarget, returning error text or null.
 * stop_with turns any error into a stop result, while "--open-home" ends the walk with its own
 * outcome. The scan helpers copy scanf's leniency, saturating integers and clamping NaN to the low
 * end.
 */
#include "app/command_line.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// ---- Number reading ------------------------------------------------------

// Reads an integer the way scanf's "%d" does: blanks, an optional sign, then
// at least one digit; whatever follows the digits is left for the caller.
// Values beyond int32 saturate instead of wrapping.
bool scan_int(const char* text, int32_t& out, const char** end = nullptr)
{
    // A value option given as the last argument passes null here, which reads as no number.
    if (!text)
        return false;
    const char* p = text;
    while (isspace(static_cast<unsigned char>(*p)))
        p++;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        p++;
    }
    // The sign must be followed directly by a digit, so "-", "+x" and "- 5" all fail.
    if (!isdigit(static_cast<unsigned char>(*p)))
        return false;
    int64_t magnitude = 0;
    while (isdigit(static_cast<unsigned char>(*p))) {
        // Growth stops once past 2^32 while digits are still consumed, so the int64 never
        // overflows. Any such magnitude saturates anyway: "99999999999" gives 2147483647 and
        // "-99999999999" gives -2147483648.
        if (magnitude <= INT64_C(0x100000000))
            magnitude = magnitude * 10 + (*p - '0');
        p++;
    }
    int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX)
        value = INT32_MAX;
    if (value < INT32_MIN)
        value = INT32_MIN;
    out = int32_t(value);
    if (end)
        *end = p;
    return true;
}

// Reads a number the way scanf's "%f" does (blanks, sign, digits, point,
// exponent, and the inf/nan words); what follows is left for the caller.
bool scan_float(const char* text, float& out, const char** end = nullptr)
{
    if (!text)
        return false;
    char* stop = nullptr;
    // strtof skips leading blanks and leaves stop at text when nothing converts, which is the only
    // failure here.
    float value = strtof(text, &stop);
    if (stop == text)
        return false;
    out = value;
    if (end)
        *end = stop;
    return true;
}

// atoi-style: a number's leading text, or 0 for anything else.
int32_t lenient_int(const char* text)
{
    int32_t value = 0;
    // scan_int writes only on success, so value stays 0 for a null or non-numeric text.
    return scan_int(text, value) ? value : 0;
}

// Clamps with a NaN landing on the low end, so that converting the result to
// an integer is always defined.
float clamp_float(float value, float low, float high)
{
    // A NaN fails every comparison, so this test catches it along with values below low.
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

int32_t clamp_int(int32_t value, int32_t low, int32_t high)
{
    return value < low ? low : value > high ? high : value;
}

// ---- The option table ----------------------------------------------------

struct OptionTarget {
    // These are references into the caller's values and result, so each rule writes straight into
    // them.
    StartupValues& values;
    DetailValues& detail;
    ParseResult& result;
    // Only "--open-home" sets this; the parser checks it after every rule and stops there.
    bool open_home;
};

// Applies an option. value is null for flags, and for a value option given
// as the last argument. Returns the error text, or null when all went well.
using ApplyOption = const char* (*)(const char* value, OptionTarget& t);

// takes_value decides whether "=" is accepted and whether the next argument is consumed.
struct OptionRule {
    const char* name;
    bool takes_value;
    ApplyOption apply;
};

const char* apply_glversion(const char* value, OptionTarget& t)
{
    const char* bad = "bad arg for --glversion\n";
    int32_t major = 0;
    int32_t minor = 0;
    const char* p = nullptr;
    // Short-circuiting reads *p only after the major number scans. For "4.6 core" this gives 4 and
    // 6, with p left at the blank before "core".
    if (!scan_int(value, major, &p) || *p != '.' || !scan_int(p + 1, minor, &p))
        return bad;
    // The dialect is one word of at most 15 characters; like scanf's "%15s"
    // a longer word is cut, which then names no dialect.
    while (isspace(static_cast<unsigned char>(*p)))
        p++;
    char word[16];
    size_t length = 0;
    // At most 15 characters are read, so the word and its terminator fit in 16; anything after the
    // word is ignored.
    while (p[length] && !isspace(static_cast<unsigned char>(p[length])) && length < 15)
        length++;
    memcpy(word, p, length);
    word[length] = '\0';
    GlDialect dialect;
    // With no word at all, as in "3.2", the dialect is compatibility.
    if (length == 0 || strcmp(word, "compatibility") == 0)
        dialect = GlDialect::compatibility;
    else if (strcmp(word, "core") == 0)
        dialect = GlDialect::core;
    else if (strcmp(word, "es") == 0)
        dialect = GlDialect::es;
    else
        return "unknown OpenGL dialect for --glversion (must be 'compatibility', 'core' or 'es')\n";
    // The fields are written only once the whole value has been read, so a bad dialect leaves the
    // earlier version in place.
    t.values.gl_major = major;
    t.values.gl_minor = minor;
    t.values.gl_dialect = dialect;
    return nullptr;
}

const char* apply_chase_center(const char* value, OptionTarget& t)
{
    const char* bad = "Bad arg for --chase-center\n";
    float c[3];
    const char* p = value;
    // Expects three numbers joined by single commas, as "0,2.52,0.52". Blanks are skipped before a
    // number but not before a comma, and text after the third number is ignored.
    for (int i = 0; i < 3; i++) {
        if (i > 0) {
            if (*p != ',')
                return bad;
            p++;
        }
        if (!scan_float(p, c[i], &p))
            return bad;
    }
    // Copied only when all three numbers were read, so a partial value changes nothing.
    for (int i = 0; i < 3; i++)
        t.values.chase_center[i] = c[i];
    return nullptr;
}

const char* apply_connect(const char* value, OptionTarget& t)
{
    // Given last with no value, the option leaves the address unset.
    if (!value)
        return nullptr;
    const char prefix[] = "scrubline:";
    // sizeof counts the terminator, so exactly the 10 prefix characters are skipped when present;
    // any other address is kept whole.
    if (strncmp(value, prefix, sizeof prefix - 1) == 0)
        value += sizeof prefix - 1;
    t.values.server_address = value;
    return nullptr;
}

// Shorthands for the many options of one pattern. Each expands to a
// non-capturing lambda, which converts to ApplyOption.
#define SL_FLAG(expression) [](const char*, OptionTarget& t) -> const char* { expression; return nullptr; }

// A null value keeps the field as it was.
#define SL_TEXT(field) \
    [](const char* v, OptionTarget& t) -> const char* { if (v) t.values.field = v; return nullptr; }

// A null or non-numeric value stores 0.
#define SL_LENIENT(field) \
    [](const char* v, OptionTarget& t) -> const char* { t.values.field = lenient_int(v); return nullptr; }

// scan_int writes only on success, so a bad or missing value keeps the field.
#define SL_SCAN_IGNORED(field) \
    [](const char* v, OptionTarget& t) -> const char* { scan_int(v, t.values.field); return nullptr; }

// A scanned int or float: message on failure, else expression with n read.
#define SL_SCAN_INT(option, expression)                                   \
    [](const char* v, OptionTarget& t) -> const char* {                   \
        int32_t n = 0;                                                    \
        if (!scan_int(v, n))                                              \
            return "Bad arg for " option "\n";                            \
        expression;                                                       \
        return nullptr;                                                   \
    }

// option must be a string literal, because it is joined to the message at compile time.
#define SL_SCAN_FLOAT(option, expression)                                 \
    [](const char* v, OptionTarget& t) -> const char* {                   \
        float n = 0;                                                      \
        if (!scan_float(v, n))                                            \
            return "Bad arg for " option "\n";                            \
        expression;                                                       \
        return nullptr;                                                   \
    }

// Rule order does not matter. match_option accepts a name only when the argument ends right after
// it or, for a value option, continues with "=", so "--debug" never claims
// "--debug-ground-textures".
const OptionRule kOptions[] = {
    {"--fugly", false, SL_FLAG(t.values.fugly = true)},
    {"--nosound", false, SL_FLAG(t.values.sound_off = true)},
    {"--novertexarrays", false, SL_FLAG(t.detail.no_vertex_arrays = true)},
    {"--learn", false, SL_FLAG(t.values.learn = true)},
    {"--nolearn", false, SL_FLAG(t.values.learn = false)},
    {"--debug", false, SL_FLAG(t.values.verbosity = 1)},
    {"--super-debug", false, SL_FLAG(t.values.verbosity = 2)},
    {"--practice", false, SL_FLAG(t.values.practice = true)},
    {"--warp", false, SL_FLAG(t.values.warp = true)},
    {"--texture-detail", true,
     SL_SCAN_INT("--texture-detail", t.detail.texture_levels_skipped = clamp_int(n, 0, 4))},
    // Only checked for being a number: ground texture levels are a setting now.
    {"--ground-texture-detail", true, SL_SCAN_INT("--ground-texture-detail", (void)t; (void)n)},
    {"--roostfrequency", true,
     SL_SCAN_INT("--roostfrequency", t.detail.roost_frequency = clamp_int(n, 0, 1000))},
    // The strength counts 1/1024ths of the factor, to the nearest one, so a
    // factor of half a step or more still digs.
    {"--erode", true,
     SL_SCAN_FLOAT("--erode",
                   t.detail.erosion_rate = int32_t(lroundf(clamp_float(n, 0, 100) * 1024.0f)))},
    {"--detail", true, SL_SCAN_FLOAT("--detail", t.detail.terrain_detail_scale = n)},
    {"--max-detail-distance", true,
     SL_SCAN_FLOAT("--max-detail-distance",
                   t.detail.detail_distance_near = n;
                   t.detail.detail_distance_far = n + 5.0f)},
    {"--lod-scale", true,
     SL_SCAN_FLOAT("--lod-scale", t.detail.lod_scale = clamp_float(n, 0.000001f, 1000000.0f))},
    {"--lod-bias", true, SL_SCAN_FLOAT("--lod-bias", t.detail.lod_bias = n)},
    {"--lock-fps", true, SL_SCAN_FLOAT("--lock-fps", t.values.lock_fps = n)},
    {"--fake-lag", true,
     SL_SCAN_FLOAT("--fake-lag", t.values.fake_lag_seconds = clamp_float(n * 0.001f, 0, 1))},
    {"--fake-loss", true,
     SL_SCAN_INT("--fake-loss", t.values.fake_loss_percent = clamp_int(n, 0, 100))},
    {"--record-audio", true, SL_TEXT(audio_recording_file)},
    {"--record-video", false, SL_FLAG(t.values.record_video = true)},
    {"--rotate-lineup", true, SL_SCAN_IGNORED(rotate_lineup)},
    {"--editor", false, SL_FLAG(t.values.editor = true)},
    {"--hidden-pause", false, SL_FLAG(t.values.paused_text_shown = false)},
    {"--hidden-hud", false, SL_FLAG(t.values.hud_shown = false)},
    {"--bikes", true,
     [](const char*, OptionTarget& t) -> const char* {
         // The option still takes a value, so the next argument is consumed and dropped; parsing
         // goes on after the notice.
         t.result.standard_error += "--bikes doesn't do anything anymore\n";
         return nullptr;
     }},
    {"--width", true, SL_SCAN_IGNORED(window_width)},
    {"--height", true, SL_SCAN_IGNORED(window_height)},
    {"--depth", true, SL_LENIENT(colour_depth)},
    {"--zdepth", true, SL_LENIENT(depth_bits)},
    {"--draw-fps", true, SL_LENIENT(draw_fps)},
    {"--draw-time", true, SL_LENIENT(draw_time)},
    {"--draw-ping", true, SL_LENIENT(draw_ping)},
    {"--draw-speed", true, SL_LENIENT(draw_speed)},
    {"--draw-render-stats", true, SL_LENIENT(draw_render_stats)},
    {"--accurate-skip", false, SL_FLAG(t.values.accurate_skip = true)},
    {"--track", true, SL_TEXT(start_track)},
    {"--connect", true, apply_connect},
    {"--password", true, SL_TEXT(server_password)},
    {"--chase-center", true, apply_chase_center},
    {"--open-home", false, SL_FLAG(t.open_home = true)},
    {"--glfinish", false, SL_FLAG(t.values.gl_finish = true)},
    {"--glversion", true, apply_glversion},
    {"--print-orientation", false, SL_FLAG(t.values.print_orientation = true)},
    {"--terrain-wireframe", false, SL_FLAG(t.values.terrain_wireframe = true)},
    {"--disable-tmesh", false, SL_FLAG(t.values.terrain_tmesh = false)},
    {"--debug-ground-textures", false, SL_FLAG(t.values.debug_ground_textures = true)},
    {"--console-commands", true, SL_TEXT(console_commands)},
};

#undef SL_FLAG
#undef SL_TEXT
#undef SL_LENIENT
#undef SL_SCAN_IGNORED
#undef SL_SCAN_INT
#undef SL_SCAN_FLOAT

// Finds the rule an argument invokes. For a value option spelled with "=",
// inline_value points at the text after the '='.
const OptionRule* match_option(const char* argument, const char*& inline_value)
{
    // Cleared first, so a flag or a value taken from the next argument is never mistaken for an
    // inline one.
    inline_value = nullptr;
    for (const OptionRule& rule : kOptions) {
        size_t length = strlen(rule.name);
        if (strncmp(argument, rule.name, length) != 0)
            continue;
        if (argument[length] == '\0')
            return &rule;
        // Flags never take "=": "--nosound=1" matches no rule and is reported as a bad option.
        if (rule.takes_value && argument[length] == '=') {
            inline_value = argument + length + 1;
            return &rule;
        }
    }
    return nullptr;
}

ParseResult stop_with(ParseResult& result, const std::string& message)
{
    // Status 1 is set and the message is appended after any notices already gathered; the copy
    // returned carries both.
    result.outcome = ParseOutcome::stop;
    result.exit_status = 1;
    result.standard_error += message;
    return result;
}

}  // namespace

StartupValues startup_values_defaults(const Settings& settings)
{
    // Zero-initialized first, so every text pointer is null, every flag not set below is false and
    // lock_fps is 0.
    StartupValues v{};
    v.window_width = settings.xres;
    v.window_height = settings.yres;
    v.colour_depth = 16;
    v.depth_bits = 16;
    v.gl_major = 3;
    v.gl_minor = 1;
    v.gl_dialect = GlDialect::core;
    v.hud_shown = true;
    v.paused_text_shown = true;
    v.chase_center[0] = 0.0f;
    v.chase_center[1] = 2.52f;
    v.chase_center[2] = 0.52f;
    v.terrain_tmesh = true;
    v.draw_fps = settings.draw_fps;
    v.draw_time = settings.draw_time;
    v.draw_ping = settings.draw_ping;
    v.draw_speed = settings.draw_speed;
    return v;
}

ParseResult parse_command_line(int argc, const char* const* argv, StartupValues& values,
                               DetailValues& detail)
{
    ParseResult result{ParseOutcome::run, 0, std::string()};
    OptionTarget target{values, detail, result, false};
    bool options_ended = false;
    for (int i = 1; i < argc; i++) {
        const char* argument = argv[i];
        if (!options_ended) {
            const char* value = nullptr;
            if (const OptionRule* rule = match_option(argument, value)) {
                // The next argument is taken only when there was no "=" and one exists, so
                // "--track --nosound" takes "--nosound" as the track name. "--lock-fps=" gives an
                // empty, non-null value, which fails its scan.
                if (rule->takes_value && !value && i + 1 < argc)
                    value = argv[++i];
                if (const char* error = rule->apply(value, target))
                    return stop_with(result, error);
                // Returns at once, so arguments after "--open-home" are never read or checked.
                if (target.open_home) {
                    result.outcome = ParseOutcome::open_home;
                    return result;
                }
                continue;
            }
            // No rule name is a prefix of "--", so an exact "--" always reaches this test.
            if (strcmp(argument, "--") == 0) {
                options_ended = true;
                continue;
            }
            // A lone "-" is rejected here too. After "--", arguments starting with '-' skip this
            // block and become the file.
            if (argument[0] == '-')
                return stop_with(result, std::string("bad option '") + argument + "'\n");
        }
        // Only one file is allowed; a second stops the parse, with the first already stored.
        if (values.file_argument)
            return stop_with(result, "Too many files!\n");
        values.file_argument = argument;
    }
    return result;
}

void forget_track_when_connecting(StartupValues& values)
{
    // Any address clears the track, even an empty one such as "--connect=".
    if (values.server_address)
        values.start_track = nullptr;
}

const char* gl_dialect_name(GlDialect dialect)
{
    switch (dialect) {
    case GlDialect::compatibility:
        return "compatibility";
    case GlDialect::core:
        return "core";
    case GlDialect::es:
        return "es";
    }
    // Reached only for a value outside the three enumerators.
    return "compatibility";
}
