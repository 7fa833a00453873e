#include "qelvora_test.h"

#include "own_namespaces.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace qelvora::e2e {

namespace {

Desktop* registeredDesktop = nullptr;
bool inNamespacesOfItsOwn = false;

// How long a window manager that is ready takes at most to give a window
// just mapped the keyboard's focus.
const std::chrono::milliseconds kProbeFocusWait = scaledTimeout(2s);

// openbox's default is 8 points, for a title bar of 20 pixels; 18 points give 36.
constexpr int kTallTitleFontPoints = 18;

std::filesystem::path makeScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qelvora-e2e-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
    return pattern;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}


std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == separator) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

}  // namespace

Desktop& desktop() { return *registeredDesktop; }

const WindowManager& windowManager() {
    static const std::vector<WindowManager> known{
        {"openbox", "Openbox", {"openbox", "--sm-disable"}, {1, 1, 20, 1}},
        {"mutter", "Mutter", {"mutter", "--x11", "--replace"}, {0, 0, 37, 0}},
        {"metacity", "Metacity", {"metacity", "--replace"}, {0, 0, 37, 0}},
        {"kwin", "KWin", {"kwin_x11", "--replace"}, {0, 0, 41, 0}},
        // Its settings come over the session bus, without which it never
        // activates a window; its compositor would only slow the screenshots.
        {"xfwm4", "Xfwm4", {"xfwm4", "--replace", "--compositor=off"}, {5, 5, 29, 5}},
    };
    static const WindowManager& chosen = [&]() -> const WindowManager& {
        const char* key = std::getenv("QELVORA_E2E_WINDOW_MANAGER");
        const std::string wanted = key && *key ? key : "openbox";
        for (const WindowManager& manager : known) {
            if (manager.key == wanted) return manager;
        }
        throw std::runtime_error("QELVORA_E2E_WINDOW_MANAGER names no known window manager: " + wanted);
    }();
    return chosen;
}

Rect centredAboutFrame() {
    const FrameExtents& real = windowManager().frame;
    const int wider = std::max(0, real.left + real.right - 3 - 3);
    const int taller = std::max(0, real.top + real.bottom - 3 - 19 - 3);
    return Rect{(1366 - 302) / 2 - wider / 2, (768 - 227) / 2 - taller / 2, 302 + wider, 227 + taller};
}

std::ostream& operator<<(std::ostream& out, const DesktopLayout& layout) {
    out << layout.screenWidth << " x " << layout.screenHeight;
    if (layout.scale != 1) out << ", GDK_SCALE=" << layout.scale;
    if (layout.tallTitleBar) out << ", tall title bar";
    return out << ", " << windowManager().key;
}

std::ostream& operator<<(std::ostream& out, const Theme& theme) { return out << theme.name; }

void Desktop::SetUp() {
    registeredDesktop = this;
    scratch_ = makeScratchFolder();
    // A failed set-up is not followed by a tear-down.
    try {
        installRecordingHandler();
        startScreen();
        startServer();
    } catch (...) {
        TearDown();
        throw;
    }
}

void Desktop::changeLayout(const DesktopLayout& layout) {
    stopScreen();
    layout_ = layout;
    startScreen();
}

void Desktop::startScreen() {
    // Xvfb picks a free display number itself and writes it once it accepts connections.
    const std::string screen = std::to_string(layout_.screenWidth) + "x" + std::to_string(layout_.screenHeight) + "x24";
    xvfb_ = std::make_unique<ChildProcess>(
        Command{{"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, {}, true, true});
    const std::optional<std::string> number = xvfb_->waitForLine(
        0, [](const std::string& line) { return !line.empty(); }, kStartTimeout);
    if (!number) throw std::runtime_error("Xvfb did not start");
    displayName_ = ":" + *number;
    x_ = std::make_unique<XConnection>(displayName_);

    // A session bus of the tests' own, put into this process's environment so
    // that everything the tests start finds it: a program that finds none
    // autolaunches one, which outlives the tests. The services it starts, the
    // accessibility bus among them, stay in its process group and end with it;
    // their sockets go into the scratch folder, apart from the user's own.
    const std::filesystem::path runtime = scratch_ / "runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    sessionBus_ = std::make_unique<ChildProcess>(Command{{"dbus-daemon", "--session", "--nofork", "--print-address=1"},
                                                         {{"DISPLAY", displayName_},
                                                          {"XDG_RUNTIME_DIR", runtime.string()},
                                                          {"XDG_CACHE_HOME", (scratch_ / "bus-cache").string()}},
                                                         true,
                                                         true});
    const std::optional<std::string> busAddress = sessionBus_->waitForLine(
        0, [](const std::string& line) { return !line.empty(); }, kStartTimeout);
    if (!busAddress) throw std::runtime_error("the session bus did not start");
    setenv("DBUS_SESSION_BUS_ADDRESS", busAddress->c_str(), 1);

    // The window manager's own default configuration, whatever the user
    // running the tests has set up.
    const WindowManager& manager = windowManager();
    std::vector<std::string> command = manager.command;
    if (layout_.tallTitleBar && manager.key == "openbox")
        command.insert(command.end(), {"--config-file", openboxConfiguration()});
    const std::filesystem::path home = scratch_ / ("window-manager-" + std::to_string(++windowManagerStarts_));
    windowManager_ = std::make_unique<ChildProcess>(Command{command,
                                                            {{"DISPLAY", displayName_},
                                                             {"XDG_RUNTIME_DIR", runtime.string()},
                                                             {"XDG_CONFIG_HOME", (home / "config").string()},
                                                             {"XDG_CACHE_HOME", (home / "cache").string()},
                                                             {"XDG_DATA_HOME", (home / "data").string()}},
                                                            false,
                                                            true});
    // Ready once it can activate windows; and it must be the one asked for,
    // not another that a missing package left running in its place.
    if (!waitUntil([this] { return x_->windowManagerRuns() && x_->supports("_NET_ACTIVE_WINDOW"); },
                   kStartTimeout)) {
        throw std::runtime_error(manager.key + " did not start");
    }
    const std::optional<std::string> running = x_->windowManagerName();
    if (running != manager.name) {
        throw std::runtime_error("the window manager running is " + running.value_or("nameless") + ", not " +
                                 manager.name);
    }
    // It announces itself a little before it has quite started: xfwm4 frames
    // a window mapped in that moment but never gives it the keyboard's focus,
    // and the program's first window would wait for it in vain. It is ready
    // once it gives the focus to a window mapped now; a new one is tried
    // every short while.
    const bool focusesNewWindows = waitUntil(
        [this] {
            const Window probe = x_->mapWindow();
            const bool focused = waitUntil([&] { return x_->hasInputFocus(probe); }, kProbeFocusWait);
            x_->destroy(probe);
            return focused;
        },
        kStartTimeout);
    if (!focusesNewWindows) throw std::runtime_error(manager.key + " gives a new window no focus");
}

// openbox's own configuration with title fonts large enough for a title bar
// as tall as GNOME's.
std::filesystem::path Desktop::openboxConfiguration() {
    const char* folders = std::getenv("XDG_CONFIG_DIRS");
    std::string folder = folders && *folders ? folders : "/etc/xdg";
    folder = folder.substr(0, folder.find(':'));
    std::string configuration = readFile(std::filesystem::path(folder) / "openbox" / "rc.xml");
    for (const char* place : {"<font place=\"ActiveWindow\">", "<font place=\"InactiveWindow\">"}) {
        const std::size_t font = configuration.find(place);
        const std::size_t size = configuration.find("<size>", font);
        const std::size_t end = configuration.find("</size>", size);
        if (font == std::string::npos || size == std::string::npos || end == std::string::npos) {
            throw std::runtime_error(std::string("openbox's configuration has no ") + place + "<size>");
        }
        configuration.replace(size, end - size, "<size>" + std::to_string(kTallTitleFontPoints));
    }
    const std::filesystem::path path = scratch_ / "openbox-tall-title-bar.xml";
    std::ofstream(path) << configuration;
    return path;
}

void Desktop::stopScreen() {
    if (windowManager_) windowManager_->stop();
    if (sessionBus_) sessionBus_->stop();
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    x_.reset();
    if (xvfb_) xvfb_->stop();
}

void Desktop::installRecordingHandler() {
    const std::filesystem::path recorder = scratch_ / "record-address";
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (scratch_ / "handed-to-desktop").string()
                            << "'\n";
    std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
}

void Desktop::makeRecorderTheHandler(const std::filesystem::path& dataHome,
                                     const std::filesystem::path& configHome) const {
    std::filesystem::create_directories(dataHome / "applications");
    std::ofstream(dataHome / "applications" / "qelvora-test-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << (scratch_ / "record-address").string()
        << " %u\nMimeType=x-scheme-handler/mailto;x-scheme-handler/tel;x-scheme-handler/sms;inode/directory;"
           "x-scheme-handler/http;x-scheme-handler/https;\n";
    std::ofstream(configHome / "mimeapps.list") << "[Default Applications]\n"
                                                   "x-scheme-handler/mailto=qelvora-test-recorder.desktop\n"
                                                   "x-scheme-handler/http=qelvora-test-recorder.desktop\n"
                                                   "x-scheme-handler/https=qelvora-test-recorder.desktop\n"
                                                   "x-scheme-handler/tel=qelvora-test-recorder.desktop\n"
                                                   "x-scheme-handler/sms=qelvora-test-recorder.desktop\n"
                                                   "inode/directory=qelvora-test-recorder.desktop\n";
}

std::vector<std::string> Desktop::addressesHandedToDesktop() const {
    std::ifstream in(scratch_ / "handed-to-desktop");
    std::vector<std::string> addresses;
    for (std::string line; std::getline(in, line);) addresses.push_back(line);
    return addresses;
}

void Desktop::TearDown() {
    if (server_) server_->stop();
    stopScreen();
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
}

void Desktop::startServer() {
    server_ = std::make_unique<ChildProcess>(Command{
        {QELVORA_DEMO_SERVER_PATH, "--port", std::to_string(QELVORA_DEMO_PORT), "--root", QELVORA_DEMO_SITE_DIR},
        {},
        true,
        false});
    const std::string ready = "listening on http://127.0.0.1:" + std::to_string(QELVORA_DEMO_PORT);
    if (!server_->waitForLine(
            0, [&](const std::string& line) { return line == ready; }, kStartTimeout)) {
        throw std::runtime_error("the demo server did not start on port " + std::to_string(QELVORA_DEMO_PORT) +
                                 (inNamespacesOfItsOwn ? "" : ", on the host's network, where another program may hold it"));
    }
}

std::unique_ptr<ChildProcess> QelvoraTest::program_;
Window QelvoraTest::mainWindow_ = None;
Rect QelvoraTest::startView_;
std::filesystem::path QelvoraTest::programHome_;
int QelvoraTest::programStarts_ = 0;

void QelvoraTest::TearDownTestSuite() { stopProgram(); }

void QelvoraTest::SetUp() {
    if (desktopLayout().tallTitleBar && windowManager().key != "openbox")
        GTEST_SKIP() << "a taller title bar is given to openbox only; " << windowManager().key << " has its own";
    prepareDesktop();
    const bool clean = program_ && program_->running() && programWindows().size() == 1 && x().popupMenus().empty() &&
                       !x().keyboardGrabbed();
    if (!clean) startProgram();
}

std::vector<AccessibleNode> accessibleNodes(pid_t program, const std::string& windowName) {
    ChildProcess reader(Command{{QELVORA_ACCESSIBLE_TREE_SCRIPT, std::to_string(program), windowName},
                                {},
                                true,
                                false});
    const std::optional<ExitStatus> status = reader.waitForExit(kUiTimeout);
    if (!status || !(*status == 0)) return {};
    std::vector<AccessibleNode> nodes;
    for (std::size_t line = 0; line < reader.lineCount(); ++line) {
        const std::vector<std::string> fields =
            split(*reader.waitForLine(line, [](const std::string&) { return true; }, kUiTimeout), '\t');
        if (fields.size() != 7) continue;
        nodes.push_back(
            AccessibleNode{fields[1], fields[2], fields[3], fields[4] == "focused", fields[5], fields[6] == "showing"});
    }
    return nodes;
}

void QelvoraTest::prepareDesktop() {
    if (desktop().layout() != desktopLayout()) {
        stopProgram();
        desktop().changeLayout(desktopLayout());
    }
    if (!server().running()) desktop().startServer();
}

void saveScreenshotOfFailure() {
    if (!testing::Test::HasFailure()) return;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name() + ".ppm";
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    desktop().x().screenshot().save(name);
    std::cerr << "screenshot of the failure: " << name << "\n";
}

void QelvoraTest::TearDown() {
    if (!HasFailure()) return;
    saveScreenshotOfFailure();
    stopProgram();
}

void QelvoraTest::stopProgram() {
    if (program_) program_->stop();
    program_.reset();
    mainWindow_ = None;
}

void QelvoraTest::launchProgram(const std::string& path, const ProgramStart& start) {
    stopProgram();
    // A profile of its own for each start: no cache or cookies carried over.
    const std::filesystem::path profile = desktop().scratch() / ("program-" + std::to_string(++programStarts_));
    for (const char* folder : {"bin", "cache", "config", "data", "home"}) {
        std::filesystem::create_directories(profile / folder);
    }
    programHome_ = profile / "home";
    desktop().makeRecorderTheHandler(profile / "data", profile / "config");
    std::filesystem::path program = path;
    if (!start.programName.empty()) {
        std::filesystem::create_symlink(program, profile / "bin" / start.programName);
        program = profile / "bin" / start.programName;
    }
    std::map<std::string, std::optional<std::string>> environment{
        {"DISPLAY", desktop().displayName()},
        {"GDK_BACKEND", "x11"},
        {"GDK_SCALE", std::to_string(desktop().layout().scale)},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"NO_AT_BRIDGE", start.accessibilityBridge ? std::nullopt : std::optional<std::string>("1")},
        {"DESKTOP_STARTUP_ID", start.startupNotificationId},
        {"XDG_CACHE_HOME", (profile / "cache").string()},
        {"XDG_CONFIG_HOME", (profile / "config").string()},
        {"XDG_DATA_HOME", (profile / "data").string()},
        {"HOME", programHome_.string()}};
    for (const auto& [name, value] : start.environment) environment[name] = value;
    std::vector<std::string> argv = start.launcher;
    argv.push_back(program.string());
    argv.insert(argv.end(), start.arguments.begin(), start.arguments.end());
    program_ = std::make_unique<ChildProcess>(Command{argv, environment, false, false, start.errorFile});
    const bool shown = waitUntil(
        [&] {
            const std::vector<Window> windows = programWindows();
            if (!windows.empty()) mainWindow_ = windows.front();
            return !windows.empty() || !program_->running();
        },
        kStartTimeout);
    if (!shown || mainWindow_ == None) {
        throw std::runtime_error("Qelvora showed no window; it is " +
                                 std::string(program_->running() ? "still running" : "gone"));
    }
}

void QelvoraTest::startProgram(const ProgramStart& start) {
    launchProgram(QELVORA_PROGRAM_PATH, start);
    // The page is painted some time after its title arrives, so the view is
    // measured once two screenshots in a row agree on a page that fills most
    // of the client area's width: a compositing window manager may show a
    // window a few pixels at a time while it maps it.
    std::optional<Rect> previous;
    const bool painted = waitUntil(
        [&] {
            const std::optional<Rect> client = x().clientRect(mainWindow_);
            const std::optional<Rect> view =
                client ? x().screenshot(*client).boundingBoxOf(kStartPageColour) : std::nullopt;
            const bool steady = view && view == previous && view->width * 2 > client->width;
            previous = view;
            return steady;
        },
        kStartTimeout);
    if (!painted) throw std::runtime_error("the start page was not painted; caption " + x().name(mainWindow_).value_or("-"));
    startView_ = *previous;
}

Rect QelvoraTest::expectedViewSize(int frameWidth, int frameHeight) {
    const Rect client = x().clientRect(mainWindow_).value_or(Rect{});
    return Rect{0, 0, std::min(frameWidth - 8, client.right() - startView_.x),
                std::min(frameHeight - 53, client.bottom() - startView_.y)};
}

std::string QelvoraTest::pageTitle(const std::string& sitePath) {
    const std::string page = readFile(std::filesystem::path(QELVORA_DEMO_SITE_DIR) / sitePath.substr(1));
    const std::size_t start = page.find("<title>");
    const std::size_t end = page.find("</title>");
    if (start == std::string::npos || end == std::string::npos) throw std::runtime_error(sitePath + " has no title");
    return page.substr(start + 7, end - start - 7);
}

std::string QelvoraTest::caption() { return x().name(mainWindow_).value_or("(no caption)"); }

testing::AssertionResult QelvoraTest::captionBecomes(const std::string& expected, std::chrono::milliseconds timeout) {
    if (waitUntil([&] { return caption() == expected; }, timeout)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the caption is \"" << caption() << "\", not \"" << expected << "\"";
}

std::vector<Window> QelvoraTest::programWindows() {
    if (!program_) return {};
    std::vector<Window> windows;
    for (Window window : x().clientList()) {
        if (x().pid(window) == program_->pid()) windows.push_back(window);
    }
    return windows;
}

bool QelvoraTest::holdsFor(const std::function<bool()>& condition, std::chrono::milliseconds period) {
    return !waitUntil([&] { return !condition(); }, period);
}

testing::AssertionResult QelvoraTest::becomesActive(Window window) {
    if (waitUntil([window] { return x().hasInputFocus(window); }, kUiTimeout)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the window did not get the focus";
}

testing::AssertionResult QelvoraTest::choose(const MenuPath& path) {
    if (testing::AssertionResult active = becomesActive(mainWindow_); !active) return active;
    const auto popupOpensBesides = [this](std::optional<int> previousLeft) {
        return waitUntil(
            [&] {
                const std::vector<Rect> popups = x().popupMenus();
                return popups.size() == 1 && (!previousLeft || popups[0].x != *previousLeft);
            },
            kUiTimeout);
    };
    if (path.mnemonic != NoSymbol) {
        x().pressKeys({XK_Alt_L, path.mnemonic});
        if (!popupOpensBesides(std::nullopt)) return testing::AssertionFailure() << "Alt+mnemonic opened no popup";
    } else {
        x().pressKeys({XK_F10});
        if (!popupOpensBesides(std::nullopt)) return testing::AssertionFailure() << "F10 opened no popup";
        for (int entry = 1; entry <= path.barEntry; ++entry) {
            const int left = x().popupMenus().at(0).x;
            x().pressKeys({XK_Right});
            if (!popupOpensBesides(left)) {
                return testing::AssertionFailure() << "Right did not open the popup of bar entry " << entry;
            }
        }
    }
    // A popup may open with its first item highlighted or with none; Down and
    // Home highlight the first either way.
    x().pressKeys({XK_Down});
    x().pressKeys({XK_Home});
    for (int item = 0; item < path.item; ++item) x().pressKeys({XK_Down});
    x().pressKeys({XK_Return});
    return menusClosed("after Enter");
}

testing::AssertionResult QelvoraTest::menusClosed(const char* when) {
    if (waitUntil([] { return x().popupMenus().empty() && !x().keyboardGrabbed(); }, kUiTimeout)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "the menu is still open " << when;
}

testing::AssertionResult QelvoraTest::serverSent(std::size_t fromLine, const std::string& sitePath,
                                                 std::chrono::milliseconds timeout) {
    const std::string expected = "GET " + sitePath + " 200";
    // Whether the engine asked past its cache does not matter here: a load of
    // the page in view may carry the reload's cache header that loaded it.
    const auto sent = [&](const std::string& line) { return line == expected || line == expected + " no-cache"; };
    if (server().waitForLine(fromLine, sent, timeout)) return testing::AssertionSuccess();
    std::string logged;
    const auto collect = [&](const std::string& line) {
        logged += "\n  " + line;
        return false;
    };
    server().waitForLine(fromLine, collect, std::chrono::milliseconds(0));
    return testing::AssertionFailure() << "the server sent no " << sitePath << "; it logged:" << logged;
}

std::optional<Window> QelvoraTest::openAboutWindow() {
    if (testing::AssertionResult chosen = choose(menu::kAbout); !chosen) {
        ADD_FAILURE() << chosen.message();
        return std::nullopt;
    }
    std::optional<Window> about;
    waitUntil(
        [&] {
            for (Window window : programWindows()) {
                if (window != mainWindow_) about = window;
            }
            return about.has_value();
        },
        kUiTimeout);
    return about;
}

testing::AssertionResult QelvoraTest::windowCloses(Window window) {
    const auto gone = [&] {
        const std::vector<Window> windows = x().clientList();
        return std::find(windows.begin(), windows.end(), window) == windows.end();
    };
    if (waitUntil(gone, kUiTimeout)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the window is still open";
}

void QelvoraTest::clickInView(int x, int y) {
    const int scale = desktop().layout().scale;
    QelvoraTest::x().click(startView_.x + x * scale, startView_.y + y * scale);
}

testing::AssertionResult QelvoraTest::viewShows(int x, int y, const Rgb& colour) {
    const int scale = desktop().layout().scale;
    const int screenX = startView_.x + x * scale;
    const int screenY = startView_.y + y * scale;
    if (waitUntil([&] { return QelvoraTest::x().pixel(screenX, screenY) == colour; }, kLoadTimeout)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "the view shows " << QelvoraTest::x().pixel(screenX, screenY)
                                       << " at (" << x << ", " << y << "), not " << colour;
}

testing::AssertionResult QelvoraTest::helpPageShowsTestLink(int linkIndex) {
    if (testing::AssertionResult chosen = choose(menu::kHelp); !chosen) return chosen;
    if (testing::AssertionResult help = captionBecomes(captionFor(pageTitle(kHelpPage))); !help) return help;
    // The link's own background, left of its text.
    return viewShows(testLinkLeft(linkIndex) + 3, testLinkY(linkIndex), kTestLinkBackground);
}

testing::AssertionResult QelvoraTest::openTestPage(int linkIndex) {
    if (testing::AssertionResult shown = helpPageShowsTestLink(linkIndex); !shown) return shown;
    clickInView(testLinkX(linkIndex), testLinkY(linkIndex));
    // The test page is painted over the help page some time after its title
    // comes, later on a busy machine: a look at the view, or a click meant for
    // the test page, would find the help page until then. Another link than
    // the one the pointer may be hovering over tells.
    const int otherLink = linkIndex == 0 ? 1 : 0;
    const int scale = desktop().layout().scale;
    const int otherX = startView_.x + (testLinkLeft(otherLink) + 3) * scale;
    const int otherY = startView_.y + testLinkY(otherLink) * scale;
    if (waitUntil([&] { return x().pixel(otherX, otherY) != kTestLinkBackground; }, kLoadTimeout))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the help page is still in view";
}

testing::AssertionResult QelvoraTest::clickBox(int top, const Rgb& colour) {
    if (testing::AssertionResult shown = viewShows(kBoxLeft + 300, top + 20, colour); !shown) return shown;
    clickInView(kBoxMiddle, top + 20);
    return testing::AssertionSuccess();
}

std::optional<Window> QelvoraTest::dialogOpens(std::chrono::milliseconds timeout) {
    std::optional<Window> dialog;
    waitUntil(
        [&] {
            for (Window window : programWindows()) {
                if (window != mainWindow()) dialog = window;
            }
            return dialog && x().activeWindow() == dialog;
        },
        timeout);
    return dialog;
}

}  // namespace qelvora::e2e

int main(int argc, char** argv) {
    // First of all: everything the tests start must be on the network they serve the site on.
    qelvora::e2e::inNamespacesOfItsOwn = qelvora::e2e::enterNamespacesOfItsOwn();
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new qelvora::e2e::Desktop);
    return RUN_ALL_TESTS();
}
