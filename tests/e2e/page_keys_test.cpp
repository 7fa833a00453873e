// The keys and mouse buttons that users expect of a desktop browser, tried as a user would.
#include <algorithm>
#include <string>
#include <vector>

#include "qelvora_test.h"

namespace qelvora::e2e {
namespace {

// Keys pressed together, or a mouse button pressed over the view with the keys held.
struct Input {
    std::vector<KeySym> keys;
    unsigned button = 0;
};

class PageKeysTest : public QelvoraTest {
protected:
    void give(const Input& input) {
        if (input.button == 0) {
            x().pressKeys(input.keys);
        } else {
            x().click(startView().x + startView().width / 2, startView().y + startView().height / 2, input.button,
                      input.keys);
        }
    }
};

// --- Back and forward

constexpr unsigned kBackButton = 8;
constexpr unsigned kForwardButton = 9;

struct HistoryMoves {
    const char* name;
    Input back;
    Input forward;
};

std::ostream& operator<<(std::ostream& out, const HistoryMoves& moves) { return out << moves.name; }

class HistoryTest : public PageKeysTest, public testing::WithParamInterface<HistoryMoves> {};

TEST_P(HistoryTest, GoesBackAndForward) {
    const std::string baidu = captionFor(pageTitle("/hzp/baidu.htm"));
    const std::string taobao = captionFor(pageTitle("/hzp/taobao.htm"));
    ASSERT_TRUE(choose(menu::kBaiduRanking));
    ASSERT_TRUE(captionBecomes(baidu));
    ASSERT_TRUE(choose(menu::kTaobaoRanking));
    ASSERT_TRUE(captionBecomes(taobao));
    give(GetParam().back);
    EXPECT_TRUE(captionBecomes(baidu));
    give(GetParam().forward);
    EXPECT_TRUE(captionBecomes(taobao));
}

const HistoryMoves kHistoryMoves[] = {
    {"AltArrows", {{XK_Alt_L, XK_Left}}, {{XK_Alt_L, XK_Right}}},
    {"MouseButtons", {{}, kBackButton}, {{}, kForwardButton}},
};

INSTANTIATE_TEST_SUITE_P(Ways, HistoryTest, testing::ValuesIn(kHistoryMoves),
                         [](const testing::TestParamInfo<HistoryMoves>& info) { return info.param.name; });

// --- Zoom

constexpr unsigned kWheelUp = 4;
constexpr unsigned kWheelDown = 5;

struct ZoomAction {
    const char* name;
    Input input;
    int times;
    double zoom;  // the page's zoom afterwards
};

std::ostream& operator<<(std::ostream& out, const ZoomAction& action) { return out << action.name; }

class ZoomTest : public PageKeysTest, public testing::WithParamInterface<ZoomAction> {
protected:
    // The zoom page's title tells the width of its viewport in CSS pixels,
    // which the engine rounds either way.
    testing::AssertionResult pageZoomBecomes(double zoom) {
        const int expected = static_cast<int>(startView().width / zoom);
        const auto zoomed = [&] {
            const std::string shown = caption();
            for (int width = expected - 1; width <= expected + 1; ++width) {
                if (shown == captionFor("宽 " + std::to_string(width))) return true;
            }
            return false;
        };
        if (waitUntil(zoomed, kUiTimeout)) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the caption is \"" << caption() << "\", not that of a page " << expected
                                           << " CSS pixels wide (zoom " << zoom << ")";
    }
};

TEST_P(ZoomTest, ZoomsThePageAndCtrlZeroTakesItBack) {
    ASSERT_TRUE(openTestPage(test_link::kZoom));
    ASSERT_TRUE(pageZoomBecomes(1.0));
    ASSERT_TRUE(becomesActive(mainWindow()));
    for (int time = 0; time < GetParam().times; ++time) give(GetParam().input);
    EXPECT_TRUE(pageZoomBecomes(GetParam().zoom));
    x().pressKeys({XK_Control_L, XK_0});
    EXPECT_TRUE(pageZoomBecomes(1.0));
}

const ZoomAction kZoomActions[] = {
    {"CtrlEquals", {{XK_Control_L, XK_equal}}, 1, 1.1},
    {"CtrlPlus", {{XK_Control_L, XK_Shift_L, XK_equal}}, 1, 1.1},
    {"CtrlKeypadPlus", {{XK_Control_L, XK_KP_Add}}, 1, 1.1},
    {"CtrlPlusTwice", {{XK_Control_L, XK_equal}}, 2, 1.25},
    {"CtrlMinus", {{XK_Control_L, XK_minus}}, 1, 0.9},
    {"CtrlKeypadMinus", {{XK_Control_L, XK_KP_Subtract}}, 1, 0.9},
    {"CtrlWheelUp", {{XK_Control_L}, kWheelUp}, 1, 1.1},
    {"CtrlWheelDown", {{XK_Control_L}, kWheelDown}, 1, 0.9},
    {"CtrlWheelDownTwice", {{XK_Control_L}, kWheelDown}, 2, 0.8},
};

INSTANTIATE_TEST_SUITE_P(Ways, ZoomTest, testing::ValuesIn(kZoomActions),
                         [](const testing::TestParamInfo<ZoomAction>& info) { return info.param.name; });

// --- Printing

struct PrintRequest {
    const char* name;
    bool byPage;  // the page's button calls window.print(); else Ctrl+P
};

std::ostream& operator<<(std::ostream& out, const PrintRequest& request) { return out << request.name; }

class PrintTest : public PageKeysTest, public testing::WithParamInterface<PrintRequest> {};

// The print page's button is a white box of 320 x 40 at (24, 24).
constexpr Rgb kButtonColour{255, 255, 255};

TEST_P(PrintTest, OpensThePrintDialogThatEscCloses) {
    if (GetParam().byPage) {
        ASSERT_TRUE(openTestPage(test_link::kPrint));
        // The help page may still show white where the button will be.
        ASSERT_TRUE(captionBecomes(captionFor(pageTitle("/test/print.htm"))));
        ASSERT_TRUE(viewShows(28, 44, kButtonColour));
        clickInView(184, 44);
    } else {
        ASSERT_TRUE(becomesActive(mainWindow()));
        x().pressKeys({XK_Control_L, XK_p});
    }
    std::optional<Window> dialog;
    waitUntil(
        [&] {
            for (Window window : programWindows()) {
                if (window != mainWindow()) dialog = window;
            }
            return dialog.has_value();
        },
        kUiTimeout);
    ASSERT_TRUE(dialog) << "no print dialog";
    EXPECT_TRUE(x().hasType(*dialog, "_NET_WM_WINDOW_TYPE_DIALOG"));
    ASSERT_TRUE(becomesActive(*dialog));
    x().pressKeys({XK_Escape});
    EXPECT_TRUE(windowCloses(*dialog));
    EXPECT_TRUE(program().running());
}

const PrintRequest kPrintRequests[] = {{"CtrlP", false}, {"PageCallsWindowPrint", true}};

INSTANTIATE_TEST_SUITE_P(Requests, PrintTest, testing::ValuesIn(kPrintRequests),
                         [](const testing::TestParamInfo<PrintRequest>& info) { return info.param.name; });

}  // namespace
}  // namespace qelvora::e2e
