/*
 * Redirects the KORU log to a temporary file, unique per process and object through the pid and a
 * running counter, and reads that file back with each line's time stamp stripped. The destructor
 * restarts the log, unsets KORU_LOGFILE and deletes the file.
 */
#include "log_capture.h"

#include "platform/log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

LogCapture::LogCapture()
{
    static int serial = 0;
    path_ = (std::filesystem::temp_directory_path() /
             ("sl_render_log_" + std::to_string(getpid()) + "_" + std::to_string(++serial)))
                .string();
    koru_log_restart();
    setenv("KORU_LOGFILE", path_.c_str(), 1);
    unsetenv("KORU_LOGFILE_FLAGS");
}

LogCapture::~LogCapture()
{
    koru_log(nullptr);
    koru_log_restart();
    unsetenv("KORU_LOGFILE");
    std::remove(path_.c_str());
}

std::vector<std::string> LogCapture::lines() const
{
    std::ifstream in(path_);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        // Every line starts with its "[h:mm:ss.hh] " time stamp.
        size_t end = line.find("] ");
        // Lines not opening with '[' or lacking "] " are kept whole; "[0:00:01.50] Ready" becomes
        // "Ready".
        out.push_back(line.rfind('[', 0) == 0 && end != std::string::npos ? line.substr(end + 2) : line);
    }
    return out;
}

int LogCapture::count(const std::string& text) const
{
    std::vector<std::string> all = lines();
    // Whole lines are compared, so a line that only contains text is not counted.
    return int(std::count(all.begin(), all.end(), text));
}

std::string LogCapture::text() const
{
    std::string out;
    for (const std::string& line : lines())
        out += line + "\n";
    return out;
}
