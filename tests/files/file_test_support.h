// Shared set-up for the file layer tests: a fresh home and data folder in a
// temporary directory for every test, and builders for archives, gzip and
// scrambled data.
#pragma once

#include "files/stream.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

// Points the home folder (through XDG_DATA_HOME) and the data folder
// (through SL_HOME) at new folders under a temporary root, sends the log to
// a file there, and forgets the folder list and the index before and after.
class FileLayerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `contents` to `path`, making its folders.
    static void write_file(const std::string& path, const std::string& contents);
    static std::optional<std::string> read_file(const std::string& path);
    std::string log_text() const;

    std::string root;  // the temporary root, ending in '/'
    std::string home;  // the home folder, ending in '/' (not created)
    std::string data;  // the data folder, ending in '/'
    std::string log_path;
    size_t live_allocations = 0;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env;
    void save_env(const char* name);
};

// Everything a stream delivers, by stream_read in pieces of `piece` bytes.
std::string read_all(DataStream* stream, size_t piece = 4096);
// Opens `name` for reading and returns all of it; nothing when the open fails.
std::optional<std::string> read_data(const char* name);

// A ".saf" archive holding the members in order.
std::string make_archive(const std::vector<std::pair<std::string, std::string>>& members);
// A gzip file (zlib's own gzip wrapper).
std::string gzip_of(const std::string& plain);
// Raw deflate data with no wrapper.
std::string deflate_raw(const std::string& plain);
// A scrambled container of `plain`.
std::string scrambled_of(const std::string& plain, uint64_t key = 0x1234567890ABCDEFull);
// `size` bytes of varied, compressible text.
std::string sample_text(size_t size, unsigned seed = 1);

// Limits the size of any file this process writes, as a full disk would
// (writes past it fail with EFBIG instead of raising SIGXFSZ), and puts the
// limit back when it goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
    bool ok_ = false;
};
