// The fixture of the end-to-end tests: a virtual screen with a window manager
// and the demo server, started once per test program and again for a group of
// tests that needs another kind of desktop, and the real Qelvora program on
// it, started once per group of tests and again whenever a test left it ended
// or in a state of its own.
#pragma once

// GoogleTest comes before Xlib, whose macros (None, Bool) would clash with its names.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "x_connection.h"

namespace qelvora::e2e {

using namespace std::chrono_literals;

// Longest waits: for a program to start, for a page to load, for the user
// interface to answer a key or a click.
inline const std::chrono::milliseconds kStartTimeout = scaledTimeout(20s);
inline const std::chrono::milliseconds kLoadTimeout = scaledTimeout(15s);
inline const std::chrono::milliseconds kUiTimeout = scaledTimeout(8s);
// How long something that must not happen is watched for.
inline constexpr std::chrono::milliseconds kQuietPeriod = 700ms;

inline const std::string kCaptionPrefix = "Qelvora  - [";
inline const std::string kCaptionSuffix = "]";
inline const std::string kStartPage = "/hzp/pinpaidaquan.htm";
inline const std::string kHelpPage = "/hzp/bangzhu.htm";
// The start page is this one colour from edge to edge (demo/site/hzp/site.css).
inline constexpr Rgb kStartPageColour{250, 218, 221};

// One choice in the menu bar, made with the keyboard: the bar entry's popup
// opened with Alt and its mnemonic letter, or, with no mnemonic, with F10
// (which opens the first popup) and Right; then the item, counted among the
// popup's items without its separators.
struct MenuPath {
    KeySym mnemonic;  // NoSymbol: F10 and Right
    int barEntry;
    int item;
};

// How a test starts the program. The accessibility bridge stays off unless a
// test looks at what assistive technology sees: it slows every start.
struct ProgramStart {
    bool accessibilityBridge = false;
    // As a desktop's launcher may start it: under a name of the launcher's
    // own (empty: the program file's), and with a startup notification ID.
    std::string programName{};
    std::optional<std::string> startupNotificationId{};
    // Variables set (or, with no value, removed) on top of the test's own.
    std::map<std::string, std::optional<std::string>> environment{};
    // Given after the program's path.
    std::vector<std::string> arguments{};
    // A command the program is started through, followed by the program's
    // path and arguments; it must end by executing the program, so that the
    // process stays the program's.
    std::vector<std::string> launcher{};
    // When given, the program's stderr goes into this file.
    std::filesystem::path errorFile{};
};

// The window managers of the desktops people run, each as Debian ships it and
// started on a bare X server: GNOME's, GNOME Flashback's, KDE Plasma's with
// its Breeze frames, Xfce's and LXDE's. A test program runs under the one
// that QELVORA_E2E_WINDOW_MANAGER names by its key, openbox when it is unset.
struct WindowManager {
    std::string key;
    std::string name;  // as it calls itself on its check window
    std::vector<std::string> command;
    FrameExtents frame;  // around a window of the program, in screen pixels
};
const WindowManager& windowManager();

// The About window's frame on the default desktop's screen, 1366 x 768: its
// 302 x 227 centred, halves truncated, at (532, 270). It was laid out for
// 3-pixel borders and a 19-pixel caption: a thicker frame grows it, about
// its middle, just enough to leave its units their 296 x 202 client area.
Rect centredAboutFrame();

// The kind of desktop a test runs on. By default a 1366 x 768 screen under
// the window manager's own configuration; openbox's title bar is then 20
// pixels tall.
struct DesktopLayout {
    int screenWidth = 1366;
    int screenHeight = 768;
    int scale = 1;              // GTK's pixels in screen pixels (GDK_SCALE)
    // A title bar about as tall as GNOME's, 36 pixels, given to openbox; the
    // other window managers have tall ones of their own.
    bool tallTitleBar = false;
    bool operator==(const DesktopLayout&) const = default;
};
std::ostream& operator<<(std::ostream& out, const DesktopLayout& layout);

// A GTK theme the program is started under (GTK_THEME), by a name for test names.
struct Theme {
    const char* name;
    const char* gtkTheme;
};
std::ostream& operator<<(std::ostream& out, const Theme& theme);
inline constexpr Theme kThemes[] = {{"Light", "Adwaita"}, {"Dark", "Adwaita:dark"}};

// The virtual screen, its window manager, a session bus and the demo server.
class Desktop : public testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

    const DesktopLayout& layout() const { return layout_; }
    // Starts the screen, the bus and the window manager anew with another layout.
    void changeLayout(const DesktopLayout& layout);

    XConnection& x() { return *x_; }
    const std::string& displayName() const { return displayName_; }
    const std::filesystem::path& scratch() const { return scratch_; }
    // Makes a recording handler of the tests the desktop's program for mail,
    // phone and text-message addresses and its file manager for folders, and the web browser, in a program's own data and
    // configuration folders: what the program hands on reaches no real
    // program.
    void makeRecorderTheHandler(const std::filesystem::path& dataHome, const std::filesystem::path& configHome) const;
    // The addresses the recording handler was given, one a line, in order.
    std::vector<std::string> addressesHandedToDesktop() const;

    ChildProcess& server() { return *server_; }
    void startServer();  // on the site's port, after a test stopped it

private:
    void startScreen();
    void stopScreen();
    std::filesystem::path openboxConfiguration();
    void installRecordingHandler();

    DesktopLayout layout_;
    std::filesystem::path scratch_;
    std::unique_ptr<ChildProcess> xvfb_;
    std::string displayName_;
    std::unique_ptr<XConnection> x_;
    std::unique_ptr<ChildProcess> sessionBus_;
    std::unique_ptr<ChildProcess> windowManager_;
    int windowManagerStarts_ = 0;
    std::unique_ptr<ChildProcess> server_;
};

Desktop& desktop();  // the one registered by the test program's main

// One node of what assistive technology sees, as accessible_tree.py tells
// it; line breaks in texts stay written as \n.
struct AccessibleNode {
    std::string role;
    std::string name;
    std::string description;
    bool focused = false;
    std::string text{};  // its own text, such as a paragraph's
    bool showing = false;  // on the screen: neither hidden nor inside something hidden
};

// The nodes of the program's window of that name; none while the window is
// not there yet. The program must have been started with the accessibility bridge.
std::vector<AccessibleNode> accessibleNodes(pid_t program, const std::string& windowName);

// Saves a screenshot named after the running test, when it has failed, for
// looking at the failure.
void saveScreenshotOfFailure();

class QelvoraTest : public testing::Test {
protected:
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;
    // The desktop the test needs.
    virtual DesktopLayout desktopLayout() const { return {}; }
    // Gives the test that desktop and a running server, for a test that starts the program itself.
    void prepareDesktop();

    static XConnection& x() { return desktop().x(); }
    static ChildProcess& server() { return desktop().server(); }
    static ChildProcess& program() { return *program_; }
    static Window mainWindow() { return mainWindow_; }
    // The pixels of the main window's client area, where the page and the
    // program's own bars are.
    static Screenshot mainWindowShot() { return x().screenshot(x().clientRect(mainWindow_).value_or(Rect{})); }
    // The web view's place on the screen, as the start page showed it.
    static const Rect& startView() { return startView_; }
    // The web view's size under a main window of that outer size: 8 pixels
    // narrower and 53 lower, or as far as the client area reaches where the
    // window manager's frame leaves less of it than these margins allow for.
    // In screen pixels, at GTK's scale 1.
    static Rect expectedViewSize(int frameWidth, int frameHeight);
    // The program's home folder, a new one for each start.
    static const std::filesystem::path& programHome() { return programHome_; }

    // Starts the program (ending one still running) and waits until its
    // window shows the start page.
    static void startProgram(const ProgramStart& start = {});
    // Starts a build of the program and waits only for its window.
    static void launchProgram(const std::string& path, const ProgramStart& start = {});
    static void stopProgram();

    static std::string captionFor(const std::string& title) { return kCaptionPrefix + title + kCaptionSuffix; }
    // The <title> of a page of the demo site, as its file has it.
    static std::string pageTitle(const std::string& sitePath);

    std::string caption();
    testing::AssertionResult captionBecomes(const std::string& expected,
                                            std::chrono::milliseconds timeout = kLoadTimeout);
    // The program's top-level windows that the window manager shows.
    static std::vector<Window> programWindows();
    // True if `condition` holds all through the period.
    static bool holdsFor(const std::function<bool()>& condition, std::chrono::milliseconds period = kQuietPeriod);

    // Waits until the window has the keyboard's focus: keys go to it from then on. The
    // window manager hands the focus back to the main window a little after
    // a dialog has gone.
    static testing::AssertionResult becomesActive(Window window);
    testing::AssertionResult choose(const MenuPath& path);
    // Waits until no popup is open and the menu has let go of the keyboard.
    static testing::AssertionResult menusClosed(const char* when);
    // Waits for the server's log line of a successful GET of `sitePath`,
    // among the lines from `fromLine` on.
    testing::AssertionResult serverSent(std::size_t fromLine, const std::string& sitePath,
                                        std::chrono::milliseconds timeout = kLoadTimeout);
    // Chooses 关于 and waits for the program's second window.
    std::optional<Window> openAboutWindow();
    testing::AssertionResult windowCloses(Window window);

    // A click at a place given in the web view's own coordinates, the page's
    // pixels, which are GTK's (the desktop's scale of screen pixels each).
    void clickInView(int x, int y);
    // Waits until the page is painted so far that the view shows the colour
    // at a place given in its own coordinates; a page's title comes before that.
    testing::AssertionResult viewShows(int x, int y, const Rgb& colour);
    // Opens the help page through the menu and waits until it shows the link to a test page.
    testing::AssertionResult helpPageShowsTestLink(int linkIndex);
    // Then follows the link, and waits until the help page has left the view.
    testing::AssertionResult openTestPage(int linkIndex);

    // The test pages' boxes to click (demo/site/test/*.htm): 320 pixels wide
    // at left 24, white unless the page says otherwise.
    static constexpr int kBoxLeft = 24;
    static constexpr int kBoxMiddle = kBoxLeft + 160;
    static constexpr Rgb kBoxColour{255, 255, 255};
    // Clicks the box whose top is given, once the page shows it: its right
    // end in the box's colour.
    testing::AssertionResult clickBox(int top, const Rgb& colour = kBoxColour);
    // The program's second window, once it has the focus.
    static std::optional<Window> dialogOpens(std::chrono::milliseconds timeout = kUiTimeout);

    // The middle of a link to a test page on the help page: the list stands
    // at (24, 96); its links, 280 x 28 at left 10, start at top 48 and follow
    // each other every 32 pixels, seventeen a column, the columns 300 pixels
    // apart (demo/site/hzp/site.css).
    static constexpr int kTestLinkLeft = 24 + 10;
    static constexpr int kTestLinkX = kTestLinkLeft + 140;
    static constexpr int kTestLinksPerColumn = 17;
    static constexpr int testLinkLeft(int linkIndex) { return kTestLinkLeft + 300 * (linkIndex / kTestLinksPerColumn); }
    static constexpr int testLinkX(int linkIndex) { return testLinkLeft(linkIndex) + 140; }
    static constexpr int testLinkY(int linkIndex) { return 96 + 48 + 32 * (linkIndex % kTestLinksPerColumn) + 14; }
    static constexpr Rgb kTestLinkBackground{253, 241, 244};

private:
    static std::unique_ptr<ChildProcess> program_;
    static Window mainWindow_;
    static Rect startView_;
    static std::filesystem::path programHome_;
    static int programStarts_;
};

// The places of the help page's links to the test pages, in its list
// (demo/site/hzp/bangzhu.htm).
namespace test_link {
inline constexpr int kBrackets = 0;
inline constexpr int kLongTitle = 1;
inline constexpr int kEmoji = 2;
inline constexpr int kScriptTitle = 3;
inline constexpr int kWindowCalls = 4;
inline constexpr int kNewWindow = 5;
inline constexpr int kMailto = 6;
inline constexpr int kSlow = 7;
inline constexpr int kTall = 8;
inline constexpr int kZoom = 9;
inline constexpr int kPrint = 10;
inline constexpr int kFind = 11;
inline constexpr int kFaults = 12;
inline constexpr int kDownload = 13;
inline constexpr int kOrderForm = 14;
inline constexpr int kChoosers = 15;
inline constexpr int kOffSite = 16;
inline constexpr int kHistory = 17;
inline constexpr int kFrameLinks = 18;
}  // namespace test_link

namespace menu {
inline constexpr MenuPath kExit{XK_f, 0, 1};
inline constexpr MenuPath kBaiduRanking{NoSymbol, 1, 0};
inline constexpr MenuPath kTaobaoRanking{NoSymbol, 1, 1};
inline constexpr MenuPath kHelp{XK_h, 3, 0};
inline constexpr MenuPath kAbout{XK_h, 3, 1};
}  // namespace menu

}  // namespace qelvora::e2e
