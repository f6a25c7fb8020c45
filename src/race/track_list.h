// The list of tracks: every folder of the file index holding a "terrain.hf"
// (or its compressed or scrambled forms), with the display name from its
// "desc" file, sorted by display name ignoring case. Built once at start-up.
#pragma once

// Builds the list; false when there is no track at all.
bool scan_tracks();
int track_count();
const char* track_folder(int i);
const char* track_display_name(int i);
// The index of a track by folder name (case-insensitive), or -1.
int track_find(const char* folder);
void free_tracks();
// With verbosity on, the scan logs "<folder> -> <display name>" per track.
void track_list_set_verbose(bool on);
