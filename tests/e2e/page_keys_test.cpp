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

}  // namespace
}  // namespace qelvora::e2e
