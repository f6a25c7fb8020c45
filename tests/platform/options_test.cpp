/*
 * Checks the process-wide option store, read from bracketed [name:value] text, and the alias and
 * intern tables beside it. koru_options_set(nullptr) clears the store, so the KORU_OPTIONS
 * variable is read on the next use.
 */
#include "platform/log.h"
#include "platform/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Options, BooleanValues)
{
    koru_options_set("[threaded:yes] [fullscreen:off][dsnd:on][dinput:no][xinput:maybe]");
    // yes and on read as true, off and no as false, and blanks between the brackets are allowed.
    EXPECT_TRUE(koru_option_bool("threaded", false));
    EXPECT_FALSE(koru_option_bool("fullscreen", true));
    EXPECT_TRUE(koru_option_bool("dsnd", false));
    EXPECT_FALSE(koru_option_bool("dinput", true));
    // unrecognized values keep the default
    EXPECT_TRUE(koru_option_bool("xinput", true));
    EXPECT_FALSE(koru_option_bool("xinput", false));
    EXPECT_TRUE(koru_option_bool("absent", true));
    koru_options_set(nullptr);
}

TEST(Options, IntegerValues)
{
    koru_options_set("[sound-rate:44100][sound-channels:fast][glmajor:-3]");
    EXPECT_EQ(koru_option_int("sound-rate", 22050), 44100);
    // A value that is not a number keeps the default, and a leading minus is accepted.
    EXPECT_EQ(koru_option_int("sound-channels", 16), 16);
    EXPECT_EQ(koru_option_int("glmajor", 3), -3);
    EXPECT_EQ(koru_option_int("sound-mixahead", 125), 125);
    koru_options_set("[sound-rate:fast]");
    EXPECT_EQ(koru_option_int("sound-rate", 22050), 22050);
    koru_options_set(nullptr);
}

TEST(Options, EnvironmentIsReadOnFirstUse)
{
    setenv("KORU_OPTIONS", "[glminor:5]", 1);
    koru_options_set(nullptr);
    EXPECT_EQ(koru_option_int("glminor", 1), 5);
    setenv("KORU_OPTIONS", "[glminor:7]", 1);
    // Once read, the variable is not consulted again until the store is cleared.
    EXPECT_EQ(koru_option_int("glminor", 1), 5);
    unsetenv("KORU_OPTIONS");
    koru_options_set(nullptr);
}

TEST(Aliases, SecondAliasIsRefused)
{
    EXPECT_STREQ(koru_resolve_alias("cursor-x"), "cursor-x");
    EXPECT_TRUE(koru_add_alias("cursor-x", "mouse-x"));
    // A name keeps its first alias; a second one is refused and does not replace it.
    EXPECT_FALSE(koru_add_alias("cursor-x", "joy-x"));
    EXPECT_STREQ(koru_resolve_alias("cursor-x"), "mouse-x");
    EXPECT_STREQ(koru_resolve_alias("cursor-y"), "cursor-y");
}

TEST(Intern, EqualTextsShareOneCopy)
{
    std::string a = "yz250f(2017)";
    std::string b = "yz250f(2017)";
    const char* first = koru_intern(a.c_str());
    ASSERT_NE(first, nullptr);
    // The interned text is a copy of its own, and equal text gets that same pointer back.
    EXPECT_NE(first, a.c_str());
    EXPECT_EQ(koru_intern(b.c_str()), first);
    EXPECT_STREQ(first, "yz250f(2017)");
    EXPECT_NE(koru_intern("kx450f"), first);
}
