#include "support/recording_toolkit.h"
#include "unit/running_qelvora.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace qelvora::testing {
namespace {

class AboutWindowTest : public RunningQelvora {
protected:
    // Chooses 关于 and, while AboutWindow is open, runs `whileOpen`, which
    // must close it. Returns the native calls made meanwhile.
    std::vector<std::string> openAbout(const std::function<void()>& whileOpen) {
        const std::size_t start = toolkit.log.size();
        toolkit.queue([&] {
            toolkit.note("--- open");
            whileOpen();
            toolkit.note("--- closing");
        });
        toolkit.userChoosesText("MainWindow", "关于");
        return toolkit.logSince(start);
    }

    void pressOk() { toolkit.userClicks("AboutWindow", "按钮1"); }
};

TEST_F(AboutWindowTest, OpensCentredOnTheWholeScreen) {
    struct Case {
        DisplayMode display;
        Rect frame;
    };
    const Case cases[] = {
        {{1024, 768, 32, 60}, {361, 270, 302, 227}},
        {{1920, 1080, 32, 60}, {809, 426, 302, 227}},
        {{1366, 768, 32, 60}, {532, 270, 302, 227}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.frame));
        toolkit.display = c.display;
        Rect frame;
        openAbout([&] {
            frame = toolkit.window("AboutWindow")->frame;
            pressOk();
        });
        EXPECT_EQ(frame, c.frame);
    }
}

TEST_F(AboutWindowTest, OpensAsADialogWithMainWindowDisabledUntilItIsGone) {
    const RecordingToolkit::NativeWindow* about = nullptr;
    const std::vector<std::string> calls = openAbout([&] {
        about = toolkit.window("AboutWindow");
        ASSERT_NE(about, nullptr);
        EXPECT_TRUE(about->dialog);
        EXPECT_TRUE(about->shown);
        EXPECT_FALSE(toolkit.window("MainWindow")->enabled);
        pressOk();
    });
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "create AboutWindow 532 270 302 227",
                         "show AboutWindow",
                         "enable MainWindow 0",
                         "--- open",
                         "--- closing",
                         "enable MainWindow 1",
                         "destroy AboutWindow",
                     }));
    EXPECT_TRUE(toolkit.window("MainWindow")->enabled);
    EXPECT_EQ(toolkit.window("AboutWindow"), nullptr);
}

TEST_F(AboutWindowTest, MainWindowTakesNoMenuCommandButFollowsThePageTitleWhileItIsOpen) {
    const std::vector<std::string> calls = openAbout([&] {
        toolkit.userChoosesText("MainWindow", "淘宝排行");
        toolkit.pageTitleChanges("MainWindow", "互联网浏览器1", "淘宝排行");
        pressOk();
    });
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "caption MainWindow Qelvora  - [淘宝排行]"), 1);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& line) { return line.starts_with("navigate "); }),
              0);
    toolkit.userChoosesText("MainWindow", "淘宝排行");
    EXPECT_TRUE(toolkit.log.back().starts_with("navigate MainWindow 互联网浏览器1 "));
}

TEST_F(AboutWindowTest, OkClosesTheWindowOnceItsHandlerHasReturned) {
    bool openAfterTheHandler = false;
    openAbout([&] {
        pressOk();
        openAfterTheHandler = toolkit.window("AboutWindow") != nullptr;
    });
    EXPECT_TRUE(openAfterTheHandler);
    EXPECT_EQ(toolkit.window("AboutWindow"), nullptr);
}

TEST_F(AboutWindowTest, EscapeClosesIt) {
    bool closedByEscape = false;
    const std::vector<std::string> calls = openAbout([&] { closedByEscape = toolkit.userPressesEscape("AboutWindow"); });
    EXPECT_TRUE(closedByEscape);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "create AboutWindow 532 270 302 227",
                         "show AboutWindow",
                         "enable MainWindow 0",
                         "--- open",
                         "enable MainWindow 1",
                         "destroy AboutWindow",
                         "--- closing",
                     }));
}

TEST_F(AboutWindowTest, EachOpeningIsFresh) {
    const auto first = openAbout([&] { pressOk(); });
    const auto second = openAbout([&] { pressOk(); });
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::count(toolkit.log.begin(), toolkit.log.end(), "create AboutWindow 532 270 302 227"), 2);
}

}  // namespace
}  // namespace qelvora::testing
