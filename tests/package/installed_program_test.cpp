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

// A launcher that honours StartupNotify=true shows a busy pointer until the
// program says it has started, by a "remove" message with the launch's ID.
TEST_F(InstalledProgramTest, EndsTheLaunchersStartupNotification) {
    ASSERT_EQ(desktopEntryValue("StartupNotify"), "true");
    StartupMessages messages(desktop().displayName());
    const std::string startupId = "qelvora-test-launch_TIME0";
    ProgramStart launch;
    launch.startupNotificationId = startupId;
    startProgram(launch);
    const std::optional<std::string> removal = messages.waitFor("remove:", kStartTimeout);
    ASSERT_TRUE(removal) << "the program sent no end of its startup notification";
    // The value may stand in quotes.
    EXPECT_TRUE(*removal == "remove: ID=" + startupId || *removal == "remove: ID=\"" + startupId + "\"")
        << *removal;
}

// Docks and task bars match a window to its desktop entry, and so to its name
// and icon there, by this class.
TEST_F(InstalledProgramTest, KeepsItsWindowClassUnderAnotherName) {
    ProgramStart launch;
    launch.programName = "shopping-guide";
    startProgram(launch);
    EXPECT_EQ(x().windowClass(mainWindow()), desktopEntryValue("StartupWMClass"));
}

}  // namespace
}  // namespace qelvora::e2e
