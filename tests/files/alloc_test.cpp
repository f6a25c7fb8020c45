#include "files/alloc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// ctest runs every test in its own process, so each one sees the checker
// switched on from its first allocation.
static const int g_checker_on = setenv("SL_CHECK_ALLOC", "1", 1);

TEST(AllocChecker, DoubleFreeIsReportedAndNotFreed)
{
    (void)g_checker_on;
    void* block = mem_alloc(32);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(mem_checked_count(), 1u);
    mem_free(block);
    EXPECT_EQ(mem_checked_count(), 0u);
    testing::internal::CaptureStderr();
    mem_free(block);  // would corrupt the heap if it reached free()
    char expected[64];
    snprintf(expected, sizeof expected, "Allocation not found for %p!\n", block);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
}

TEST(AllocChecker, ReallocFollowsTheBlock)
{
    char* block = static_cast<char*>(mem_alloc(8));
    block[0] = 'k';
    char* grown = static_cast<char*>(mem_realloc(block, 1 << 20));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown[0], 'k');
    EXPECT_EQ(mem_checked_count(), 1u);
    void* other = mem_calloc(4, 4);
    EXPECT_EQ(mem_checked_count(), 2u);
    mem_free(grown);
    mem_free(other);
    mem_free(nullptr);
    EXPECT_EQ(mem_checked_count(), 0u);
}

TEST(AllocChecker, FullTableSwitchesTheCheckerOff)
{
    std::vector<void*> blocks;
    blocks.reserve(0x100001);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 0x100001; i++)
        blocks.push_back(mem_alloc(1));
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "Too many allocations to check!\n");
    EXPECT_EQ(mem_checked_count(), 0u);
    // Unrecorded blocks are now freed like any other, without complaint.
    testing::internal::CaptureStderr();
    for (void* b : blocks)
        mem_free(b);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
