// Search folders, path joining, folder making, renames and opening the home
// folder in the desktop's file browser.
#include "file_test_support.h"

#include "files/folders.h"
#include "files/stream.h"
#include "platform/log.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using files_folders = FileLayerTest;

std::string folder(int i)
{
    // Null becomes "(none)", so EXPECT_EQ can compare it and print it.
    const char* path = search_folder(i);
    return path ? path : "(none)";
}

std::string exe_folder()
{
    // The folder of the running program, read from /proc/self/exe, with a trailing '/'. This is
    // the data folder expected when SL_HOME is unset or empty.
    return fs::read_symlink("/proc/self/exe").parent_path().string() + "/";
}

TEST_F(files_folders, home_then_data)
{
    // Slot 0 is the home folder and slot 1 the data folder. Any other index, negative ones
    // included, gives null.
    EXPECT_EQ(folder(0), home);
    EXPECT_EQ(folder(1), data);
    EXPECT_EQ(folder(2), "(none)");
    EXPECT_EQ(folder(-1), "(none)");
}

TEST_F(files_folders, where_the_folders_come_from)
{
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    // The home expected when both XDG_DATA_HOME and HOME are unset.
    const std::string user_home = entry->pw_dir;
    struct Case {
        const char* what;
        const char* xdg;  // null: unset
        const char* home;
        const char* sl_home;
        std::string expect_home;
        std::string expect_data;
    };
    // Home comes from XDG_DATA_HOME, then HOME, then the password entry. The data folder comes
    // from SL_HOME, else the executable's folder. Backslashes become '/' and repeated slashes
    // collapse, as "/h//" and the cleaned SL_HOME show.
    const Case cases[] = {
        {"XDG_DATA_HOME first", "/x/share", "/h", "/d", "/x/share/Scrubline/", "/d/"},
        {"then HOME", nullptr, "/h", "/d", "/h/.local/share/Scrubline/", "/d/"},
        {"an empty XDG_DATA_HOME is unset", "", "/h//", "/d", "/h/.local/share/Scrubline/", "/d/"},
        {"a relative XDG_DATA_HOME is ignored", "rel/share", "/h", "/d", "/h/.local/share/Scrubline/", "/d/"},
        {"then the password entry", nullptr, nullptr, "/d", user_home + "/.local/share/Scrubline/", "/d/"},
        {"SL_HOME is cleaned up", "/x", "/h", "C:\\games\\\\scrubline//", "/x/Scrubline/", "C:/games/scrubline/"},
        {"else the executable's folder", "/x", "/h", nullptr, "/x/Scrubline/", exe_folder()},
        {"an empty SL_HOME is unset", "/x", "/h", "", "/x/Scrubline/", exe_folder()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto set = [](const char* name, const char* value) {
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        };
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        set("SL_HOME", c.sl_home);
        // The list is built at reset, so each case must reset after setting its variables.
        search_folders_reset();
        EXPECT_EQ(folder(0), c.expect_home);
        EXPECT_EQ(folder(1), c.expect_data);
        // The list is kept: changing the environment later changes nothing.
        setenv("SL_HOME", "/elsewhere", 1);
        EXPECT_EQ(folder(1), c.expect_data);
    }
}

TEST_F(files_folders, path_join_cleans_separators)
{
    struct Case {
        const char* first;
        const char* second;
        std::optional<std::string> joined;
    };
    // A null first part gives nullopt, and a null second part leaves the first part as it is. Runs
    // of '/' and '\' collapse to a single '/', so the fourth case joins to "/a/b/c/d/".
    const Case cases[] = {
        {nullptr, "x", std::nullopt},
        {"a", "b", "ab"},
        {"a/", "/b", "a/b"},
        {"//a///b\\\\c\\", "\\d//", "/a/b/c/d/"},
        {"", "", ""},
        {"a", nullptr, "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(path_join(c.first, c.second), c.joined) << (c.first ? c.first : "null") << " + " << c.second;
}

TEST_F(files_folders, make_folders_stops_at_the_last_slash)
{
    // Everything after the last slash is taken as a file name. Here the three folders are made but
    // no file, and "four/five" below makes only "four".
    make_folders((root + "one/two//three/file.txt").c_str());
    EXPECT_TRUE(fs::is_directory(root + "one/two/three"));
    EXPECT_FALSE(fs::exists(root + "one/two/three/file.txt"));
    make_folders((root + "one/two/three/").c_str());  // already there: quietly fine
    make_folders((root + "four/five").c_str());
    EXPECT_TRUE(fs::is_directory(root + "four"));
    EXPECT_FALSE(fs::exists(root + "four/five"));
    // A null path is accepted.
    make_folders(nullptr);
}

TEST_F(files_folders, data_rename_resolves_at_names_to_home)
{
    write_file(home + "demos/a.sldemo", "A");
    write_file(home + "demos/b.sldemo", "B");
    // '@' names resolve in the home folder, and an existing target is replaced.
    EXPECT_TRUE(data_rename("@demos/a.sldemo", "@demos/b.sldemo"));
    EXPECT_FALSE(fs::exists(home + "demos/a.sldemo"));
    EXPECT_EQ(read_file(home + "demos/b.sldemo"), "A");

    // The target may be a plain path outside the folders.
    EXPECT_TRUE(data_rename("@demos/b.sldemo", (root + "moved").c_str()));
    EXPECT_EQ(read_file(root + "moved"), "A");
    EXPECT_FALSE(data_rename("@demos/missing", "@demos/other"));
    // A very long '@' name fails as well.
    EXPECT_FALSE(data_rename(("@" + std::string(600, 'x')).c_str(), "@short"));
}

// The target is replaced in one step: a rename that fails leaves it as it
// was, one that succeeds leaves only the new contents.
TEST_F(files_folders, data_rename_keeps_the_target_when_the_rename_fails)
{
    write_file(home + "best.sldemo", "old best");
    fs::create_directories(home + "folder/inside");
    struct Case {
        const char* what;
        const char* from;
    };
    const Case failing[] = {
        {"source missing", "@missing.sldemo"},
        {"source a folder, target a file", "@folder"},
    };
    // Neither failure may touch the existing target, and the folder source stays in place, as
    // checked after the loop.
    for (const Case& c : failing) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(data_rename(c.from, "@best.sldemo"));
        EXPECT_EQ(read_file(home + "best.sldemo"), "old best");
    }
    EXPECT_TRUE(fs::is_directory(home + "folder/inside"));

    write_file(home + "new.sldemo", "new best");
    EXPECT_TRUE(data_rename("@new.sldemo", "@best.sldemo"));
    EXPECT_EQ(read_file(home + "best.sldemo"), "new best");
    EXPECT_FALSE(fs::exists(home + "new.sldemo"));
}

// '@' names that would lead out of the folders they are joined to are
// refused by every operation, with one log line each; names that merely
// hold dots are ordinary names.
TEST_F(files_folders, at_names_may_not_leave_their_folders)
{
    // Real files where each escape would land, so that only the refusal
    // keeps them from being read or replaced.
    write_file(root + "x", "outside the data folder");
    write_file(root + "xdg/x", "outside the home folder");
    fs::create_directories(data + "a/b");
    fs::create_directories(home + "a/b");
    // Escapes by '..' components, by absolute paths and by backslash separators, alone or mixed
    // with '/'.
    const char* const refused[] = {
        "@../x", "@a/../../x", "@a/b/../../../x", "@/etc/passwd", "@//etc/passwd", "@a/..", "@..",
        "@..\\x", "@a\\..\\..\\x", "@\\etc\\passwd", "@a/..\\..\\x",
    };
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        // The log is restarted and its file deleted, so the check below sees only this name's
        // messages.
        koru_log_restart();
        std::remove(log_path.c_str());
        EXPECT_EQ(stream_open(name, "rb"), nullptr);
        EXPECT_EQ(stream_open(name, "wb"), nullptr);
        EXPECT_EQ(stream_open(name, "~wb"), nullptr);
        EXPECT_EQ(file_to_string(name), nullptr);
        // Rewritten on every pass, so the rename checks always start from the same file.
        write_file(home + "ok", "ok");
        EXPECT_FALSE(data_rename("@ok", name));
        EXPECT_FALSE(data_rename(name, "@ok"));
        EXPECT_EQ(read_file(home + "ok"), "ok");
        // Each refusal must log this line, quoting the name as given.
        const std::string line = std::string("] Refused data name '") + name + "': it leads outside the data folders\n";
        const std::string log = log_text();
        EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_FALSE(data_name_allowed(name));
    }
    EXPECT_EQ(read_file(root + "x"), "outside the data folder");
    EXPECT_EQ(read_file(root + "xdg/x"), "outside the home folder");
    EXPECT_FALSE(fs::exists(root + "etc"));

    // Dots inside a name, or a lone "." component, stay inside.
    koru_log_restart();
    std::remove(log_path.c_str());
    // A name is refused only when a whole component is '..'. A lone '.', '...' and names like
    // "a..b" are allowed.
    const char* const allowed[] = {"@a..b", "@x/..y", "@..z", "@z..", "@a/.../b", "@a/./c", "@a/b/c..", "@x\\..y"};
    for (const char* name : allowed) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(data_name_allowed(name));
        DataStream* stream = stream_open(name, "wb");
        ASSERT_NE(stream, nullptr);
        stream_puts(stream, name);
        stream_close(stream);
        EXPECT_EQ(read_data(name), name);
        // name + 1 drops the '@', giving the file's path under home.
        EXPECT_EQ(read_file(home + (name + 1)), name);
        // Each allowed name replaces the previous "@renamed".
        EXPECT_TRUE(data_rename(name, "@renamed"));
        EXPECT_EQ(read_file(home + "renamed"), name);
    }
    EXPECT_EQ(log_text().find("Refused"), std::string::npos) << log_text();

    // Plain paths are the player's own and are not checked.
    EXPECT_TRUE(data_name_allowed((data + "../x").c_str()));
    EXPECT_EQ(read_data((data + "../x").c_str()), "outside the data folder");
    EXPECT_FALSE(data_name_allowed(nullptr));
}

// Waits up to five seconds for a file a child process writes.
bool wait_for(const std::string& path)
{
    // 500 tries 10 ms apart make up the five seconds.
    for (int i = 0; i < 500; i++) {
        if (fs::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_F(files_folders, open_home_folder_starts_the_browser_without_waiting)
{
    // A stand-in for xdg-open that records its argument, then lingers as a
    // real browser would.
    const std::string bin = root + "bin/";
    const std::string seen = root + "seen.txt";
    // The fake writes to a temporary name and then moves it, so the recorded file appears only
    // when complete. Its two-second sleep would make a caller that waits for it slow.
    write_file(bin + "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + seen + ".tmp'\nmv '" + seen + ".tmp' '" +
                                     seen + "'\nsleep 2\n");
    fs::permissions(bin + "xdg-open", fs::perms::owner_all);
    // The fake's folder comes first in PATH, and the fixture restores PATH afterwards.
    setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);

    auto start = std::chrono::steady_clock::now();
    open_home_folder();
    auto spent = std::chrono::steady_clock::now() - start;
    // Well under the fake's two seconds, so the call must not wait for the browser.
    EXPECT_LT(spent, std::chrono::milliseconds(1500));
    EXPECT_TRUE(fs::is_directory(home));
    ASSERT_TRUE(wait_for(seen));
    // The argument is the home folder without its trailing '/', and that folder exists by now.
    EXPECT_EQ(read_file(seen), home.substr(0, home.size() - 1));
    // A successful start logs nothing about xdg-open.
    EXPECT_EQ(log_text().find("xdg-open"), std::string::npos);
}

TEST_F(files_folders, open_home_folder_logs_when_there_is_no_browser)
{
    // PATH names only a missing folder, so xdg-open can't be found.
    setenv("PATH", (root + "empty-bin").c_str(), 1);
    open_home_folder();
    // The home folder is still made even when no browser starts.
    EXPECT_TRUE(fs::is_directory(home));
    EXPECT_NE(log_text().find("] Can't start xdg-open for " + home.substr(0, home.size() - 1)), std::string::npos)
        << log_text();
}

}  // namespace
