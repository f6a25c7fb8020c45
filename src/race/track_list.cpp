// The track list: found once at start-up from the names in the file index.
#include "race/track_list.h"

#include "files/file_index.h"
#include "files/stream.h"
#include "platform/log.h"
#include "race/status.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct TrackList {
    std::vector<std::string> folders;        // parallel to names
    std::vector<std::string> display_names;  // sorted ignoring case
    bool verbose;
};

TrackList g_tracks;

// A folder is a track when it holds the terrain in any stored form.
constexpr const char* kTerrainSuffixes[] = {
    "/terrain.hf",
    "/terrain.hf.gz",
    "/terrain.hf.scram",
    "/terrain.hf.gz.scram",
};

// The folder of a terrain file name, or nothing. Letter case is ignored as
// everywhere in the file index, so "Track/Terrain.HF" is a track too.
bool terrain_folder(const char* name, std::string& folder)
{
    size_t length = strlen(name);
    for (const char* suffix : kTerrainSuffixes) {
        size_t n = strlen(suffix);
        if (length >= n && file_name_compare(name + length - n, suffix) == 0) {
            const char* slash = strrchr(name, '/');
            folder.assign(name, size_t(slash - name));
            return true;
        }
    }
    return false;
}

// The first line of "@<folder>/desc": the bytes up to the end of the file, a
// NUL, a line feed or a carriage return. False when there is no such file.
bool read_description(const std::string& folder, std::string& text)
{
    std::string name = "@" + folder + "/desc";
    DataStream* stream = stream_open(name.c_str(), "rb");
    if (!stream)
        return false;
    text.clear();
    for (int c = stream_getc(stream); c > 0 && c != '\n' && c != '\r'; c = stream_getc(stream))
        text += char(c);
    stream_close(stream);
    return true;
}

}  // namespace

void track_list_set_verbose(bool on)
{
    g_tracks.verbose = on;
}

bool scan_tracks()
{
    free_tracks();
    std::vector<std::string> folders;
    std::string folder;
    for (const char* const* name = file_index_build(); *name; name++)
        if (terrain_folder(*name, folder))
            folders.push_back(folder);

    // The same folder appears once per stored form of its terrain, and, since
    // the index ignores letter case, possibly in more than one spelling;
    // those are all one track.
    std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
        int order = file_name_compare(a.c_str(), b.c_str());
        return order != 0 ? order < 0 : a < b;
    });
    folders.erase(std::unique(folders.begin(), folders.end(),
                              [](const std::string& a, const std::string& b) {
                                  return file_name_compare(a.c_str(), b.c_str()) == 0;
                              }),
                  folders.end());

    struct Entry {
        std::string folder;
        std::string display_name;
    };
    std::vector<Entry> entries;
    entries.reserve(folders.size());
    for (std::string& f : folders) {
        keep_alive();
        Entry entry{std::move(f), {}};
        if (!read_description(entry.folder, entry.display_name))
            entry.display_name = entry.folder;
        entries.push_back(std::move(entry));
    }
    // Stable, so tracks whose names differ only in case keep folder order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return file_name_compare(a.display_name.c_str(), b.display_name.c_str()) < 0;
    });

    for (Entry& entry : entries) {
        if (g_tracks.verbose)
            koru_log("%s -> %s\n", entry.folder.c_str(), entry.display_name.c_str());
        g_tracks.folders.push_back(std::move(entry.folder));
        g_tracks.display_names.push_back(std::move(entry.display_name));
    }
    return !g_tracks.folders.empty();
}

int track_count()
{
    return int(g_tracks.folders.size());
}

const char* track_folder(int i)
{
    if (i < 0 || i >= track_count())
        return nullptr;
    return g_tracks.folders[size_t(i)].c_str();
}

const char* track_display_name(int i)
{
    if (i < 0 || i >= track_count())
        return nullptr;
    return g_tracks.display_names[size_t(i)].c_str();
}

int track_find(const char* folder)
{
    if (!folder)
        return -1;
    for (int i = 0; i < track_count(); i++)
        if (file_name_compare(g_tracks.folders[size_t(i)].c_str(), folder) == 0)
            return i;
    return -1;
}

void free_tracks()
{
    // swap with empties so the memory goes back, not just the sizes
    std::vector<std::string>().swap(g_tracks.folders);
    std::vector<std::string>().swap(g_tracks.display_names);
}
