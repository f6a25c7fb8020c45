// scrubline-sim's command line.
#include "harness.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// "--name value" or "--name=value"; `at` moves past what was used.
struct ArgReader {
    // argc and argv are the caller's; at indexes the argument being read, and take_value moves it
    // onto a separate value so the loop's own increment steps past that value.
    int argc;
    const char* const* argv;
    int at;
};

// An inline value from "--name=value" is used as it is, even when empty, and leaves at alone.
// Otherwise the next argument is taken whatever it looks like, so "--setup --flat" reads "--flat"
// as the file name. It fails only when no argument follows.
bool take_value(ArgReader& r, const char* option, const char* inline_value, const char** value, std::string& error)
{
    if (inline_value) {
        *value = inline_value;
        return true;
    }
    if (r.at + 1 >= r.argc) {
        error = std::string(option) + " needs a value";
        return false;
    }
    *value = r.argv[++r.at];
    return true;
}

bool parse_double(const char* text, double& out)
{
    char* end = nullptr;
    // strtod sets errno only on trouble, so it is cleared first; otherwise an earlier ERANGE would
    // reject good text.
    errno = 0;
    double v = strtod(text, &end);
    // The whole text must be consumed: "" and "5x" fail, and so do "1e999" (ERANGE) and "inf" or
    // "nan" (not finite). strtod skips leading blanks, so " 5" is accepted.
    if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool parse_count(const char* text, int64_t low, int64_t high, int64_t& out)
{
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(text, &end, 10);
    // Base 10 only, and both bounds are inclusive. "10.5" stops at '.', and a value past long
    // long's range reports ERANGE.
    if (end == text || *end != '\0' || errno == ERANGE || v < low || v > high)
        return false;
    out = v;
    return true;
}

}  // namespace

const char* harness_usage()
{
    return "usage: scrubline-sim (--track FOLDER | --flat | --slope DEGREES) [--bike NAME] [--riders N]\n"
           "                     [--setup FILE] [--erode X] [--script FILE | --pilot SPEED_FT_PER_S]\n"
           "                     [--tics N] [--every K] [--verbose]\n"
           "Runs the bike simulation without a window and writes CSV to standard output.\n"
           "  --track FOLDER   a track of the data folder ($SL_HOME, else the program's folder);\n"
           "                   the default is --track hillside\n"
           "  --flat           level hardpack made in memory\n"
           "  --slope DEGREES  hardpack rising along -z, the way the riders face (-60..60)\n"
           "  --bike NAME      the riders' bike (default: the setup file's, else yz250f(2017))\n"
           "  --riders N       1..160 riders, 5 ft apart across the start (default 1)\n"
           "  --setup FILE     key=value lines of a bike setup, applied to every rider\n"
           "  --erode X        ground deformation strength 0..100 (1 as the track's surfaces\n"
           "                   say; without it the ground is never dug)\n"
           "  --script FILE    lines 'TIC key=value ...' with keys throttle, front, rear, steer\n"
           "                   (positive turns right), clutch (the lever: 1 pulled in), shift,\n"
           "                   lean, dab, backup; a value holds until a later line changes it\n"
           "  --pilot SPEED    hold SPEED ft/s and the starting heading\n"
           "  --tics N         tics to run, 128 a second (default 1280)\n"
           "  --every K        a row per rider every K tics (default 16)\n"
           "  --verbose        the simulation's console lines on standard error\n";
}

bool harness_parse_args(int argc, const char* const* argv, HarnessOptions& out, std::string& error)
{
    // Every call starts from the default options. A repeated option overwrites the earlier one,
    // but ground options are counted so that two different grounds can be rejected after the loop.
    out = HarnessOptions{};
    ArgReader r{argc, argv, 0};
    // script records that "--script" appeared at all. "--script=" leaves script_file empty but
    // must still clash with --pilot.
    int grounds = 0;
    bool script = false;
    for (r.at = 1; r.at < argc; r.at++) {
        std::string arg = argv[r.at];
        std::string name = arg;
        const char* inline_value = nullptr;
        size_t equals = arg.find('=');
        // Only arguments starting with "--" are split, and at the first '=', so "--setup=a=b"
        // gives the value "a=b" while "-h=x" stays whole and falls through to unknown.
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            // This points into argv rather than into the local copy, so the value is still valid
            // after this iteration's strings are gone.
            inline_value = argv[r.at] + equals + 1;
        }
        const char* value = nullptr;
        auto needs = [&] { return take_value(r, name.c_str(), inline_value, &value, error); };
        // For switches that take no value: "--flat=1" fails. "--help" does not go through this
        // check, so "--help=x" still asks for help.
        auto flag = [&] {
            if (inline_value)
                error = name + " takes no value";
            return inline_value == nullptr;
        };
        // Help does not stop parsing. An unknown or bad argument later on still fails with status
        // 2 instead of printing the usage.
        if (name == "--help" || name == "-h") {
            out.help = true;
        } else if (name == "--track") {
            if (!needs())
                return false;
            // "--track=" or an empty following argument gives an empty name.
            if (!*value) {
                error = "--track needs a folder name";
                return false;
            }
            out.ground = kGroundTrack;
            out.track = value;
            grounds++;
        } else if (name == "--flat") {
            if (!flag())
                return false;
            out.ground = kGroundFlat;
            grounds++;
        } else if (name == "--slope") {
            if (!needs())
                return false;
            // Both ends are allowed: 60 and -60 pass, and 60.5 fails.
            if (!parse_double(value, out.slope_degrees) || fabs(out.slope_degrees) > kHarnessMaxSlope) {
                error = std::string("--slope wants degrees from -60 to 60, not '") + value + "'";
                return false;
            }
            out.ground = kGroundSlope;
            grounds++;
        } else if (name == "--bike") {
            if (!needs())
                return false;
            out.bike = value;
            // An empty bike in the options means "the setup file's bike", so an explicit empty
            // name has to be refused here to keep that meaning.
            if (out.bike.empty()) {
                error = "--bike needs a bike name";
                return false;
            }
        } else if (name == "--riders") {
            int64_t n = 0;
            if (!needs())
                return false;
            if (!parse_count(value, 1, kRiderSlotCount, n)) {
                error = std::string("--riders wants 1 to 160, not '") + value + "'";
                return false;
            }
            out.riders = int32_t(n);
        } else if (name == "--setup") {
            if (!needs())
                return false;
            // The file is not checked here. "--setup=" leaves it empty, which harness_run treats
            // as no setup file.
            out.setup_file = value;
        } else if (name == "--erode") {
            if (!needs())
                return false;
            if (!parse_double(value, out.erode) || out.erode < 0 || out.erode > 100) {
                error = std::string("--erode wants a strength from 0 to 100, not '") + value + "'";
                return false;
            }
            // erode_given records that the option appeared. harness_run uses the scaled erode only
            // when it is set, and 0 otherwise.
            out.erode_given = true;
        } else if (name == "--script") {
            if (!needs())
                return false;
            out.script_file = value;
            script = true;
        } else if (name == "--pilot") {
            if (!needs())
                return false;
            if (!parse_double(value, out.pilot_speed) || out.pilot_speed < 0 || out.pilot_speed > 500) {
                error = std::string("--pilot wants a speed from 0 to 500 ft/s, not '") + value + "'";
                return false;
            }
            out.pilot = true;
        } else if (name == "--tics") {
            if (!needs())
                return false;
            // 0 is allowed: the run then writes only the tic 0 row and the summary line.
            if (!parse_count(value, 0, 1000000000, out.tics)) {
                error = std::string("--tics wants 0 to 1000000000, not '") + value + "'";
                return false;
            }
        } else if (name == "--every") {
            if (!needs())
                return false;
            // At least 1, because harness_run divides the finished tic count by this value to
            // decide when to write a row.
            if (!parse_count(value, 1, 1000000000, out.every)) {
                error = std::string("--every wants 1 or more, not '") + value + "'";
                return false;
            }
        } else if (name == "--verbose") {
            if (!flag())
                return false;
            out.verbose = true;
        } else {
            // The message quotes the whole argument, including any "=value".
            error = "unknown argument '" + arg + "' (--help lists them)";
            return false;
        }
    }
    // The checks run after the loop, so the order of the arguments does not matter for these
    // clashes.
    if (grounds > 1) {
        error = "give only one of --track, --flat and --slope";
        return false;
    }
    if (script && out.pilot) {
        error = "give --script or --pilot, not both";
        return false;
    }
    return true;
}
