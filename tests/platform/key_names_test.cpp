/*
 * Checks the button naming layer with no window given. A keyboard key's code is 0x1000 plus its
 * scan code, and mouse buttons and the close request have codes of their own. koru_button_code and
 * koru_button_name must turn each into the other. koru_scan_code_from_sdl must give each SDL key
 * its scan code, with 0x100 added for E0-prefixed keys, and must reach every named key.
 */
#include "platform/input.h"
#include "platform/key_names.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// When the name is unknown this records a failure naming the text and returns 0, so a bad name is
// reported here rather than only as a later mismatch.
uint32_t code_of(const char* name)
{
    uint32_t code = 0;
    EXPECT_TRUE(koru_button_code(nullptr, name, &code)) << name;
    return code;
}

}  // namespace

TEST(KeyNames, EveryTableNameRoundTrips)
{
    int count = 0;
    const KoruKeyName* table = koru_key_table(&count);
    // The table size is pinned, so adding or dropping a name must change this count too.
    ASSERT_EQ(count, 98);
    for (int i = 0; i < count; i++) {
        uint32_t code = code_of(table[i].name);
        EXPECT_EQ(code, 0x1000u + table[i].scan) << table[i].name;
        // The blank is the second name of the space bar; the first is printed.
        std::string expected = strcmp(table[i].name, " ") == 0 ? "Space" : table[i].name;
        const char* printed = koru_button_name(nullptr, code);
        ASSERT_NE(printed, nullptr);
        EXPECT_EQ(printed, expected);
        // The printed name must parse back to the same code, so no key prints as text the parser
        // cannot read.
        EXPECT_EQ(code_of(printed), code);
    }
}

TEST(KeyNames, ExtraNamesRoundTripAndDoNotShadowTheTable)
{
    int table_count = 0, extra_count = 0;
    const KoruKeyName* table = koru_key_table(&table_count);
    const KoruKeyName* extras = koru_extra_key_names(&extra_count);
    std::set<uint16_t> table_codes;
    for (int i = 0; i < table_count; i++)
        table_codes.insert(table[i].scan);
    for (int i = 0; i < extra_count; i++) {
        // An extra name may not share a scan code with a table name. Each code prints under one
        // name, and the check below needs an extra name's code to print as that extra name.
        EXPECT_EQ(table_codes.count(extras[i].scan), 0u) << extras[i].name;
        uint32_t code = code_of(extras[i].name);
        EXPECT_EQ(code, 0x1000u + extras[i].scan);
        EXPECT_STREQ(koru_button_name(nullptr, code), extras[i].name);
    }
}

TEST(KeyNames, WindowControlsRoundTrip)
{
    const struct {
        const char* name;
        uint32_t code;
    } controls[] = {{"Mouse Left", 0x2000}, {"Mouse Middle", 0x2001},
                    {"Mouse Right", 0x2002}, {"Close", 0xDEAD}};
    for (const auto& c : controls) {
        EXPECT_EQ(code_of(c.name), c.code);
        EXPECT_STREQ(koru_button_name(nullptr, c.code), c.name);
    }
}

// Names match regardless of case, and underscores and runs of blanks or tabs read as one space, so
// "_" reads as the space bar's blank name. A written code is 0x and hex digits naming a scan code
// up to 0x1ff. 0x200, a bare 0x, or a trailing non-hex character is refused.
TEST(KeyNames, LooseNamesAndWrittenCodes)
{
    const struct {
        const char* name;
        bool found;
        uint32_t code;
    } cases[] = {
        {"keypad_enter", true, 0x111C}, {"KEYPAD ENTER", true, 0x111C},
        {"Keypad \t Enter", true, 0x111C}, {"right ctrl", true, 0x111D},
        {"esc", true, 0x1001},          {"pause", true, 0x1045},
        {"num_lock", true, 0x1145},     {"page down", true, 0x1151},
        {"mouse_left", true, 0x2000},   {"close", true, 0xDEAD},
        {"_", true, 0x1039},            {"0x1c", true, 0x101C},
        {"0x1ff", true, 0x11FF},        {"0x200", false, 0},
        {"0x", false, 0},               {"0x1cz", false, 0},
        {"Keypad Enterr", false, 0},    {"", false, 0},
        {"Wheel button 3", false, 0},   {"Wheel.key[3]", false, 0},
    };
    for (const auto& c : cases) {
        uint32_t code = 0;
        EXPECT_EQ(koru_button_code(nullptr, c.name, &code), c.found) << '"' << c.name << '"';
        if (c.found) {
            EXPECT_EQ(code, c.code) << c.name;
        }
    }
}

TEST(KeyNames, UnnamedKeysPrintAsTheirScanCode)
{
    // 0x7F and 0x1FF are keys no name table knows.
    for (uint32_t code : {0x107Fu, 0x11FFu, 0x1000u}) {
        // A key without a name prints as its scan code in hex: 0x107F prints as 0x7f, and that
        // text parses back to 0x107F.
        const char* name = koru_button_name(nullptr, code);
        ASSERT_NE(name, nullptr);
        char expected[16];
        snprintf(expected, sizeof expected, "0x%x", code - 0x1000);
        EXPECT_STREQ(name, expected);
        EXPECT_EQ(code_of(name), code);
    }
    // A plain character code such as 'a' is not a button and gets no name.
    EXPECT_EQ(koru_button_name(nullptr, 'a'), nullptr);
}

// Set-1 make codes of the PC keyboard, with E0-prefixed keys marked 0x100,
// as the hardware documentation lists them.
TEST(ScanCodes, SdlKeysGiveTheirHardwareCodes)
{
    const struct {
        SDL_Scancode key;
        uint32_t code;
        const char* name;
    } keys[] = {
        {SDL_SCANCODE_A, 0x101E, "A"},
        {SDL_SCANCODE_Q, 0x1010, "Q"},
        {SDL_SCANCODE_Z, 0x102C, "Z"},
        {SDL_SCANCODE_ESCAPE, 0x1001, "Esc"},
        {SDL_SCANCODE_GRAVE, 0x1029, "`"},
        {SDL_SCANCODE_LSHIFT, 0x102A, "Left Shift"},
        {SDL_SCANCODE_LCTRL, 0x101D, "Left Ctrl"},
        {SDL_SCANCODE_RCTRL, 0x111D, "Right Ctrl"},
        {SDL_SCANCODE_KP_ENTER, 0x111C, "Keypad Enter"},
        {SDL_SCANCODE_RETURN, 0x101C, "Enter"},
        {SDL_SCANCODE_KP_DIVIDE, 0x1135, "Keypad /"},
        {SDL_SCANCODE_KP_MULTIPLY, 0x1037, "Keypad *"},
        {SDL_SCANCODE_PAUSE, 0x1045, "Pause"},
        {SDL_SCANCODE_NUMLOCKCLEAR, 0x1145, "Num Lock"},
        {SDL_SCANCODE_UP, 0x1148, "Up"},
        {SDL_SCANCODE_KP_8, 0x1048, "Keypad 8"},
        {SDL_SCANCODE_DELETE, 0x1153, "Delete"},
        {SDL_SCANCODE_KP_PERIOD, 0x1053, "Keypad ."},
        {SDL_SCANCODE_F11, 0x1057, "F11"},
        {SDL_SCANCODE_F12, 0x1058, "F12"},
        {SDL_SCANCODE_RALT, 0x1138, "Right Alt"},
        {SDL_SCANCODE_PRINTSCREEN, 0x1137, "Print Screen"},
    };
    for (const auto& k : keys) {
        // The 0x100 on E0-prefixed keys keeps Keypad Enter (0x111C) apart from Enter (0x101C), and
        // Up (0x1148) apart from Keypad 8 (0x1048).
        uint32_t code = 0x1000u + koru_scan_code_from_sdl(k.key);
        EXPECT_EQ(code, k.code) << k.name;
        EXPECT_STREQ(koru_button_name(nullptr, code), k.name);
    }
    EXPECT_EQ(koru_scan_code_from_sdl(SDL_SCANCODE_UNKNOWN), 0);
    // Negative and past-the-end SDL codes give 0, the same as SDL's unknown key.
    EXPECT_EQ(koru_scan_code_from_sdl(-1), 0);
    EXPECT_EQ(koru_scan_code_from_sdl(SDL_NUM_SCANCODES), 0);
}

TEST(ScanCodes, EveryNamedKeyCanBeTyped)
{
    std::set<uint16_t> typed;
    // Collects every scan code some SDL key produces. 0 means no scan code and is skipped.
    for (int key = 0; key < SDL_NUM_SCANCODES; key++)
        if (uint16_t scan = koru_scan_code_from_sdl(key))
            typed.insert(scan);
    int count = 0;
    const KoruKeyName* table = koru_key_table(&count);
    for (int i = 0; i < count; i++)
        EXPECT_EQ(typed.count(table[i].scan), 1u) << table[i].name;
    const KoruKeyName* extras = koru_extra_key_names(&count);
    for (int i = 0; i < count; i++)
        EXPECT_EQ(typed.count(extras[i].scan), 1u) << extras[i].name;
}
