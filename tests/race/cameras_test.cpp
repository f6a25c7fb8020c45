// The "cameras" file: cameras assembled from the lines before "addcamera",
// the checkpoint-to-camera table, and lines that do not count.
#include "scenery_test_support.h"

#include "race/scenery.h"

#include <map>

namespace {

using CamerasFile = SceneryTest;

// y is a height above the ground; a camera with no fov or autofovsize line before it gets 90 and
// 0.
struct Expected {
    float x, y, z, fov, auto_fov_size;
};

TEST_F(CamerasFile, EachCameraTakesOnlyTheLinesBeforeIt)
{
    // fov and autofovsize apply only to the next addcamera, then fall back to 90 and 0. A gate
    // line points its checkpoints at the next camera added, and a later gate line overrides an
    // earlier one. A list ends at its first word, negative number, fraction or number past 1023.
    struct {
        const char* what;
        const char* text;
        std::vector<Expected> cameras;
        // Maps a checkpoint to a camera index; any checkpoint left out is expected to hold -1.
        std::map<int, int> gates;  // every other checkpoint has no camera
    } cases[] = {
        {"a fov before the second camera changes only that one",
         "addcamera 4 2 8\nfov 45\nautofovsize 12\naddcamera 16 0 16\naddcamera 1 1 1\n",
         {{4, 2, 8, 90, 0}, {16, 0, 16, 45, 12}, {1, 1, 1, 90, 0}},
         {}},
        {"a gate list before the first camera",
         "gate 3 4 5\naddcamera 0 0 0\n",
         {{0, 0, 0, 90, 0}},
         {{3, 0}, {4, 0}, {5, 0}}},
        {"gates point at the camera that follows them",
         "gate 0\naddcamera 1 0 1\ngate 1 2\ngate 7\naddcamera 2 0 2\n",
         {{1, 0, 1, 90, 0}, {2, 0, 2, 90, 0}},
         {{0, 0}, {1, 1}, {2, 1}, {7, 1}}},
        {"a later gate line takes a checkpoint over",
         "gate 4\naddcamera 1 0 1\ngate 4\naddcamera 2 0 2\n",
         {{1, 0, 1, 90, 0}, {2, 0, 2, 90, 0}},
         {{4, 1}}},
        {"the list stops at a word or a number past the table",
         "gate 1 2 x 3\ngate 1023 1024 6\ngate -1 8\ngate 9 2.5 10\naddcamera 0 0 0\n",
         {{0, 0, 0, 90, 0}},
         {{1, 0}, {2, 0}, {1023, 0}, {9, 0}}},
        {"gates after the last camera have none",
         "addcamera 0 0 0\ngate 5 6\n",
         {{0, 0, 0, 90, 0}},
         {}},
        {"negative values count by their size",
         "fov -30\nautofovsize -2.5\naddcamera 0 0 0\n",
         {{0, 0, 0, 30, 2.5f}},
         {}},
        {"values that are not numbers or too large are ignored",
         "fov nan\nautofovsize inf\nfov 1e30\naddcamera 0 0 0\naddcamera nan 0 0\naddcamera 2e6 0 0\n",
         {{0, 0, 0, 90, 0}},
         {}},
        {"other lines are ignored, blanks before a command are not",
         "# cameras\n\n  fov 60\nfovy 20\naddcamera 1 2\ncamera 1 2 3\n\taddcamera 5 5 5\n",
         {{5, 5, 5, 60, 0}},
         {}},
        {"no file contents", "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new table for each case. Blanks or a tab before a command are allowed, while comments,
        // unknown words and addcamera with two numbers are skipped, so "  fov 60" reaches the
        // tab-indented camera.
        scenery_reset();
        // An empty file still counts as read.
        ASSERT_TRUE(read_cameras(track_file("cameras", c.text).c_str(), slope(), 0));
        ASSERT_EQ(g_scenery.cameras.size(), c.cameras.size());
        for (size_t i = 0; i < c.cameras.size(); i++) {
            const TrackCamera& got = g_scenery.cameras[i];
            const Expected& e = c.cameras[i];
            EXPECT_FLOAT_EQ(got.position[0], e.x) << i;
            EXPECT_FLOAT_EQ(got.position[1], ground(e.x, e.z) + e.y) << i << ": above the ground";
            EXPECT_FLOAT_EQ(got.position[2], e.z) << i;
            // The file gives no yaw or pitch, so both stay 0.
            EXPECT_EQ(got.yaw, 0.0f);
            EXPECT_EQ(got.pitch, 0.0f);
            // A negative fov or autofovsize counts by its size, so -30 gives 30. nan, inf and 1e30
            // leave the defaults, and addcamera with nan or 2e6 makes no camera.
            EXPECT_FLOAT_EQ(got.fov, e.fov) << i;
            EXPECT_FLOAT_EQ(got.auto_fov_size, e.auto_fov_size) << i;
        }
        // Every entry of the table is checked, both directly and through camera_for_checkpoint, so
        // stray entries are caught too.
        for (int checkpoint = 0; checkpoint < kGateCameraEntries; checkpoint++) {
            auto found = c.gates.find(checkpoint);
            int expected = found == c.gates.end() ? -1 : found->second;
            EXPECT_EQ(g_scenery.gate_camera[checkpoint], expected) << "checkpoint " << checkpoint;
            EXPECT_EQ(camera_for_checkpoint(checkpoint), expected) << "checkpoint " << checkpoint;
        }
    }
}

TEST_F(CamerasFile, CheckpointsOutsideTheTableHaveNoCamera)
{
    // 1023 is the last entry of the table; -1 and 1024 lie outside it and give -1.
    read_cameras(track_file("cameras", "gate 0 1023\naddcamera 0 0 0\n").c_str(), slope(), 0);
    EXPECT_EQ(camera_for_checkpoint(0), 0);
    EXPECT_EQ(camera_for_checkpoint(1023), 0);
    EXPECT_EQ(camera_for_checkpoint(-1), -1);
    EXPECT_EQ(camera_for_checkpoint(1024), -1);
    scenery_reset();
    EXPECT_EQ(camera_for_checkpoint(0), -1) << "a new track starts without cameras";
}

TEST_F(CamerasFile, CountsAndLinesAreBounded)
{
    // The end of a line too long to read is not a line of its own.
    std::string text = "#" + std::string(9000, ' ') + "addcamera 1 0 1\n";
    text += "gate " + std::string(20000, '1') + "\n";  // a number far too long
    text += "addcamera 2 0 2\n";
    read_cameras(track_file("cameras", text).c_str(), slope(), 0);
    // Only the camera on the third line is made, and the over-long gate number sets no entry.
    ASSERT_EQ(g_scenery.cameras.size(), 1u);
    EXPECT_FLOAT_EQ(g_scenery.cameras[0].position[0], 2.0f);
    for (int checkpoint = 0; checkpoint < kGateCameraEntries; checkpoint++)
        ASSERT_EQ(g_scenery.gate_camera[checkpoint], -1) << checkpoint;

    scenery_reset();
    text.clear();
    // Three more cameras than the limit; the extra ones are dropped.
    for (int i = 0; i < kMaxTrackCameras + 3; i++)
        text += "addcamera 1 0 1\n";
    read_cameras(track_file("cameras", text).c_str(), slope(), 0);
    EXPECT_EQ(g_scenery.cameras.size(), size_t(kMaxTrackCameras));
}

TEST_F(CamerasFile, TheCountIsLoggedWhenVerbose)
{
    std::string path = track_file("cameras", "addcamera 1 0 1\naddcamera 2 0 2\n");
    // With the last argument 0, nothing is logged about the count; with 1, the count is logged.
    read_cameras(path.c_str(), slope(), 0);
    EXPECT_EQ(log_text().find("cameras found"), std::string::npos);
    scenery_reset();
    read_cameras(path.c_str(), slope(), 1);
    EXPECT_NE(log_text().find("2 cameras found\n"), std::string::npos);
    scenery_reset();
    // A missing file makes the read fail and leaves no cameras.
    EXPECT_FALSE(read_cameras("@t/none", slope(), 0));
    EXPECT_TRUE(g_scenery.cameras.empty());
}

}  // namespace
