// DataStream over loose files: reads, seeks, writes, suffix variants,
// numbered backups and whole-file reads.
#include "file_test_support.h"

#include "files/alloc.h"
#include "files/file_index.h"
#include "files/stream.h"

#include <filesystem>
#include <iterator>
#include <optional>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using files_stream = FileLayerTest;

TEST_F(files_stream, byte_line_and_block_reads)
{
    write_file(data + "lines.txt", "first line\nsecond\nthird without end");
    // An '@' name is looked up in the data folder, where the file was written.
    DataStream* stream = stream_open("@lines.txt", "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream_getc(stream), 'f');
    char line[8];
    ASSERT_NE(stream_gets(stream, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "irst li");  // size-1 bytes at most
    ASSERT_NE(stream_gets(stream, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "ne\n");
    // 1 byte from getc, 7 from the first line read and 3 from the second.
    EXPECT_EQ(stream_tell(stream), 11);
    char block[6];
    EXPECT_EQ(stream_read(stream, block, sizeof block), 6u);
    EXPECT_EQ(std::string(block, 6), "second");
    EXPECT_EQ(read_all(stream, 5), "\nthird without end");
    EXPECT_EQ(stream_getc(stream), -1);
    EXPECT_EQ(stream_gets(stream, line, sizeof line), nullptr);
    EXPECT_FALSE(stream_is_scrambled(stream));
    EXPECT_TRUE(stream_close(stream));
}

TEST_F(files_stream, opens_fail_cleanly)
{
    fs::create_directories(data + "folder");
    EXPECT_EQ(stream_open("@missing.txt", "rb"), nullptr);
    EXPECT_EQ(stream_open((data + "missing.txt").c_str(), "rb"), nullptr);
    EXPECT_EQ(stream_open("@folder", "rb"), nullptr);
    EXPECT_EQ(stream_open(nullptr, "rb"), nullptr);
    EXPECT_EQ(stream_open("@x", nullptr), nullptr);
}

TEST_F(files_stream, plain_paths_try_the_stored_forms_but_a_full_gz_name_is_raw)
{
    // The same text is stored plain, gzipped, scrambled, and gzipped then scrambled, each under
    // its name with the stored suffixes.
    std::string plain = sample_text(5000, 3);
    std::string packed = gzip_of(plain);
    write_file(data + "plain.txt", plain);
    write_file(data + "packed.txt.gz", packed);
    write_file(data + "secret.txt.scram", scrambled_of(plain));
    write_file(data + "both.txt.gz.scram", scrambled_of(packed));
    // Opening by the name without suffixes, by path or by '@' name, finds the stored form and
    // decodes it back to the text.
    for (const char* name : {"plain.txt", "packed.txt", "secret.txt", "both.txt"}) {
        EXPECT_EQ(read_data((data + name).c_str()), plain) << name;
        EXPECT_EQ(read_data((std::string("@") + name).c_str()), plain) << name;
    }
    // Naming the .gz file itself gives its compressed bytes undecoded.
    EXPECT_EQ(read_data((data + "packed.txt.gz").c_str()), packed);
}

TEST_F(files_stream, seek_only_on_undecoded_data_inside_its_length)
{
    std::string plain = "0123456789abcdef";
    // The "before" member puts member.txt at a nonzero offset in the archive, so positions not
    // taken from the member's start would show up as wrong bytes.
    write_file(data + "zzzz.saf", make_archive({{"before", "XXXX"},
                                                {"member.txt", plain},
                                                {"packed.txt.gz", gzip_of(plain)},
                                                {"secret.txt.scram", scrambled_of(plain)},
                                                {"both.txt.gz.scram", scrambled_of(gzip_of(plain))}}));
    write_file(data + "loose.txt", plain);
    // Built after the archive is written, so '@' names find its members.
    file_index_build();
    struct Case {
        const char* name;
        bool seekable;
        long length;  // offsets at or past this fail
    };
    // Only the loose file and the stored member can seek; the gzipped and scrambled members stay
    // at offset 3 after a refused seek.
    const Case cases[] = {
        {"@loose.txt", true, 0x7FFFFFFF},
        {"@member.txt", true, 16},
        {"@packed.txt", false, 0},
        {"@secret.txt", false, 0},
        {"@both.txt", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataStream* stream = stream_open(c.name, "rb");
        ASSERT_NE(stream, nullptr);
        char head[3];
        ASSERT_EQ(stream_read(stream, head, 3), 3u);
        EXPECT_EQ(stream_seek(stream, 10), c.seekable);
        EXPECT_EQ(stream_tell(stream), c.seekable ? 10 : 3);
        EXPECT_EQ(stream_getc(stream), c.seekable ? 'a' : '3');
        // A negative offset fails for every kind.
        EXPECT_FALSE(stream_seek(stream, -1));
        if (c.seekable) {
            // Seeking to the length, one past the last byte, fails and leaves the position at 11,
            // after the byte read at 10.
            EXPECT_FALSE(stream_seek(stream, c.length));
            EXPECT_EQ(stream_tell(stream), 11);
            EXPECT_TRUE(stream_seek(stream, 0));
            // A full read from 0 ends at the member's own end, not in the archive's next member.
            EXPECT_EQ(read_all(stream), plain);
        }
        stream_close(stream);
    }
}

TEST_F(files_stream, writes_reach_the_file)
{
    const std::string path = root + "out/written.txt";
    DataStream* stream = stream_open(path.c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream_putc(stream, 'A'), 'A');
    EXPECT_EQ(stream_puts(stream, "bc"), 0);
    // The count includes the leading NUL byte, which must reach the file too.
    EXPECT_EQ(stream_write(stream, "\0de", 3), 3u);
    // "[42 x]" is 6 characters, the count stream_printf returns.
    EXPECT_EQ(stream_printf(stream, "[%d %s]", 42, "x"), 6);
    // Flushed so read_file sees the bytes while the stream is still open.
    EXPECT_EQ(stream_flush(stream), 0);
    EXPECT_EQ(read_file(path), std::string("Abc\0de[42 x]", 12));
    EXPECT_TRUE(stream_close(stream));

    // Mode "a" keeps the contents and writes after them.
    DataStream* appending = stream_open(path.c_str(), "a");
    ASSERT_NE(appending, nullptr);
    stream_puts(appending, "+more");
    stream_close(appending);
    EXPECT_EQ(read_file(path), std::string("Abc\0de[42 x]+more", 17));
}

TEST_F(files_stream, a_write_to_an_at_name_lands_in_the_home_folder_making_folders)
{
    write_file(data + "demos/old.sldemo", "shipped");
    // The write goes under the home folder, creating demos/new there, while the data folder gets
    // no new folder.
    DataStream* stream = stream_open("@demos/new/race.sldemo", "wb");
    ASSERT_NE(stream, nullptr);
    stream_puts(stream, "recorded");
    stream_close(stream);
    EXPECT_EQ(read_file(home + "demos/new/race.sldemo"), "recorded");
    EXPECT_FALSE(fs::exists(data + "demos/new"));
    // Reading the same '@' name finds the home folder's copy.
    EXPECT_EQ(read_data("@demos/new/race.sldemo"), "recorded");

    // Writing over a data-folder file's name also goes to the home folder.
    DataStream* over = stream_open("@demos/old.sldemo", "w");
    ASSERT_NE(over, nullptr);
    stream_close(over);
    // The shipped file is untouched; an empty file of that name appears in the home folder.
    EXPECT_EQ(read_file(data + "demos/old.sldemo"), "shipped");
    EXPECT_EQ(read_file(home + "demos/old.sldemo"), "");
}

TEST_F(files_stream, writes_fall_back_to_the_data_folder_when_home_cannot_be_written)
{
    // A file where the home folder should be: nothing can be made under it.
    write_file(root + "xdg/Scrubline", "in the way");
    // With the home folder unusable, the file goes to the data folder under the same name.
    DataStream* stream = stream_open("@results.txt", "wb");
    ASSERT_NE(stream, nullptr);
    stream_puts(stream, "P1");
    stream_close(stream);
    EXPECT_EQ(read_file(data + "results.txt"), "P1");
}

TEST_F(files_stream, numbered_backups_keep_every_old_version)
{
    const std::string path = data + "config";
    auto save = [&](const char* text) {
        // The '~' in the mode asks for the existing file to be kept under a numbered backup name
        // before it is written.
        DataStream* stream = stream_open(path.c_str(), "~wb");
        ASSERT_NE(stream, nullptr);
        stream_puts(stream, text);
        stream_close(stream);
    };
    save("v1");
    EXPECT_FALSE(fs::exists(path + ".~1~"));  // nothing to keep the first time
    save("v2");
    // Taking .~2~ before the next save shows that a used name is skipped: v2 then lands in .~3~
    // and v3 in .~4~, while .~2~ keeps the outside contents.
    write_file(path + ".~2~", "someone else's");
    save("v3");
    save("v4");
    EXPECT_EQ(read_file(path), "v4");
    EXPECT_EQ(read_file(path + ".~1~"), "v1");
    EXPECT_EQ(read_file(path + ".~2~"), "someone else's");
    EXPECT_EQ(read_file(path + ".~3~"), "v2");
    EXPECT_EQ(read_file(path + ".~4~"), "v3");

    // The copy moves in 64 KiB chunks; a file of several chunks plus a tail
    // must arrive whole.
    std::string big = sample_text(65536 * 3 + 123, 9);
    // The big file replaces the current one directly, so the next save backs it up as .~5~.
    write_file(path, big);
    save("v5");
    EXPECT_EQ(read_file(path + ".~5~"), big);

    // A '~' mode for an '@' name backs up in the folder it writes to.
    write_file(home + "settings", "old settings");
    DataStream* stream = stream_open("@settings", "~w");
    ASSERT_NE(stream, nullptr);
    stream_close(stream);
    EXPECT_EQ(read_file(home + "settings.~1~"), "old settings");
}

TEST_F(files_stream, no_free_backup_name_fails_the_open_and_keeps_the_file)
{
    const std::string path = data + "full";
    write_file(path, "precious");
    // All 9,999 names from .~1~ to .~9999~ are taken as empty files, leaving no free backup name.
    for (int n = 1; n <= 9999; n++) {
        FILE* file = fopen((path + ".~" + std::to_string(n) + "~").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fclose(file);
    }
    EXPECT_EQ(stream_open(path.c_str(), "~wb"), nullptr);
    EXPECT_EQ(read_file(path), "precious");
    // Freeing only the last name is enough: the next open keeps the old file there and truncates
    // the original.
    remove((path + ".~9999~").c_str());
    DataStream* stream = stream_open(path.c_str(), "~wb");
    ASSERT_NE(stream, nullptr);
    stream_close(stream);
    EXPECT_EQ(read_file(path + ".~9999~"), "precious");
    EXPECT_EQ(read_file(path), "");
}

// A '~' write to an '@' name whose old file cannot be kept fails outright:
// it must neither write over the file nor land in the data folder, where the
// home folder's file would still hide it.
TEST_F(files_stream, a_backup_that_cannot_be_made_fails_the_open_in_every_folder)
{
    const std::string old_text = sample_text(5000, 4);
    struct Case {
        const char* what;
        bool fill_names;       // all 9,999 backup names already taken
        rlim_t size_limit;     // the copy is cut short, as on a full disk; 0 for none
    };
    const Case cases[] = {
        {"every backup name taken", true, 0},
        {"the copy cut short", false, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from empty home and data folders, with the old settings file only in
        // the home folder.
        fs::remove_all(home);
        fs::remove_all(data);
        fs::create_directories(data);
        write_file(home + "settings", old_text);
        if (c.fill_names) {
            for (int n = 1; n <= 9999; n++) {
                FILE* file = fopen((home + "settings.~" + std::to_string(n) + "~").c_str(), "wb");
                ASSERT_NE(file, nullptr);
                fclose(file);
            }
        }
        // Counted after the names are filled, so any file the failed open leaves in the home
        // folder changes the count.
        const size_t files_before = size_t(std::distance(fs::directory_iterator(home), fs::directory_iterator()));
        {
            std::optional<FileSizeLimit> limit;
            if (c.size_limit) {
                // The 1000-byte limit is below the 5000-byte old file, so the backup copy cannot
                // finish.
                limit.emplace(c.size_limit);
                ASSERT_TRUE(limit->ok());
            }
            DataStream* stream = stream_open("@settings", "~w");
            EXPECT_EQ(stream, nullptr);
            stream_close(stream);
        }
        // Once the limit is lifted at the end of the block, the old file, the data folder and the
        // home folder's file count must all be unchanged.
        EXPECT_EQ(read_file(home + "settings"), old_text);
        EXPECT_FALSE(fs::exists(data + "settings")) << "the write went to the data folder instead";
        EXPECT_EQ(size_t(std::distance(fs::directory_iterator(home), fs::directory_iterator())), files_before)
            << "a partial backup was left behind";
    }

    // With room for the copy the same open keeps the old file and writes.
    fs::remove_all(home);
    write_file(home + "settings", old_text);
    DataStream* stream = stream_open("@settings", "~w");
    ASSERT_NE(stream, nullptr);
    stream_puts(stream, "new");
    stream_close(stream);
    EXPECT_EQ(read_file(home + "settings.~1~"), old_text);
    EXPECT_EQ(read_file(home + "settings"), "new");
}

TEST_F(files_stream, file_to_string_refuses_16_mib)
{
    // 16 MiB; the largest file accepted is one byte less.
    const size_t limit = 16777216;
    std::string contents = sample_text(limit - 1, 5);
    write_file(data + "almost.bin", contents);
    char* text = file_to_string("@almost.bin");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(strlen(text), limit - 1);
    EXPECT_EQ(memcmp(text, contents.data(), contents.size()), 0);
    // The returned buffer is released with mem_free.
    mem_free(text);

    contents.push_back('!');
    write_file(data + "exact.bin", contents);
    EXPECT_EQ(file_to_string("@exact.bin"), nullptr);
    // The refusal is logged with the name as given.
    EXPECT_NE(log_text().find("] File @exact.bin too long for file_to_string\n"), std::string::npos) << log_text();

    write_file(data + "small.txt.gz", gzip_of("tiny"));
    // The plain name finds small.txt.gz and decodes it, as streams do.
    text = file_to_string("@small.txt");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "tiny");
    mem_free(text);
    EXPECT_EQ(file_to_string("@nothing"), nullptr);
}

}  // namespace
