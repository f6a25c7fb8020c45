/*
 * Checks where the log file comes from: a KORU_LOGFILE= request as the very first message, or the
 * KORU_LOGFILE variable, which wins. Also covers append or truncate, the time prefix on each line,
 * and error reporting. Each test gets its own directory and a restarted log, and koru_log(nullptr)
 * ends the log before a file is read.
 */
#include "platform/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Named by process id so test processes running side by side keep apart.
        dir_ = fs::temp_directory_path() / ("sl_log_test_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        unsetenv("KORU_LOGFILE");
        unsetenv("KORU_LOGFILE_FLAGS");
        koru_log_restart();
    }
    void TearDown() override
    {
        // Ends the log first, so its file is closed before the directory is removed.
        koru_log(nullptr);
        koru_log_restart();
        unsetenv("KORU_LOGFILE");
        unsetenv("KORU_LOGFILE_FLAGS");
        fs::remove_all(dir_);
    }
    std::string read(const fs::path& p)
    {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
};

// The line bodies, each line's "[h:mm:ss.hh] " prefix checked and removed.
std::string bodies(const std::string& text)
{
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        // Prefix positions count from the first colon, so the hours may have any number of digits.
        // In [0:00:01.25] the colon is at 2, the next ':' at 5, the '.' at 8 and "] " at 11, which
        // is colon + 9. A line that fails is kept whole so the mismatch shows.
        size_t colon = line.find(':');
        size_t close = line.find("] ");
        bool ok = line.size() > 1 && line[0] == '[' && colon != std::string::npos && close == colon + 9 &&
                  line[colon + 3] == ':' && line[colon + 6] == '.';
        for (size_t i = 1; ok && i < close; i++)
            ok = (line[i] >= '0' && line[i] <= '9') || i == colon || i == colon + 3 || i == colon + 6;
        EXPECT_TRUE(ok) << line;
        out += (ok ? line.substr(close + 2) : line) + "\n";
    }
    return out;
}

}  // namespace

TEST_F(LogTest, FirstMessageNamesTheFileAndIsNotWritten)
{
    fs::path path = dir_ / "lastlog.txt";
    // As the first message this names the file and is not itself written. The file then opens with
    // the "opened" line and the version line.
    koru_log("KORU_LOGFILE=%s", path.c_str());
    koru_log("hello %d\n", 42);
    // A message led by byte 0x13 stays out of the file.
    koru_log("\x13hidden from the file\n");
    koru_log("KORU_LOGFILE=later requests are ordinary lines\n");
    koru_log(nullptr);
    EXPECT_EQ(bodies(read(path)), "Logfile \"" + path.string() + "\" opened\nKORU 0.31\nhello 42\n"
                                  "KORU_LOGFILE=later requests are ordinary lines\n");
}

TEST_F(LogTest, WithoutRequestOrVariableLoggingStaysOff)
{
    fs::path path = dir_ / "never.txt";
    koru_log("an ordinary first line\n");
    // The request counts only as the very first message, and here it comes second, so no file is
    // made.
    koru_log("KORU_LOGFILE=%s", path.c_str());
    koru_log("more\n");
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(LogTest, VariableBeatsRequestAndMarksChooseTheMode)
{
    struct Case {
        const char* mark;
        const char* flags;
        bool keeps_old;
    } cases[] = {
        {">>", nullptr, true},
        {">", nullptr, false},
        {"", nullptr, false},
        {">", "a", true},  // the flags variable overrides the mark
    };
    for (const Case& c : cases) {
        // Restarting lets each case's variables be read afresh.
        koru_log_restart();
        fs::path path = dir_ / "env.txt";
        { std::ofstream(path) << "old line\n"; }
        setenv("KORU_LOGFILE", (std::string(c.mark) + path.string()).c_str(), 1);
        if (c.flags)
            setenv("KORU_LOGFILE_FLAGS", c.flags, 1);
        else
            unsetenv("KORU_LOGFILE_FLAGS");
        // The variable wins, so this request creates no ignored.txt.
        koru_log("KORU_LOGFILE=%s", (dir_ / "ignored.txt").c_str());
        koru_log("new line\n");
        koru_log(nullptr);
        std::string text = read(path);
        EXPECT_EQ(text.rfind("old line\n", 0) == 0, c.keeps_old) << c.mark << " " << text;
        EXPECT_NE(text.find("] new line\n"), std::string::npos);
        EXPECT_FALSE(fs::exists(dir_ / "ignored.txt"));
    }
}

TEST_F(LogTest, ReportErrorLogsAndRemembers)
{
    fs::path path = dir_ / "err.txt";
    // Before any report the last error reads Unknown.
    EXPECT_STREQ(koru_last_error(), "Unknown");
    koru_log("KORU_LOGFILE=%s", path.c_str());
    koru_report_error("disk on fire");
    EXPECT_STREQ(koru_last_error(), "disk on fire");
    koru_log(nullptr);
    EXPECT_NE(read(path).find("] Error: disk on fire\n"), std::string::npos);
}

TEST_F(LogTest, LongLinesAreWrittenWhole)
{
    fs::path path = dir_ / "long.txt";
    koru_log("KORU_LOGFILE=%s", path.c_str());
    std::string big(5000, 'x');
    koru_log("%s\n", big.c_str());
    koru_log(nullptr);
    EXPECT_NE(read(path).find("] " + big + "\n"), std::string::npos);
}
