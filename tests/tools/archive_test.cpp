/*
 * Checks the archive writer's format: one "size name" line per member, a "-" line, then all member
 * bytes back to back. It also checks which names archive_add refuses, and that read_saf reports an
 * error when the index and the data disagree.
 */
#include "datagen/archive.h"
#include "saf_reader.h"

#include <gtest/gtest.h>

#include <string>

TEST(tools_archive, SerialisesHeaderThenMembersWithoutPadding)
{
    Archive archive;
    ASSERT_TRUE(archive_add(archive, "a", bytes_of("xyz")));
    ASSERT_TRUE(archive_add(archive, "b/c", bytes_of("q")));
    ASSERT_TRUE(archive_add(archive, "empty", Bytes{}));
    Bytes bytes = archive_serialise(archive);
    // Sizes 3, 1 and 0 in add order, then "-", then xyz and q with nothing between them; the empty
    // member adds no bytes.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "3 a\n1 b/c\n0 empty\n-\nxyzq");
}

TEST(tools_archive, EmptyArchiveIsJustTheTerminator)
{
    Bytes bytes = archive_serialise(Archive{});
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "-\n");
}

TEST(tools_archive, RefusesNamesTheIndexCannotHold)
{
    Archive archive;
    ASSERT_TRUE(archive_add(archive, "tracks/a", bytes_of("1")));
    EXPECT_FALSE(archive_add(archive, "TRACKS/A", bytes_of("2")));  // same name once case is folded
    EXPECT_FALSE(archive_add(archive, "", bytes_of("3")));
    EXPECT_FALSE(archive_add(archive, "two\nlines", bytes_of("4")));
    EXPECT_FALSE(archive_add(archive, "/rooted", bytes_of("5")));
    EXPECT_FALSE(archive_add(archive, "a//b", bytes_of("6")));
    EXPECT_FALSE(archive_add(archive, std::string(1100, 'n'), bytes_of("8")));
    EXPECT_TRUE(archive_add(archive, std::string(1000, 'n'), bytes_of("9")));
    // Only "tracks/a" and the 1000-character name were added.
    EXPECT_EQ(archive.members.size(), 2u);
}

TEST(tools_archive, ReaderRejectsMalformedArchives)
{
    auto error_of = [](const std::string& text) {
        return read_saf(std::vector<unsigned char>(text.begin(), text.end())).error;
    };
    // The index says 3 bytes and exactly 3 follow, so the error string is empty.
    EXPECT_EQ(error_of("3 a\n-\nxyz"), "");
    EXPECT_NE(error_of("3 a\n-\nxy"), "");     // member runs past the end
    EXPECT_NE(error_of("3 a\n-\nxyzw"), "");   // bytes left over
    EXPECT_NE(error_of("3 a\nxyz"), "");       // no terminator
    EXPECT_NE(error_of("x a\n-\n"), "");       // size not a number
    EXPECT_NE(error_of("3\n-\nxyz"), "");      // no name
}
