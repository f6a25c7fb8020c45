// The file index over real folders and archives: override order, ranks,
// stored forms, malformed archives and the name list.
#include "file_test_support.h"

#include "files/file_index.h"
#include "files/folders.h"
#include "files/stream.h"
#include "platform/log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using files_index = FileLayerTest;

// file_index_build returns a null-terminated array of names; this copies them in the order given.
std::vector<std::string> name_list()
{
    std::vector<std::string> names;
    for (const char* const* p = file_index_build(); *p; p++)
        names.emplace_back(*p);
    return names;
}

// Every row named `name` (letter case ignored) as "rank:container".
std::vector<std::string> rows_named(const char* name)
{
    std::vector<std::string> rows;
    // Rows with one name sit together, starting at the index file_index_find returns. The loop
    // stops at the first row with another name, or when file_index_entry returns null past the
    // end.
    for (int i = file_index_find(name); const IndexEntry* row = file_index_entry(i); i++) {
        if (strcasecmp(row->relative, name) != 0)
            break;
        rows.push_back(std::to_string(row->rank) + ":" + row->container);
    }
    return rows;
}

TEST_F(files_index, archives_rank_by_name_after_the_folders)
{
    // The expected rows show the ranks: loose files rank 0 in the home folder and 1 in the data
    // folder. Archives rank from 2 upwards in name order, with the home copy of bbbb.saf ahead of
    // the data copy.
    write_file(data + "aaaa.saf", make_archive({{"shared.txt", "data-aaaa"}}));
    write_file(home + "bbbb.saf", make_archive({{"shared.txt", "home-bbbb"}}));
    write_file(data + "bbbb.saf", make_archive({{"shared.txt", "data-bbbb"}}));
    write_file(data + "zzzz.saf", make_archive({{"shared.txt", "zzzz"}, {"base.txt", "base"}}));
    file_index_build();

    EXPECT_EQ(rows_named("shared.txt"),
              (std::vector<std::string>{"2:" + data + "aaaa.saf", "3:" + home + "bbbb.saf",
                                        "4:" + data + "bbbb.saf", "5:" + data + "zzzz.saf"}));
    // The lowest rank wins, so the member of aaaa.saf is the one read.
    EXPECT_EQ(read_data("@shared.txt"), "data-aaaa");
    EXPECT_EQ(read_data("@base.txt"), "base");
    // The archive file itself appears as a loose data-folder row at rank 1, with its own path as
    // container.
    EXPECT_EQ(rows_named("zzzz.saf"), std::vector<std::string>{"1:" + data + "zzzz.saf"});
}

TEST_F(files_index, a_loose_file_beats_a_member_and_member_reads_stop_at_its_size)
{
    write_file(data + "zzzz.saf", make_archive({{"track/desc", "archived desc"}, {"track/next", "NEXT MEMBER"}}));
    file_index_build();
    EXPECT_EQ(read_data("@track/desc"), "archived desc");

    DataStream* stream = stream_open("@track/desc", "rb");
    ASSERT_NE(stream, nullptr);
    char line[64];
    // The member has no line feed, so stream_gets returns its whole text. Every later read reports
    // the end at once instead of running into "NEXT MEMBER".
    ASSERT_NE(stream_gets(stream, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "archived desc");
    EXPECT_EQ(stream_getc(stream), -1);
    EXPECT_EQ(stream_gets(stream, line, sizeof line), nullptr);
    EXPECT_EQ(stream_read(stream, line, sizeof line), 0u);
    stream_close(stream);

    // No rebuild follows: the loose file is found through the folder step, ahead of the indexed
    // member.
    write_file(data + "track/desc", "loose desc");
    EXPECT_EQ(read_data("@track/desc"), "loose desc");
}

TEST_F(files_index, names_are_found_only_as_loose_files_before_the_index_exists)
{
    write_file(data + "zzzz.saf", make_archive({{"inside.txt", "member"}}));
    // Before the first build, find gives -1 and only loose files can be opened.
    EXPECT_EQ(file_index_find("inside.txt"), -1);
    EXPECT_EQ(read_data("@inside.txt"), std::nullopt);
    file_index_build();
    EXPECT_EQ(read_data("@inside.txt"), "member");
}

TEST_F(files_index, gz_member_is_inflated_through_its_plain_name_and_raw_under_its_own)
{
    std::string plain = sample_text(50000);
    std::string packed = gzip_of(plain);
    write_file(data + "zzzz.saf", make_archive({{"t/terrain.hf.gz", packed}, {"after", "xyz"}}));
    file_index_build();
    EXPECT_EQ(read_data("@t/terrain.hf"), plain);
    // The raw name returns the compressed bytes unchanged; the member placed after it checks that
    // neither read runs past the member's size.
    EXPECT_EQ(read_data("@t/terrain.hf.gz"), packed);
}

TEST_F(files_index, stored_forms_choose_by_rank_then_plain_first)
{
    std::string packed = gzip_of("from gz");
    // Same archive: the plain spelling wins the tie.
    write_file(data + "mmmm.saf", make_archive({{"same.txt.gz", packed}, {"same.txt", "plain"}}));
    // A lower-ranked archive's ".gz" beats a higher-ranked plain member.
    write_file(data + "aaaa.saf", make_archive({{"split.txt.gz", packed}}));
    write_file(data + "zzzz.saf", make_archive({{"split.txt", "plain"}}));
    file_index_build();
    // Both forms of same.txt sit in mmmm.saf at one rank, so the plain member wins. For split.txt
    // the ".gz" in aaaa.saf (rank 2) beats the plain member in zzzz.saf (a higher rank), because
    // rank is compared before form.
    EXPECT_EQ(read_data("@same.txt"), "plain");
    EXPECT_EQ(read_data("@split.txt"), "from gz");
}

TEST_F(files_index, scrambled_and_compressed_scrambled_members)
{
    std::string plain = sample_text(30000, 7);
    // The second member is a gzip stream inside a scrambled container, so opening g.txt must
    // unscramble and then inflate; the trailer member checks that neither read runs past its
    // member.
    write_file(data + "zzzz.saf", make_archive({{"s.txt.scram", scrambled_of(plain)},
                                                {"g.txt.gz.scram", scrambled_of(gzip_of(plain))},
                                                {"trailer", "not part of anything"}}));
    file_index_build();
    for (const char* name : {"@s.txt", "@g.txt"}) {
        DataStream* stream = stream_open(name, "rb");
        ASSERT_NE(stream, nullptr) << name;
        EXPECT_TRUE(stream_is_scrambled(stream));
        EXPECT_EQ(read_all(stream, 777), plain) << name;
        stream_close(stream);
    }
}

TEST_F(files_index, a_malformed_header_drops_only_its_own_archive)
{
    // 1100 characters, longer than the header line is allowed to be.
    std::string long_name(1100, 'n');
    struct Case {
        const char* what;
        std::string archive;
    };
    const Case cases[] = {
        {"no terminator", "3 bad.txt\n"},
        {"terminator without line feed", "3 bad.txt\n-"},
        {"line too long", "3 " + long_name + "\n-\nabc"},
        {"size does not parse", "x bad.txt\n-\nabc"},
        {"negative size", "-3 bad.txt\n-\nabc"},
        {"size past 2 GiB", "3000000000 bad.txt\n-\nabc"},
        {"no separator", "3bad.txt\n-\nabc"},
        {"empty name", "3 \n-\nabc"},
        {"NUL in a line", std::string("3 bad\0x.txt\n-\nabc", 18)},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts afresh, because a second file_index_build otherwise returns the first
        // list it made, as the once-only test shows.
        search_folders_reset();
        write_file(data + "aaaa.saf", make_archive({{"a1.txt", "one"}, {"a2.txt", "two"}}));
        write_file(data + "bbbb.saf", c.archive);
        write_file(data + "cccc.saf", make_archive({{"c1.txt", "three"}}));
        file_index_build();
        // The archives on either side keep all their members, while nothing from the broken one is
        // indexed.
        EXPECT_EQ(read_data("@a1.txt"), "one");
        EXPECT_EQ(read_data("@a2.txt"), "two");
        EXPECT_EQ(read_data("@c1.txt"), "three");
        EXPECT_FALSE(file_index_exists("bad.txt"));
        EXPECT_FALSE(file_index_exists("worse.txt"));
        // bbbb.saf itself stays listed as a loose file, so that row is skipped; every other row
        // must name a different container.
        for (int i = 0; const IndexEntry* row = file_index_entry(i); i++) {
            if (strcmp(row->relative, "bbbb.saf") != 0) {
                EXPECT_STRNE(row->container, (data + "bbbb.saf").c_str()) << row->relative;
            }
        }
    }
}

// An archive whose copy or download broke off: the members the file still
// holds whole are kept, the ones it ends inside or before are left out and
// named in one log line, and other archives are not touched.
TEST_F(files_index, an_archive_cut_short_keeps_the_members_that_fit)
{
    // The member data totals 15 bytes (3, 3, 0, 5 and 4) and sits in this order at the end of the
    // archive.
    const std::vector<std::pair<std::string, std::string>> members = {
        {"a.txt", "one"}, {"b//c.txt", "two"}, {"empty.txt", ""}, {"d.txt", "three"}, {"e.txt", "four"}};
    const std::string whole = make_archive(members);
    struct Case {
        const char* what;
        size_t cut;  // bytes missing from the end
        std::vector<std::string> kept;
        const char* left_out;  // the log line's list, or null for no line
    };
    // Traced: cutting 1 byte leaves 3 of e.txt's 4 bytes; 4 removes e.txt whole; 6 also takes 2
    // bytes of d.txt; 9 removes d.txt and e.txt, so the file ends right after empty.txt, which
    // still fits; 14 leaves 1 byte of a.txt, so no member fits.
    const Case cases[] = {
        {"whole", 0, {"a.txt", "b/c.txt", "empty.txt", "d.txt", "e.txt"}, nullptr},
        {"inside the last member", 1, {"a.txt", "b/c.txt", "empty.txt", "d.txt"}, "e.txt"},
        {"right after the one before", 4, {"a.txt", "b/c.txt", "empty.txt", "d.txt"}, "e.txt"},
        {"inside an earlier member", 6, {"a.txt", "b/c.txt", "empty.txt"}, "d.txt, e.txt"},
        // An empty member that ends exactly at the end of the file fits.
        {"right after an empty member", 9, {"a.txt", "b/c.txt", "empty.txt"}, "d.txt, e.txt"},
        {"inside the first member", 14, {}, "a.txt, b/c.txt, empty.txt, d.txt, e.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        search_folders_reset();
        // Restarting the log and deleting its file gives each case a log text of its own to
        // search.
        koru_log_restart();
        std::remove(log_path.c_str());
        write_file(data + "bbbb.saf", whole.substr(0, whole.size() - c.cut));
        write_file(data + "cccc.saf", make_archive({{"other.txt", "fine"}}));
        file_index_build();
        for (const auto& [name, contents] : members) {
            // The doubled slash in the header name is collapsed, so the member is looked up as
            // b/c.txt.
            std::string clean = name == "b//c.txt" ? "b/c.txt" : name;
            bool kept = std::find(c.kept.begin(), c.kept.end(), clean) != c.kept.end();
            EXPECT_EQ(file_index_exists(clean.c_str()), kept) << clean;
            EXPECT_EQ(read_data(("@" + clean).c_str()), kept ? std::optional<std::string>(contents) : std::nullopt)
                << clean;
        }
        EXPECT_EQ(read_data("@other.txt"), "fine");
        const std::string log = log_text();
        const std::string line = "Archive " + data + "bbbb.saf ends early; left out: ";
        size_t at = log.find(line);
        if (!c.left_out) {
            EXPECT_EQ(at, std::string::npos) << log;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << log;
        // Takes the text between the end of the prefix and the line feed and compares it with the
        // expected list.
        EXPECT_EQ(log.substr(at + line.size(), log.find('\n', at) - at - line.size()), c.left_out);
        // A second "ends early" after that line would mean the left-out members were spread over
        // several lines.
        EXPECT_EQ(log.find("ends early", log.find('\n', at)), std::string::npos) << "one line: " << log;
    }
}

TEST_F(files_index, a_long_list_of_left_out_members_is_cut_in_its_log_line)
{
    std::vector<std::pair<std::string, std::string>> members;
    for (int i = 0; i < 11; i++)
        members.emplace_back("m" + std::to_string(i), "xy");
    std::string archive = make_archive(members);
    // Each member holds 2 bytes, so cutting 20 bytes removes the data of m1 to m10 and leaves m0
    // whole.
    archive.resize(archive.size() - 2 * 10);  // only m0 survives
    write_file(data + "zzzz.saf", archive);
    file_index_build();
    EXPECT_EQ(read_data("@m0"), "xy");
    EXPECT_FALSE(file_index_exists("m1"));
    // Ten members are left out; the line names the first eight and counts the other two.
    EXPECT_NE(log_text().find("] Archive " + data + "zzzz.saf ends early; left out: m1, m2, m3, m4, m5, m6, m7, m8, "
                              "and 2 more\n"),
              std::string::npos)
        << log_text();
}

TEST_F(files_index, header_sizes_may_carry_blanks_and_a_plus_sign)
{
    // The header allows leading blanks, a plus sign and a tab as separator; sizes 3 and 2 split
    // "AAABB" between the two members.
    write_file(data + "zzzz.saf", "  +3 a.txt\n2\tb//c.txt\n-\nAAABB");
    file_index_build();
    EXPECT_EQ(read_data("@a.txt"), "AAA");
    EXPECT_EQ(read_data("@b/c.txt"), "BB");
    std::vector<std::string> names = name_list();
    // The name list comes out in name order and includes the archive's own file name.
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b/c.txt", "zzzz.saf"}));
}

TEST_F(files_index, a_saf_member_is_not_opened_as_an_archive)
{
    // An archive nested inside another is indexed as a single member, and its contents are not
    // listed.
    std::string inner = make_archive({{"hidden.txt", "should stay hidden"}});
    write_file(data + "aaaa.saf", make_archive({{"inner.saf", inner}}));
    file_index_build();
    EXPECT_TRUE(file_index_exists("inner.saf"));
    EXPECT_FALSE(file_index_exists("hidden.txt"));
    EXPECT_EQ(read_data("@inner.saf"), inner);
}

TEST_F(files_index, names_ignore_case_and_keep_the_lowest_rank_spelling)
{
    write_file(home + "Tracks/MyTrack/desc", "home");
    write_file(data + "tracks/mytrack/DESC", "data");
    write_file(data + "zzzz.saf", make_archive({{"TRACKS/MYTRACK/Desc", "archive"}, {"tracks/other/desc", "o"}}));
    std::vector<std::string> names = name_list();
    // Names are compared without regard to case, and the list keeps the spelling of the rank-0
    // home copy.
    EXPECT_EQ(names, (std::vector<std::string>{"Tracks/MyTrack/desc", "tracks/other/desc", "zzzz.saf"}));
    // The home, data and archive copies give three rows under one name.
    EXPECT_EQ(rows_named("tracks/mytrack/desc").size(), 3u);
    const IndexEntry* first = file_index_entry(file_index_find("TRACKS/mytrack/DESC"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->rank, 0);
    EXPECT_EQ(read_data("@TRACKS/MYTRACK/DESC"), "home");

    remove((home + "Tracks/MyTrack/desc").c_str());
    remove((data + "tracks/mytrack/DESC").c_str());
    // With the loose copies gone the folder step misses and the index row
    // (now naming a missing file) fails cleanly.
    EXPECT_EQ(read_data("@tracks/MyTrack/desc"), std::nullopt);
    EXPECT_EQ(read_data("@tracks/OTHER/desc"), "o");
}

// A global, because the callback handed to file_index_set_progress is a lambda without captures.
int g_ticks = 0;

TEST_F(files_index, build_logs_its_stages_ticks_and_happens_once)
{
    write_file(data + "a/b/file1", "1");
    write_file(data + "a/file2", "2");
    write_file(data + "aaaa.saf", make_archive({{"m", "x"}}));
    write_file(data + "bbbb.saf", "broken");
    write_file(home + "settings", "3");
    g_ticks = 0;
    // Clearing the callback right after the build keeps other builds from counting ticks.
    file_index_set_progress([] { g_ticks++; });
    const char* const* names = file_index_build();
    file_index_set_progress(nullptr);
    // Folders listed: home, data, data/a, data/a/b; archives read: two.
    EXPECT_EQ(g_ticks, 6);
    // A second build returns the same array pointer, so the index is made only once.
    EXPECT_EQ(file_index_build(), names);

    std::string log = log_text();
    size_t at = 0;
    for (const char* line : {"] Listing directories\n", "] Listing archives\n", "] Creating file list\n",
                             "] File index complete\n"}) {
        // Each search starts where the previous stage line was found, so the four lines must
        // appear in this order.
        size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " in\n" << log;
        at = found;
    }
    // A single "Listing directories" line confirms that the second call did not list again.
    EXPECT_EQ(log.find("Listing directories", log.find("Listing directories") + 1), std::string::npos);
}

TEST_F(files_index, describe_lists_rows)
{
    char line[256];
    // With no index built there is no row 0 to describe.
    EXPECT_FALSE(file_index_describe(0, line, sizeof line));
    write_file(data + "zzzz.saf", make_archive({{"member.txt", "m"}}));
    file_index_build();
    int row = file_index_find("member.txt");
    ASSERT_GE(row, 0);
    ASSERT_TRUE(file_index_describe(row, line, sizeof line));
    EXPECT_EQ(std::string(line), "member.txt -> " + data + "zzzz.saf");
    char small[8];
    ASSERT_TRUE(file_index_describe(row, small, sizeof small));
    // An 8-byte buffer holds 7 characters and the terminator; a cut-off text still counts as
    // success.
    EXPECT_STREQ(small, "member.");
    EXPECT_FALSE(file_index_describe(-1, line, sizeof line));
    // Rows run from 0 to file_index_count() minus 1; the rows just outside that range on both
    // sides fail.
    EXPECT_FALSE(file_index_describe(file_index_count(), line, sizeof line));
}

TEST_F(files_index, symbolic_link_loops_are_listed_once)
{
    write_file(data + "tracks/a/desc", "d");
    // tracks/a/loop points back at tracks, so following it would reach tracks/a/loop/a/desc and so
    // on without end.
    ASSERT_EQ(symlink((data + "tracks").c_str(), (data + "tracks/a/loop").c_str()), 0);
    file_index_build();
    EXPECT_TRUE(file_index_exists("tracks/a/desc"));
    // The file is listed once under its real path and not again through the link.
    EXPECT_FALSE(file_index_exists("tracks/a/loop/a/desc"));
}

}  // namespace
