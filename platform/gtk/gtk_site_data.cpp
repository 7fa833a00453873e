#include "platform/gtk/gtk_site_data.h"

#include <glib.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <system_error>

namespace qelvora::gtk {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;

std::string ownFolder(const gchar* base) {
    gchar* folder = g_build_filename(base, "qelvora", nullptr);
    std::string path = folder;
    g_free(folder);
    return path;
}

void reportProblem(const std::string& what, const std::string& path, int error) {
    std::fprintf(stderr, "qelvora: %s %s: %s\n", what.c_str(), path.c_str(), std::strerror(error));
}

// A folder that others could enter gets the user's bits alone, and so does
// everything in it, written while it was open.
void keepToUser(const std::string& folder) {
    if (g_mkdir_with_parents(folder.c_str(), S_IRWXU) != 0) {
        reportProblem("cannot make the folder", folder, errno);
        return;
    }
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || (status.st_mode & kOthersBits) == 0) return;
    if (::chmod(folder.c_str(), status.st_mode & ~kOthersBits & 07777) != 0) {
        reportProblem("cannot keep others out of", folder, errno);
        return;
    }
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(folder, error); !error && entry != fs::end(entry);
         entry.increment(error)) {
        struct stat inner {};
        if (::lstat(entry->path().c_str(), &inner) == 0 && !S_ISLNK(inner.st_mode) && (inner.st_mode & kOthersBits))
            ::chmod(entry->path().c_str(), inner.st_mode & ~kOthersBits & 07777);
    }
}

// Every SQLite database file starts so; an empty file is a database with no
// tables yet, which SQLite opens as such.
constexpr std::array<char, 16> kSqliteHeader{'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                             'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

bool isUnreadableDatabase(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;  // not one the program could move either
    std::array<char, kSqliteHeader.size()> header{};
    file.read(header.data(), header.size());
    return file.gcount() < static_cast<std::streamsize>(header.size()) || header != kSqliteHeader;
}

std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stamp;
}

// A name that no file has yet: a second set-aside in the same second keeps the first.
std::string freeName(const std::string& wanted) {
    std::string name = wanted;
    for (int copy = 2; fs::exists(fs::symlink_status(name)); ++copy) name = wanted + "-" + std::to_string(copy);
    return name;
}

// The process that the folder's name gives, as WebKit names the sandbox's
// folders: webkit-PID-N.
std::optional<pid_t> sandboxFolderProcess(const std::string& name) {
    static const std::regex pattern("webkit-([0-9]{1,9})-[0-9]{1,9}");
    std::smatch match;
    if (!std::regex_match(name, match, pattern)) return std::nullopt;
    return static_cast<pid_t>(std::stol(match[1].str()));
}

// A process of another user answers the signal with EPERM.
bool processRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

SiteDataFolders prepareSiteDataFolders() {
    SiteDataFolders folders{ownFolder(g_get_user_data_dir()), ownFolder(g_get_user_cache_dir())};
    keepToUser(folders.data);
    keepToUser(folders.cache);
    return folders;
}

void setAsideUnreadableDatabase(const std::string& path) {
    if (!isUnreadableDatabase(path)) return;
    const std::string setAside = freeName(path + ".corrupt-" + timeStamp());
    if (::rename(path.c_str(), setAside.c_str()) != 0) {
        reportProblem("cannot set aside the unreadable cookie database", path, errno);
        return;
    }
    // A journal left beside the new database would be played back into it.
    for (const char* journal : {"-journal", "-wal", "-shm"}) {
        const std::string companion = path + journal;
        if (fs::exists(fs::symlink_status(companion))) ::rename(companion.c_str(), (setAside + journal).c_str());
    }
    std::fprintf(stderr, "qelvora: the cookie database was unreadable and is kept as %s; a new one begins\n",
                 setAside.c_str());
}

void removeEndedSandboxFolders() {
    const fs::path sandboxes = fs::path(g_get_user_runtime_dir()) / ".flatpak";
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(sandboxes, error)) {
        const std::optional<pid_t> pid = sandboxFolderProcess(entry.path().filename().string());
        struct stat status {};
        // The engine has not started yet: a folder named by this process is
        // one of an ended process that had the same number.
        if (!pid || (*pid != ::getpid() && processRuns(*pid))) continue;
        if (::lstat(entry.path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
            continue;
        std::error_code ignored;
        fs::remove_all(entry.path(), ignored);
    }
}

}  // namespace qelvora::gtk
