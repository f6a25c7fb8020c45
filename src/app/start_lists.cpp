/*
 * Builds the start-up lists from the platform and the file index. Display modes are filtered by
 * the colour depth of the platform's first mode, and the fixed shape files are hashed with
 * RIPEMD-160 and checked against the generated list of accepted digests. Demo files from the index
 * become a sorted list with owned display names and a capped menu. The start track is chosen, with
 * a message built when the asked-for folder is missing. A DemoList must be zeroed or built before
 * it is built again, since building frees it first.
 */
#include "app/start_lists.h"

#include "files/alloc.h"
#include "files/digest.h"
#include "files/file_index.h"
#include "files/stream.h"
#include "platform/log.h"
#include "race/status.h"
#include "race/track_list.h"

// kFixedFileDigests: written by the data generator from the very shapes it
// puts into the release.
#include "fixed_files_digests.h"

#include <algorithm>
#include <cstring>

const char* const kFixedFiles[kFixedFileCount] = {
    "@generic_frame.shp",   "@generic_fork_upper.shp", "@generic_fork_lower.shp",
    "@generic_swingarm.shp", "@front_wheel.shp",        "@rear_wheel.shp",
    "@generic_rider.shp",
};

namespace {

constexpr char kDemoFolder[] = "demos/";
constexpr char kDemoExtension[] = ".sldemo";

// The length check keeps the suffix comparison inside the string; the shortest name that qualifies
// is "demos/.sldemo", which is 13 characters.
bool is_demo_name(const char* name)
{
    size_t length = strlen(name);
    size_t folder = strlen(kDemoFolder);
    size_t extension = strlen(kDemoExtension);
    return length >= folder + extension && strncmp(name, kDemoFolder, folder) == 0 &&
           strcmp(name + length - extension, kDemoExtension) == 0;
}

// Expects a name that passed is_demo_name, so the subtraction cannot go below zero;
// "demos/a/b.sldemo" gives "b", which the caller frees with mem_free.
char* demo_display_name(const char* file)
{
    const char* slash = strrchr(file, '/');
    const char* base = slash ? slash + 1 : file;
    size_t length = strlen(base) - strlen(kDemoExtension);
    auto* name = static_cast<char*>(mem_alloc_or_stop(length + 1));
    memcpy(name, base, length);
    name[length] = '\0';
    return name;
}

}  // namespace

void display_modes_add_platform(DisplayModeList& list, const KoruDisplayMode* modes)
{
    if (!modes)
        return;
    // The list ends at the first mode with zero or negative width.
    for (const KoruDisplayMode* m = modes; m->width > 0; m++)
        if (m->bits == modes[0].bits)
            display_modes_add(list, m->width, m->height);
}

void fixed_files_digest(char hex[41])
{
    Ripemd160 digest;
    ripemd160_begin(digest);
    for (const char* name : kFixedFiles) {
        DataStream* s = stream_open(name, "rb");
        // A missing file is skipped, so the digest is still produced but no longer matches the
        // stock one.
        if (!s)
            continue;
        char block[16384];
        size_t n;
        while ((n = stream_read(s, block, sizeof block)) > 0)
            ripemd160_add(digest, block, n);
        stream_close(s);
    }
    ripemd160_end(digest, hex);
}

bool fixed_files_digest_accepted(const char* hex)
{
    for (const char* accepted : kFixedFileDigests)
        if (strcmp(accepted, hex) == 0)
            return true;
    return false;
}

void demo_list_build(DemoList& list, const char* const* index_names, bool verbose)
{
    // Frees what an earlier build left, which is why the list must not hold garbage.
    demo_list_free(list);
    int32_t count = 0;
    for (const char* const* n = index_names; n && *n; n++)
        if (is_demo_name(*n))
            count++;
    // With no demos, the arrays stay null and the count stays 0.
    if (count == 0)
        return;
    list.files = static_cast<const char**>(mem_alloc_or_stop(sizeof(const char*) * size_t(count)));
    list.names = static_cast<char**>(mem_alloc_or_stop(sizeof(char*) * size_t(count)));
    // The null check is left out here because a count above zero means the list exists.
    for (const char* const* n = index_names; *n; n++)
        if (is_demo_name(*n))
            list.files[list.count++] = *n;
    // The order is the byte order of full index names, subfolders included.
    std::sort(list.files, list.files + list.count,
              [](const char* a, const char* b) { return strcmp(a, b) < 0; });
    for (int32_t i = 0; i < list.count; i++) {
        list.names[i] = demo_display_name(list.files[i]);
        if (verbose)
            koru_log("%s -> %s\n", list.files[i], list.names[i]);
        // Only the first 20 names reach the menu; its pointers borrow from names and must not be
        // freed separately.
        if (list.menu_count < kDemoMenuSize)
            list.menu[list.menu_count++] = list.names[i];
    }
}

void demo_list_free(DemoList& list)
{
    for (int32_t i = 0; i < list.count; i++)
        mem_free(list.names[i]);
    mem_free(list.names);
    mem_free(list.files);
    list = DemoList{};
}

const char* const* file_index_build_with_progress()
{
    file_index_set_progress(keep_alive);
    const char* const* names = file_index_build();
    // The hook is for this build; later calls return the same list at once.
    file_index_set_progress(nullptr);
    return names;
}

int32_t choose_start_track(const char* start_track, const char* settings_track)
{
    int32_t chosen = start_track ? track_find(start_track) : -1;
    // The settings track counts only when no start track was given, so an unknown "--track" name
    // falls to track 0.
    if (chosen < 0 && !start_track && settings_track)
        chosen = track_find(settings_track);
    return chosen < 0 ? 0 : chosen;
}

std::string start_track_not_found(const char* start_track, int32_t chosen)
{
    if (!start_track || track_find(start_track) >= 0)
        return {};
    std::string line = "No track folder \"";
    line += start_track;
    line += "\"; the track folders are: ";
    for (int i = 0; i < track_count(); i++) {
        if (i > 0)
            line += ", ";
        line += track_folder(i);
    }
    // track_folder may give null, for instance when the track list is empty.
    const char* instead = track_folder(chosen);
    line += "; starting ";
    line += instead ? instead : "no track";
    line += " instead\n";
    return line;
}
