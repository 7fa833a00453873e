#include "process_tree.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace qelvora::e2e {

namespace fs = std::filesystem;

std::vector<pid_t> descendants(pid_t pid) {
    std::map<pid_t, std::vector<pid_t>> children;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...: the name may hold spaces and parentheses.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        char state = 0;
        pid_t parent = 0;
        if (rest >> state >> parent) children[parent].push_back(std::stoi(name));
    }
    std::vector<pid_t> found;
    std::vector<pid_t> pending{pid};
    while (!pending.empty()) {
        const pid_t next = pending.back();
        pending.pop_back();
        for (pid_t child : children[next]) {
            found.push_back(child);
            pending.push_back(child);
        }
    }
    return found;
}

std::string programName(pid_t pid) {
    std::ifstream commandLine("/proc/" + std::to_string(pid) + "/cmdline");
    std::string first;
    std::getline(commandLine, first, '\0');
    return fs::path(first).filename().string();
}

bool runs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state = 0;
    return rest >> state && state != 'Z' && state != 'X';
}

std::vector<pid_t> webProcessesOf(pid_t program) {
    std::vector<pid_t> found;
    for (pid_t pid : descendants(program)) {
        if (programName(pid) == "WebKitWebProcess" && runs(pid)) found.push_back(pid);
    }
    return found;
}

long residentBytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) * 1024;
    }
    return 0;
}

std::optional<std::string> environmentValue(pid_t pid, const std::string& name) {
    std::ifstream environment("/proc/" + std::to_string(pid) + "/environ");
    std::string entry;
    while (std::getline(environment, entry, '\0')) {
        if (entry.rfind(name + "=", 0) == 0) return entry.substr(name.size() + 1);
    }
    return std::nullopt;
}

}  // namespace qelvora::e2e
