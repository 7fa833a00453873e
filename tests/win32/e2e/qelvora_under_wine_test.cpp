// Qelvora.exe under Wine on a virtual 1366 x 768 screen with openbox, seen and
// driven through X11 only: where its windows stand, what its menu bar shows,
// and how it ends.
//
// Wine leaves a managed window's frame to the window manager: the X window is
// the Win32 client area with the menu bar, placed where Win32 puts it on the
// screen, and the Win32 frame around it keeps Wine's default metrics, a fixed
// border of 3 pixels and a caption of 19. So a frame at (0, 0) of 1366 x 738 is
// an X window at (3, 22) of 1360 x 713.

// GoogleTest comes before Xlib, whose macros (None, Bool) would clash with its names.
#include <gtest/gtest.h>

#include "child_process.h"
#include "x_connection.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace qelvora::e2e {
namespace {

using namespace std::chrono_literals;

// A first start in a new Wine prefix makes the prefix, about 10 s.
constexpr std::chrono::milliseconds kStartTimeout = 60s;
constexpr std::chrono::milliseconds kUiTimeout = 10s;

constexpr int kWineFixedBorder = 3;
constexpr int kWineCaption = 19;

constexpr Rgb kBarColour{181, 207, 248};
// Only an open popup of the menu shows this colour.
constexpr Rgb kPopupBackground{249, 248, 247};
const std::string kMainCaption = "Qelvora";
const std::string kAboutCaption = "关于Qelvora";

// The Win32 outer frame around a window's X window.
Rect win32Frame(const Rect& client) {
    return {client.x - kWineFixedBorder, client.y - kWineFixedBorder - kWineCaption,
            client.width + 2 * kWineFixedBorder, client.height + 2 * kWineFixedBorder + kWineCaption};
}

std::string requiredVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') throw std::runtime_error(std::string(name) + " is not set");
    return value;
}

// The virtual screen, its window manager and the Wine prefix, once per test program.
class WineDesktop : public testing::Environment {
public:
    void SetUp() override {
        program_ = requiredVariable("QELVORA_WIN32_PROGRAM");
        prefix_ = requiredVariable("QELVORA_E2E_WINEPREFIX");
        scratch_ = std::filesystem::temp_directory_path() / ("qelvora-wine-e2e-" + std::to_string(getpid()));
        std::filesystem::create_directories(scratch_);

        // Xvfb picks a free display number itself and writes it once it accepts connections.
        xvfb_ = std::make_unique<ChildProcess>(Command{
            {"Xvfb", "-displayfd", "1", "-screen", "0", "1366x768x24", "-nolisten", "tcp", "-noreset"}, {}, true, true});
        const std::optional<std::string> number =
            xvfb_->waitForLine(0, [](const std::string& line) { return !line.empty(); }, kStartTimeout);
        if (!number) throw std::runtime_error("Xvfb did not start");
        display_ = ":" + *number;
        x_ = std::make_unique<XConnection>(display_);

        windowManager_ = std::make_unique<ChildProcess>(
            Command{{"openbox", "--sm-disable"},
                    {{"DISPLAY", display_}, {"XDG_CONFIG_HOME", (scratch_ / "config").string()},
                     {"XDG_CACHE_HOME", (scratch_ / "cache").string()}},
                    false,
                    true});
        if (!waitUntil([this] { return x_->windowManagerRuns(); }, kStartTimeout))
            throw std::runtime_error("openbox did not start");

        // A Wine session left by an earlier run would still draw on that run's screen.
        runWine({"wineserver", "-k"});
        if (!std::filesystem::exists(prefix_ / ".made")) {
            runWine({"wineboot", "-i"});
            runWine({"wineserver", "-w"});
            std::ofstream(prefix_ / ".made").put('\n');
        }
    }

    void TearDown() override {
        runWine({"wineserver", "-k"});
        if (windowManager_) windowManager_->stop();
        x_.reset();
        if (xvfb_) xvfb_->stop();
        std::error_code ignored;
        std::filesystem::remove_all(scratch_, ignored);
    }

    XConnection& x() { return *x_; }

    std::unique_ptr<ChildProcess> startQelvora() {
        return std::make_unique<ChildProcess>(Command{{"wine", program_}, wineEnvironment(), false, true});
    }

private:
    std::map<std::string, std::optional<std::string>> wineEnvironment() const {
        return {{"DISPLAY", display_}, {"WINEPREFIX", prefix_.string()}, {"WINEDEBUG", "-all"}};
    }
    void runWine(std::vector<std::string> argv) {
        ChildProcess tool(Command{std::move(argv), wineEnvironment(), false, true});
        tool.waitForExit(kStartTimeout);
    }

    std::string program_;
    std::filesystem::path prefix_;
    std::filesystem::path scratch_;
    std::string display_;
    std::unique_ptr<ChildProcess> xvfb_;
    std::unique_ptr<XConnection> x_;
    std::unique_ptr<ChildProcess> windowManager_;
};

WineDesktop* const desktop = static_cast<WineDesktop*>(testing::AddGlobalTestEnvironment(new WineDesktop));

// One run of the program per test, from its start to its end.
class QelvoraUnderWine : public testing::Test {
protected:
    void SetUp() override {
        program_ = desktop->startQelvora();
        const std::optional<Window> main = waitForWindow(kMainCaption, kStartTimeout);
        ASSERT_TRUE(main) << "no window captioned " << kMainCaption;
        main_ = *main;
        ASSERT_TRUE(waitUntil([&] { return x().activeWindow() == main_; }, kUiTimeout))
            << "the main window did not become active";
        // Painted: the program has reached its message loop.
        ASSERT_TRUE(waitUntil(
            [&] {
                const Rect client = clientOf(main_);
                return x().screenshot().at(client.right() - 2, client.y + 5) == kBarColour;
            },
            kUiTimeout))
            << "the menu bar was never painted";
    }
    // A program killed by a signal leaves Wine's session with its keyboard focus lost for the next one:
    // the program is closed as a user would close it, and only killed if that fails.
    void TearDown() override {
        if (!program_ || !program_->running()) return;
        for (const std::string& caption : {kAboutCaption, kMainCaption}) {
            if (const std::optional<Window> window = findWindow(caption)) {
                x().requestClose(*window);
                waitUntil([&] { return !findWindow(caption); }, kUiTimeout);
            }
        }
        if (!program_->waitForExit(kUiTimeout)) program_->stop();
    }

    XConnection& x() { return desktop->x(); }

    std::optional<Window> findWindow(const std::string& caption) {
        for (Window window : x().clientList()) {
            if (x().name(window) == caption) return window;
        }
        return std::nullopt;
    }
    std::optional<Window> waitForWindow(const std::string& caption, std::chrono::milliseconds timeout) {
        std::optional<Window> found;
        waitUntil([&] { return (found = findWindow(caption)).has_value(); }, timeout);
        return found;
    }
    // Opens a popup of the menu bar with `opening`, each a key or a chord, then moves down to the item
    // and chooses it.
    void choose(const std::vector<std::vector<KeySym>>& opening, int downs) {
        for (const std::vector<KeySym>& keys : opening) press(keys);
        // Wine's popup menus carry no menu window type: the popup is recognised by its colour.
        ASSERT_TRUE(waitUntil([&] { return x().screenshot().boundingBoxOf(kPopupBackground).has_value(); },
                              kUiTimeout))
            << "no popup opened";
        for (int i = 0; i < downs; ++i) press({XK_Down});
        press({XK_Return});
    }
    // One key, or a modifier with a key.
    void press(const std::vector<KeySym>& keys) {
        if (keys.size() == 1) {
            x().pressKeys({keys[0]});
        } else if (keys.size() == 2) {
            x().pressKeys({keys[0], keys[1]});
        } else {
            FAIL() << "a key press takes one or two keys";
        }
    }
    Rect clientOf(Window window) {
        const std::optional<Rect> client = x().clientRect(window);
        return client.value_or(Rect{});
    }

    std::unique_ptr<ChildProcess> program_;
    Window main_ = 0;
};

TEST_F(QelvoraUnderWine, MainWindowStandsAtTheTopLeftWithTheScreenWidthAndTheHeightLess30) {
    EXPECT_EQ(clientOf(main_), (Rect{3, 22, 1360, 713}));
    EXPECT_EQ(win32Frame(clientOf(main_)), (Rect{0, 0, 1366, 738}));
    EXPECT_FALSE(x().hasState(main_, "_NET_WM_STATE_SKIP_TASKBAR"));
}

TEST_F(QelvoraUnderWine, MenuBarShowsTheBarColourToItsFarRight) {
    const Rect client = clientOf(main_);
    const Screenshot screen = x().screenshot();
    // The menu bar is the top of the X window; its entries take only its left part.
    EXPECT_EQ(screen.at(client.right() - 2, client.y + 5), kBarColour);
    EXPECT_EQ(screen.at(client.x + client.width / 2, client.y + 5), kBarColour);
    EXPECT_EQ(screen.at(client.x + 2, client.y + 2), kBarColour);
}

// Two ways to 帮助(&H)'s popup, where 关于 comes below 帮助.
struct WayToHelpPopup {
    const char* name;
    std::vector<std::vector<KeySym>> keys;
};
void PrintTo(const WayToHelpPopup& way, std::ostream* out) { *out << way.name; }

class AboutUnderWine : public QelvoraUnderWine, public testing::WithParamInterface<WayToHelpPopup> {};

TEST_P(AboutUnderWine, OpensCentredWithoutTaskbarEntryAndEscapeClosesIt) {
    choose(GetParam().keys, 1);
    const std::optional<Window> about = waitForWindow(kAboutCaption, kUiTimeout);
    ASSERT_TRUE(about) << "no window captioned " << kAboutCaption;
    EXPECT_EQ(win32Frame(clientOf(*about)), (Rect{532, 270, 302, 227}));
    EXPECT_TRUE(x().hasState(*about, "_NET_WM_STATE_SKIP_TASKBAR"));

    // openbox keeps its focus on the main window's X window; Wine hands the keys to the active Win32 window.
    x().pressKeys({XK_Escape});
    EXPECT_TRUE(waitUntil([&] { return !findWindow(kAboutCaption); }, kUiTimeout)) << "Esc left it open";
    EXPECT_TRUE(program_->running());
    EXPECT_TRUE(findWindow(kMainCaption));
}

INSTANTIATE_TEST_SUITE_P(
    Keyboard, AboutUnderWine,
    testing::Values(WayToHelpPopup{"AltWithTheMnemonic", {{XK_Alt_L, XK_h}}},
                    // F10 takes the first bar entry; Down opens the popup of the entry reached.
                    WayToHelpPopup{"F10AndTheArrows", {{XK_F10}, {XK_Right}, {XK_Right}, {XK_Right}, {XK_Down}}}),
    [](const testing::TestParamInfo<WayToHelpPopup>& info) { return std::string(info.param.name); });

TEST_F(QelvoraUnderWine, ExitCommandEndsTheProgramWithCodeZero) {
    choose({{XK_Alt_L, XK_f}}, 1);  // 文件(&F), then 退出 past the separator
    const std::optional<ExitStatus> status = program_->waitForExit(kUiTimeout);
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(*status, 0);
}

TEST_F(QelvoraUnderWine, ClosingTheMainWindowEndsTheProgramWithCodeZero) {
    x().requestClose(main_);
    const std::optional<ExitStatus> status = program_->waitForExit(kUiTimeout);
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(*status, 0);
}

}  // namespace
}  // namespace qelvora::e2e
