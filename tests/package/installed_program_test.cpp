// The program as the Debian package installs it, run from the package's own
// files: it reaches the site, and the desktop entry the package installs
// with it finds its window.
#include "qelvora_test.h"

#include <cstring>
#include <fstream>

namespace qelvora::e2e {
namespace {

const std::filesystem::path kDesktopEntry =
    std::filesystem::path(QELVORA_PACKAGE_ROOT) / "usr/share/applications/com.qelvora.Qelvora.desktop";

std::optional<std::string> desktopEntryValue(const std::string& key) {
    std::ifstream in(kDesktopEntry);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
    }
    return std::nullopt;
}

class InstalledProgramTest : public QelvoraTest {};

TEST_F(InstalledProgramTest, ShowsTheStartPageTitleInItsCaption) {
    EXPECT_TRUE(captionBecomes(captionFor(pageTitle(kStartPage))));
}

// The startup notification messages that clients broadcast on the root window,
// each sent in pieces of 20 bytes, the first piece of a message typed apart.
class StartupMessages {
public:
    explicit StartupMessages(const std::string& displayName) : display_(XOpenDisplay(displayName.c_str())) {
        if (display_ == nullptr) throw std::runtime_error("cannot open " + displayName);
        begin_ = XInternAtom(display_, "_NET_STARTUP_INFO_BEGIN", False);
        more_ = XInternAtom(display_, "_NET_STARTUP_INFO", False);
        XSelectInput(display_, DefaultRootWindow(display_), PropertyChangeMask);
        XSync(display_, False);
    }
    StartupMessages(const StartupMessages&) = delete;
    StartupMessages& operator=(const StartupMessages&) = delete;
    ~StartupMessages() { XCloseDisplay(display_); }

    // Waits for a whole message that starts with `prefix`.
    std::optional<std::string> waitFor(const std::string& prefix, std::chrono::milliseconds timeout) {
        std::optional<std::string> found;
        waitUntil(
            [&] {
                while (!found && XPending(display_) > 0) {
                    XEvent event;
                    XNextEvent(display_, &event);
                    if (event.type != ClientMessage || event.xclient.format != 8) continue;
                    if (event.xclient.message_type == begin_) {
                        partial_.clear();
                    } else if (event.xclient.message_type != more_) {
                        continue;
                    }
                    const char* piece = event.xclient.data.b;
                    partial_.append(piece, strnlen(piece, sizeof event.xclient.data.b));
                    if (strnlen(piece, sizeof event.xclient.data.b) < sizeof event.xclient.data.b &&
                        partial_.starts_with(prefix)) {
                        found = partial_;
                    }
                }
                return found.has_value();
            },
            timeout);
        return found;
    }

private:
    Display* display_;
    Atom begin_ = None;
    Atom more_ = None;
    std::string partial_;
};

// The program started as a desktop's launcher starts it: with the launch's
// startup notification ID, and perhaps under a name of the launcher's own.
class LaunchedProgramTest : public testing::Test {
protected:
    std::unique_ptr<ChildProcess> launch(const std::string& startupId, const std::string& programName) {
        const std::filesystem::path folder = desktop().scratch() / ("launch-" + std::to_string(++launches_));
        for (const char* profileFolder : {"bin", "cache", "config", "data"})
            std::filesystem::create_directories(folder / profileFolder);
        const std::filesystem::path program = folder / "bin" / programName;
        std::filesystem::create_symlink(QELVORA_PROGRAM_PATH, program);
        return std::make_unique<ChildProcess>(Command{{program.string()},
                                                      {{"DISPLAY", desktop().displayName()},
                                                       {"GDK_BACKEND", "x11"},
                                                       {"WAYLAND_DISPLAY", std::nullopt},
                                                       {"NO_AT_BRIDGE", "1"},
                                                       {"DESKTOP_STARTUP_ID", startupId},
                                                       {"XDG_CACHE_HOME", (folder / "cache").string()},
                                                       {"XDG_CONFIG_HOME", (folder / "config").string()},
                                                       {"XDG_DATA_HOME", (folder / "data").string()}},
                                                      false,
                                                      false});
    }

    static std::optional<Window> windowOf(ChildProcess& program) {
        std::optional<Window> found;
        waitUntil(
            [&] {
                for (Window window : desktop().x().clientList()) {
                    if (desktop().x().pid(window) == program.pid()) found = window;
                }
                return found.has_value();
            },
            kStartTimeout);
        return found;
    }

private:
    int launches_ = 0;
};

// A launcher that honours StartupNotify=true shows a busy pointer until the
// program says it has started, by a "remove" message with the launch's ID.
TEST_F(LaunchedProgramTest, EndsTheLaunchersStartupNotification) {
    ASSERT_EQ(desktopEntryValue("StartupNotify"), "true");
    StartupMessages messages(desktop().displayName());
    const std::string startupId = "qelvora-test-launch_TIME0";
    const std::unique_ptr<ChildProcess> program = launch(startupId, "qelvora");
    const std::optional<std::string> removal = messages.waitFor("remove:", kStartTimeout);
    ASSERT_TRUE(removal) << "the program sent no end of its startup notification";
    // The value may stand in quotes.
    EXPECT_TRUE(*removal == "remove: ID=" + startupId || *removal == "remove: ID=\"" + startupId + "\"")
        << *removal;
}

// Docks and task bars match a window to its desktop entry, and so to its name
// and icon there, by this class.
TEST_F(LaunchedProgramTest, KeepsItsWindowClassUnderAnotherName) {
    const std::unique_ptr<ChildProcess> program = launch("qelvora-test-renamed_TIME0", "shopping-guide");
    const std::optional<Window> window = windowOf(*program);
    ASSERT_TRUE(window) << "the program showed no window";
    EXPECT_EQ(desktop().x().windowClass(*window), desktopEntryValue("StartupWMClass"));
}

}  // namespace
}  // namespace qelvora::e2e
