// gzip and scrambled data: header forms, damaged data, limits, and the
// scramble tool.
#include "file_test_support.h"

#include "files/file_index.h"
#include "files/scramble.h"
#include "files/stream.h"

#include <cstdlib>
#include <sys/wait.h>

namespace {

using files_gzip = FileLayerTest;
using files_scramble = FileLayerTest;

// A gzip member built by hand around raw deflate data, with the optional
// header fields selected by `flags`.
std::string gzip_with_flags(const std::string& plain, unsigned char flags)
{
    // Ten-byte gzip header: the two magic bytes, method 8 (deflate), the flag byte, four time
    // bytes, the extra-flags byte and the OS byte.
    std::string out = {'\x1f', '\x8b', 8, char(flags), 1, 2, 3, 4, 0, 3};
    // The optional fields follow in gzip's fixed order: the extra field after its two-byte
    // little-endian length, then the zero-terminated name, the zero-terminated comment and the
    // two-byte header CRC.
    if (flags & 4) {
        std::string extra = "XYZ-extra-field";
        out += char(extra.size());
        out += '\0';
        out += extra;
    }
    if (flags & 8)
        out += std::string("name.txt") + '\0';
    if (flags & 16)
        out += std::string("a comment") + '\0';
    if (flags & 2)
        out += "\xAA\xBB";
    out += deflate_raw(plain);
    out += "CRC!LEN!";  // trailer, never checked
    return out;
}

TEST_F(files_gzip, every_combination_of_header_fields)
{
    std::string plain = sample_text(3000, 11);
    // Values 0 to 31 cover every mix of the five low flag bits, including bit 1, which adds no
    // field here, so each header shape must still give the same plain text.
    for (unsigned flags = 0; flags < 32; flags++) {
        SCOPED_TRACE(flags);
        write_file(data + "f.gz", gzip_with_flags(plain, static_cast<unsigned char>(flags)));
        EXPECT_EQ(read_data("@f"), plain);
    }
}

TEST_F(files_gzip, bad_headers_fail_the_open)
{
    std::string good = gzip_with_flags("hello", 0);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Flag 4 with length bytes ff 7f, which read little-endian give 32767, while only two bytes
    // follow.
    std::string extra_too_long = {'\x1f', '\x8b', 8, 4, 0, 0, 0, 0, 0, 3, '\xff', '\x7f', 'a', 'b'};
    const Case cases[] = {
        {"empty", ""},
        {"short", good.substr(0, 9)},
        {"wrong magic", "\x1f\x8c" + good.substr(2)},
        {"wrong method", good.substr(0, 2) + '\x07' + good.substr(3)},
        {"reserved flag", good.substr(0, 3) + '\x20' + good.substr(4)},
        {"extra field runs past the data", extra_too_long},
        {"name never ends", std::string({'\x1f', '\x8b', 8, 8, 0, 0, 0, 0, 0, 3}) + "endless"},
        {"comment never ends", std::string({'\x1f', '\x8b', 8, 16, 0, 0, 0, 0, 0, 3}) + "endless"},
        {"header CRC cut off", std::string({'\x1f', '\x8b', 8, 2, 0, 0, 0, 0, 0, 3, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(data + "bad.gz", c.bytes);
        // Every malformed header makes the open itself return null, rather than a stream that
        // later reads nothing.
        EXPECT_EQ(stream_open("@bad", "rb"), nullptr);
    }
}

TEST_F(files_gzip, damaged_deflate_data_ends_the_read_short)
{
    std::string plain = sample_text(200000, 4);
    std::string packed = gzip_of(plain);
    // Halving the member ends the deflate data mid-stream; the read must still succeed and return
    // a non-empty prefix of the plain text.
    write_file(data + "cut.gz", packed.substr(0, packed.size() / 2));
    std::optional<std::string> cut = read_data("@cut");
    ASSERT_TRUE(cut.has_value());
    EXPECT_GT(cut->size(), 0u);
    EXPECT_LT(cut->size(), plain.size());
    EXPECT_EQ(plain.compare(0, cut->size(), *cut), 0);

    std::string garbled = packed;
    // XORs 64 bytes starting a third of the way in; the test asks only that the read succeeds and
    // returns no more than the plain size, not that any bytes match.
    for (size_t i = packed.size() / 3; i < packed.size() / 3 + 64; i++)
        garbled[i] = char(garbled[i] ^ 0x5A);
    write_file(data + "garbled.gz", garbled);
    std::optional<std::string> damaged = read_data("@garbled");
    ASSERT_TRUE(damaged.has_value());
    EXPECT_LT(damaged->size(), plain.size() + 1);
}

TEST_F(files_gzip, input_reads_stop_at_the_stored_size)
{
    // The member holds the first half of a gzip file and the next member the
    // rest: reading the first must not run on into the second.
    std::string plain = sample_text(300000, 8);
    std::string packed = gzip_of(plain);
    size_t half = packed.size() / 2;
    // The second half lies right after the first in the archive, so a read not bounded by
    // half.gz's recorded size would find the rest of the deflate data and inflate all of it.
    write_file(data + "zzzz.saf", make_archive({{"half.gz", packed.substr(0, half)}, {"rest", packed.substr(half)}}));
    // Archive members can be found only after the index is built.
    file_index_build();
    std::optional<std::string> got = read_data("@half");
    ASSERT_TRUE(got.has_value());
    EXPECT_LT(got->size(), plain.size());
    EXPECT_EQ(plain.compare(0, got->size(), *got), 0);

    // Whole, the same bytes inflate completely, byte by byte too.
    write_file(data + "whole.gz", packed);
    DataStream* stream = stream_open("@whole", "rb");
    ASSERT_NE(stream, nullptr);
    std::string bytewise;
    // stream_getc returns a negative value at the end, which ends the loop.
    for (int c; (c = stream_getc(stream)) >= 0;)
        bytewise.push_back(char(c));
    stream_close(stream);
    EXPECT_EQ(bytewise, plain);
}

TEST_F(files_scramble, containers_round_trip_at_every_size)
{
    // The sizes cover empty, one byte, either side of 8, and just past 65536.
    for (size_t size : {0u, 1u, 7u, 8u, 9u, 1000u, 65537u}) {
        SCOPED_TRACE(size);
        std::string plain = sample_text(size, unsigned(size));
        std::string container = scrambled_of(plain, 0xFEEDull * size);
        // The container adds exactly the header to the plain length, with no padding.
        EXPECT_EQ(container.size(), plain.size() + kScrambleHeaderSize);
        // For larger inputs the first 32 plain bytes must appear nowhere in the container, so the
        // body is not stored as is.
        if (size >= 64) {
            EXPECT_EQ(container.find(plain.substr(0, 32)), std::string::npos);
        }
        write_file(data + "s.scram", container);
        EXPECT_EQ(read_data("@s"), plain);
    }
}

TEST_F(files_scramble, invalid_containers_fail_the_open)
{
    std::string good = scrambled_of("0123456789");
    std::string longer = good;
    longer[8] = 11;  // records one byte more than the file holds
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"short header", good.substr(0, kScrambleHeaderSize - 1)},
        {"wrong magic", "XL" + good.substr(2)},
        {"plain length past the data", longer},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        write_file(data + "bad.scram", bytes);
        EXPECT_EQ(stream_open("@bad", "rb"), nullptr);
    }
    // In an archive the member's size bounds the container, not the file.
    write_file(data + "zzzz.saf", make_archive({{"m.scram", longer.substr(0, longer.size() - 1)}, {"next", "AB"}}));
    file_index_build();
    EXPECT_EQ(stream_open("@m", "rb"), nullptr);
}

TEST_F(files_scramble, delivers_no_more_than_the_recorded_length)
{
    // The 14 bytes after the container are not delivered.
    write_file(data + "t.scram", scrambled_of("exact") + "TRAILING BYTES");
    EXPECT_EQ(read_data("@t"), "exact");
}

TEST_F(files_scramble, the_tool_round_trips_a_file)
{
#ifndef SL_SCRAMBLE_TOOL
    GTEST_SKIP() << "the scramble tool is not part of this build";
#else
    std::string plain = sample_text(100000, 21);
    write_file(root + "in.txt", plain);
    // Runs a shell command and returns its exit code, or -1 when the process did not exit
    // normally.
    auto run = [](const std::string& command) {
        int status = system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const std::string tool = SL_SCRAMBLE_TOOL;
    ASSERT_EQ(run(tool + " " + root + "in.txt " + data + "out.txt.scram"), 0);
    std::optional<std::string> container = read_file(data + "out.txt.scram");
    ASSERT_TRUE(container.has_value());
    EXPECT_NE(*container, plain);
    EXPECT_EQ(read_data("@out.txt"), plain);  // the game reads the tool's output
    ASSERT_EQ(run(tool + " -d " + data + "out.txt.scram " + root + "back.txt"), 0);
    EXPECT_EQ(read_file(root + "back.txt"), plain);
    // The game's own containers unscramble with the tool too.
    write_file(root + "game.scram", scrambled_of("from the game", 99));
    ASSERT_EQ(run(tool + " -d " + root + "game.scram " + root + "game.txt"), 0);
    EXPECT_EQ(read_file(root + "game.txt"), "from the game");

    // The tool is expected to exit with 1 when asked to unscramble a file that is not a container,
    // and with 2 when given no arguments; stderr is discarded in both runs.
    EXPECT_EQ(run(tool + " -d " + root + "in.txt " + root + "never.txt 2>/dev/null"), 1);
    EXPECT_EQ(run(tool + " 2>/dev/null"), 2);
#endif
}

}  // namespace
