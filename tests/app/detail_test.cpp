// Settings defaults and the detail values derived from them, the display-mode
// list and the message list.
#include "app/detail.h"
#include "app/display_modes.h"
#include "app/messages.h"
#include "app/settings_defaults.h"
#include "platform/log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Each test takes its own copy from this helper, so changes made by one test never reach another.
Settings defaults()
{
    Settings s;
    settings_set_defaults(s);
    return s;
}

}  // namespace

// Pins the whole default preset, including the labels and ranges that the number fields carry
// besides their values.
TEST(app_settings_defaults, compatibility_preset_values)
{
    Settings s = defaults();
    EXPECT_EQ(s.xres, 640);
    EXPECT_EQ(s.yres, 480);
    EXPECT_EQ(s.draw_fps, 0);
    EXPECT_EQ(s.draw_time, 0);
    EXPECT_EQ(s.draw_ping, 0);
    EXPECT_EQ(s.draw_speed, 0);
    EXPECT_EQ(s.ground_detail.value, 70.0);
    EXPECT_STREQ(choice_text(s.ground_mesh_dim), "16x16");
    EXPECT_STREQ(choice_text(s.ground_texture_levels), "Low+High");
    EXPECT_STREQ(choice_text(s.ground_texture_dim_new), "1024x1024");
    EXPECT_EQ(s.ground_texture_update_rate.value, 1.0);
    EXPECT_STREQ(choice_text(s.texture_compress), "No");
    EXPECT_STREQ(choice_text(s.reflections), "Yes");
    EXPECT_EQ(s.model_detail.value, 50.0);
    EXPECT_EQ(s.model_texture_detail.value, 9.0);
    EXPECT_EQ(s.roost_density.value, 1000.0);
    EXPECT_EQ(s.treadmark_limit.value, 100000.0);
    EXPECT_STREQ(s.model_detail.label, "Model Geometric Detail");
    EXPECT_EQ(s.treadmark_limit.step, 1000.0);
    EXPECT_EQ(s.treadmark_limit.maximum, 10000000.0);
    EXPECT_EQ(s.ground_texture_levels.option_count, 16);
    // Every slot of the server name history starts as an empty string.
    for (const auto& entry : s.server_name_hist)
        EXPECT_EQ(entry[0], '\0');
}

TEST(app_settings_defaults, choices_match_exact_text_only)
{
    Settings s = defaults();
    // The option index fits one bit per texture level: High 1, Mid 2, Low 4 and ExtraLow 8. So all
    // four give 15 and Mid+High gives 3.
    EXPECT_TRUE(choice_select(s.ground_texture_levels, "ExtraLow+Low+Mid+High"));
    EXPECT_EQ(s.ground_texture_levels.current, 15);
    EXPECT_TRUE(choice_select(s.ground_texture_levels, "Mid+High"));
    EXPECT_EQ(s.ground_texture_levels.current, 3);
    // Matching is case-sensitive. A failed select, whether from wrong case, null or unknown text,
    // returns false and leaves current as it was, as the check below shows.
    EXPECT_FALSE(choice_select(s.ground_texture_levels, "mid+high"));
    EXPECT_FALSE(choice_select(s.ground_texture_levels, nullptr));
    EXPECT_EQ(s.ground_texture_levels.current, 3);
    EXPECT_FALSE(choice_select(s.texture_compress, "Sometimes"));
    EXPECT_STREQ(choice_text(s.texture_compress), "No");
    EXPECT_STREQ(choice_text(s.video_mode), "");  // no display modes attached
}

TEST(app_settings_defaults, numbers_are_clamped_into_range)
{
    Settings s = defaults();
    // number_set clamps into the field's range. Model detail runs from 0 to 100, so 500 becomes
    // 100 and -1 becomes 0.
    number_set(s.model_detail, 500);
    EXPECT_EQ(s.model_detail.value, 100.0);
    number_set(s.model_detail, -1);
    EXPECT_EQ(s.model_detail.value, 0.0);
    // The update rate has a minimum of 1, so 0 is raised to 1.
    number_set(s.ground_texture_update_rate, 0);
    EXPECT_EQ(s.ground_texture_update_rate.value, 1.0);
    // A NaN does not survive the setter; it ends as 0.
    number_set(s.roost_density, std::nan(""));
    EXPECT_EQ(s.roost_density.value, 0.0);
}

TEST(app_detail, values_from_the_defaults)
{
    DetailValues d = compute_detail_values(defaults());
    // The terrain detail scale is 0.125 divided by ground_detail; with the default 70 that is
    // about 0.0017857.
    EXPECT_FLOAT_EQ(d.terrain_detail_scale, 0.125f / 70.0f);
    EXPECT_EQ(d.ground_mesh_choice, 4);        // 16x16
    // Low+High sets bits 4 and 1, giving 5.
    EXPECT_EQ(d.texture_level_mask, 5);        // Low+High
    EXPECT_EQ(d.terrain_texture_size, 1024);   // 128 << 3
    EXPECT_EQ(d.terrain_texture_update_rate, 1);
    // model_detail 50: (100 - 50) * 0.02 = 1, not above 1, so no cube.
    EXPECT_FLOAT_EQ(d.lod_scale, 1.0f);
    // (50 - 10) * 0.05 = 2, clamped to 1: 50 - 50 = 0.
    EXPECT_FLOAT_EQ(d.lod_bias, 0.0f);
    EXPECT_EQ(d.texture_levels_skipped, 1);    // 10 - 9
    EXPECT_EQ(d.texture_compress_choice, 0);
    EXPECT_EQ(d.roost_frequency, 1000);
    EXPECT_EQ(d.treadmark_limit, 100000);
    EXPECT_EQ(d.reflections_choice, 1);
    // The far distance is the near one plus 5.
    EXPECT_EQ(d.detail_distance_near, 70.0f);
    EXPECT_EQ(d.detail_distance_far, 75.0f);
    EXPECT_EQ(d.erosion_rate, 0);
    EXPECT_FALSE(d.no_vertex_arrays);
}

TEST(app_detail, model_detail_formulas)
{
    struct Case {
        double model_detail;
        float scale;
        float bias;
    };
    // The lod scale is (100 - model_detail) * 0.02, cubed only when above 1. The lod bias is 50 -
    // 50 * clamp((model_detail - 10) * 0.05, 0, 1). For 100 this gives a scale of 0, not cubed,
    // and a bias of 0.
    const Case cases[] = {
        // 75 * 0.02 = 1.5, cubed 3.375; (25 - 10) * 0.05 = 0.75: 50 - 37.5.
        {25, 3.375f, 12.5f},
        // 86 * 0.02 = 1.72, cubed 5.088448; 4 * 0.05 = 0.2: 50 - 10.
        {14, 5.088448f, 40.0f},
        // 20 * 0.02 = 0.4 stays; bias clamped at 1: 0.
        {80, 0.4f, 0.0f},
        // 100 * 0.02 = 2, cubed 8; (0 - 10) * 0.05 clamped at 0: 50.
        {0, 8.0f, 50.0f},
        {100, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Settings s = defaults();
        number_set(s.model_detail, c.model_detail);
        DetailValues d = compute_detail_values(s);
        // Streaming the model detail names the failing row.
        EXPECT_FLOAT_EQ(d.lod_scale, c.scale) << c.model_detail;
        EXPECT_FLOAT_EQ(d.lod_bias, c.bias) << c.model_detail;
    }
}

TEST(app_detail, other_settings_feed_their_values)
{
    Settings s = defaults();
    number_set(s.ground_detail, 50);
    // Each choice below is picked by its exact option text; choices_match_exact_text_only covers
    // the failures.
    choice_select(s.ground_texture_dim_new, "4096x4096");
    choice_select(s.ground_mesh_dim, "2x2");
    choice_select(s.ground_texture_levels, "ExtraLow");
    choice_select(s.texture_compress, "Always");
    choice_select(s.reflections, "No");
    number_set(s.model_texture_detail, 3);
    number_set(s.ground_texture_update_rate, 16);
    number_set(s.roost_density, 250);
    number_set(s.treadmark_limit, 1000000);
    DetailValues d = compute_detail_values(s);
    // 0.125 / 50 = 0.0025.
    EXPECT_FLOAT_EQ(d.terrain_detail_scale, 0.0025f);
    // 128 << 5 = 4096.
    EXPECT_EQ(d.terrain_texture_size, 4096);
    // The mesh choice fits the base-2 logarithm of the side: 2x2 gives 1, and the default 16x16
    // gives 4.
    EXPECT_EQ(d.ground_mesh_choice, 1);
    EXPECT_EQ(d.texture_level_mask, 8);
    // Always is option 2 and No is option 0.
    EXPECT_EQ(d.texture_compress_choice, 2);
    EXPECT_EQ(d.reflections_choice, 0);
    // 10 - 3 = 7 levels are skipped.
    EXPECT_EQ(d.texture_levels_skipped, 7);
    EXPECT_EQ(d.terrain_texture_update_rate, 16);
    EXPECT_EQ(d.roost_frequency, 250);
    EXPECT_EQ(d.treadmark_limit, 1000000);
    number_set(s.model_texture_detail, 10);
    // At 10 or above nothing is skipped, since 10 - 10 = 0.
    EXPECT_EQ(compute_detail_values(s).texture_levels_skipped, 0);
}

TEST(app_display_modes, fixed_entries_then_platform_modes)
{
    DisplayModeList list;
    // The two fixed entries come first: fullscreen with size 0x0 and a window of the size passed
    // in.
    display_modes_build(list, 800, 600);
    ASSERT_EQ(list.count, 2);
    EXPECT_STREQ(list.modes[0].text, "Default Fullscreen");
    EXPECT_EQ(list.modes[0].width, 0);
    EXPECT_EQ(list.modes[0].height, 0);
    EXPECT_STREQ(list.modes[1].text, "Windowed");
    EXPECT_EQ(list.modes[1].width, 800);
    EXPECT_EQ(list.modes[1].height, 600);

    // Enough modes to grow the list past its first capacity.
    for (int i = 0; i < 20; i++)
        display_modes_add(list, 640 + i * 64, 480 + i * 48);
    // 2 fixed entries plus 20 added make 22. The last one added, at i = 19, is 640 + 19 * 64 =
    // 1856 by 480 + 19 * 48 = 1392, named "WxH".
    ASSERT_EQ(list.count, 22);
    EXPECT_GE(list.capacity, 22);
    EXPECT_STREQ(list.modes[2].text, "640x480");
    EXPECT_STREQ(list.modes[21].text, "1856x1392");
    EXPECT_EQ(list.modes[21].width, 1856);
    // EXPECT_EQ on char pointers compares addresses. So texts must point at the same strings as
    // modes, even after the list has grown.
    for (int32_t i = 0; i < list.count; i++)
        EXPECT_EQ(list.texts[i], list.modes[i].text) << i;

    Settings s = defaults();
    // The setting borrows the list's text array, so the list is freed only after the last use of
    // video_mode.
    s.video_mode.options = list.texts;
    s.video_mode.option_count = list.count;
    EXPECT_STREQ(choice_text(s.video_mode), "Default Fullscreen");
    EXPECT_TRUE(choice_select(s.video_mode, "1856x1392"));
    EXPECT_EQ(s.video_mode.current, 21);

    display_modes_free(list);
    // Freeing resets the count and the mode pointer.
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.modes, nullptr);
}

TEST(app_messages, ring_keeps_the_newest_thousand_lines)
{
    // The message store is shared by the whole process, so each test clears it first.
    messages_clear();
    EXPECT_EQ(message_count(), 0);
    // Any index with no line behind it reads as an empty string.
    EXPECT_STREQ(message_line(0), "");
    for (int i = 0; i < 1005; i++)
        post_message("line %d", i);
    EXPECT_EQ(message_count(), 1000);
    EXPECT_STREQ(message_line(0), "line 1004");
    EXPECT_STREQ(message_line(999), "line 5");
    EXPECT_STREQ(message_line(1000), "");
    EXPECT_STREQ(message_line(-1), "");
    messages_clear();
    EXPECT_EQ(message_count(), 0);
    EXPECT_EQ(messages_visible(), 0);
}

TEST(app_messages, lines_are_cut_and_lose_their_line_feed)
{
    messages_clear();
    std::string long_text(400, 'x');
    post_message("%s", long_text.c_str());
    // A 400-character line is cut to 255 characters.
    EXPECT_EQ(strlen(message_line(0)), size_t(255));
    post_message("done\n");
    // A trailing line feed is stripped before the line is stored.
    EXPECT_STREQ(message_line(0), "done");
}

TEST(app_messages, visible_lines_grow_up_to_the_limit)
{
    messages_clear();
    // The visible count rises by one per post until it reaches the limit, and lowering the limit
    // shrinks it at once.
    messages_set_visible_limit(5);
    post_message("a");
    post_message("b");
    EXPECT_EQ(messages_visible(), 2);
    for (int i = 0; i < 10; i++)
        post_message("more");
    EXPECT_EQ(messages_visible(), 5);
    messages_set_visible_limit(3);
    EXPECT_EQ(messages_visible(), 3);
}

TEST(app_messages, spam_is_dropped_only_while_hidden)
{
    messages_clear();
    messages_set_spam_hidden(true);
    // Lines starting with "[SPAM]" are dropped before they are stored, but only while hiding is
    // on.
    post_message("[SPAM] buy now");
    EXPECT_EQ(message_count(), 0);
    messages_set_spam_hidden(false);
    post_message("[SPAM] buy now");
    EXPECT_EQ(message_count(), 1);
}

TEST(app_messages, every_line_reaches_the_log)
{
    // mkstemp needs a writable array whose name ends in six X characters, which it replaces.
    char path[] = "/tmp/sl_messages_logXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // The log reads its target file from this variable.
    setenv("KORU_LOGFILE", path, 1);
    koru_log_restart();  // earlier tests in this process may have decided already
    messages_clear();
    post_message("plain");
    post_message("with line feed\n");
    post_message("\x1b[31mred");
    koru_log(nullptr);

    FILE* file = fopen(path, "rb");
    ASSERT_NE(file, nullptr);
    std::string text;
    char buffer[4096];
    size_t n;
    // The log file is read in chunks, so the whole file is read whatever its size.
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    fclose(file);
    remove(path);
    // Each logged line ends with "] " followed by the message.
    EXPECT_NE(text.find("] plain\n"), std::string::npos) << text;
    EXPECT_NE(text.find("] with line feed\n"), std::string::npos) << text;
    // A message that already ends in a line feed is not given a second one.
    EXPECT_EQ(text.find("with line feed\n\n"), std::string::npos) << text;
    // A line carrying an escape sequence gets \x1b[0m appended before its line feed.
    EXPECT_NE(text.find("] \x1b[31mred\x1b[0m\n"), std::string::npos) << text;
}
