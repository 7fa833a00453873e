// The program on the desktop it runs on: the window manager the tests asked
// for, the main window active from its first showing, and a main window
// that panels do not cover.
#include "qelvora_test.h"


namespace qelvora::e2e {
namespace {

TEST(WindowManagerTest, IsTheOneAskedFor) {
    EXPECT_EQ(desktop().x().windowManagerName(), windowManager().name);
    EXPECT_TRUE(desktop().x().supports("_NET_ACTIVE_WINDOW"));
}

struct Launch {
    const char* name;
    bool startupNotification;  // as a launcher that honours StartupNotify=true starts it
};
std::ostream& operator<<(std::ostream& out, const Launch& launch) { return out << launch.name; }

class FirstShowTest : public QelvoraTest, public testing::WithParamInterface<Launch> {
protected:
    void SetUp() override { stopProgram(); }
    void TearDown() override {
        saveScreenshotOfFailure();
        stopProgram();
    }
};

// A window manager that keeps new windows from stealing the focus lets a
// window have it when its startup notification, or the lack of one, says
// that the user has just asked for it.
TEST_P(FirstShowTest, MainWindowIsActiveAndAltF4EndsTheProgram) {
    ProgramStart start;
    if (GetParam().startupNotification)
        start.startupNotificationId = "qelvora-test-launch_TIME" + std::to_string(x().serverTime());
    startProgram(start);
    ASSERT_TRUE(becomesActive(mainWindow()));
    EXPECT_TRUE(waitUntil([] { return x().activeWindow() == mainWindow(); }, kUiTimeout))
        << "the window manager does not show it as the active window";
    x().pressKeys({XK_Alt_L, XK_F4});
    const std::optional<ExitStatus> status = program().waitForExit(kUiTimeout);
    ASSERT_TRUE(status) << "Alt+F4 left the program running";
    EXPECT_EQ(*status, 0);
}

INSTANTIATE_TEST_SUITE_P(Launches, FirstShowTest,
                         testing::Values(Launch{"FromATerminal", false}, Launch{"FromALauncher", true}),
                         [](const testing::TestParamInfo<Launch>& info) { return info.param.name; });

struct Panel {
    const char* name;
    XConnection::Edge edge;
    int rows;
    Rect expectedFrame;  // the frame of 1366 x 738 at (0, 0) placed in the rest of the screen
};
std::ostream& operator<<(std::ostream& out, const Panel& panel) { return out << panel.name; }

class PanelTest : public QelvoraTest, public testing::WithParamInterface<Panel> {
protected:
    void SetUp() override {
        stopProgram();
        const Panel& panel = GetParam();
        dock_ = x().createDock(panel.edge, panel.rows);
        const int top = panel.edge == XConnection::Edge::Top ? panel.rows : 0;
        const Rect reserved{0, top, 1366, 768 - panel.rows};
        ASSERT_TRUE(waitUntil([&] { return x().workArea() == reserved; }, kUiTimeout))
            << "the window manager keeps the work area at " << x().workArea().value_or(Rect{});
        QelvoraTest::SetUp();
    }
    void TearDown() override {
        saveScreenshotOfFailure();
        stopProgram();
        x().destroy(dock_);
        EXPECT_TRUE(waitUntil([&] { return x().workArea() == x().screen(); }, kUiTimeout));
    }

private:
    Window dock_ = None;
};

TEST_P(PanelTest, MainWindowStaysInTheWorkAreaWithTheViewInItsClientArea) {
    const Rect& frame = GetParam().expectedFrame;
    EXPECT_EQ(x().outerRect(mainWindow()), frame);
    // A compositing window manager may shade the rows next to a panel, so
    // the view is measured against the client area rather than by its rows.
    const std::optional<Rect> client = x().clientRect(mainWindow());
    ASSERT_TRUE(client);
    const Rect& view = startView();
    EXPECT_EQ(view.width, expectedViewSize(frame.width, frame.height).width);
    EXPECT_TRUE(client->contains(view.x, view.y) && client->contains(view.right() - 1, view.bottom() - 1))
        << "the view " << view << " sticks out of the client area " << *client;
}

INSTANTIATE_TEST_SUITE_P(
    Panels, PanelTest,
    testing::Values(Panel{"AtTheTop", XConnection::Edge::Top, 32, Rect{0, 32, 1366, 736}},
                    Panel{"AtTheBottom", XConnection::Edge::Bottom, 44, Rect{0, 0, 1366, 724}}),
    [](const testing::TestParamInfo<Panel>& info) { return info.param.name; });

}  // namespace
}  // namespace qelvora::e2e
