// Pages and conditions that could upset the program: odd titles, scripts
// that try to change the window, requests for new windows, mail and phone
// links, a slow page, and the server gone.
#include <algorithm>

#include "qelvora_test.h"

namespace qelvora::e2e {
namespace {

class BadInputTest : public QelvoraTest {
protected:
    testing::AssertionResult onTestPage(int link, const std::string& page) {
        if (testing::AssertionResult opened = openTestPage(link); !opened) return opened;
        return captionBecomes(captionFor(pageTitle(page)));
    }
    static std::size_t characterCount(const std::string& utf8) {
        return static_cast<std::size_t>(
            std::count_if(utf8.begin(), utf8.end(), [](char byte) { return (byte & 0xC0) != 0x80; }));
    }
    static bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }
    static bool endsWith(const std::string& text, const std::string& end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }
};

struct TitlePage {
    const char* name;
    int link;
    const char* page;
};

std::ostream& operator<<(std::ostream& out, const TitlePage& value) { return out << value.name; }

class TitleAsItIsTest : public BadInputTest, public testing::WithParamInterface<TitlePage> {};

TEST_P(TitleAsItIsTest, StandsUnchangedBetweenTheCaptionsBrackets) {
    ASSERT_TRUE(openTestPage(GetParam().link));
    EXPECT_TRUE(captionBecomes(captionFor(pageTitle(GetParam().page))));
}

INSTANTIATE_TEST_SUITE_P(Titles, TitleAsItIsTest,
                         testing::Values(TitlePage{"WithSquareBrackets", test_link::kBrackets, "/test/brackets.htm"},
                                         TitlePage{"WithEmojiAndCharactersGbkLacks", test_link::kEmoji,
                                                   "/test/emoji.htm"}),
                         [](const testing::TestParamInfo<TitlePage>& info) { return info.param.name; });

TEST_F(BadInputTest, HugeTitleGivesTheCaptionWhatTheViewReports) {
    const std::string title = pageTitle("/test/long-title.htm");
    ASSERT_TRUE(openTestPage(test_link::kLongTitle));
    const std::string start = kCaptionPrefix + title.substr(0, 30);
    ASSERT_TRUE(waitUntil([&] { return startsWith(caption(), start); }, kLoadTimeout)) << caption();
    const std::string shown = caption();
    ASSERT_TRUE(endsWith(shown, kCaptionSuffix)) << shown.substr(shown.size() - 30);
    // WebKitGTK reports the first 1000 characters of a longer title; the
    // caption holds all that it reported.
    const std::string reported =
        shown.substr(kCaptionPrefix.size(), shown.size() - kCaptionPrefix.size() - kCaptionSuffix.size());
    EXPECT_TRUE(startsWith(title, reported)) << "the caption's title is no beginning of the page's";
    EXPECT_GE(characterCount(reported), 1000u);
    EXPECT_TRUE(program().running());
}

TEST_F(BadInputTest, TitleChangedByScriptLeavesTheLastInTheCaption) {
    ASSERT_TRUE(openTestPage(test_link::kScriptTitle));
    // The page's script sets three titles one after the other.
    const std::string last = captionFor("脚本改写第三次，最后一次");
    ASSERT_TRUE(captionBecomes(last));
    EXPECT_TRUE(holdsFor([&] { return caption() == last; })) << caption();
}

TEST_F(BadInputTest, PageCannotCloseMoveOrResizeTheWindow) {
    ASSERT_TRUE(openTestPage(test_link::kWindowCalls));
    // Set by the page once it has called window.close, moveTo and resizeTo.
    ASSERT_TRUE(captionBecomes(captionFor("窗口调用之后")));
    const Rect frame{0, 0, 1366, 738};
    EXPECT_TRUE(holdsFor([&] { return program().running() && x().outerRect(mainWindow()) == frame; }))
        << "the window is at " << x().outerRect(mainWindow()).value_or(Rect{});
    // The page is one colour from edge to edge.
    const auto pageArea = [] { return mainWindowShot().boundingBoxOf(Rgb{64, 160, 96}); };
    waitUntil([&] { return pageArea() == startView(); }, kLoadTimeout);
    EXPECT_EQ(pageArea(), startView());
    EXPECT_EQ(programWindows().size(), 1u);
}

struct NewWindowRequest {
    const char* name;
    int top;  // of its box
};

std::ostream& operator<<(std::ostream& out, const NewWindowRequest& value) { return out << value.name; }

class NewWindowRequestTest : public BadInputTest, public testing::WithParamInterface<NewWindowRequest> {};

TEST_P(NewWindowRequestTest, OpensThePageInTheSameView) {
    ASSERT_TRUE(onTestPage(test_link::kNewWindow, "/test/new-window.htm"));
    ASSERT_TRUE(viewShows(kBoxLeft + 4, GetParam().top + 20, kBoxColour));
    clickInView(kBoxMiddle, GetParam().top + 20);
    EXPECT_TRUE(captionBecomes(captionFor(pageTitle("/test/opened.htm"))));
    EXPECT_EQ(programWindows().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Requests, NewWindowRequestTest,
                         testing::Values(NewWindowRequest{"LinkWithTargetBlank", 24},
                                         NewWindowRequest{"WindowOpenButton", 96}),
                         [](const testing::TestParamInfo<NewWindowRequest>& info) { return info.param.name; });

struct DesktopLink {
    const char* name;
    int top;  // of its box
    const char* address;
};

std::ostream& operator<<(std::ostream& out, const DesktopLink& value) { return out << value.name; }

class DesktopLinkTest : public BadInputTest, public testing::WithParamInterface<DesktopLink> {
protected:
    static bool handed(const std::string& address) {
        const std::vector<std::string> addresses = desktop().addressesHandedToDesktop();
        return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
    }
};

TEST_P(DesktopLinkTest, GoesToTheDesktopsHandlerAndLeavesThePageInView) {
    ASSERT_TRUE(onTestPage(test_link::kMailto, "/test/mailto.htm"));
    ASSERT_TRUE(viewShows(kBoxLeft + 4, GetParam().top + 20, kBoxColour));
    clickInView(kBoxMiddle, GetParam().top + 20);
    EXPECT_TRUE(waitUntil([&] { return handed(GetParam().address); }, kUiTimeout))
        << "the desktop's handler was not asked";
    const std::string mailPage = captionFor(pageTitle("/test/mailto.htm"));
    EXPECT_TRUE(holdsFor([&] {
        return program().running() && programWindows().size() == 1 && caption() == mailPage;
    })) << caption();
    EXPECT_TRUE(viewShows(kBoxLeft + 4, GetParam().top + 20, kBoxColour)) << "the page is gone";
    // The page's own script tried a mail address as it loaded, with no click.
    EXPECT_FALSE(handed("mailto:unasked@example.com"));
}

INSTANTIATE_TEST_SUITE_P(Links, DesktopLinkTest,
                         testing::Values(DesktopLink{"Mail", 24, "mailto:demo@example.com"},
                                         DesktopLink{"Phone", 96, "tel:+861012345678"},
                                         DesktopLink{"TextMessage", 168, "sms:+861012345678"}),
                         [](const testing::TestParamInfo<DesktopLink>& info) { return info.param.name; });

// A click whose handler asks for a hundred mail windows, a phone frame and
// a text-message link of its own starts the desktop's handler once.
TEST_F(BadInputTest, OneClickStartsTheDesktopsHandlerOnce) {
    constexpr int kStormTop = 240;
    ASSERT_TRUE(onTestPage(test_link::kMailto, "/test/mailto.htm"));
    ASSERT_TRUE(viewShows(kBoxLeft + 4, kStormTop + 20, kBoxColour));
    const auto stormLaunches = [] {
        const std::vector<std::string> addresses = desktop().addressesHandedToDesktop();
        return std::count_if(addresses.begin(), addresses.end(),
                             [](const std::string& address) { return address.find("storm") != std::string::npos; });
    };
    clickInView(kBoxMiddle, kStormTop + 20);
    ASSERT_TRUE(waitUntil([&] { return stormLaunches() > 0; }, kUiTimeout)) << "the click started nothing";
    EXPECT_TRUE(holdsFor([&] { return stormLaunches() == 1; }, 2s)) << stormLaunches() << " launches";
    EXPECT_EQ(caption(), captionFor(pageTitle("/test/mailto.htm")));
}

// Only the page itself starts the desktop's handler, never a frame inside
// it: not one that the page's click handler adds, nor one whose link or
// script the user's click reaches.
struct FrameLaunch {
    const char* name;
    int top;             // of its box, in the view
    const char* marker;  // in the address that its click asks for
    long launches;
};

std::ostream& operator<<(std::ostream& out, const FrameLaunch& value) { return out << value.name; }

class FrameLaunchTest : public BadInputTest, public testing::WithParamInterface<FrameLaunch> {};

TEST_P(FrameLaunchTest, StartsTheDesktopsHandlerOnlyForThePagesOwnFrame) {
    constexpr Rgb kClickedBox{200, 230, 255};
    ASSERT_TRUE(onTestPage(test_link::kFrameLinks, "/test/frame-links.htm"));
    const auto launches = [] {
        const std::vector<std::string> addresses = desktop().addressesHandedToDesktop();
        return std::count_if(addresses.begin(), addresses.end(), [](const std::string& address) {
            return address.find(GetParam().marker) != std::string::npos;
        });
    };
    ASSERT_TRUE(clickBox(GetParam().top));
    ASSERT_TRUE(viewShows(kBoxLeft + 300, GetParam().top + 20, kClickedBox)) << "the click missed the box";
    if (GetParam().launches > 0) {
        ASSERT_TRUE(waitUntil([&] { return launches() > 0; }, kUiTimeout)) << "the click started nothing";
    }
    EXPECT_TRUE(holdsFor([&] { return launches() == GetParam().launches; }, 2s)) << launches() << " launches";
    EXPECT_EQ(caption(), captionFor(pageTitle("/test/frame-links.htm")));
}

// The frame stands at top 360; its boxes follow the page's, 56 pixels apart.
// A link with target=_blank, and a window opened with noopener, give the
// new window no opener to tell who opened it.
INSTANTIATE_TEST_SUITE_P(Frames, FrameLaunchTest,
                         testing::Values(FrameLaunch{"PageLink", 24, "page-link", 1},
                                         FrameLaunch{"PageScriptGoingToAddress", 80, "page-location", 1},
                                         FrameLaunch{"PageScriptOpeningWindow", 136, "page-window", 1},
                                         FrameLaunch{"FrameAddedByPageScript", 192, "page-frame", 0},
                                         FrameLaunch{"PageLinkToNewWindow", 248, "page-blank-link", 1},
                                         FrameLaunch{"PageScriptOpeningWindowWithoutOpener", 304,
                                                     "page-unrelated-window", 1},
                                         FrameLaunch{"FrameLink", 360, "frame-link", 0},
                                         FrameLaunch{"FrameScriptOpeningWindow", 416, "frame-window", 0},
                                         FrameLaunch{"FrameScriptGoingToAddress", 472, "frame-location", 0},
                                         FrameLaunch{"FrameLinkToNewWindow", 528, "frame-blank-link", 0},
                                         FrameLaunch{"FrameScriptOpeningWindowWithoutOpener", 584,
                                                     "frame-unrelated-window", 0}),
                         [](const testing::TestParamInfo<FrameLaunch>& info) { return info.param.name; });

TEST_F(BadInputTest, SlowPageLosesToALaterChoice) {
    const std::size_t logMark = server().lineCount();
    const auto aboutSlowPage = [](const char* word) {
        return [word](const std::string& line) { return startsWith(line, word) && endsWith(line, " /test/slow.htm"); };
    };
    ASSERT_TRUE(openTestPage(test_link::kSlow));
    ASSERT_TRUE(server().waitForLine(logMark, aboutSlowPage("waiting "), kLoadTimeout))
        << "the slow page was not asked for";
    ASSERT_TRUE(choose(menu::kBaiduRanking));
    const std::string baidu = captionFor(pageTitle("/hzp/baidu.htm"));
    EXPECT_TRUE(captionBecomes(baidu));
    ASSERT_TRUE(server().waitForLine(logMark, aboutSlowPage("waited "), kLoadTimeout));
    EXPECT_TRUE(holdsFor([&] { return caption() == baidu; })) << caption();
}

TEST_F(BadInputTest, ServerGoneLeavesTheProgramWorking) {
    const std::string taobao = captionFor(pageTitle("/hzp/taobao.htm"));
    ASSERT_EQ(server().stop(), 0);
    ASSERT_TRUE(choose(menu::kTaobaoRanking));
    // The view shows its error page, or keeps the page it had.
    EXPECT_TRUE(holdsFor([&] { return program().running() && caption() != taobao; })) << caption();
    // The menu answers: the About window opens and closes.
    const std::optional<Window> about = openAboutWindow();
    ASSERT_TRUE(about);
    x().requestClose(*about);
    ASSERT_TRUE(windowCloses(*about));

    desktop().startServer();
    ASSERT_TRUE(choose(menu::kTaobaoRanking));
    EXPECT_TRUE(captionBecomes(taobao));
}

}  // namespace
}  // namespace qelvora::e2e
