// The X server the suite runs under, started by the same script the test
// command uses, with a probe as its only client.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

// Test programs connect and leave one after another, often leaving the
// server without clients for an instant. A server that resets then refuses
// the connections that arrive during the reset, and forgets everything the
// clients before had set.
TEST(TestXServer, KeepsTakingConnectionsAndItsStateWhenTheLastClientLeaves)
{
    std::string command = std::string(SL_SOURCE_DIR "/tests/run_with_x_server.sh ") +
                          SL_X_SERVER_PROBE + " 2>&1";
    FILE* run = popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, run))
        output += buffer;
    int status = pclose(run);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
}
