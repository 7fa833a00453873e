// Each of the ten page commands, chosen with the keyboard alone, loads its
// page, and the caption follows the page's title.
#include "qelvora_test.h"

namespace qelvora::e2e {
namespace {

struct PageCommand {
    const char* name;  // for the test's name
    MenuPath path;
    const char* page;
};

std::ostream& operator<<(std::ostream& out, const PageCommand& command) { return out << command.page; }

// Bar entries: 0 文件(&F), 1 官方排行榜C) (no mnemonic), 2 销量排行榜(&T), 3 帮助(&H).
// Both ways of opening a popup are used where there is a choice.
const PageCommand kPageCommands[] = {
    {"BrandList", {NoSymbol, 0, 0}, "/hzp/pinpaidaquan.htm"},
    {"BaiduRanking", menu::kBaiduRanking, "/hzp/baidu.htm"},
    {"TaobaoRanking", menu::kTaobaoRanking, "/hzp/taobao.htm"},
    {"RelatedProducts", {NoSymbol, 1, 2}, "/hzp/xiangguan.htm"},
    {"TaobaoOverallRanking", {NoSymbol, 1, 3}, "/hzp/taobaozonghe.htm"},
    {"OverallSalesRanking", {XK_t, 2, 0}, "/hzp/zonghexiaoliang.htm"},
    {"ShopRanking", {XK_t, 2, 1}, "/hzp/dianpu.htm"},
    {"GroupBuying", {NoSymbol, 2, 2}, "/hzp/tuangou.htm"},
    {"TakeABreak", {XK_t, 2, 3}, "/hzp/xiuxian.htm"},
    {"Help", menu::kHelp, "/hzp/bangzhu.htm"},
};

class MenuCommandsTest : public QelvoraTest, public testing::WithParamInterface<PageCommand> {};

TEST_P(MenuCommandsTest, LoadsItsPageAndTheCaptionFollows) {
    const PageCommand& command = GetParam();
    const std::size_t logMark = server().lineCount();
    ASSERT_TRUE(choose(command.path));
    // Asked of the server even when the page is already in view, as the start page is.
    EXPECT_TRUE(serverSent(logMark, command.page));
    EXPECT_TRUE(captionBecomes(captionFor(pageTitle(command.page))));
}

INSTANTIATE_TEST_SUITE_P(PageCommands, MenuCommandsTest, testing::ValuesIn(kPageCommands),
                         [](const testing::TestParamInfo<PageCommand>& info) { return info.param.name; });

// Keys typed while the window is only just appearing, before it is drawn,
// do what they do in the finished window: Alt+H opens 帮助's popup below
// its entry. The window is mapped before it is laid out at its size, so a
// few starts are tried.
class TypedAheadTest : public QelvoraTest {
protected:
    void SetUp() override {
        if (!server().running()) desktop().startServer();
    }
    void TearDown() override {
        saveScreenshotOfFailure();
        stopProgram();
    }

    // The place of the popup that Alt+H opens, as it first shows.
    static std::optional<Rect> helpPopupPlace() {
        x().pressKeys({XK_Alt_L, menu::kHelp.mnemonic});
        std::optional<Rect> place;
        waitUntil(
            [&] {
                const std::vector<Rect> popups = x().popupMenus();
                if (popups.size() == 1) place = popups.front();
                return place.has_value();
            },
            kUiTimeout);
        return place;
    }
};

TEST_F(TypedAheadTest, MenuKeysTypedAsTheWindowAppearsOpenTheirPopup) {
    constexpr int kStarts = 4;
    for (int start = 1; start <= kStarts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        launchProgram(QELVORA_PROGRAM_PATH);
        ASSERT_TRUE(becomesActive(mainWindow()));
        const std::optional<Rect> typedAhead = helpPopupPlace();
        ASSERT_TRUE(typedAhead) << "Alt+H typed ahead opened no popup";
        x().pressKeys({XK_Escape});
        x().pressKeys({XK_Escape});
        ASSERT_TRUE(menusClosed("after Esc"));
        const std::optional<Rect> typedLater = helpPopupPlace();
        ASSERT_TRUE(typedLater) << "Alt+H opened no popup";
        EXPECT_EQ(*typedAhead, *typedLater);
        x().pressKeys({XK_Escape});
        x().pressKeys({XK_Escape});
        ASSERT_TRUE(menusClosed("after Esc"));
        ASSERT_TRUE(program().running());
    }
}

}  // namespace
}  // namespace qelvora::e2e
