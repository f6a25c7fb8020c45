// KORU options, aliases and interned strings.
//
// Options come from the environment variable KORU_OPTIONS, free text holding
// entries such as "[threaded:yes]" or "[sound-rate:44100]". They are read on
// first use and never again.
#pragma once

// "yes"/"on" give true, "no"/"off" false; an absent entry gives the default;
// anything else logs "unrecognized setting for <name>" and gives the default.
bool koru_option_bool(const char* name, bool fallback);
// A decimal integer after "[name:"; no digits logs the same line and gives
// the default.
int koru_option_int(const char* name, int fallback);
// Replaces the option text as if KORU_OPTIONS held it (null: read the
// environment again on next use).
void koru_options_set(const char* text);

// Adds an alias; a second alias of the same name is refused (logged, false).
bool koru_add_alias(const char* name, const char* target);
// The target of an alias, or the name itself.
const char* koru_resolve_alias(const char* name);

// The one stored copy of text, kept for the rest of the run; null when out of
// memory. Equal texts give the same pointer.
const char* koru_intern(const char* text);
