// The two folders the game reads from and writes to, and the small path and
// folder operations built on them.
//
// Search folders, in rank order:
//   0  the home folder: $XDG_DATA_HOME (else $HOME/.local/share, else the
//      password entry's home + "/.local/share") joined with "/Scrubline/";
//      settings, demos, downloads and the log live here.
//   1  the data folder: $SL_HOME joined with "/", else the folder holding the
//      executable (from /proc/self/exe); the shipped data lives here.
// When no home folder can be found the data folder moves up to rank 0. Every
// folder path ends in '/'.
#pragma once

#include <optional>
#include <string>

// The i-th search folder, or null past the end. The first call builds the
// list from the environment; it stays until search_folders_reset().
const char* search_folder(int i);

// Forgets the folder list and the file index (freeing both), so the next use
// rebuilds them from the environment as it is then. Shutdown calls it so that
// nothing of the file layer is live at exit; tests call it between cases
// after pointing XDG_DATA_HOME and SL_HOME at fresh folders.
void search_folders_reset();

// Concatenates the two parts, turns every '\' into '/' and collapses every
// run of '/' into one. Nothing when `first` is null; a null `second` counts
// as empty.
std::optional<std::string> path_join(const char* first, const char* second);

// Creates every folder along `path` up to its last '/'. Folders that already
// exist, and any that cannot be made, are passed over silently.
void make_folders(const char* path);

// Whether a name may be used. A name beginning with '@' is joined to a
// search folder and must stay inside it: the part after the '@' may not
// start with a slash or a backslash nor hold a ".." component, with both
// kinds of slash separating components (path_join turns backslashes into
// slashes). Such names will come from servers and other players, so a
// refused one is logged in one line. Names without '@' are paths the player
// gave and pass. Null does not.
bool data_name_allowed(const char* name);

// Renames a file. A name beginning with '@' means the same name in the
// rank-0 folder (the home folder when there is one). An existing target is
// replaced in one step, so a rename that fails leaves it as it was. False
// when a name is refused (data_name_allowed), too long (over 511 characters
// once resolved) or the rename fails.
bool data_rename(const char* from, const char* to);

// Makes the home folder and asks the desktop (xdg-open) to show it. Never
// waits for the file browser; logs one line when it cannot be started.
void open_home_folder();
