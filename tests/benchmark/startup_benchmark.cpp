// Measures what a user waits for and what the program costs: the time from
// starting a browser until its window's caption names the start page, the
// memory of its whole process tree once the page is shown, and how often the
// tree wakes up while nobody uses it. Qelvora and Chromium in app mode are
// measured the same way, on one virtual screen, against the demo site.
//
// Usage: qelvora_startup_benchmark [--runs N] [--chromium PATH]
#include "child_process.h"
#include "x_connection.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qelvora::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kSettleTime = 5s;  // after the title, before memory is read
// Time between the two readings of the context switches, and the divisor that turns their
// difference into a rate.
constexpr auto kIdlePeriod = 10s;

// The figures of one run. Memory and process count cover the whole tree, not just the process that
// was started.
struct Sample {
    double secondsToTitle = 0;
    double pssMiB = 0;
    double rssMiB = 0;
    int processes = 0;
    double wakeupsPerSecond = 0;
};

// A file that cannot be opened gives an empty string. The /proc readers below rely on this, as a
// process may end between being listed and being read.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string titleOf(const std::filesystem::path& page) {
    const std::string html = readFile(page);
    const auto start = html.find("<title>");
    const auto end = html.find("</title>");
    if (start == std::string::npos || end == std::string::npos) throw std::runtime_error("no title in " + page.string());
    // 7 is the length of "<title>". For "<title>Shop</title>" start is 0 and end is 11, so 4
    // characters from position 7 are taken.
    return html.substr(start + 7, end - start - 7);
}

// Every process whose chain of parents leads to `root`, `root` included.
std::vector<pid_t> processTree(pid_t root) {
    std::map<pid_t, pid_t> parents;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // Only the all-digit names in /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string line = readFile(entry.path() / "stat");
        // The program name stands in parentheses and may itself hold spaces or a ')', so the
        // fields are counted from the last one. "412 (a) b) S 7" gives state S and parent 7.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        parents[std::stoi(name)] = parent;
    }
    // Repeats until a pass adds nothing, because the map runs by pid and a child can have a lower
    // pid than its parent. With root 10, 30 a child of 10 and 12 a child of 30, the first pass
    // adds 30, the second 12, and the third ends the loop.
    std::vector<pid_t> tree{root};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, parent] : parents) {
            if (std::find(tree.begin(), tree.end(), parent) != tree.end() &&
                std::find(tree.begin(), tree.end(), pid) == tree.end()) {
                tree.push_back(pid);
                grew = true;
            }
        }
    }
    return tree;
}

// A "Name:   value kB" field of a /proc file, in kB.
long field(const std::string& text, const std::string& name) {
    // Takes the first match. "voluntary_ctxt_switches:" is also the tail of
    // "nonvoluntary_ctxt_switches:", so reading it depends on the kernel listing the voluntary
    // count first.
    const auto at = text.find(name + ":");
    if (at == std::string::npos) return 0;
    // strtol skips the blanks before the number and stops at the unit: "Pss:   2048 kB" gives
    // 2048.
    return std::strtol(text.c_str() + at + name.size() + 1, nullptr, 10);
}

// Context switches of every thread of the tree, by thread.
std::map<std::string, long> contextSwitches(const std::vector<pid_t>& tree) {
    std::map<std::string, long> switches;
    for (pid_t pid : tree) {
        // With an error code, a process that has already gone yields an empty listing here instead
        // of an exception.
        std::error_code missing;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", missing)) {
            const std::string status = readFile(task.path() / "status");
            // The path, such as /proc/12/task/15, is the key, so two readings can be matched
            // thread by thread.
            switches[task.path().string()] =
                field(status, "voluntary_ctxt_switches") + field(status, "nonvoluntary_ctxt_switches");
        }
    }
    return switches;
}

// Wake-ups between two readings, counted on the threads present in both.
long wakeupsBetween(const std::map<std::string, long>& before, const std::map<std::string, long>& after) {
    long total = 0;
    for (const auto& [thread, count] : after) {
        // A thread that started or ended in between adds nothing. From {A: 100, B: 40} to {A: 130,
        // C: 9} the total is 30.
        if (auto earlier = before.find(thread); earlier != before.end()) total += count - earlier->second;
    }
    return total;
}

std::optional<Window> windowShowing(XConnection& x, const std::string& title) {
    for (Window window : x.clientList()) {
        const std::optional<std::string> name = x.name(window);
        // A caption may hold more than the title, such as a program name after it. Windows without
        // a name are passed over.
        if (name && name->find(title) != std::string::npos) return window;
    }
    return std::nullopt;
}

// Does one run from launch to stop. The order matters: the time is taken first, memory after the
// settling time, and wake-ups last over the idle period.
Sample measure(XConnection& x, const Command& command, const std::string& title) {
    Sample sample;
    // Taken before the process is created, so that launching it is part of the measured time.
    const auto start = Clock::now();
    ChildProcess browser(command);
    // A short poll keeps the reading within a few milliseconds of the change.
    while (!windowShowing(x, title)) {
        if (Clock::now() - start > 60s) throw std::runtime_error("no caption with the start page's title");
        std::this_thread::sleep_for(2ms);
    }
    sample.secondsToTitle = std::chrono::duration<double>(Clock::now() - start).count();

    std::this_thread::sleep_for(kSettleTime);
    // Read only now, so that helper processes started while the page loaded are included.
    const std::vector<pid_t> tree = processTree(browser.pid());
    sample.processes = static_cast<int>(tree.size());
    for (pid_t pid : tree) {
        const std::string rollup = readFile("/proc/" + std::to_string(pid) + "/smaps_rollup");
        // PSS splits a shared page among the processes mapping it, so the sum counts it once; RSS
        // counts it in full for each. 100 MiB shared by four processes of the tree adds 100 to
        // pssMiB but 400 to rssMiB.
        sample.pssMiB += field(rollup, "Pss") / 1024.0;
        sample.rssMiB += field(rollup, "Rss") / 1024.0;
    }
    const auto before = contextSwitches(tree);
    std::this_thread::sleep_for(kIdlePeriod);
    const auto after = contextSwitches(processTree(browser.pid()));
    // Context switches stand for wake-ups: 250 of them over the 10 seconds give 25 per second.
    sample.wakeupsPerSecond = static_cast<double>(wakeupsBetween(before, after)) /
                              std::chrono::duration<double>(kIdlePeriod).count();
    browser.stop();
    return sample;
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty. An even
// count averages the two middle values: 4, 1, 3, 2 gives 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void report(const std::string& name, const std::vector<Sample>& samples) {
    std::vector<double> times, pss, rss, wakeups;
    for (const Sample& sample : samples) {
        times.push_back(sample.secondsToTitle);
        pss.push_back(sample.pssMiB);
        rss.push_back(sample.rssMiB);
        wakeups.push_back(sample.wakeupsPerSecond);
    }
    // The columns follow the heading printed in run, so both have to change together. The process
    // count comes from the last run and is not a median.
    std::printf("| %s | %zu | %.3f | %.3f | %.3f | %.0f | %.0f | %d | %.1f |\n", name.c_str(), samples.size(),
                median(times), *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()), median(pss), median(rss), samples.back().processes,
                median(wakeups));
}

// Builds the surroundings in order of need: the X server, the window manager on its display, then
// the demo server. The browsers run one at a time after that. runs must be at least 1, which main
// sees to.
int run(int runs, const std::string& chromium) {
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                          ("qelvora-benchmark-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch);
    // With -displayfd 1 the server picks a free display number itself and writes it to its
    // standard output once it is ready, which is the line awaited below.
    ChildProcess xvfb(Command{{"Xvfb", "-displayfd", "1", "-screen", "0", "1366x768x24", "-nolisten", "tcp"},
                              {},
                              true,
                              true});
    const auto number = xvfb.waitForLine(0, [](const std::string& line) { return !line.empty(); }, 20s);
    if (!number) throw std::runtime_error("Xvfb did not start");
    const std::string display = ":" + *number;
    XConnection x(display);
    // A configuration directory under scratch keeps the user's own openbox settings out of the
    // measurement.
    ChildProcess windowManager(Command{{"openbox", "--sm-disable"},
                                       {{"DISPLAY", display}, {"XDG_CONFIG_HOME", (scratch / "openbox").string()}},
                                       false,
                                       true});
    if (!waitUntil([&] { return x.windowManagerRuns(); }, 20s)) throw std::runtime_error("openbox did not start");
    ChildProcess server(Command{{QELVORA_DEMO_SERVER_PATH, "--port", std::to_string(QELVORA_DEMO_PORT), "--root",
                                 QELVORA_DEMO_SITE_DIR},
                                {},
                                true,
                                false});
    if (!server.waitForLine(0, [](const std::string& line) { return line.starts_with("listening on"); }, 20s))
        throw std::runtime_error("the demo server did not start");

    const std::string address = "http://127.0.0.1:" + std::to_string(QELVORA_DEMO_PORT) + "/hzp/pinpaidaquan.htm";
    // Must be the title of the page in address, since measure waits for a caption that contains
    // it. Qelvora is given no address, so the page it opens by itself has to carry this title too.
    const std::string title = titleOf(std::filesystem::path(QELVORA_DEMO_SITE_DIR) / "hzp" / "pinpaidaquan.htm");

    std::printf("| Browser | Runs | Start to title, median (s) | min (s) | max (s) | PSS of the process tree (MiB) "
                "| RSS summed (MiB) | Processes | Wake-ups per second while idle |\n");
    std::printf("| --- | --- | --- | --- | --- | --- | --- | --- | --- |\n");
    std::vector<Sample> qelvora;
    for (int i = 0; i < runs; ++i) {
        // A new user every run: nothing cached from the run before.
        const std::filesystem::path home = scratch / ("qelvora-" + std::to_string(i));
        qelvora.push_back(measure(x,
                                  Command{{QELVORA_PROGRAM_PATH},
                                          {{"DISPLAY", display},
                                           {"XDG_DATA_HOME", (home / "data").string()},
                                           {"XDG_CACHE_HOME", (home / "cache").string()}},
                                          false,
                                          true},
                                  title));
    }
    report("Qelvora", qelvora);

    if (!chromium.empty()) {
        std::vector<Sample> chromiumSamples;
        for (int i = 0; i < runs; ++i) {
            // The profile directory is new for each run. The switches turn off first-run prompts,
            // updates and sync, whose activity would otherwise count in the idle figures.
            std::vector<std::string> argv = {chromium,
                                             "--app=" + address,
                                             "--user-data-dir=" + (scratch / ("chromium-" + std::to_string(i))).string(),
                                             "--no-first-run",
                                             "--no-default-browser-check",
                                             "--disable-background-networking",
                                             "--disable-component-update",
                                             "--disable-sync"};
            // Chromium refuses to start as root with its sandbox on.
            if (geteuid() == 0) argv.push_back("--no-sandbox");
            chromiumSamples.push_back(measure(x, Command{argv, {{"DISPLAY", display}}, false, true}, title));
        }
        report("Chromium --app", chromiumSamples);
    }
    // The display goes last because the window manager depends on it, and the scratch directory is
    // removed after the programs using it have been stopped.
    server.stop();
    windowManager.stop();
    xvfb.stop();
    std::filesystem::remove_all(scratch);
    return 0;
}

}  // namespace
}  // namespace qelvora::e2e

int main(int argc, char** argv) {
    int runs = 5;
    std::string chromium;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An option given without its value fails this test and ends in the usage message with
        // exit code 2.
        if (argument == "--runs" && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, which becomes 1 here. median and report
            // need at least one sample.
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--chromium" && i + 1 < argc) {
            chromium = argv[++i];
        } else {
            std::cerr << "usage: " << argv[0] << " [--runs N] [--chromium PATH]\n";
            return 2;
        }
    }
    try {
        return qelvora::e2e::run(runs, chromium);
    } catch (const std::exception& error) {
        std::cerr << "benchmark failed: " << error.what() << "\n";
        return 1;
    }
}
