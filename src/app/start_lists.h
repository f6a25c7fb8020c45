// The start-up lists that come from the platform and the file index: the
// full-screen display modes, the file index itself, the fixed-file check,
// the demo list and the track choice. Each is built once at start-up and
// kept until shutdown.
#pragma once
#include "app/display_modes.h"
#include "platform/display_modes.h"

#include <cstdint>
#include <string>

// Appends "%dx%d" for every mode of the platform's zero-ended list whose
// colour depth equals that of its first mode, in the platform's order.
void display_modes_add_platform(DisplayModeList& list, const KoruDisplayMode* modes);

// Builds the file index (once a run) and returns its name list. Listing a
// large home folder takes a while, so the busy indicator is kept going and
// the window's events drained (keep_alive) once per folder listed and once
// per archive read.
const char* const* file_index_build_with_progress();

// The files whose digest tells whether the stock models are in use; online
// play refuses to start without them.
constexpr int kFixedFileCount = 7;
extern const char* const kFixedFiles[kFixedFileCount];

// RIPEMD-160 over the contents of the fixed files, in order; a file that
// cannot be opened contributes nothing.
void fixed_files_digest(char hex[41]);
// Whether a digest is one of the accepted ones: the stock shapes of the
// data release as shipped, or with all their line ends turned into "\r\n"
// or into "\r".
bool fixed_files_digest_accepted(const char* hex);

// The demos: file-index names under "demos/" ending in ".sldemo".
constexpr int kDemoMenuSize = 20;
struct DemoList {
    const char** files;  // index names, sorted; they live as long as the index
    char** names;        // base names without the extension, owned
    int32_t count;
    const char* menu[kDemoMenuSize];  // the first display names, for the demo menu
    int32_t menu_count;
};

// Builds the list from the null-ended index names; with verbose on logs
// "<file> -> <display name>" for each.
void demo_list_build(DemoList& list, const char* const* index_names, bool verbose);
void demo_list_free(DemoList& list);

// The track chosen at start: the start track if given, else the track the
// settings name, matched against the track folders; 0 (the first track)
// when neither names one.
int32_t choose_start_track(const char* start_track, const char* settings_track);
// When a start track was given but is no track folder: the one line that
// says so, naming the folder asked for, the track folders there are and the
// track started instead (`chosen`), ending in "\n". Empty otherwise.
std::string start_track_not_found(const char* start_track, int32_t chosen);
