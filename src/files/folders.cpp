#include "files/folders.h"

#include "files/file_index.h"
#include "platform/log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Longest executable path that still gives a data folder; a longer one would
// not have fit the fixed path buffers the rest of the layer was sized for.
constexpr size_t kExePathLimit = 259;
// Longest path a logical name may resolve to.
constexpr size_t kResolvedLimit = 511;

struct FolderList {
    bool built = false;
    int count = 0;
    std::string folders[2];
};

FolderList g_folders;

// A variable that is set and not empty; an empty one counts as unset, the
// way desktop conventions treat XDG_DATA_HOME.
const char* env_value(const char* name)
{
    const char* value = getenv(name);
    return value && value[0] ? value : nullptr;
}

std::optional<std::string> find_home_folder()
{
    // A relative XDG_DATA_HOME is invalid by the desktop's own rules.
    const char* xdg = env_value("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return path_join(xdg, "/Scrubline/");
    const char* home = env_value("HOME");
    if (!home) {
        const passwd* entry = getpwuid(getuid());
        home = entry && entry->pw_dir && entry->pw_dir[0] ? entry->pw_dir : nullptr;
    }
    if (!home)
        return std::nullopt;
    std::string base = std::string(home) + "/.local/share";
    return path_join(base.c_str(), "/Scrubline/");
}

std::optional<std::string> find_data_folder()
{
    if (const char* sl_home = env_value("SL_HOME"))
        return path_join(sl_home, "/");
    char exe[kExePathLimit + 2];
    ssize_t length = readlink("/proc/self/exe", exe, sizeof exe);
    if (length <= 0 || size_t(length) > kExePathLimit)
        return std::nullopt;
    exe[length] = '\0';
    char* last_slash = strrchr(exe, '/');
    if (!last_slash)
        return std::nullopt;
    *last_slash = '\0';
    return path_join(exe, "/");
}

void build_folders()
{
    g_folders.built = true;
    g_folders.count = 0;
    if (std::optional<std::string> home = find_home_folder())
        g_folders.folders[g_folders.count++] = *home;
    if (std::optional<std::string> data = find_data_folder())
        g_folders.folders[g_folders.count++] = *data;
}

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

// Whether `relative` names something inside the folder it is joined to.
bool stays_inside(const char* relative)
{
    if (is_separator(relative[0]))
        return false;
    for (const char* part = relative;;) {
        const char* end = part;
        while (*end && !is_separator(*end))
            end++;
        if (end - part == 2 && part[0] == '.' && part[1] == '.')
            return false;
        if (!*end)
            return true;
        part = end + 1;
    }
}

// Resolves an '@' name to the rank-0 folder; other names pass unchanged.
bool resolve_name(const char* name, std::string& path)
{
    if (!data_name_allowed(name))
        return false;
    if (name[0] == '@') {
        const char* folder = search_folder(0);
        if (!folder)
            return false;
        path = std::string(folder) + (name + 1);
    } else {
        path = name;
    }
    return path.size() <= kResolvedLimit;
}

}  // namespace

bool data_name_allowed(const char* name)
{
    if (!name)
        return false;
    if (name[0] != '@' || stays_inside(name + 1))
        return true;
    koru_log("Refused data name '%.512s': it leads outside the data folders\n", name);
    return false;
}

const char* search_folder(int i)
{
    if (!g_folders.built)
        build_folders();
    if (i < 0 || i >= g_folders.count)
        return nullptr;
    return g_folders.folders[i].c_str();
}

void search_folders_reset()
{
    file_index_free();
    g_folders = FolderList{};
}

std::optional<std::string> path_join(const char* first, const char* second)
{
    if (!first)
        return std::nullopt;
    std::string joined;
    joined.reserve(strlen(first) + (second ? strlen(second) : 0));
    for (const char* part : {first, second}) {
        for (const char* p = part; p && *p; p++) {
            char c = *p == '\\' ? '/' : *p;
            if (c == '/' && !joined.empty() && joined.back() == '/')
                continue;
            joined.push_back(c);
        }
    }
    return joined;
}

void make_folders(const char* path)
{
    if (!path)
        return;
    std::string prefix;
    for (const char* p = path; *p; p++) {
        if (*p == '/' && !prefix.empty())
            mkdir(prefix.c_str(), 0777);
        prefix.push_back(*p);
    }
}

bool data_rename(const char* from, const char* to)
{
    if (!from || !to)
        return false;
    std::string from_path, to_path;
    if (!resolve_name(from, from_path) || !resolve_name(to, to_path))
        return false;
    // rename replaces an existing target atomically; deleting it first
    // would lose it whenever the rename then failed.
    return rename(from_path.c_str(), to_path.c_str()) == 0;
}

void open_home_folder()
{
    const char* home = search_folder(0);
    if (!home) {
        koru_log("Can't open the home folder: no folder found\n");
        return;
    }
    make_folders(home);
    std::string folder = home;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();

    // Everything the children need is prepared here: between fork and exec
    // only plain system calls are made.
    char program[] = "xdg-open";
    char* argv[] = {program, folder.data(), nullptr};
    int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        koru_log("Can't start xdg-open for %s: %s\n", folder.c_str(), strerror(errno));
        if (null_fd >= 0)
            close(null_fd);
        return;
    }

    // Fork twice so the browser is adopted by init and never left as a
    // zombie of ours, and so we need not wait for it. The pipe closes on a
    // successful exec; a failed one sends its errno back through it.
    pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        pid_t grandchild = fork();
        if (grandchild == 0) {
            setsid();
            // Standard output may carry recorded video; keep the helper off it.
            if (null_fd >= 0) {
                dup2(null_fd, 0);
                dup2(null_fd, 1);
            }
            execvp(program, argv);
            int error = errno;
            ssize_t ignored = write(report[1], &error, sizeof error);
            (void)ignored;
            _exit(127);
        }
        if (grandchild < 0) {
            int error = errno;
            ssize_t ignored = write(report[1], &error, sizeof error);
            (void)ignored;
        }
        _exit(0);
    }
    int fork_error = child < 0 ? errno : 0;
    close(report[1]);
    if (null_fd >= 0)
        close(null_fd);

    int error = fork_error;
    if (child > 0) {
        ssize_t got;
        do
            got = read(report[0], &error, sizeof error);
        while (got < 0 && errno == EINTR);
        if (got != ssize_t(sizeof error))
            error = 0;
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    close(report[0]);
    if (error != 0)
        koru_log("Can't start xdg-open for %s: %s\n", folder.c_str(), strerror(error));
}
