/*
 * Checks the display-mode helpers: picking a full-screen mode for a requested size from a
 * zero-terminated list whose first entry is the current mode, merging a display's raw modes into
 * such a list, and the live list from the test X server. Only the last test needs a display.
 */
#include "platform/display_modes.h"

#include "display_test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

// Width, height and depth together make a mode equal, for EXPECT_EQ and for the repeat check at
// the end of the file.
static bool operator==(const KoruDisplayMode& a, const KoruDisplayMode& b)
{
    return a.width == b.width && a.height == b.height && a.bits == b.bits;
}

// Prints a mode as 1920x1080x32 so a failed EXPECT_EQ shows both modes.
static std::ostream& operator<<(std::ostream& out, const KoruDisplayMode& m)
{
    return out << m.width << "x" << m.height << "x" << m.bits;
}

TEST(DisplayModes, FullScreenChoiceTakesTheSmallestModeThatFits)
{
    // The first entry is the current mode. Among the modes that fit, the one with the least width
    // plus height wins: 1600 x 1200 gives 2800 against 3000 for 1920 x 1080. A zero width or
    // height, as in 1024 x 0, takes the current mode rather than the smallest fit.
    const KoruDisplayMode modes[] = {
        {1920, 1080, 32}, {1024, 768, 32}, {1280, 720, 32}, {800, 600, 32},
        {1600, 1200, 32}, {1280, 1024, 32}, {0, 0, 0},
    };
    const struct {
        int width, height;
        KoruDisplayMode expected;
    } cases[] = {
        {1000, 700, {1024, 768, 32}},    // 1280 x 720 is too low
        {800, 600, {800, 600, 32}},      // exact fit
        {1024, 769, {1280, 1024, 32}},   // 2304 beats 1600 x 1200 and 1920 x 1080
        {1281, 100, {1600, 1200, 32}},   // 2800 beats 1920 x 1080's 3000
        {2000, 2000, {1920, 1080, 32}},  // nothing fits: the current mode
        {0, 0, {1920, 1080, 32}},        // "Default Fullscreen"
        {1024, 0, {1920, 1080, 32}},
        {640, 480, {800, 600, 32}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(koru_choose_fullscreen_mode(modes, c.width, c.height), c.expected)
            << c.width << "x" << c.height;

    // When the list holds only its terminator, so the current mode is unknown, the choice falls
    // back to 640 x 480.
    const KoruDisplayMode unknown[] = {{0, 0, 0}};
    EXPECT_EQ(koru_choose_fullscreen_mode(unknown, 1000, 700).width, 640);
    EXPECT_EQ(koru_choose_fullscreen_mode(unknown, 1000, 700).height, 480);
}

TEST(DisplayModes, ListStartsWithTheCurrentModeAndDropsRepeatsAndOddDepths)
{
    const KoruDisplayMode current = {1280, 1024, 32};
    // As a display lists them: each size once per refresh rate, biggest first.
    const KoruDisplayMode raw[] = {
        {1920, 1080, 32}, {1920, 1080, 32}, {1280, 1024, 32}, {1280, 1024, 32},
        {1024, 768, 32},  {1024, 768, 16},  {800, 600, 8},    {640, 480, 24},
        {1024, 768, 32},
    };
    KoruDisplayMode out[16];
    // The 8-bit 800 x 600 is dropped, the 16- and 24-bit modes stay, and the current mode is not
    // repeated where the raw list has it.
    int n = koru_merge_display_modes(current, raw, int(std::size(raw)), out, 16);
    const std::vector<KoruDisplayMode> expected = {
        {1280, 1024, 32}, {1920, 1080, 32}, {1024, 768, 32}, {1024, 768, 16}, {640, 480, 24},
    };
    ASSERT_EQ(n, int(expected.size()));
    for (int i = 0; i < n; i++)
        EXPECT_EQ(out[i], expected[size_t(i)]) << i;
    // The returned count leaves out the zero entry written after the last mode.
    EXPECT_EQ(out[n], (KoruDisplayMode{0, 0, 0}));

    // A short buffer still ends with the zero entry.
    n = koru_merge_display_modes(current, raw, int(std::size(raw)), out, 3);
    // A capacity of 3 leaves room for two modes and the terminator.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(out[2], (KoruDisplayMode{0, 0, 0}));
}

// The test display is a 1280 x 1024 screen of depth 24: 4 bytes a pixel,
// which is a 32-bit mode.
TEST(DisplayModes, TheDisplaysOwnListStartsWithTheDesktop)
{
    // Read before this test starts video itself. The first entry must still be the desktop, and
    // the loop at the end checks that it is not listed again.
    const KoruDisplayMode* modes = koru_display_modes();
    ASSERT_GT(modes[0].width, 0);
    bool video = start_test_video();
    ASSERT_TRUE(video) << SDL_GetError();
    SDL_DisplayMode desktop;
    EXPECT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    EXPECT_EQ(modes[0].width, desktop.w);
    EXPECT_EQ(modes[0].height, desktop.h);
    EXPECT_EQ(modes[0].bits, 32);
    stop_test_video(&video);
    for (const KoruDisplayMode* m = modes + 1; m->width; m++)
        EXPECT_FALSE(*m == modes[0]);
}
