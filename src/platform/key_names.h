// KORU key names and scan codes.
//
// A keyboard key is known by its PC set-1 scan code, with 0x100 added for the
// extended (E0-prefixed) keys; its control code is 0x1000 plus that number.
// SDL reports keys by USB HID usage, so a fixed table turns those into set-1
// codes. Names come from our own tables, never from the keyboard layout, so
// a settings file reads the same on every machine.
#pragma once
#include <cstdint>

struct KoruKeyName {
    const char* name;
    uint16_t scan;  // set-1 scan code, +0x100 when extended
};

// The key name table, in search order: the first entry with a code is the
// name printed for it (0x39 prints as "Space", not " ").
const KoruKeyName* koru_key_table(int* count);

// Names for keys the table above leaves out (Alt, Scroll Lock, ...). They are
// searched before the table, as the keyboard's own names would be.
const KoruKeyName* koru_extra_key_names(int* count);

// Letters equal without case, and every run of white space or '_' counts as
// one blank: "keypad_enter" matches "Keypad Enter".
bool koru_names_match_loosely(const char* a, const char* b);

// The scan code of a key name: an exact match with the extra names, then with
// the table; then the same with the loose comparison. False when none.
bool koru_scan_code_from_name(const char* name, uint16_t* scan);
// The name printed for a scan code (0x000 to 0x1FF): an extra name, else the
// table's first name; null when neither names it.
const char* koru_scan_code_name(uint16_t scan);

// The set-1 scan code (+0x100 for extended keys) of an SDL scancode, or 0
// for keys that have none.
uint16_t koru_scan_code_from_sdl(int sdl_scancode);
