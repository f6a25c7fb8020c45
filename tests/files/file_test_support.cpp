/*
 * Gives every file layer test its own temporary root. SetUp saves the environment variables it
 * changes, points the home folder, data folder and log there, and records the live allocation
 * count. TearDown checks that count, puts the variables back and deletes the root. The free
 * functions build inputs in the formats the file layer reads: archives, gzip, raw deflate,
 * scrambled containers and sample text. FileSizeLimit makes writes fail as they would on a full
 * disk.
 */
#include "file_test_support.h"

#include "files/alloc.h"
#include "files/folders.h"
#include "files/scramble.h"
#include "platform/log.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <zlib.h>

namespace fs = std::filesystem;

// The allocation checker is on for the whole test program (it reads the
// variable once, at the first allocation), so every test can see that the
// file layer gave back all it took.
const bool g_checker_on = [] { return setenv("SL_CHECK_ALLOC", "1", 1) == 0; }();

void FileLayerTest::save_env(const char* name)
{
    const char* value = getenv(name);
    // An unset variable is saved as nullopt, so TearDown unsets it again instead of setting it to
    // an empty value.
    saved_env.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
}

void FileLayerTest::SetUp()
{
    // PATH and HOME are saved too, because some tests replace or unset them.
    for (const char* name : {"XDG_DATA_HOME", "SL_HOME", "HOME", "KORU_LOGFILE", "KORU_LOGFILE_FLAGS", "PATH"})
        save_env(name);
    char pattern[] = "/tmp/sl_files_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = std::string(pattern) + "/";
    home = root + "xdg/Scrubline/";
    data = root + "data/";
    log_path = root + "log.txt";
    fs::create_directories(data);
    setenv("XDG_DATA_HOME", (root + "xdg").c_str(), 1);
    setenv("SL_HOME", data.c_str(), 1);
    setenv("KORU_LOGFILE", log_path.c_str(), 1);
    unsetenv("KORU_LOGFILE_FLAGS");
    // Restarting the log and forgetting the folder list makes both pick up the variables just set.
    koru_log_restart();
    search_folders_reset();
    ASSERT_TRUE(g_checker_on);
    live_allocations = mem_checked_count();
}

void FileLayerTest::TearDown()
{
    // The folder list is forgotten before counting, so the comparison sees what the file layer
    // still holds after that.
    search_folders_reset();
    EXPECT_EQ(mem_checked_count(), live_allocations) << "allocations of the file layer left live";
    koru_log_restart();
    for (auto& [name, value] : saved_env) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    // root stays empty when mkdtemp failed and SetUp stopped early, so nothing is removed then. A
    // failed removal is ignored rather than thrown.
    if (!root.empty()) {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
}

void FileLayerTest::write_file(const std::string& path, const std::string& contents)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), std::streamsize(contents.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::optional<std::string> FileLayerTest::read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened gives nullopt, while an empty file gives an empty string.
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string FileLayerTest::log_text() const
{
    return read_file(log_path).value_or("");
}

std::string read_all(DataStream* stream, size_t piece)
{
    std::string out;
    std::string buffer(piece, '\0');
    for (;;) {
        size_t got = stream_read(stream, buffer.data(), piece);
        out.append(buffer.data(), got);
        // A short read counts as the end. With piece 4096, a 10000-byte stream reads 4096, 4096
        // and 1808, then stops; an 8192-byte stream needs a third read that returns 0.
        if (got < piece)
            return out;
    }
}

std::optional<std::string> read_data(const char* name)
{
    DataStream* stream = stream_open(name, "rb");
    if (!stream)
        return std::nullopt;
    std::string contents = read_all(stream);
    stream_close(stream);
    return contents;
}

std::string make_archive(const std::vector<std::pair<std::string, std::string>>& members)
{
    std::string header, body;
    for (const auto& [name, contents] : members) {
        // Each member adds a line "size name", "-" ends the header, and the contents follow in the
        // same order. For example, {"a","xy"},{"b","z"} gives "2 a\n1 b\n-\nxyz".
        header += std::to_string(contents.size()) + " " + name + "\n";
        body += contents;
    }
    return header + "-\n" + body;
}

static std::string deflate_with(const std::string& plain, int window_bits)
{
    z_stream z{};
    // Uses level 9 and memory level 8. Window bits 31 ask zlib for a gzip wrapper, and -15 ask for
    // raw deflate with no wrapper.
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound plus slack lets a single Z_FINISH call take the whole input.
    std::string out(deflateBound(&z, uLong(plain.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string gzip_of(const std::string& plain)
{
    return deflate_with(plain, 31);
}

std::string deflate_raw(const std::string& plain)
{
    return deflate_with(plain, -15);
}

std::string scrambled_of(const std::string& plain, uint64_t key)
{
    std::vector<unsigned char> container;
    EXPECT_TRUE(scramble_buffer(plain.data(), plain.size(), key, container));
    return std::string(container.begin(), container.end());
}

std::string sample_text(size_t size, unsigned seed)
{
    std::string text;
    text.reserve(size);
    // A seeded generator, so the same size and seed always give the same text.
    uint32_t state = seed * 2654435761u + 1;
    static const char* const words[] = {"berm ", "whoop ", "rut ", "gate ", "holeshot ", "scrub\n", "42 ", "-7.5 "};
    while (text.size() < size) {
        state = state * 1664525u + 1013904223u;
        // The top three bits of the state pick one of the eight words. When five other bits are
        // all zero, about one word in 32, a capital letter follows the word. The text is cut to
        // exactly size bytes afterwards.
        text += words[state >> 29];
        if ((state >> 20 & 31) == 0)
            text += char('A' + (state >> 8) % 26);
    }
    text.resize(size);
    return text;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &saved_);
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the process.
    // The old handler is kept for the destructor.
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, old_handler_);
}
