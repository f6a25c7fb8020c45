// The settings file "@config" in the home folder: every setting of
// settings_defaults.h, the player's bike setup (player_setup() in the game)
// and the twenty control bindings (files/bindings.h), one "key=value" line
// each. Read once at start-up over the defaults, written once at shutdown.
//
// Reading is forgiving: a line without '=' or with an unknown key is passed
// over, a number is clamped into its range, and a value that does not read
// (a number that does not scan, a choice text that names no option, a text
// that is too long, anything holding a NUL byte) leaves its setting as it
// was. Every line is offered to the bike setup reader first.
//
// Binding values are "(k)<key name>" or a bare key name for a key, and
// "(<low>,<high>)<axis name>" for an axis of a device.
#pragma once
#include "app/settings_defaults.h"

#include <string>
#include <string_view>

// Reads "@config" into the settings, the bike setup and the bindings.
// False, with everything left as it was, when there is no such file.
bool read_settings(Settings& settings, BikeSetup& setup);

// Reads settings-file text as read_settings reads the file.
void settings_read_text(Settings& settings, BikeSetup& setup, std::string_view text);

// The text of the settings file for these settings, this bike setup and the
// current bindings: every key in its order.
std::string settings_text(const Settings& settings, const BikeSetup& setup);

// Writes "@config" in the home folder (or the data folder when the home
// folder cannot be written). The text goes to a temporary file beside it,
// which reaches the disk before it is renamed over the old file, so a crash
// or a full disk leaves the old file whole. False, with one log line and no
// file changed, when it cannot be written.
bool write_settings(const Settings& settings, const BikeSetup& setup);

