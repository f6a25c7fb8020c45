// The generated data release, read the way the game reads it: through the
// file index and '@' names, with the build folder as the data folder.
#include "file_test_support.h"
#include "files/file_index.h"
#include "files/folders.h"
#include "files/stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

class ReleaseThroughFileLayer : public FileLayerTest {
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        // The build folder, given as SL_BUILD_DIR, becomes the data folder. The reset makes the
        // folder list read it, replacing the list the base SetUp built.
        setenv("SL_HOME", SL_BUILD_DIR, 1);
        search_folders_reset();
    }
};

TEST_F(ReleaseThroughFileLayer, EveryMemberOpensThroughItsDataName)
{
    file_index_build();
    int members = 0;
    for (int i = 0; i < file_index_count(); i++) {
        const IndexEntry* row = file_index_entry(i);
        // Only rows whose container name holds "zzzz.saf" and whose rank is at least 2 are
        // checked.
        if (strstr(row->container, "zzzz.saf") == nullptr || row->rank < 2)
            continue;
        members++;
        std::string name = std::string("@") + row->relative;
        DataStream* stream = stream_open(name.c_str(), "rb");
        ASSERT_NE(stream, nullptr) << name;
        std::string contents = read_all(stream);
        stream_close(stream);
        // The bytes read must match the size the index records.
        EXPECT_EQ(contents.size(), size_t(row->size)) << name;
    }
    // Keeps the test from passing when no row matched at all.
    EXPECT_GT(members, 0);
}

TEST_F(ReleaseThroughFileLayer, TrackListFindsTheTerrainAndItsHeaderReads)
{
    const char* const* names = file_index_build();
    int tracks = 0;
    for (const char* const* n = names; *n; n++) {
        size_t length = strlen(*n);
        // Eleven is the length of "/terrain.hf", so the name needs at least one character before
        // it. The match ignores case.
        if (length > 11 && strcasecmp(*n + length - 11, "/terrain.hf") == 0)
            tracks++;
    }
    EXPECT_GE(tracks, 1);
    DataStream* stream = stream_open("@hillside/terrain.hf", "rb");
    ASSERT_NE(stream, nullptr);
    int exponent = 0;
    float spacing = 0, lowest = 0, highest = 0;
    // The trailing space in the format skips whitespace, so the next getc sees the mark.
    EXPECT_EQ(stream_scanf(stream, "%d %f %f %f ", &exponent, &spacing, &lowest, &highest), 4);
    // The samples follow inline after ':', or come from the picture beside it.
    int mark = stream_getc(stream);
    // Samples per side: exponent 3 gives 2^4 + 1 = 17. Inline data is then 17 × 17 × 2 = 578
    // bytes, at two bytes a sample.
    int side = (1 << (exponent + 1)) + 1;
    std::string samples = read_all(stream);
    stream_close(stream);
    if (mark == ':')
        EXPECT_EQ(samples.size(), size_t(side) * size_t(side) * 2);
    else
        EXPECT_TRUE(file_index_exists("hillside/terrain.png"));
    EXPECT_LT(lowest, highest);
}
