// Helpers for the tests that open a real window on the test X server.
#pragma once
#include "display_test_support.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/options.h"
#include "platform/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// Sends the log of this test to a file of its own and reads it back.
class LogCapture {
public:
    LogCapture()
    {
        std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : test)
            if (c == '/')
                c = '_';
        path_ = testing::TempDir() + "koru_window_log_" + std::to_string(getpid()) + "_" + test +
                ".txt";
        setenv("KORU_LOGFILE", path_.c_str(), 1);
        koru_log_restart();
    }
    ~LogCapture()
    {
        koru_log(nullptr);
        koru_log_restart();
        unsetenv("KORU_LOGFILE");
        remove(path_.c_str());
    }
    std::string text() const
    {
        std::ifstream in(path_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

private:
    std::string path_;
};

// Options for one test, cleared again afterwards.
struct ScopedOptions {
    explicit ScopedOptions(const char* text) { koru_options_set(text); }
    ~ScopedOptions() { koru_options_set(""); }
};

// The game's own window, so the game's video start with its retries. The log
// says why a window could not be made; without a log, SDL does.
inline KoruWindow* open_test_window(const char* title, int width = 400, int height = 300)
{
    KoruWindow* w = koru_create_gl_window(title, width, height, 32, 0, 16, 0, 0);
    if (!w)
        fprintf(stderr, "no window: %s\n", SDL_GetError());
    return w;
}

// Reads events until count have come or seconds have passed.
inline std::vector<KoruEvent> read_events(KoruWindow* window, size_t count, double seconds)
{
    std::vector<KoruEvent> events;
    double end = koru_seconds() + seconds;
    while (events.size() < count && koru_seconds() < end) {
        KoruEvent e;
        if (koru_next_event(window, &e))
            events.push_back(e);
        else
            usleep(2000);
    }
    return events;
}

// Handles the window's pending messages and drops whatever events they made.
inline void settle(KoruWindow* window, double seconds = 0.1)
{
    double end = koru_seconds() + seconds;
    while (koru_seconds() < end) {
        KoruEvent e;
        while (koru_next_event(window, &e)) {
        }
        usleep(2000);
    }
}

inline int run(const std::string& command)
{
    return system(command.c_str());
}
