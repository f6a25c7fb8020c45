// The on-screen message list: lines, the visible count and the hide timer
// that runs on the play clock.
#include "app/messages.h"
#include "app/stutter.h"

#include <gtest/gtest.h>

namespace {

class app_message_timer : public ::testing::Test {
protected:
    void SetUp() override
    {
        messages_update(0.0);
        messages_clear();
        messages_set_visible_limit(5);
        messages_set_spam_hidden(false);
    }
};

}  // namespace

TEST_F(app_message_timer, HideTimerHidesOneLineAfterTwoSecondsThenOneEveryFive)
{
    messages_update(100.0);
    post_message("first");
    post_message("second");
    post_message("third");
    EXPECT_EQ(messages_visible(), 3);

    // The timer is 2 seconds of play after the last line, passed strictly.
    messages_update(101.0);
    messages_update(102.0);
    EXPECT_EQ(messages_visible(), 3);
    messages_update(102.01);
    EXPECT_EQ(messages_visible(), 2);
    // Then one line every 5 seconds.
    messages_update(105.0);
    messages_update(107.01);
    EXPECT_EQ(messages_visible(), 2);
    messages_update(107.02);
    EXPECT_EQ(messages_visible(), 1);
    messages_update(112.03);
    EXPECT_EQ(messages_visible(), 0);
    messages_update(200.0);
    EXPECT_EQ(messages_visible(), 0);
    // Hidden lines are still stored.
    EXPECT_EQ(message_count(), 3);
    EXPECT_STREQ(message_line(0), "third");
}

TEST_F(app_message_timer, PostingRestartsTheTimer)
{
    messages_update(10.0);
    post_message("a");
    messages_update(11.5);
    post_message("b");
    messages_update(12.5);  // past the first line's timer, not the second's
    EXPECT_EQ(messages_visible(), 2);
    messages_update(13.6);
    EXPECT_EQ(messages_visible(), 1);
}

TEST_F(app_message_timer, VisibleLinesStopAtTheLimitAndSpamCanBeHidden)
{
    messages_set_visible_limit(2);
    for (const char* text : {"1", "2", "3"})
        post_message("%s", text);
    EXPECT_EQ(messages_visible(), 2);
    messages_set_spam_hidden(true);
    post_message("[SPAM] Setup change ----");
    EXPECT_EQ(message_count(), 3);
    messages_set_spam_hidden(false);
    post_message("[SPAM] Setup change ----");
    EXPECT_EQ(message_count(), 4);
}

TEST(app_stutter, PostsOnlyGapsBeyondTheThreshold)
{
    messages_clear();
    StutterWatch off{0.0, 10.0};
    EXPECT_FALSE(stutter_checkpoint(off, "draw", 50.0));
    EXPECT_EQ(message_count(), 0);

    StutterWatch watch{0.05, 10.0};
    EXPECT_FALSE(stutter_checkpoint(watch, "draw", 10.04));
    EXPECT_TRUE(stutter_checkpoint(watch, "flip", 10.25));
    EXPECT_STREQ(message_line(0), "Stutter in flip - 0.210000 seconds");
    // Each gap is measured from the checkpoint before it.
    EXPECT_FALSE(stutter_checkpoint(watch, "sound", 10.26));
    EXPECT_EQ(message_count(), 1);
}
