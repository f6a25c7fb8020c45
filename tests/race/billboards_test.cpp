// The "billboards" file: records on the ground, the colour prefix, where a
// bad record stops the file, the limits, and writing the file back.
#include "scenery_test_support.h"

#include "race/scenery.h"

#include <cstring>

namespace {

using BillboardsFile = SceneryTest;

// Gives the picture's name, or an empty string where scenery_name gives null, so a picture can be
// compared with plain text.
std::string picture_of(const Billboard& b)
{
    const char* name = scenery_name(b.picture);
    return name ? name : "";
}

TEST_F(BillboardsFile, RecordsStandOnTheGroundAndShareTheirPictures)
{
    // Each record reads "[ x y z ] size aspect picture"; the second record puts a red prefix on
    // the first one's picture, and the third has no blanks inside its brackets and no line feed.
    std::string path = track_file("billboards", "[ 8 1.5 16 ] 12 0.5 @trees/pine.png\n"
                                                 "[ 4 0 4 ] 3 2 #ff0000#@trees/pine.png\n"
                                                 "[24 -1 0] 1 1 @sign.png");
    ASSERT_TRUE(read_billboards(path.c_str(), slope()));
    const auto& b = g_scenery.billboards;
    ASSERT_EQ(b.size(), 3u);
    EXPECT_FLOAT_EQ(b[0].position[0], 8.0f);
    // The y in the file is a height above the ground at x and z, so the stored height is ground(8,
    // 16) + 1.5, with the 1.5 also kept in height_above_ground.
    EXPECT_FLOAT_EQ(b[0].position[1], ground(8, 16) + 1.5f);
    EXPECT_FLOAT_EQ(b[0].position[2], 16.0f);
    EXPECT_FLOAT_EQ(b[0].height_above_ground, 1.5f);
    EXPECT_FLOAT_EQ(b[0].size, 12.0f);
    EXPECT_FLOAT_EQ(b[0].aspect, 0.5f);
    EXPECT_EQ(picture_of(b[0]), "@trees/pine.png");
    EXPECT_TRUE(b[0].visible);
    EXPECT_EQ(std::vector<int>(b[0].colour, b[0].colour + 4), (std::vector<int>{255, 255, 255, 255}));

    // The prefix is taken off before the name is looked up, so both records get the same picture
    // number.
    EXPECT_EQ(b[1].picture, b[0].picture) << "one name, one number";
    EXPECT_EQ(std::vector<int>(b[1].colour, b[1].colour + 4), (std::vector<int>{255, 0, 0, 255}));
    // A negative height puts the record below the ground: ground(24, 0) - 1.
    EXPECT_FLOAT_EQ(b[2].position[1], ground(24, 0) - 1.0f);
    EXPECT_EQ(picture_of(b[2]), "@sign.png") << "the last record needs no line feed";

    std::string log = log_text();
    EXPECT_NE(log.find("Loading billboards\n"), std::string::npos);
    EXPECT_NE(log.find("Loading billboards...done\n"), std::string::npos);
}

TEST_F(BillboardsFile, WithoutAFileNothingIsShown)
{
    // Nothing was written at this path, so the read fails, adds no records and logs no start line.
    EXPECT_FALSE(read_billboards("@t/billboards", slope()));
    EXPECT_TRUE(g_scenery.billboards.empty());
    EXPECT_EQ(log_text().find("Loading billboards"), std::string::npos);
}

TEST_F(BillboardsFile, TheFirstRecordThatFailsEndsTheFile)
{
    // A well-formed record is placed after each bad one; because reading stops at the bad record,
    // the good one after it is never reached.
    const std::string good = "[ 1 0 1 ] 1 1 a.png\n";
    struct {
        const char* what;
        std::string text;
        // The number of records expected. Coordinates up to 1048576 in either direction are
        // accepted and 2e6 is not; nan, inf and a word each stop the file just as a missing field
        // does.
        size_t read;
    } cases[] = {
        {"two good records", good + good, 2},
        {"a missing coordinate", good + "[ 1 0 ] 1 1 b.png\n" + good, 1},
        {"no picture at the end", good + "[ 1 0 1 ] 1 1", 1},
        {"a word for a number", good + "[ 1 zero 1 ] 1 1 b.png\n" + good, 1},
        {"not a number", good + "[ nan 0 1 ] 1 1 b.png\n" + good, 1},
        {"infinite size", good + "[ 1 0 1 ] inf 1 b.png\n" + good, 1},
        {"beyond the largest coordinate", good + "[ 1 0 2e6 ] 1 1 b.png\n" + good, 1},
        {"the largest coordinate", "[ 1048576 -1048576 0 ] 1 1 b.png\n" + good, 2},
        {"no bracket", "1 0 1 1 1 a.png\n", 0},
        {"empty", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is cleared for each case so counts from earlier cases do not add up; only the
        // count is checked, not the read's result.
        scenery_reset();
        read_billboards(track_file("billboards", c.text).c_str(), slope());
        EXPECT_EQ(g_scenery.billboards.size(), c.read);
    }
}

TEST_F(BillboardsFile, OnlyAFullColourPrefixTints)
{
    // Only "#", six hex digits in either case and a closing "#" make a prefix, so #00ff80# gives
    // 0, 255, 128 and leaves "leaf.png". A shorter prefix, a non-hex digit or a missing "#" keeps
    // the whole name and leaves the billboard white.
    struct {
        const char* name;
        int red, green, blue;
        const char* picture;
    } cases[] = {
        {"#00ff80#leaf.png", 0, 255, 128, "leaf.png"},
        {"#ABCdef#x", 0xab, 0xcd, 0xef, "x"},
        {"#ff0000#", 255, 0, 0, ""},
        {"#ff00#leaf.png", 255, 255, 255, "#ff00#leaf.png"},
        {"#ff00zz#leaf.png", 255, 255, 255, "#ff00zz#leaf.png"},
        {"#ff0000leaf.png", 255, 255, 255, "#ff0000leaf.png"},
        {"ff0000#leaf.png", 255, 255, 255, "ff0000#leaf.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The arguments follow a file record: x, y, z, size and aspect, then the name. The result
        // is the new record's index, or -1.
        int32_t n = add_billboard(slope(), 1, 0, 1, 1, 1, c.name);
        ASSERT_GE(n, 0);
        const Billboard& b = g_scenery.billboards[size_t(n)];
        EXPECT_EQ(b.colour[0], c.red);
        EXPECT_EQ(b.colour[1], c.green);
        EXPECT_EQ(b.colour[2], c.blue);
        EXPECT_EQ(b.colour[3], 255);
        EXPECT_EQ(picture_of(b), c.picture);
    }
}

TEST_F(BillboardsFile, CountsAndNamesAreBounded)
{
    // Reserving all but two places leaves room for only two of the file's three records, which
    // fills the table to kMaxBillboards; after that, adding and reserving both give -1.
    ASSERT_EQ(reserve_billboards(kMaxBillboards - 2), 0);
    EXPECT_FALSE(g_scenery.billboards[0].visible) << "reserved pieces are hidden";
    EXPECT_EQ(g_scenery.billboards[0].picture, -1);
    read_billboards(track_file("billboards", "[1 0 1] 1 1 a\n[2 0 2] 1 1 b\n[3 0 3] 1 1 c\n").c_str(), slope());
    EXPECT_EQ(g_scenery.billboards.size(), size_t(kMaxBillboards));
    EXPECT_EQ(add_billboard(slope(), 1, 0, 1, 1, 1, "d"), -1);
    EXPECT_EQ(reserve_billboards(1), -1);

    scenery_reset();
    // A name of kSceneryNameSize - 1 characters fits, and one character more is refused.
    std::string longest(kSceneryNameSize - 1, 'n');
    EXPECT_EQ(add_billboard(slope(), 1, 0, 1, 1, 1, longest.c_str()), 0);
    EXPECT_EQ(add_billboard(slope(), 1, 0, 1, 1, 1, (longest + "n").c_str()), -1);
    // With the long name already in, interning 1 to kMaxSceneryNames - 1 fills the name table.
    for (int i = 1; i < kMaxSceneryNames; i++)
        ASSERT_GE(scenery_intern(std::to_string(i).c_str()), 0);
    EXPECT_EQ(add_billboard(slope(), 1, 0, 1, 1, 1, "one more"), -1);
    EXPECT_GE(add_billboard(slope(), 1, 0, 1, 1, 1, "7"), 0) << "a known name still fits";
}

TEST_F(BillboardsFile, WritingBackGivesTheSameRecords)
{
    // The flag men's billboards come first and are not the file's.
    add_billboard(slope(), 2, 0, 2, 6, 0.5, "@flagman.png");
    // The flag man's billboard sits before index 1, so writing starts at the file's records and
    // leaves it out.
    g_scenery.first_file_billboard = 1;
    // Written numbers have six decimals and the prefix uses two lower-case hex digits per channel,
    // so writing these records back gives this exact text.
    std::string text = "[8.500000 1.250000 16.000000] 12.000000 0.500000 @trees/pine.png\n"
                       "[4.000000 0.000000 4.000000] 3.000000 2.000000 #ff0000#@trees/pine.png\n"
                       "[24.000000 -1.000000 0.000000] 1.000000 1.000000 #0a0b0c#@sign.png\n";
    read_billboards(track_file("billboards", text).c_str(), slope());
    add_billboard(slope(), 1, 0, 1, 1, 1, nullptr);  // no picture: not written
    std::vector<Billboard> before = g_scenery.billboards;

    ASSERT_TRUE(write_billboards("t"));
    EXPECT_EQ(read_file(home + "t/billboards"), text) << "written to the home folder";

    scenery_reset();
    add_billboard(slope(), 2, 0, 2, 6, 0.5, "@flagman.png");
    ASSERT_TRUE(read_billboards("@t/billboards", slope()));
    // The picture-less billboard is not written, so one fewer comes back. The flag man is added
    // again first so that the indices line up with before.
    ASSERT_EQ(g_scenery.billboards.size(), before.size() - 1);
    for (size_t i = 0; i < g_scenery.billboards.size(); i++) {
        SCOPED_TRACE(i);
        const Billboard& a = before[i];
        const Billboard& b = g_scenery.billboards[i];
        EXPECT_EQ(memcmp(a.position, b.position, sizeof a.position), 0);
        EXPECT_EQ(a.height_above_ground, b.height_above_ground);
        EXPECT_EQ(a.size, b.size);
        EXPECT_EQ(a.aspect, b.aspect);
        EXPECT_EQ(picture_of(a), picture_of(b));
        EXPECT_EQ(memcmp(a.colour, b.colour, sizeof a.colour), 0);
    }
}

TEST_F(BillboardsFile, AFileThatCannotBeMadeIsReported)
{
    // A plain file where the track folder should be, in both folders.
    write_file(home + "blocked", "x");
    // With a plain file named blocked in both the home folder and the data folder, no track folder
    // can be made; the write fails and posts exactly one message.
    write_file(data + "blocked", "x");
    add_billboard(slope(), 1, 0, 1, 1, 1, "a.png");
    EXPECT_FALSE(write_billboards("blocked"));
    EXPECT_EQ(posted(), std::vector<std::string>{"Can't open 'billboards'\n"});
}

}  // namespace
