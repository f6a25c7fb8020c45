// RIPEMD-160 against the published test vectors, and the start-up check for
// the base archive.
#include "file_test_support.h"

#include "files/data_check.h"
#include "files/digest.h"
#include "platform/log.h"

#include <cctype>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using files_data_check = FileLayerTest;

// Digests a whole string in one call; the 40 hex digits and the terminator fill the 41-byte
// buffer.
std::string digest_of(const std::string& text)
{
    char hex[41];
    ripemd160_hex(text.data(), text.size(), hex);
    return hex;
}

TEST(files_digest, published_test_vectors)
{
    const std::pair<std::string, const char*> vectors[] = {
        {"", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
        {"abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        {"message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
        {"abcdefghijklmnopqrstuvwxyz", "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
        {std::string(1000000, 'a'), "52783243c1697bdbe16d37f97f68f08325dc1528"},
    };
    // Each text is checked against its expected digest; a failure prints only the first 20
    // characters, so the million-byte case stays readable.
    for (const auto& [text, digest] : vectors)
        EXPECT_EQ(digest_of(text), digest) << text.substr(0, 20);

    // Fed in uneven pieces the digest is the same.
    const std::string million(1000000, 'a');
    Ripemd160 context;
    ripemd160_begin(context);
    // Piece sizes run 1, 4, 13, 40, 121, 364, 93, and so on (times 3, mod 1000, plus 1), and the
    // last piece is clipped to what remains, so the chunk boundaries fall at irregular offsets.
    for (size_t at = 0, piece = 1; at < million.size(); at += piece, piece = piece * 3 % 1000 + 1)
        ripemd160_add(context, million.data() + at, std::min(piece, million.size() - at));
    char hex[41];
    ripemd160_end(context, hex);
    EXPECT_STREQ(hex, "52783243c1697bdbe16d37f97f68f08325dc1528");
}

TEST_F(files_data_check, finds_the_base_archive_by_the_digest_of_its_first_mib)
{
    std::string base = sample_text(1048576 + 5000, 13);
    // The expected digest covers only the first 1048576 bytes; the 5000 extra bytes give the later
    // step room to change data past that point.
    std::string expected = digest_of(base.substr(0, 1048576));
    std::string upper = expected;
    for (char& c : upper)
        c = char(toupper(c));
    std::string wrong = expected;
    // Changes the first hex digit to another digit, so the string is still 40 valid hex characters
    // but names a different digest.
    wrong[0] = wrong[0] == '0' ? '1' : '0';

    // With no archive present the check fails. The calls that follow show that upper-case hex
    // matches, while one changed digit, 41 or 39 characters, a non-hex first character or null all
    // fail.
    EXPECT_FALSE(game_data_check(expected.c_str()));  // no base archive anywhere
    write_file(data + "zzzz.saf", base);
    EXPECT_TRUE(game_data_check(expected.c_str()));
    EXPECT_TRUE(game_data_check(upper.c_str()));
    EXPECT_FALSE(game_data_check(wrong.c_str()));
    EXPECT_FALSE(game_data_check((expected + "0").c_str()));
    EXPECT_FALSE(game_data_check(expected.substr(0, 39).c_str()));
    EXPECT_FALSE(game_data_check(("x" + expected.substr(1)).c_str()));
    EXPECT_FALSE(game_data_check(nullptr));

    // Bytes after the first MiB do not count.
    base.replace(1048576, 10, "0123456789");
    write_file(data + "zzzz.saf", base);
    EXPECT_TRUE(game_data_check(expected.c_str()));

    // A short file is digested whole; a copy in the home folder is found too.
    fs::remove(data + "zzzz.saf");
    write_file(home + "zzzz.saf", "short base");
    EXPECT_TRUE(game_data_check(digest_of("short base").c_str()));
}

TEST_F(files_data_check, makes_the_home_folder_and_sends_the_log_there)
{
    // Unsetting the variable before the restart leaves the home folder, which the check creates,
    // as the only place the log can go.
    unsetenv("KORU_LOGFILE");
    koru_log_restart();
    EXPECT_FALSE(fs::exists(home));
    EXPECT_FALSE(game_data_check("0000000000000000000000000000000000000000"));
    EXPECT_TRUE(fs::is_directory(home));
    koru_log("after the check\n");
    std::optional<std::string> log = read_file(home + "lastlog.txt");
    ASSERT_TRUE(log.has_value());
    EXPECT_NE(log->find("Logfile \"" + home + "lastlog.txt\" opened\n"), std::string::npos) << *log;
    EXPECT_NE(log->find("] after the check\n"), std::string::npos) << *log;
    EXPECT_EQ(log->find("KORU_LOGFILE="), std::string::npos) << *log;
}

}  // namespace
