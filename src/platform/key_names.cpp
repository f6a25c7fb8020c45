/*
 * Converts between three ways of naming a key: printable names, PC set-1 scan codes (with 0x100
 * added for extended keys) and SDL scancodes. Name lookups search two constant tables, the extra
 * names before the main table, first with exact comparison and then with the loose one. Printing a
 * code takes the first entry that carries it, so table order decides which alias is printed. SDL
 * scancodes go through a flat array built once from a list of pairs, so each conversion is one
 * bounds check and one index.
 */
#include "platform/key_names.h"

#include <SDL_scancode.h>
#include <cctype>
#include <cstring>
#include <iterator>

namespace {

// Searched in this order; the first entry with a code names it.
const KoruKeyName kKeyTable[] = {
    {"Esc", 0x01},
    {"1", 0x02}, {"2", 0x03}, {"3", 0x04}, {"4", 0x05}, {"5", 0x06},
    {"6", 0x07}, {"7", 0x08}, {"8", 0x09}, {"9", 0x0A}, {"0", 0x0B},
    {"-", 0x0C}, {"=", 0x0D}, {"Backspace", 0x0E}, {"Tab", 0x0F},
    {"Q", 0x10}, {"W", 0x11}, {"E", 0x12}, {"R", 0x13}, {"T", 0x14},
    {"Y", 0x15}, {"U", 0x16}, {"I", 0x17}, {"O", 0x18}, {"P", 0x19},
    {"A", 0x1E}, {"S", 0x1F}, {"D", 0x20}, {"F", 0x21}, {"G", 0x22},
    {"H", 0x23}, {"J", 0x24}, {"K", 0x25}, {"L", 0x26},
    {"Z", 0x2C}, {"X", 0x2D}, {"C", 0x2E}, {"V", 0x2F}, {"B", 0x30},
    {"N", 0x31}, {"M", 0x32},
    {"[", 0x1A}, {"]", 0x1B}, {"Enter", 0x1C}, {"Left Ctrl", 0x1D},
    {";", 0x27}, {"'", 0x28}, {"`", 0x29}, {"Left Shift", 0x2A}, {"\\", 0x2B},
    {",", 0x33}, {".", 0x34}, {"/", 0x35}, {"Right Shift", 0x36},
    {"Keypad *", 0x37}, {"Space", 0x39}, {" ", 0x39}, {"Caps Lock", 0x3A},
    {"F1", 0x3B}, {"F2", 0x3C}, {"F3", 0x3D}, {"F4", 0x3E}, {"F5", 0x3F},
    {"F6", 0x40}, {"F7", 0x41}, {"F8", 0x42}, {"F9", 0x43}, {"F10", 0x44},
    {"Pause", 0x45},
    {"Keypad 7", 0x47}, {"Keypad 8", 0x48}, {"Keypad 9", 0x49}, {"Keypad -", 0x4A},
    {"Keypad 4", 0x4B}, {"Keypad 5", 0x4C}, {"Keypad 6", 0x4D}, {"Keypad +", 0x4E},
    {"Keypad 1", 0x4F}, {"Keypad 2", 0x50}, {"Keypad 3", 0x51}, {"Keypad 0", 0x52},
    {"Keypad .", 0x53},
    {"F11", 0x57}, {"F12", 0x58},
    {"Keypad Enter", 0x11C}, {"Right Ctrl", 0x11D}, {"Keypad /", 0x135},
    {"Num Lock", 0x145}, {"Home", 0x147}, {"Up", 0x148}, {"Page Up", 0x149},
    {"Left", 0x14B}, {"Right", 0x14D}, {"End", 0x14F}, {"Down", 0x150},
    {"Page Down", 0x151}, {"Insert", 0x152}, {"Delete", 0x153},
};
// Pins the entry count, so an entry added or lost here fails the build instead of quietly changing
// which names exist.
static_assert(std::size(kKeyTable) == 98);

// Keys a player may well bind that the table does not name. Without these
// they would print as bare hexadecimal codes in the settings file.
const KoruKeyName kExtraNames[] = {
    {"Left Alt", 0x38},      {"Right Alt", 0x138},   {"Scroll Lock", 0x46},
    {"Print Screen", 0x137}, {"Left Super", 0x15B},  {"Right Super", 0x15C},
    {"Menu", 0x15D},         {"Keypad =", 0x59},
};

// USB HID usage (SDL_Scancode) to set-1 make code, +0x100 for E0-prefixed
// keys. Pause sends no E0 prefix but a private sequence; like Num Lock it is
// reported as 0x45, and the two are told apart the usual way: Num Lock gets
// the extended bit and Pause does not.
struct SdlKey {
    // An SDL_Scancode value, used directly as the index into SdlKeyMap::scan, so it must be below
    // SDL_NUM_SCANCODES.
    int sdl;
    // No entry uses 0, which lets 0 mark an unmapped scancode in SdlKeyMap.
    uint16_t scan;
};

// Some SDL keys share a code: BACKSLASH and NONUSHASH both give 0x2B, and MUTE and AUDIOMUTE both
// give 0x120. The list is only read from SDL to set-1, so the sharing does not matter. Codes here
// that neither name table lists, such as 0x56 or 0x64, have no printable name.
const SdlKey kSdlKeys[] = {
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B}, {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_PRINTSCREEN, 0x137}, {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_PAUSE, 0x45}, {SDL_SCANCODE_INSERT, 0x152},
    {SDL_SCANCODE_HOME, 0x147}, {SDL_SCANCODE_PAGEUP, 0x149},
    {SDL_SCANCODE_DELETE, 0x153}, {SDL_SCANCODE_END, 0x14F},
    {SDL_SCANCODE_PAGEDOWN, 0x151}, {SDL_SCANCODE_RIGHT, 0x14D},
    {SDL_SCANCODE_LEFT, 0x14B}, {SDL_SCANCODE_DOWN, 0x150},
    {SDL_SCANCODE_UP, 0x148}, {SDL_SCANCODE_NUMLOCKCLEAR, 0x145},
    {SDL_SCANCODE_KP_DIVIDE, 0x135}, {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_ENTER, 0x11C}, {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_APPLICATION, 0x15D},
    {SDL_SCANCODE_POWER, 0x15E}, {SDL_SCANCODE_KP_EQUALS, 0x59},
    {SDL_SCANCODE_F13, 0x64}, {SDL_SCANCODE_F14, 0x65}, {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_F16, 0x67}, {SDL_SCANCODE_F17, 0x68}, {SDL_SCANCODE_F18, 0x69},
    {SDL_SCANCODE_F19, 0x6A}, {SDL_SCANCODE_F20, 0x6B}, {SDL_SCANCODE_F21, 0x6C},
    {SDL_SCANCODE_F22, 0x6D}, {SDL_SCANCODE_F23, 0x6E}, {SDL_SCANCODE_F24, 0x76},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73}, {SDL_SCANCODE_INTERNATIONAL2, 0x70},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D}, {SDL_SCANCODE_INTERNATIONAL4, 0x79},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B}, {SDL_SCANCODE_INTERNATIONAL6, 0x5C},
    {SDL_SCANCODE_MUTE, 0x120}, {SDL_SCANCODE_VOLUMEUP, 0x130},
    {SDL_SCANCODE_VOLUMEDOWN, 0x12E},
    {SDL_SCANCODE_LCTRL, 0x1D}, {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_LGUI, 0x15B},
    {SDL_SCANCODE_RCTRL, 0x11D}, {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_RALT, 0x138}, {SDL_SCANCODE_RGUI, 0x15C},
    {SDL_SCANCODE_AUDIONEXT, 0x119}, {SDL_SCANCODE_AUDIOPREV, 0x110},
    {SDL_SCANCODE_AUDIOSTOP, 0x124}, {SDL_SCANCODE_AUDIOPLAY, 0x122},
    {SDL_SCANCODE_AUDIOMUTE, 0x120}, {SDL_SCANCODE_MEDIASELECT, 0x16D},
    {SDL_SCANCODE_MAIL, 0x16C}, {SDL_SCANCODE_CALCULATOR, 0x121},
    {SDL_SCANCODE_COMPUTER, 0x16B}, {SDL_SCANCODE_AC_SEARCH, 0x165},
    {SDL_SCANCODE_AC_HOME, 0x132}, {SDL_SCANCODE_AC_BACK, 0x16A},
    {SDL_SCANCODE_AC_FORWARD, 0x169}, {SDL_SCANCODE_AC_STOP, 0x168},
    {SDL_SCANCODE_AC_REFRESH, 0x167}, {SDL_SCANCODE_AC_BOOKMARKS, 0x166},
    {SDL_SCANCODE_SLEEP, 0x15F},
};

// Indexed by SDL scancode; filled from kSdlKeys on first use.
struct SdlKeyMap {
    // Value-initialised to zero, so every SDL scancode missing from kSdlKeys reads back as 0,
    // which koru_scan_code_from_sdl returns as "no key".
    uint16_t scan[SDL_NUM_SCANCODES] = {};
    // Fills one slot per pair; a scancode listed twice would keep the later code.
    SdlKeyMap()
    {
        for (const SdlKey& k : kSdlKeys)
            scan[k.sdl] = k.scan;
    }
};

// The unsigned char cast keeps bytes above 0x7F in the range that isspace accepts.
bool is_blank(char c)
{
    return c == '_' || isspace(static_cast<unsigned char>(c));
}

// A linear scan that returns the first match, so when a name is listed twice the earlier entry
// wins. The pointer returned points into the static table.
const KoruKeyName* find_name(const KoruKeyName* names, int count, const char* name, bool loose)
{
    for (int i = 0; i < count; i++) {
        bool same = loose ? koru_names_match_loosely(names[i].name, name)
                          : strcmp(names[i].name, name) == 0;
        if (same)
            return &names[i];
    }
    return nullptr;
}

}  // namespace

const KoruKeyName* koru_key_table(int* count)
{
    *count = int(std::size(kKeyTable));
    return kKeyTable;
}

const KoruKeyName* koru_extra_key_names(int* count)
{
    *count = int(std::size(kExtraNames));
    return kExtraNames;
}

// When both sides are at a blank, each side skips its whole run, so "Page_Up" matches "page   up".
// A blank on only one side is compared as an ordinary character and fails, so "PageUp" does not
// match "Page Up". The last test needs both strings to end together: "Up " against "Up" leaves a
// blank over and gives false.
bool koru_names_match_loosely(const char* a, const char* b)
{
    while (*a && *b) {
        if (is_blank(*a) && is_blank(*b)) {
            while (is_blank(*a))
                a++;
            while (is_blank(*b))
                b++;
            continue;
        }
        if (tolower(static_cast<unsigned char>(*a)) != tolower(static_cast<unsigned char>(*b)))
            return false;
        a++;
        b++;
    }
    return *a == *b;
}

// The exact pass covers both tables before any loose comparison runs, so an exact name can never
// lose to a loose match on an earlier entry. Example: "left_alt" fails the exact pass in both
// tables, then loosely matches the extra name "Left Alt" and gives 0x38.
bool koru_scan_code_from_name(const char* name, uint16_t* scan)
{
    for (bool loose : {false, true}) {
        const KoruKeyName* found =
            find_name(kExtraNames, int(std::size(kExtraNames)), name, loose);
        if (!found)
            found = find_name(kKeyTable, int(std::size(kKeyTable)), name, loose);
        if (found) {
            *scan = found->scan;
            return true;
        }
    }
    return false;
}

// Extra names win over the table, and within the table the first matching entry wins: 0x39 gives
// "Space" because it comes before " ". A code in neither table gives null.
const char* koru_scan_code_name(uint16_t scan)
{
    for (const KoruKeyName& k : kExtraNames)
        if (k.scan == scan)
            return k.name;
    for (const KoruKeyName& k : kKeyTable)
        if (k.scan == scan)
            return k.name;
    return nullptr;
}

// The map is a function-local static, built on the first call under C++11's thread-safe
// initialisation of statics. Example: SDL_SCANCODE_RCTRL gives 0x11D, the extended Ctrl.
uint16_t koru_scan_code_from_sdl(int sdl_scancode)
{
    static const SdlKeyMap map;
    // Out-of-range input, negative values included, gives 0 instead of indexing outside the array.
    if (sdl_scancode < 0 || sdl_scancode >= SDL_NUM_SCANCODES)
        return 0;
    return map.scan[sdl_scancode];
}
