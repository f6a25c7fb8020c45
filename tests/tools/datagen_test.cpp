// Runs the generator itself.
#include "saf_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

// mkdtemp rewrites the trailing XXXXXX in place, hence the writable, null-terminated copy. On
// failure the result is an empty string.
std::string make_temporary_folder()
{
    std::string pattern = ::testing::TempDir() + "sl_datagen_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    return made ? std::string(made) : std::string();
}

int run_datagen(const std::string& arguments)
{
    // The generator path is single-quoted and its error output discarded.
    std::string command = std::string("'") + SL_DATAGEN + "' " + arguments + " 2>/dev/null";
    int status = std::system(command.c_str());
    // Gives the exit code, or −1 if the process did not exit normally, for example when killed by
    // a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Creates a fresh folder on construction and removes it recursively on destruction, ignoring
// removal errors. An empty path means creation failed and nothing is removed.
struct TemporaryFolder {
    std::string path = make_temporary_folder();
    ~TemporaryFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

TEST(tools_datagen, TwoRunsAreByteIdenticalAndMatchTheBuild)
{
    TemporaryFolder one, two;
    ASSERT_FALSE(one.path.empty());
    ASSERT_FALSE(two.path.empty());
    ASSERT_EQ(run_datagen("'" + one.path + "'"), 0);
    // The second folder is spelled with a trailing slash, so the outputs must not depend on how
    // the folder is written.
    ASSERT_EQ(run_datagen("'" + two.path + "/'"), 0);

    std::vector<unsigned char> a = read_whole_file(one.path + "/zzzz.saf");
    std::vector<unsigned char> b = read_whole_file(two.path + "/zzzz.saf");
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b);
    std::vector<unsigned char> da = read_whole_file(one.path + "/generated/base_archive_digest.h");
    std::vector<unsigned char> db = read_whole_file(two.path + "/generated/base_archive_digest.h");
    ASSERT_FALSE(da.empty());
    EXPECT_TRUE(da == db);
    std::vector<unsigned char> fa = read_whole_file(one.path + "/generated/fixed_files_digests.h");
    std::vector<unsigned char> fb = read_whole_file(two.path + "/generated/fixed_files_digests.h");
    ASSERT_FALSE(fa.empty());
    EXPECT_TRUE(fa == fb);

    // The build's copy came from the same generator.
    EXPECT_TRUE(a == read_whole_file(std::string(SL_BUILD_DIR) + "/zzzz.saf"));
    EXPECT_TRUE(da == read_whole_file(std::string(SL_BUILD_DIR) + "/generated/base_archive_digest.h"));
    EXPECT_TRUE(fa == read_whole_file(std::string(SL_BUILD_DIR) + "/generated/fixed_files_digests.h"));
    // Nothing but the three outputs is left behind.
    size_t entries = 0;
    // Counts files and folders at every depth.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(one.path)) {
        (void)entry;
        entries++;
    }
    EXPECT_EQ(entries, 4u);  // zzzz.saf, generated/ and its two headers
}

TEST(tools_datagen, FailsWithoutAFolderToWriteTo)
{
    // With no arguments the generator must exit with status 2.
    EXPECT_EQ(run_datagen(""), 2);
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path.empty());
    // The output folder is a plain file, so nothing can be created under it.
    std::string blocker = folder.path + "/blocker";
    FILE* file = fopen(blocker.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fclose(file);
    // A plain file given as the output folder must make the run fail, and no archive may appear
    // beside it.
    EXPECT_NE(run_datagen("'" + blocker + "'"), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.path + "/zzzz.saf"));
}
