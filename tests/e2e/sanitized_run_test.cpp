// Short runs that exercise the program's own code from start to orderly end,
// for the build with AddressSanitizer and UndefinedBehaviorSanitizer: any
// report there ends the program with a code other than 0, a leak found at its
// end included.
#include "qelvora_test.h"

namespace qelvora::e2e {
namespace {

class SanitizedRunTest : public QelvoraTest {
protected:
    static void SetUpTestSuite() { stopProgram(); }  // each run starts its own program

    testing::AssertionResult closingEndsWithZero() {
        x().requestClose(mainWindow());
        const std::optional<ExitStatus> status = program().waitForExit(kStartTimeout);
        if (!status) return testing::AssertionFailure() << "the program is still running";
        if (!(*status == 0)) return testing::AssertionFailure() << "the program ended with " << *status;
        return testing::AssertionSuccess();
    }
    // A menu choice typed at once, without waiting for the menu to answer:
    // F10 opens the first popup, Right moves to the next ones.
    void typeChoice(const MenuPath& path) {
        x().pressKeys({XK_F10});
        for (int entry = 0; entry < path.barEntry; ++entry) x().pressKeys({XK_Right});
        x().pressKeys({XK_Down});
        x().pressKeys({XK_Home});
        for (int item = 0; item < path.item; ++item) x().pressKeys({XK_Down});
        x().pressKeys({XK_Return});
    }
};

TEST_F(SanitizedRunTest, TenCommandsAndTheAboutWindowEndCleanly) {
    startProgram();
    const struct {
        MenuPath path;
        const char* page;
    } commands[] = {{menu::kBaiduRanking, "/hzp/baidu.htm"},
                    {menu::kTaobaoRanking, "/hzp/taobao.htm"},
                    {menu::kHelp, kHelpPage.c_str()}};
    for (int i = 0; i < 10; ++i) {
        const auto& command = commands[i % 3];
        ASSERT_TRUE(choose(command.path)) << "command " << i;
        ASSERT_TRUE(captionBecomes(captionFor(pageTitle(command.page)))) << "command " << i;
    }
    const std::optional<Window> about = openAboutWindow();
    ASSERT_TRUE(about);
    x().requestClose(*about);
    ASSERT_TRUE(windowCloses(*about));
    EXPECT_TRUE(closingEndsWithZero());
}

TEST_F(SanitizedRunTest, BurstOfAThousandCommandsShowsTheLastOnesPage) {
    startProgram();
    ASSERT_TRUE(becomesActive(mainWindow()));
    // The start page again, then the burst while it loads; Baidu and Taobao
    // take turns, and Taobao comes last.
    constexpr MenuPath kBrandList{XK_f, 0, 0};
    typeChoice(kBrandList);
    for (int i = 0; i < 1000; ++i) typeChoice(i % 2 == 0 ? menu::kBaiduRanking : menu::kTaobaoRanking);
    const std::string last = captionFor(pageTitle("/hzp/taobao.htm"));
    // The program works through the typed keys and the loads they start
    // after the typing has ended: with the sanitizers, on a machine busy with
    // other builds, the last page showed 17 to 26 s later.
    ASSERT_TRUE(captionBecomes(last, 60s));
    EXPECT_TRUE(holdsFor([&] { return caption() == last; })) << caption();
    ASSERT_TRUE(menusClosed("after the burst"));
    EXPECT_TRUE(closingEndsWithZero());
}

}  // namespace
}  // namespace qelvora::e2e
