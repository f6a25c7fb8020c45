// The start-up lists: skins, demos, display modes, the fixed-file check and
// the track choice, from name lists and from real folders.
#include "app/skin_lists.h"
#include "app/start_lists.h"

#include "../files/file_test_support.h"
#include "files/digest.h"
#include "files/file_index.h"
#include "files/folders.h"
#include "platform/log.h"
#include "race/status.h"
#include "race/track_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// Flattens a skin list into strings for comparison, taking either the display names or the texture
// names; a null entry, such as the texture of the leading "default" entry, becomes "(none)" so it
// can sit in a std::vector<std::string>.
std::vector<std::string> entries(const SkinList& list, bool textures)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.count; i++) {
        const char* s = textures ? list.textures[i] : list.names[i];
        out.push_back(s ? s : "(none)");
    }
    return out;
}

// Fixture for the tests that touch real folders; TearDown releases the track list that scan_tracks
// fills in TrackChoice, so no later test starts with tracks loaded, and only then runs the base
// teardown.
class app_start_lists : public FileLayerTest {
protected:
    void TearDown() override
    {
        free_tracks();
        FileLayerTest::TearDown();
    }
};

}  // namespace

// By these cases a name qualifies when its base name, after any folders, starts with the prefix
// exactly (letter case included) and ends in ".png" or ".png.scram", unless the part before the
// extension ends in "_norm" or "_spec"; "rider_body-.png" qualifies with an empty colour.
TEST(app_skin_lists, WhichNamesAreSkins)
{
    struct Case {
        const char* name;
        const char* prefix;
        bool expected;
    };
    const Case cases[] = {
        {"rider_body-red.png", "rider_body-", true},
        {"skins/rider_body-red.png", "rider_body-", true},
        {"wheels-gold.png.scram", "wheels-", true},
        {"rider_body-red_norm.png", "rider_body-", false},
        {"rider_body-red_spec.png", "rider_body-", false},
        {"rider_body-red_norm.png.scram", "rider_body-", false},
        {"rider_body-red_spec.png.scram", "rider_body-", false},
        {"rider_body-red.png.gz", "rider_body-", false},
        {"rider_body-red.jpg", "rider_body-", false},
        {"rider_body-red.scram", "rider_body-", false},
        {"Rider_body-red.png", "rider_body-", false},  // letter case counts
        {"rider_body-/x.png", "rider_body-", false},    // the base name must start so
        {"my_rider_body-red.png", "rider_body-", false},
        {"rider_head-red.png", "rider_body-", false},
        {"rider_body-.png", "rider_body-", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(skin_name_qualifies(c.name, c.prefix), c.expected) << c.name;
}

// The built list always opens with "default" and a null texture, then adds one entry per
// qualifying name in index order, named by the text between prefix and extension and textured by
// "@" plus the index path without ".scram".
TEST(app_skin_lists, BuiltFromTheIndexNames)
{
    const char* names[] = {
        "a/rider_body-blue.png.scram", "rider_body-red.png", "rider_body-red_norm.png",
        "wheels-gold.png",             "x/rider_body-green.png", nullptr,
    };
    SkinList list{};
    skin_list_build(list, kRiderBodyPrefix, names);
    EXPECT_EQ(entries(list, false),
              (std::vector<std::string>{"default", "blue", "red", "green"}));
    EXPECT_EQ(entries(list, true),
              (std::vector<std::string>{"(none)", "@a/rider_body-blue.png", "@rider_body-red.png",
                                        "@x/rider_body-green.png"}));
    // A fresh build selects entry 0, the "default" entry.
    EXPECT_EQ(list.current, 0);
    // Selection is by display name: "red" is the third entry, index 2.
    EXPECT_TRUE(skin_list_select(list, "red"));
    EXPECT_EQ(list.current, 2);
    // An unknown name reports false and leaves the earlier selection in place.
    EXPECT_FALSE(skin_list_select(list, "purple"));
    EXPECT_EQ(list.current, 2);

    // Rebuilding starts again from "default".
    skin_list_build(list, kWheelsPrefix, names);
    // The wheels prefix keeps only "wheels-gold.png" from the same names, and current goes back to
    // 0.
    EXPECT_EQ(entries(list, false), (std::vector<std::string>{"default", "gold"}));
    EXPECT_EQ(list.current, 0);
    skin_list_free(list);
    EXPECT_EQ(list.count, 0);

    // A null name list still yields the lone "default" entry.
    skin_list_build(list, kRiderHeadPrefix, nullptr);
    EXPECT_EQ(entries(list, false), (std::vector<std::string>{"default"}));
    skin_list_free(list);
}

// Start-up selects in each list the picture the bike setup names; the setup
// keeps texture names, which may differ from the index's in letter case.
TEST_F(app_start_lists, TheSetupsPicturesAreSelected)
{
    // Two of these are bike pictures, but only "yz250fv2014-black.png" matches the prefix of the
    // model built below, so the bike list holds default and black.
    const char* names[] = {
        "rider_body-red.png",       "skins/rider_body-tartan.png", "rider_head-star.png",
        "wheels-gold.png.scram",    "yz250fv2014-black.png",       "crf450v2017-red.png",
        nullptr,
    };
    // Reads the display name of whichever entry the list has selected.
    auto shown = [](const SkinList& list) { return std::string(list.names[list.current]); };
    struct Case {
        const char* what;
        SkinChoice choice;
        const char* rider_body;
        const char* rider_head;
        const char* bike;
        const char* wheels;
        const char* logged;  // the line about a picture not found, or null
    };
    // Empty and null names leave every list on "default" without a log line; a setup name matches
    // an entry whatever its letter case; a name with no entry leaves "default" selected and logs
    // one line naming the picture.
    const Case cases[] = {
        {"nothing chosen", {"", "", "", ""}, "default", "default", "default", "default", nullptr},
        {"null names", {nullptr, nullptr, nullptr, nullptr}, "default", "default", "default",
         "default", nullptr},
        {"one of each",
         {"@skins/rider_body-tartan.png", "@rider_head-star.png", "@yz250fv2014-black.png",
          "@wheels-gold.png"},
         "tartan", "star", "black", "gold", nullptr},
        {"letter case of the setup", {"@RIDER_BODY-red.png", "", "", ""}, "red", "default",
         "default", "default", nullptr},
        {"another bike's graphics", {"", "", "@crf450v2017-red.png", ""}, "default", "default",
         "default", "default",
         "] The bike graphics @crf450v2017-red.png of the bike setup is not among the pictures; "
         "the list shows default\n"},
        {"a picture that is gone", {"", "", "", "@wheels-gone.png"}, "default", "default", "default",
         "default",
         "] The wheel graphics @wheels-gone.png of the bike setup is not among the pictures; the "
         "list shows default\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restarting the log per case keeps one case's "not found" line from satisfying or failing
        // the next case's check.
        koru_log_restart();
        SkinLists lists{};
        // The model name chooses the bike prefix through bike_skin_prefix, here "yz250fv2014-".
        skin_lists_build(lists, "yz250f(2017)", names);
        ASSERT_EQ(lists.bikes.count, 2);
        skin_lists_select(lists, c.choice);
        EXPECT_EQ(shown(lists.rider_bodies), c.rider_body);
        EXPECT_EQ(shown(lists.rider_heads), c.rider_head);
        EXPECT_EQ(shown(lists.bikes), c.bike);
        EXPECT_EQ(shown(lists.wheels), c.wheels);
        std::string log = log_text();
        // The expected line starts at "]", so whatever the log writes before the bracket does not
        // affect the match.
        if (c.logged)
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("is not among the pictures"), std::string::npos) << log;
        skin_lists_free(lists);
    }
}

// Several models share one prefix, for example "rs50cr" and "cr125" both map to "cr125-"; an
// unknown or null model gives null rather than an empty prefix.
TEST(app_skin_lists, BikePrefixes)
{
    EXPECT_STREQ(bike_skin_prefix("yz250f(2017)"), "yz250fv2014-");
    EXPECT_STREQ(bike_skin_prefix("rs50cr"), "cr125-");
    EXPECT_STREQ(bike_skin_prefix("cr125"), "cr125-");
    EXPECT_STREQ(bike_skin_prefix("crf450(2016)"), "crf450v2013-");
    EXPECT_STREQ(bike_skin_prefix("rmz450(2011)"), "rmz450-");
    EXPECT_EQ(bike_skin_prefix("bogus"), nullptr);
    EXPECT_EQ(bike_skin_prefix(nullptr), nullptr);
}

// The build adds two fixed entries, with the windowed one carrying the given size; the platform
// modes end at an all-zero entry, and only those with the first mode's depth, 32 here, are kept in
// their given order, so 800x600 at 16 is dropped.
TEST(app_platform_display_modes, PlatformModesOfTheFirstModesDepth)
{
    const KoruDisplayMode modes[] = {
        {1920, 1080, 32}, {1280, 720, 32}, {800, 600, 16}, {1024, 768, 32}, {0, 0, 0},
    };
    DisplayModeList list{};
    display_modes_build(list, 640, 480);
    display_modes_add_platform(list, modes);
    std::vector<std::string> texts(list.texts, list.texts + list.count);
    EXPECT_EQ(texts, (std::vector<std::string>{"Default Fullscreen", "Windowed", "1920x1080",
                                               "1280x720", "1024x768"}));
    // Index 4 is the third kept platform mode, after the two fixed entries and 1920x1080 and
    // 1280x720.
    EXPECT_EQ(list.modes[4].width, 1024);
    EXPECT_EQ(list.modes[4].height, 768);
    // Entry 1, "Windowed", keeps the 640x480 passed to the build.
    EXPECT_EQ(list.modes[1].width, 640);
    display_modes_free(list);

    // A display that cannot be asked offers nothing beyond the two entries.
    const KoruDisplayMode none[] = {{0, 0, 0}};
    // Reusing the list after display_modes_free starts again from the two fixed entries.
    display_modes_build(list, 640, 480);
    display_modes_add_platform(list, none);
    EXPECT_EQ(list.count, 2);
    display_modes_free(list);
}

TEST(app_demo_list, SortedWithDisplayNamesAndTheFirstTwentyInTheMenu)
{
    // Only ".sldemo" names under "demos/", subfolders included, are demos; "demos/x.txt",
    // "other/c.sldemo", the top-level "demos.sldemo" and the ".gz" name are left out, so with the
    // 25 added names the count is 3 + 25 = 28.
    std::vector<std::string> storage = {"demos/b.sldemo", "demos/A run.sldemo", "demos/x.txt",
                                        "other/c.sldemo", "demos/sub/d.sldemo", "demos.sldemo",
                                        "demos/e.sldemo.gz"};
    for (int i = 0; i < 25; i++)
        storage.push_back("demos/z" + std::to_string(100 + i) + ".sldemo");
    std::vector<const char*> names;
    for (const std::string& s : storage)
        names.push_back(s.c_str());
    names.push_back(nullptr);

    DemoList list{};
    // The name array must end with nullptr, as pushed above; false turns off the per-demo log
    // lines.
    demo_list_build(list, names.data(), false);
    ASSERT_EQ(list.count, 28);
    // The display name is the base name without folders or ".sldemo", so "demos/sub/d.sldemo"
    // shows as "d".
    EXPECT_STREQ(list.files[0], "demos/A run.sldemo");
    EXPECT_STREQ(list.names[0], "A run");
    EXPECT_STREQ(list.files[1], "demos/b.sldemo");
    EXPECT_STREQ(list.files[2], "demos/sub/d.sldemo");
    EXPECT_STREQ(list.names[2], "d");
    EXPECT_STREQ(list.names[27], "z124");
    // The menu takes the first kDemoMenuSize display names in list order: "A run", "b" and "d"
    // fill slots 0 to 2, and z100 to z116 fill slots 3 to 19.
    EXPECT_EQ(list.menu_count, kDemoMenuSize);
    EXPECT_STREQ(list.menu[19], "z116");
    demo_list_free(list);
    EXPECT_EQ(list.count, 0);

    // With no demos both the list and the menu are empty.
    const char* no_demos[] = {"hillside/terrain.hf", nullptr};
    demo_list_build(list, no_demos, false);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.menu_count, 0);
}

TEST_F(app_start_lists, DemoListLogsEachDemoWhenVerbose)
{
    const char* names[] = {"demos/second.sldemo", "demos/first.sldemo", nullptr};
    DemoList list{};
    // Verbose mode logs "file -> name" for each demo; the names are given in reverse here, so the
    // order check shows the lines follow the sorted list.
    demo_list_build(list, names, true);
    demo_list_free(list);
    std::string log = log_text();
    size_t first = log.find("] demos/first.sldemo -> first\n");
    size_t second = log.find("] demos/second.sldemo -> second\n");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_NE(second, std::string::npos) << log;
    EXPECT_LT(first, second);
}

TEST_F(app_start_lists, FixedFileDigestCoversThePresentFilesInOrder)
{
    char hex[41];
    // With none of the fixed files present the digest equals the RIPEMD-160 of zero bytes.
    fixed_files_digest(hex);
    char empty[41];
    ripemd160_hex("", 0, empty);
    EXPECT_STREQ(hex, empty);

    // Two of the seven, one loose in the home folder and one in the data
    // folder; the missing ones add nothing.
    write_file(data + "generic_fork_lower.shp", "fork lower");
    write_file(home + "generic_frame.shp", "frame");
    write_file(data + "rear_wheel.shp", "rear");
    fixed_files_digest(hex);
    // The contents join in the fixed list's order, frame before fork lower before rear, whichever
    // folder each came from.
    std::string joined = "frame" + std::string("fork lower") + "rear";
    char expected[41];
    ripemd160_hex(joined.data(), joined.size(), expected);
    EXPECT_STREQ(hex, expected);

    // Neither these nor no files at all are the stock shapes.
    EXPECT_FALSE(fixed_files_digest_accepted(hex));
    EXPECT_FALSE(fixed_files_digest_accepted(empty));
}

// The stock shapes come out of the data release the build made, read as the
// game reads them; loose files in the home folder stand in for a player's
// own copies, which override the release's.
TEST_F(app_start_lists, TheStockShapesAreAcceptedWhateverTheirLineEndsAndChangedOnesAreNot)
{
    // Pointing SL_HOME at the build directory and resetting the search folders makes the index
    // below find the data release the build produced.
    setenv("SL_HOME", SL_BUILD_DIR, 1);
    search_folders_reset();
    file_index_build();
    std::vector<std::string> stock;
    for (const char* name : kFixedFiles) {
        // Each fixed file is read through the index, and every one must be present and non-empty
        // for the cases below to mean anything.
        std::optional<std::string> text = read_data(name);
        ASSERT_TRUE(text && !text->empty()) << name;
        stock.push_back(*text);
    }
    // Replaces each '\n' with the given ending, leaving all other bytes as they are.
    auto line_ends = [&](const std::string& text, const std::string& end) {
        std::string out;
        for (char c : text)
            out += c == '\n' ? end : std::string(1, c);
        return out;
    };
    auto all_with = [&](const std::string& end) {
        std::vector<std::string> files;
        for (const std::string& text : stock)
            files.push_back(line_ends(text, end));
        return files;
    };
    std::vector<std::string> changed = stock;
    // Flips the character after the first '.' in the last file to '1' or '2', whichever it is not,
    // so exactly one byte differs from the stock.
    size_t digit = changed[kFixedFileCount - 1].find('.') + 1;
    changed[kFixedFileCount - 1][digit] = changed[kFixedFileCount - 1][digit] == '1' ? '2' : '1';
    std::vector<std::string> mixed = stock;
    mixed[0] = line_ends(stock[0], "\r\n");
    std::vector<std::string> emptied = stock;
    // Leaves the fourth file present but with no bytes.
    emptied[3].clear();

    struct Case {
        const char* what;
        std::vector<std::string> home;  // loose copies of the seven; none when empty
        bool accepted;
    } cases[] = {
        {"the release as shipped", {}, true},
        {"the stock bytes as loose files", stock, true},
        {"every file with \"\\r\\n\" line ends", all_with("\r\n"), true},
        {"every file with \"\\r\" line ends", all_with("\r"), true},
        {"one digit changed", changed, false},
        {"one file's line ends converted, the others not", mixed, false},
        {"one file empty", emptied, false},
        {"a blank line added", all_with("\n\n"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < kFixedFileCount; i++) {
            // The home copy's path drops the first character of each fixed name.
            std::string path = home + (kFixedFiles[i] + 1);
            // Removing the previous case's copies makes a case with no home list read the release
            // again.
            std::filesystem::remove(path);
            if (!c.home.empty())
                write_file(path, c.home[size_t(i)]);
        }
        char hex[41];
        fixed_files_digest(hex);
        std::string joined;
        for (int i = 0; i < kFixedFileCount; i++)
            joined += c.home.empty() ? stock[size_t(i)] : c.home[size_t(i)];
        char expected[41];
        ripemd160_hex(joined.data(), joined.size(), expected);
        // The digest must equal the hash of the home copies joined in list order, which holds only
        // if home copies win over the release's.
        ASSERT_STREQ(hex, expected) << "the check reads the home folder's copies first";
        // Stock bytes are accepted with any one line ending used in every file, "\n", "\r\n" or
        // "\r", while a changed byte, a mix of endings, an empty file or doubled line ends are
        // rejected.
        EXPECT_EQ(fixed_files_digest_accepted(hex), c.accepted);
    }
}

TEST_F(app_start_lists, TrackChoice)
{
    write_file(data + "alpha/terrain.hf", "x");
    write_file(data + "beta/terrain.hf", "x");
    write_file(data + "gamma/terrain.hf", "x");
    file_index_build();
    // Each folder holding a "terrain.hf" counts as a track, giving alpha, beta and gamma.
    ASSERT_TRUE(scan_tracks());
    ASSERT_EQ(track_count(), 3);
    auto chosen = [](const char* start, const char* setting) {
        return std::string(track_folder(choose_start_track(start, setting)));
    };
    // The start name wins over the setting and matches ignoring letter case; without one the
    // setting is used; an unknown name in either falls back to the first track, alpha, even when
    // the setting would have matched.
    EXPECT_EQ(chosen("gamma", nullptr), "gamma");
    EXPECT_EQ(chosen("GAMMA", "beta"), "gamma");
    EXPECT_EQ(chosen(nullptr, "beta"), "beta");
    EXPECT_EQ(chosen(nullptr, nullptr), "alpha");
    EXPECT_EQ(chosen(nullptr, "nowhere"), "alpha");
    EXPECT_EQ(chosen("nowhere", "beta"), "alpha");

    // A start track that is no folder says which folders there are.
    EXPECT_EQ(start_track_not_found("gama", choose_start_track("gama", "beta")),
              "No track folder \"gama\"; the track folders are: alpha, beta, gamma; starting "
              "alpha instead\n");
    // The message is empty when the start name matched, or when no start name was given, whatever
    // became of the setting.
    EXPECT_EQ(start_track_not_found("GAMMA", choose_start_track("GAMMA", nullptr)), "");
    EXPECT_EQ(start_track_not_found(nullptr, choose_start_track(nullptr, "nowhere")), "");
}

// Start-up's build of the file index keeps the busy indicator going: once
// per folder of a large home folder (and per archive), each time draining
// the window's events.
TEST_F(app_start_lists, TheFileIndexBuildKeepsTheBusyIndicatorGoing)
{
    const int folders = 300;
    for (int i = 0; i < folders; i++)
        write_file(home + "many/f" + std::to_string(i) + "/file.txt", "x");
    write_file(data + "a.saf", make_archive({{"in/archive.txt", "y"}}));
    // Counting the difference of the keep-alive counter isolates the ticks from this one build.
    uint32_t before = g_status.keep_alive_calls;
    // Returns the index's names as a null-terminated array, walked below.
    const char* const* names = file_index_build_with_progress();
    uint32_t ticks = g_status.keep_alive_calls - before;
    // The home folder, "many", its 300 folders, the data folder, the archive.
    EXPECT_GE(ticks, uint32_t(folders + 4));
    int listed = 0;
    // Each numbered folder holds one "file.txt", so exactly 300 names end that way.
    for (const char* const* n = names; *n; n++)
        listed += std::string(*n).ends_with("/file.txt");
    EXPECT_EQ(listed, folders);
    // Names inside the archive are indexed as if they were loose files.
    EXPECT_TRUE(file_index_exists("in/archive.txt"));

    // The hook belongs to that one build: an index built again later (as
    // the tests do) ticks nothing.
    search_folders_reset();
    before = g_status.keep_alive_calls;
    file_index_build();
    EXPECT_EQ(g_status.keep_alive_calls, before);
}
