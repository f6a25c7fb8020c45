// Sends the KORU log to a temporary file while the object lives, so a test
// can look at the lines the code under test wrote.
#pragma once

#include <string>
#include <vector>

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The log so far, one entry per line, time prefixes removed.
    std::vector<std::string> lines() const;
    // How many lines equal text exactly.
    int count(const std::string& text) const;
    // The whole log so far with prefixes removed.
    std::string text() const;

private:
    std::string path_;
};
