// The About window: where it opens and how it looks to the window manager,
// the ways to close it, and that it keeps the main window from taking input.
#include "qelvora_test.h"

namespace qelvora::e2e {
namespace {

const std::string kAboutCaption = "关于Qelvora";


class AboutWindowTest : public QelvoraTest {};

TEST_F(AboutWindowTest, OpensCentredOnTheScreenWithoutATaskbarButton) {
    const std::optional<Window> about = openAboutWindow();
    ASSERT_TRUE(about) << "关于 opened no window";
    EXPECT_EQ(x().name(*about), kAboutCaption);
    waitUntil([&] { return x().outerRect(*about) == centredAboutFrame(); }, kUiTimeout);
    EXPECT_EQ(x().outerRect(*about), centredAboutFrame());
    EXPECT_TRUE(x().hasState(*about, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_FALSE(x().hasState(mainWindow(), "_NET_WM_STATE_SKIP_TASKBAR"));
    x().requestClose(*about);
    EXPECT_TRUE(windowCloses(*about));
}

enum class Closing { EscapeKey, SpaceOnTheButton, CloseBox };

struct ClosingWay {
    const char* name;
    Closing closing;
};

std::ostream& operator<<(std::ostream& out, const ClosingWay& value) { return out << value.name; }

class AboutWindowClosingTest : public AboutWindowTest, public testing::WithParamInterface<ClosingWay> {};

TEST_P(AboutWindowClosingTest, ClosesItAndTheMenuWorksAgain) {
    const std::optional<Window> about = openAboutWindow();
    ASSERT_TRUE(about);
    // The keys go to the focused unit, the OK button from the start.
    ASSERT_TRUE(becomesActive(*about));
    switch (GetParam().closing) {
        case Closing::EscapeKey:
            x().pressKeys({XK_Escape});
            break;
        case Closing::SpaceOnTheButton:
            x().pressKeys({XK_space});
            break;
        case Closing::CloseBox: {
            const std::optional<Rect> box = x().closeBox(*about);
            ASSERT_TRUE(box) << "no close box in the About window's frame";
            x().click(box->x + box->width / 2, box->y + box->height / 2);
            break;
        }
    }
    ASSERT_TRUE(windowCloses(*about));
    EXPECT_TRUE(program().running());
    ASSERT_TRUE(choose(menu::kBaiduRanking));
    EXPECT_TRUE(captionBecomes(captionFor(pageTitle("/hzp/baidu.htm"))));
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutWindowClosingTest,
                         testing::Values(ClosingWay{"EscapeKey", Closing::EscapeKey},
                                         ClosingWay{"SpaceOnTheButton", Closing::SpaceOnTheButton},
                                         ClosingWay{"CloseBox", Closing::CloseBox}),
                         [](const testing::TestParamInfo<ClosingWay>& info) { return info.param.name; });

TEST_F(AboutWindowTest, OpensAgainAfterItWasClosed) {
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        const std::optional<Window> about = openAboutWindow();
        ASSERT_TRUE(about);
        EXPECT_EQ(x().name(*about), kAboutCaption);
        waitUntil([&] { return x().outerRect(*about) == centredAboutFrame(); }, kUiTimeout);
        EXPECT_EQ(x().outerRect(*about), centredAboutFrame());
        ASSERT_TRUE(becomesActive(*about));
        x().pressKeys({XK_Escape});
        ASSERT_TRUE(windowCloses(*about));
    }
}

TEST_F(AboutWindowTest, EnterDoesNotCloseIt) {
    const std::optional<Window> about = openAboutWindow();
    ASSERT_TRUE(about);
    ASSERT_TRUE(becomesActive(*about));
    x().pressKeys({XK_Return});
    EXPECT_TRUE(holdsFor([&] { return x().name(*about) == kAboutCaption; }));
    x().requestClose(*about);
    EXPECT_TRUE(windowCloses(*about));
}

TEST_F(AboutWindowTest, MainWindowTakesNoInputMeanwhile) {
    ASSERT_TRUE(helpPageShowsTestLink(test_link::kBrackets));
    const std::optional<Window> about = openAboutWindow();
    ASSERT_TRUE(about);
    const std::optional<Rect> client = x().clientRect(mainWindow());
    ASSERT_TRUE(client);
    const std::string captionBefore = caption();
    const std::size_t logMark = server().lineCount();

    // A click on the help page's first test link, one on the menu bar's
    // first entry, and the menu keys.
    clickInView(kTestLinkX, testLinkY(test_link::kBrackets));
    x().click(client->x + 12, (client->y + startView().y) / 2);
    x().pressKeys({XK_F10});
    x().pressKeys({XK_Alt_L, XK_h});

    EXPECT_TRUE(holdsFor([&] {
        return x().popupMenus().empty() && caption() == captionBefore && x().name(*about) == kAboutCaption;
    })) << "caption \""
        << caption() << "\", " << x().popupMenus().size() << " popup(s) open";
    EXPECT_FALSE(server().waitForLine(
        logMark, [](const std::string& line) { return line.rfind("GET /test/", 0) == 0; },
        std::chrono::milliseconds(0)))
        << "the click on the link loaded its page";
    x().requestClose(*about);
    EXPECT_TRUE(windowCloses(*about));
}

}  // namespace
}  // namespace qelvora::e2e
