// Where the web engine keeps the site's data on disk: the data and cache
// folders kept to the user alone, a cookie database the engine cannot open
// set aside for a fresh one, and the sandbox's folders of ended runs cleared.
#pragma once

#include <sys/types.h>

#include <string>

namespace qelvora::gtk {

struct SiteDataFolders {
    std::string data;   // $XDG_DATA_HOME/qelvora
    std::string cache;  // $XDG_CACHE_HOME/qelvora
};

// Before the engine's first process: makes both folders, or narrows them
// and what they hold where they were open to others, so that no other user
// reaches what the engine keeps in them. The files the user asks for, such
// as downloads, keep the mode of the user's own umask.
SiteDataFolders prepareSiteDataFolders();

// Renames a cookie database that is no SQLite database, with its journals,
// to `<name>.corrupt-YYYYMMDD-HHMMSS`, and says so in one line on standard
// error: the engine would otherwise fail to open it on every start and keep
// no cookie.
void setAsideUnreadableDatabase(const std::string& path);

// Removes the folders that WebKit's sandbox leaves in the user's runtime
// folder, `.flatpak/webkit-PID-N`, of every process that no longer runs.
void removeEndedSandboxFolders();

}  // namespace qelvora::gtk
