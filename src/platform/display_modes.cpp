/*
 * Builds the display's mode list once, on first request, by asking SDL for the desktop mode and
 * every mode of display 0, then merging them into a zero-ended list with the current mode first.
 * It also picks a full-screen mode from such a list. The list sits in one file-level state whose
 * once flag makes concurrent first calls build it a single time. The returned pointer stays valid
 * because the vector is not changed after it is built.
 */
#include "platform/display_modes.h"

#include "platform/log.h"
#include "platform/window_record.h"

#include <SDL.h>
#include <mutex>
#include <vector>

namespace {

struct DisplayModeState {
    std::once_flag built;
    std::vector<KoruDisplayMode> modes;  // zero-ended
};

DisplayModeState g_display_modes;

KoruDisplayMode mode_of(const SDL_DisplayMode& m)
{
    return KoruDisplayMode{m.w, m.h, int(SDL_BYTESPERPIXEL(m.format)) * 8};
}

bool same_mode(const KoruDisplayMode& a, const KoruDisplayMode& b)
{
    return a.width == b.width && a.height == b.height && a.bits == b.bits;
}

void build_from_display(std::vector<KoruDisplayMode>& modes)
{
    // The list is wanted before any window exists, so video is brought up
    // just for the question (the count keeps any other user's video alive).
    if (!koru_start_video()) {
        modes.assign(1, KoruDisplayMode{0, 0, 0});
        return;
    }
    SDL_DisplayMode desktop;
    std::vector<KoruDisplayMode> raw;
    KoruDisplayMode current{0, 0, 0};
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0)
        current = mode_of(desktop);
    else
        koru_log("Can't get the desktop display mode: %s\n", SDL_GetError());
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; i++) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) == 0)
            raw.push_back(mode_of(m));
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);

    // Room for the current mode, every raw mode and the zero end, so the merge never runs out of
    // space: 5 raw modes give a capacity of 7.
    modes.resize(raw.size() + 2);
    int n = koru_merge_display_modes(current, raw.data(), int(raw.size()), modes.data(),
                                     int(modes.size()));
    // Drops the unused slots but keeps the zero entry that the merge wrote at index n.
    modes.resize(size_t(n) + 1);
}

}  // namespace

int koru_merge_display_modes(KoruDisplayMode current, const KoruDisplayMode* raw, int raw_count,
                             KoruDisplayMode* out, int capacity)
{
    int n = 0;
    auto listed = [&](const KoruDisplayMode& m) {
        for (int i = 0; i < n; i++)
            if (same_mode(out[i], m))
                return true;
        return false;
    };
    // capacity - 1 keeps a slot for the zero end. A current mode with 0 width or height (the
    // desktop query failed) is left out, so the list then starts with a raw mode.
    if (current.width > 0 && current.height > 0 && n < capacity - 1) {
        koru_log("Display mode %dx%d, %d bits (current)\n", current.width, current.height,
                 current.bits);
        out[n++] = current;
    }
    for (int i = 0; i < raw_count && n < capacity - 1; i++) {
        const KoruDisplayMode& m = raw[i];
        if (m.bits != 16 && m.bits != 24 && m.bits != 32) {
            koru_log("Display mode %dx%d, %d bits (ignored)\n", m.width, m.height, m.bits);
            continue;
        }
        // listed compares only width, height and bits, so a mode seen before at another refresh
        // rate is dropped here without a log line.
        if (listed(m))
            continue;
        koru_log("Display mode %dx%d, %d bits\n", m.width, m.height, m.bits);
        out[n++] = m;
    }
    if (capacity > 0)
        out[n] = KoruDisplayMode{0, 0, 0};
    return n;
}

const KoruDisplayMode* koru_display_modes()
{
    std::call_once(g_display_modes.built, [] { build_from_display(g_display_modes.modes); });
    return g_display_modes.modes.data();
}

KoruDisplayMode koru_choose_fullscreen_mode(const KoruDisplayMode* modes, int width, int height)
{
    KoruDisplayMode current = modes[0].width > 0 ? modes[0] : KoruDisplayMode{640, 480, 32};
    if (width <= 0 || height <= 0)
        return current;
    const KoruDisplayMode* best = nullptr;
    for (const KoruDisplayMode* m = modes; m->width > 0; m++) {
        if (m->width < width || m->height < height)
            continue;
        // The strict < keeps the earlier mode on a tie, so the current mode wins ties. Asking for
        // 800x600 from 1920x1080, 1024x768 and 800x600 gives 800x600 (sum 1400).
        if (!best || m->width + m->height < best->width + best->height)
            best = m;
    }
    return best ? *best : current;
}
