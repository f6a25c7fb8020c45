// Shared by the scenery file tests: a temporary home and data folder, the
// race's messages caught, and a sloping ground whose height is known
// everywhere: x / 8 + z / 16 over a 32 ft square.
#pragma once

#include "../files/file_test_support.h"
#include "race/scenery.h"
#include "terrain/terrain_memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class SceneryTest : public FileLayerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `text` as data file "t/<file>" and returns its data name.
    std::string track_file(const char* file, const std::string& text);
    static float ground(float x, float z) { return x / 8.0f + z / 16.0f; }
    const Terrain* slope() const { return &store.terrain; }
    // The lines posted to the player since the test began.
    static const std::vector<std::string>& posted();

    TerrainStore store;
};
