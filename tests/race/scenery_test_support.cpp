/*
 * Sets up each scenery test by hooking race messages into a list it clears, resetting the scenery
 * and building a sloping ground, then undoes these in reverse on teardown.
 */
#include "scenery_test_support.h"

#include "race/race_messages.h"
#include "sim/shape.h"

namespace {

std::vector<std::string> g_posted;

void catch_line(const char* line)
{
    g_posted.emplace_back(line);
}

}  // namespace

void SceneryTest::SetUp()
{
    FileLayerTest::SetUp();
    g_posted.clear();
    race_set_message_hook(catch_line);
    scenery_reset();
    std::vector<float> heights;
    // Sample (row, column) lies at x = 4·column, z = 4·row, so its height equals ground(x, z);
    // column 2, row 4 gives 1 + 1 = 2.
    for (int row = 0; row < 9; row++)
        for (int column = 0; column < 9; column++)
            heights.push_back(0.5f * float(column) + 0.25f * float(row));
    terrain_store_build(store, 2, 4.0f, heights, {});
}

void SceneryTest::TearDown()
{
    scenery_reset();
    shape_free_all();
    race_set_message_hook(nullptr);
    FileLayerTest::TearDown();
}

std::string SceneryTest::track_file(const char* file, const std::string& text)
{
    write_file(data + "t/" + file, text);
    return std::string("@t/") + file;
}

const std::vector<std::string>& SceneryTest::posted()
{
    return g_posted;
}
