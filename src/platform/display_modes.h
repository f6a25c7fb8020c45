// KORU display modes: the full-screen modes the display offers, and the
// choice of one for a requested size.
#pragma once

struct KoruDisplayMode {
    int width;
    int height;
    int bits;  // bits per pixel: bytes per pixel x 8, so 32 for 8-bit RGB
};

// The display's modes, built once: the current (desktop) mode first, then
// every other mode of 16, 24 or 32 bits per pixel not already listed (modes
// differing only in refresh rate are one mode). A zero entry ends the list;
// it is the only entry when the display cannot be asked.
const KoruDisplayMode* koru_display_modes();

// Builds such a list from the current mode and the display's raw mode list;
// writes at most capacity entries including the zero end and returns the
// number of modes (without the end). Modes of other depths are logged with
// "(ignored)".
int koru_merge_display_modes(KoruDisplayMode current, const KoruDisplayMode* raw, int raw_count,
                             KoruDisplayMode* out, int capacity);

// The full-screen mode for a requested size, from a zero-ended list whose
// first entry is the current mode: among the modes at least as wide and as
// high, the one with the smallest width + height; the current mode when none
// qualifies or either size is 0; 640 x 480 when the list is empty.
KoruDisplayMode koru_choose_fullscreen_mode(const KoruDisplayMode* modes, int width, int height);
