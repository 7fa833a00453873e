// What the program keeps on disk for the site: the data and cache folders
// and every file in them the user's alone, a cookie database the engine
// cannot open set aside for a fresh one, and no sandbox folder of an ended
// run left in the runtime folder.
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "namespaces.h"
#include "qelvora_test.h"

namespace qelvora::e2e {
namespace {

namespace fs = std::filesystem;


std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

mode_t modeOf(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Folders of the program's own that a test prepares before a start, in
// place of the fresh ones the fixture gives each start.
struct Homes {
    fs::path data;
    fs::path cache;
    fs::path runtime;
    fs::path errors;  // the program's stderr

    fs::path dataFolder() const { return data / "qelvora"; }
    fs::path cacheFolder() const { return cache / "qelvora"; }
    fs::path cookieFile() const { return dataFolder() / "cookies.sqlite"; }
};

class SiteDataTest : public QelvoraTest {
protected:
    static void SetUpTestSuite() { stopProgram(); }  // each test starts the program its own way

    static Homes newHomes() {
        const fs::path root = desktop().scratch() / ("site-data-" + std::to_string(++homesMade_));
        Homes homes{root / "data", root / "cache", root / "runtime", root / "errors.txt"};
        for (const fs::path& folder : {homes.data, homes.cache, homes.runtime}) fs::create_directories(folder);
        fs::permissions(homes.runtime, fs::perms::owner_all);
        return homes;
    }

    static ProgramStart startIn(const Homes& homes) {
        ProgramStart start;
        start.environment = {{"XDG_DATA_HOME", homes.data.string()},
                             {"XDG_CACHE_HOME", homes.cache.string()},
                             {"XDG_RUNTIME_DIR", homes.runtime.string()}};
        start.errorFile = homes.errors;
        return start;
    }

    // The program's own lines on its stderr.
    static std::vector<std::string> ownErrorLines(const Homes& homes) {
        std::istringstream errors(readFile(homes.errors));
        std::vector<std::string> lines;
        for (std::string line; std::getline(errors, line);) {
            if (line.rfind("qelvora: ", 0) == 0) lines.push_back(line);
        }
        return lines;
    }

private:
    static inline int homesMade_ = 0;
};

// --- Modes

// Whether any regular file lies below the folder.
bool holdsAFile(const fs::path& folder) {
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(folder, error); !error && entry != fs::end(entry);
         entry.increment(error)) {
        if (entry->is_regular_file()) return true;
    }
    return false;
}

struct FolderCase {
    const char* name;
    bool madeOpenToOthers;  // by an earlier run under a wider umask, with a file of it
};

std::ostream& operator<<(std::ostream& out, const FolderCase& value) { return out << value.name; }

class SiteDataModeTest : public SiteDataTest, public testing::WithParamInterface<FolderCase> {};

TEST_P(SiteDataModeTest, KeepsTheFoldersOfTheEnginesFilesToTheUser) {
    const Homes homes = newHomes();
    if (GetParam().madeOpenToOthers) {
        for (const fs::path& folder : {homes.dataFolder(), homes.cacheFolder()}) {
            fs::create_directories(folder / "earlier");
            std::ofstream(folder / "earlier" / "record") << "from an earlier run";
            for (const fs::path& path : {folder, folder / "earlier"}) ::chmod(path.c_str(), 0755);
            ::chmod((folder / "earlier" / "record").c_str(), 0644);
        }
    }
    startProgram(startIn(homes));
    // What the engine writes for the start page: the cookie and HSTS
    // databases, and the page and its resources in the cache.
    const fs::path hstsFile = homes.cacheFolder() / "hsts-storage.sqlite";
    ASSERT_TRUE(waitUntil(
        [&] {
            return fs::exists(homes.cookieFile()) && fs::exists(hstsFile) &&
                   holdsAFile(homes.cacheFolder() / "WebKitCache");
        },
        kLoadTimeout))
        << "the engine wrote no cookie database, HSTS store or cache record";
    for (const fs::path& folder : {homes.dataFolder(), homes.cacheFolder()}) {
        // No other user gets past the folder to what the engine keeps in it.
        EXPECT_EQ(modeOf(folder), 0700u) << folder;
    }
    stopProgram();
}

INSTANTIATE_TEST_SUITE_P(Folders, SiteDataModeTest,
                         testing::Values(FolderCase{"Fresh", false}, FolderCase{"OpenToOthers", true}),
                         [](const testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

// --- The cookie database

// The number of cookies in an SQLite cookie database as the engine keeps
// it, nothing when it is none.
std::optional<int> cookieCount(const fs::path& file) {
    sqlite3* database = nullptr;
    std::optional<int> count;
    if (sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(database, "SELECT count(*) FROM moz_cookies", -1, &query, nullptr) == SQLITE_OK &&
            sqlite3_step(query) == SQLITE_ROW)
            count = sqlite3_column_int(query, 0);
        sqlite3_finalize(query);
    }
    sqlite3_close(database);
    return count;
}

// A database as the engine keeps it, holding one cookie of the site.
void writeHealthyDatabase(const fs::path& file) {
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &database), SQLITE_OK);
    const char* statements =
        "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, name TEXT, value TEXT, host TEXT, path TEXT, "
        "expiry INTEGER, lastAccessed INTEGER, isSecure INTEGER, isHttpOnly INTEGER, sameSite INTEGER);"
        "INSERT INTO moz_cookies (name, value, host, path, expiry, lastAccessed, isSecure, isHttpOnly, sameSite) "
        "VALUES ('session', 'signed-in', '127.0.0.1', '/', 2147483647, 0, 0, 1, 0);";
    EXPECT_EQ(sqlite3_exec(database, statements, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(database);
}

struct DatabaseCase {
    const char* name;
    std::optional<std::string> bytes;  // nothing: a healthy database with one cookie
    bool setAside;
};

std::ostream& operator<<(std::ostream& out, const DatabaseCase& value) { return out << value.name; }

class CookieDatabaseTest : public SiteDataTest, public testing::WithParamInterface<DatabaseCase> {};

TEST_P(CookieDatabaseTest, SetsAsideOnlyADatabaseTheEngineCannotOpen) {
    const Homes homes = newHomes();
    fs::create_directories(homes.dataFolder());
    if (GetParam().bytes) {
        std::ofstream(homes.cookieFile(), std::ios::binary) << *GetParam().bytes;
    } else {
        ASSERT_NO_FATAL_FAILURE(writeHealthyDatabase(homes.cookieFile()));
    }
    const std::string before = readFile(homes.cookieFile());
    startProgram(startIn(homes));

    std::vector<fs::path> setAside;
    const std::regex setAsideName("cookies\\.sqlite\\.corrupt-[0-9]{8}-[0-9]{6}");
    for (const fs::directory_entry& entry : fs::directory_iterator(homes.dataFolder())) {
        if (std::regex_match(entry.path().filename().string(), setAsideName)) setAside.push_back(entry.path());
    }
    const std::vector<std::string> ownLines = ownErrorLines(homes);
    if (GetParam().setAside) {
        ASSERT_EQ(setAside.size(), 1u) << "set aside: " << testing::PrintToString(setAside);
        EXPECT_EQ(readFile(setAside.front()), before);
        ASSERT_EQ(ownLines.size(), 1u) << testing::PrintToString(ownLines);
        EXPECT_NE(ownLines.front().find(setAside.front().string()), std::string::npos) << ownLines.front();
        // The fresh database the engine began.
        EXPECT_TRUE(waitUntil([&] { return cookieCount(homes.cookieFile()) == 0; }, kLoadTimeout));
    } else {
        EXPECT_EQ(setAside, std::vector<fs::path>{});
        EXPECT_EQ(ownLines, std::vector<std::string>{});
        const int kept = GetParam().bytes ? 0 : 1;
        EXPECT_TRUE(waitUntil([&] { return cookieCount(homes.cookieFile()) == kept; }, kLoadTimeout))
            << "cookies: " << cookieCount(homes.cookieFile()).value_or(-1);
    }
    stopProgram();
}

INSTANTIATE_TEST_SUITE_P(
    Databases, CookieDatabaseTest,
    testing::Values(DatabaseCase{"Garbage", std::string(4096, '\x5a') + "not a database", true},
                    DatabaseCase{"ShorterThanTheHeader", std::string("SQLite format"), true},
                    DatabaseCase{"Empty", std::string(), false}, DatabaseCase{"Healthy", std::nullopt, false}),
    [](const testing::TestParamInfo<DatabaseCase>& info) { return info.param.name; });

// --- The sandbox's folders in the runtime folder

const std::regex kSandboxFolderName("webkit-([0-9]+)-[0-9]+");

// The names of the sandbox folders there that a process of that number made.
std::vector<std::string> sandboxFoldersOf(const fs::path& sandboxes, pid_t pid) {
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(sandboxes, error)) {
        const std::string name = entry.path().filename().string();
        std::smatch match;
        if (std::regex_match(name, match, kSandboxFolderName) && std::stol(match[1].str()) == pid)
            names.push_back(name);
    }
    return names;
}

pid_t endedProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST_F(SiteDataTest, LeavesOnlyTheRunningProgramsSandboxFolders) {
    if (!machineAllowsNewNamespaces()) GTEST_SKIP() << "this machine refuses new namespaces, so there is no sandbox";
    const Homes homes = newHomes();
    const fs::path sandboxes = homes.runtime / ".flatpak";
    fs::create_directories(sandboxes);
    // Not the program's to remove: a folder of a process that runs, one of
    // another user and one of another name.
    std::vector<fs::path> others{sandboxes / ("webkit-" + std::to_string(getpid()) + "-1"),
                                 sandboxes / "webkit-notes"};
    if (geteuid() == 0) others.push_back(sandboxes / ("webkit-" + std::to_string(endedProcess()) + "-1"));
    for (const fs::path& folder : others) {
        fs::create_directories(folder);
        std::ofstream(folder / "bwrapinfo.json") << "{}";
    }
    if (geteuid() == 0) {
        ASSERT_EQ(::chown(others.back().c_str(), 65534, 65534), 0);
    }

    std::vector<pid_t> ended;
    for (int start = 0; start < 5; ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 1));
        startProgram(startIn(homes));
        const pid_t pid = program().pid();
        EXPECT_FALSE(sandboxFoldersOf(sandboxes, pid).empty()) << "the engine made no sandbox folder";
        for (pid_t earlier : ended) {
            EXPECT_EQ(sandboxFoldersOf(sandboxes, earlier), std::vector<std::string>{}) << "of process " << earlier;
        }
        if (start == 4) break;
        if (start % 2 == 0) {
            x().requestClose(mainWindow());
            ASSERT_TRUE(program().waitForExit(kUiTimeout)) << "the program did not end";
        } else {
            ::kill(pid, SIGKILL);
        }
        stopProgram();
        ended.push_back(pid);
    }
    for (const fs::path& folder : others) EXPECT_TRUE(fs::exists(folder / "bwrapinfo.json")) << folder;
    stopProgram();
}

}  // namespace
}  // namespace qelvora::e2e
