// The track list from real folders and archives, and from the generated
// release.
#include "race/track_list.h"

#include "../files/file_test_support.h"
#include "files/folders.h"
#include "race/status.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

class TrackList : public FileLayerTest {
protected:
    void TearDown() override
    {
        free_tracks();
        track_list_set_verbose(false);
        FileLayerTest::TearDown();
    }

    std::vector<std::pair<std::string, std::string>> listed() const
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (int i = 0; i < track_count(); i++)
            out.emplace_back(track_folder(i), track_display_name(i));
        return out;
    }
};

}  // namespace

TEST_F(TrackList, EveryStoredFormOfTheTerrainMakesATrackNamedByItsDesc)
{
    // Tracks in the data folder, the home folder and an archive; the terrain
    // in each of its four spellings; descs loose, compressed and missing.
    write_file(data + "b_track/terrain.hf", "x");
    write_file(data + "b_track/desc", "zebra Run\r\nsecond line");
    write_file(data + "a/terrain.hf.gz.scram", "x");
    write_file(data + "C/terrain.hf.scram", "x");
    write_file(data + "C/desc.gz", gzip_of(std::string("Alpine\0junk", 11)));
    write_file(data + "d/terrain.hf.gz", "x");
    write_file(data + "d/terrain.hf", "x");
    write_file(data + "d/desc", "beta\nline two");
    write_file(home + "nested/deep/terrain.hf", "x");
    write_file(home + "nested/deep/desc", "Mud Pit");
    write_file(data + "f/terrain.hf", "x");
    write_file(data + "f/desc", "\nthe name is the empty first line");
    write_file(data + "zzzz.saf",
               make_archive({{"arch/terrain.hf", "x"}, {"arch/desc", "Archive Track\n"}}));
    // Not tracks: other names, and a terrain outside any folder.
    write_file(data + "terrain.hf", "x");
    write_file(data + "g/terrain.hf.bak", "x");
    write_file(data + "g/xterrain.hf", "x");
    write_file(data + "g/terrain.hfx", "x");

    track_list_set_verbose(true);
    uint32_t calls_before = g_status.keep_alive_calls;
    EXPECT_TRUE(scan_tracks());

    // By display name with letter case folded: plain byte order would put
    // "Alpine" and "Mud Pit" before "a" and "beta".
    std::vector<std::pair<std::string, std::string>> expected = {
        {"f", ""},
        {"a", "a"},
        {"C", "Alpine"},
        {"arch", "Archive Track"},
        {"d", "beta"},
        {"nested/deep", "Mud Pit"},
        {"b_track", "zebra Run"},
    };
    EXPECT_EQ(listed(), expected);
    EXPECT_EQ(g_status.keep_alive_calls - calls_before, 7u) << "one keep-alive per folder";

    EXPECT_EQ(track_find("NESTED/Deep"), 5);
    EXPECT_EQ(track_find("c"), 2);
    EXPECT_EQ(track_find("g"), -1);
    EXPECT_EQ(track_find(nullptr), -1);
    EXPECT_EQ(track_folder(7), nullptr);
    EXPECT_EQ(track_display_name(-1), nullptr);

    std::string log = log_text();
    EXPECT_NE(log.find("C -> Alpine\n"), std::string::npos);
    EXPECT_NE(log.find("nested/deep -> Mud Pit\n"), std::string::npos);

    free_tracks();
    EXPECT_EQ(track_count(), 0);
}

TEST_F(TrackList, OneFolderInTwoSpellingsIsOneTrack)
{
    // The file index ignores letter case, so these are the same folder.
    write_file(data + "Hills/terrain.hf", "x");
    write_file(home + "hills/terrain.hf.gz", "x");
    write_file(data + "Hills/desc", "Hills");
    EXPECT_TRUE(scan_tracks());
    ASSERT_EQ(track_count(), 1);
    EXPECT_STREQ(track_display_name(0), "Hills");
}

TEST_F(TrackList, NoTerrainNoTracks)
{
    write_file(data + "readme/desc", "Not a track");
    EXPECT_FALSE(scan_tracks());
    EXPECT_EQ(track_count(), 0);
}

class ReleaseTrackList : public TrackList {
protected:
    void SetUp() override
    {
        TrackList::SetUp();
        setenv("SL_HOME", SL_BUILD_DIR, 1);
        search_folders_reset();
    }
};

TEST_F(ReleaseTrackList, FindsHillside)
{
    EXPECT_TRUE(scan_tracks());
    int i = track_find("hillside");
    ASSERT_GE(i, 0);
    EXPECT_STREQ(track_folder(i), "hillside");
    EXPECT_STREQ(track_display_name(i), "Hillside");
}

TEST_F(ReleaseTrackList, ListsBothTracksOfTheRelease)
{
    EXPECT_TRUE(scan_tracks());
    ASSERT_EQ(track_count(), 2);
    int i = track_find("stadium");
    ASSERT_GE(i, 0);
    EXPECT_STREQ(track_folder(i), "stadium");
    EXPECT_STREQ(track_display_name(i), "Stadium Supercross");
    EXPECT_NE(i, track_find("hillside"));
}
