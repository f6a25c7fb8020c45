// The "flaggers" file: the start flag man, the lap board and the extra flag
// men as billboards, clamped checkpoints, and where a bad record stops.
#include "scenery_test_support.h"

#include "race/scenery.h"

namespace {

using FlaggersFile = SceneryTest;

// The starter record: the point it stands at, the point it walks to, then size, aspect, walk time
// and five pictures. The middle coordinate is a height above the ground, so 0 puts the billboard
// on the ground (checked below).
const std::string kStarter = "[ 8 0 8 ] [ 12 0.5 8 ] 6 0.5 2.5 s1.png s2.png s3.png s4.png s5.png\n";
// The lap board record: one point whose middle coordinate lifts it above the ground (1 here,
// checked below), then size, aspect and four pictures, the first of which the billboard shows.
const std::string kLapBoard = "[ 16 1 4 ] 4 1 normal.png half.png last.png done.png\n";

// Gives an empty string for a number with no name, so a comparison fails with a readable message
// instead of building a string from null.
std::string name_of(int32_t number)
{
    const char* name = scenery_name(number);
    return name ? name : "";
}

TEST_F(FlaggersFile, EveryFlagManIsABillboard)
{
    // Billboards already in the list push the flag men back: the starter takes index 3, the lap
    // board 4, and the extras 5 and 6.
    reserve_billboards(3);  // the flying dirt comes first
    // Each extra record is a point, size, aspect, four checkpoints and two pictures. The second
    // record reuses "idle.png" to show that a repeated name maps to the same number.
    std::string path = track_file("flaggers", kStarter + kLapBoard +
                                                  "[ 20 0 20 ] 5 0.75 -5 3 12 0 idle.png wave.png\n"
                                                  "[ 24 0 20 ] 5 0.75 9 9 -1 1 idle.png wave2.png\n");
    // Ten checkpoints, so only 0 to 9 name a real one.
    ASSERT_TRUE(read_flaggers(path.c_str(), slope(), 10));
    const Flaggers& f = g_scenery.flaggers;
    const auto& b = g_scenery.billboards;
    // The three reserved billboards, plus one each for the starter, the lap board and both extras.
    ASSERT_EQ(b.size(), 3u + 4u);
    // 3 reserved + 4 flag men = 7: whatever billboards the file adds next are numbered from here.
    EXPECT_EQ(g_scenery.first_file_billboard, 7) << "the file's billboards come after the flag men";

    ASSERT_TRUE(f.has_starter);
    EXPECT_EQ(f.starter.billboard, 3);
    EXPECT_EQ(std::vector<float>(f.starter.from, f.starter.from + 3), (std::vector<float>{8, 0, 8}));
    EXPECT_EQ(std::vector<float>(f.starter.to, f.starter.to + 3), (std::vector<float>{12, 0.5f, 8}));
    EXPECT_FLOAT_EQ(f.starter.walk_time, 2.5f);
    for (int i = 0; i < kStartFlaggerPictures; i++)
        EXPECT_EQ(name_of(f.starter.pictures[i]), "s" + std::to_string(i + 1) + ".png");
    EXPECT_FLOAT_EQ(b[3].position[1], ground(8, 8)) << "at the first point, on the ground";
    EXPECT_FLOAT_EQ(b[3].size, 6.0f);
    EXPECT_FLOAT_EQ(b[3].aspect, 0.5f);
    EXPECT_EQ(name_of(b[3].picture), "s1.png");

    ASSERT_TRUE(f.has_lap_board);
    EXPECT_EQ(f.lap_board.billboard, 4);
    EXPECT_EQ(name_of(f.lap_board.pictures[3]), "done.png");
    EXPECT_FLOAT_EQ(b[4].position[1], ground(16, 4) + 1.0f);
    EXPECT_EQ(name_of(b[4].picture), "normal.png");

    ASSERT_EQ(f.extra.size(), 2u);
    // Traced from "-5 3 12 0": -5 becomes -1 (none watched), 3 stays, 12 is cut to 9, the last of
    // ten, and 0 stays.
    EXPECT_EQ(std::vector<int>(f.extra[0].checkpoints, f.extra[0].checkpoints + 4),
              (std::vector<int>{-1, 3, 9, 0}))
        << "clamped to the checkpoints there are";
    EXPECT_EQ(name_of(f.extra[0].pictures[1]), "wave.png");
    // Both records name "idle.png" first, so they share one picture number.
    EXPECT_EQ(f.extra[1].pictures[0], f.extra[0].pictures[0]);
    // The starter is 3, the lap board 4, the first extra 5, so the second extra is 6.
    EXPECT_EQ(f.extra[1].billboard, 6);

    std::string log = log_text();
    EXPECT_NE(log.find("Loading flaggers\n"), std::string::npos);
    EXPECT_NE(log.find("Loading flaggers...done\n"), std::string::npos);
}

TEST_F(FlaggersFile, ABadRecordEndsTheFileKeepingWhatWasRead)
{
    const std::string extra = "[ 20 0 20 ] 5 0.75 1 2 3 4 idle.png wave.png\n";
    // Each case gives the whole file and what must survive it. Records are read in order and the
    // first bad one stops the reading, so only the records before it are kept.
    struct {
        const char* what;
        std::string text;
        bool starter, lap_board;
        size_t extras;
    } cases[] = {
        {"everything", kStarter + kLapBoard + extra + extra, true, true, 2},
        {"four of the starter's five pictures", "[ 8 0 8 ] [ 12 0 8 ] 6 0.5 2.5 a b c d", false, false, 0},
        {"a starter without a walk time", "[ 8 0 8 ] [ 12 0 8 ] 6 0.5 a b c d e\n" + kLapBoard, false, false, 0},
        {"a lap board with three pictures", kStarter + "[ 16 1 4 ] 4 1 a b c", true, false, 0},
        {"an extra flag man with a word for a checkpoint",
         kStarter + kLapBoard + extra + "[ 20 0 20 ] 5 0.75 1 two 3 4 a b\n" + extra, true, true, 1},
        {"an extra flag man with one picture", kStarter + kLapBoard + extra + "[ 20 0 20 ] 5 1 1 2 3 4 a", true, true,
         1},
        {"a starter beyond the largest coordinate", "[ 8 0 8 ] [ 2e7 0 8 ] 6 0.5 2.5 a b c d e\n" + kLapBoard, false,
         false, 0},
        {"a lap board that is not a number", kStarter + "[ 16 nan 4 ] 4 1 a b c d\n", true, false, 0},
        {"an empty file", "", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's flag men and billboards so the counts below belong to this
        // case alone.
        scenery_reset();
        // Eight checkpoints, so every checkpoint in the extra record (1 to 4) is kept. The result
        // is not checked because a partly read file gives different answers from case to case.
        read_flaggers(track_file("flaggers", c.text).c_str(), slope(), 8);
        const Flaggers& f = g_scenery.flaggers;
        EXPECT_EQ(f.has_starter, c.starter);
        EXPECT_EQ(f.has_lap_board, c.lap_board);
        EXPECT_EQ(f.extra.size(), c.extras);
        // One billboard for each record kept: e.g. starter and lap board kept and one extra gives
        // 1 + 1 + 1 = 3.
        size_t billboards = size_t(c.starter) + size_t(c.lap_board) + c.extras;
        EXPECT_EQ(g_scenery.billboards.size(), billboards) << "no billboard for a record that failed";
        // Nothing was reserved, so the file's own billboards start right after the flag men.
        EXPECT_EQ(g_scenery.first_file_billboard, int32_t(billboards));
    }
}

TEST_F(FlaggersFile, WithoutCheckpointsNoneIsWatched)
{
    // With no checkpoints at all, even 0 and 5 are out of range, so each of the four becomes -1.
    read_flaggers(track_file("flaggers", kStarter + kLapBoard + "[ 1 0 1 ] 1 1 0 5 -1 7 a b\n").c_str(), slope(),
                  0);
    ASSERT_EQ(g_scenery.flaggers.extra.size(), 1u);
    for (int32_t checkpoint : g_scenery.flaggers.extra[0].checkpoints)
        EXPECT_EQ(checkpoint, -1);
}

TEST_F(FlaggersFile, TheNumberOfExtraFlagMenIsBounded)
{
    std::string text = kStarter + kLapBoard;
    // Five more valid records than the limit; the reading keeps the first kMaxExtraFlaggers.
    for (int i = 0; i < kMaxExtraFlaggers + 5; i++)
        text += "[ 1 0 1 ] 1 1 0 0 0 0 a b\n";
    read_flaggers(track_file("flaggers", text).c_str(), slope(), 4);
    EXPECT_EQ(g_scenery.flaggers.extra.size(), size_t(kMaxExtraFlaggers));
}

TEST_F(FlaggersFile, WithoutAFileTheBillboardsStartAfterWhatWasThere)
{
    // Billboards already present before the read stay counted even when no flaggers file is found.
    reserve_billboards(5);
    // No file has been written under this name, so the read fails. The log still shows the "done"
    // line, and the file's billboards start at 5.
    EXPECT_FALSE(read_flaggers("@t/flaggers", slope(), 4));
    EXPECT_FALSE(g_scenery.flaggers.has_starter);
    EXPECT_EQ(g_scenery.first_file_billboard, 5);
    EXPECT_NE(log_text().find("Loading flaggers...done\n"), std::string::npos);
}

}  // namespace
