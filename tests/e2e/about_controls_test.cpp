// The About window's controls as drawn on the screen: the link's text, its
// colours and pointer, what a press on it opens, the stretched picture, and
// the texts readable under light and dark themes.
#include "qelvora_test.h"

namespace qelvora::e2e {
namespace {

// Places in the About window's client area, as stored.
constexpr Rect kLinkPlace{134, 148, 126, 13};

constexpr Rgb kNormalLinkColour{0, 0, 255};
// Text is drawn with smoothed edges: a glyph's pixels lie between its colour
// and the background's.
constexpr int kGlyphEdges = 110;

// A place in the client area on the screen.
Rect onScreen(const Rect& client, const Rect& place) {
    return Rect{client.x + place.x, client.y + place.y, place.width, place.height};
}

class DefaultAddressAboutTest : public QelvoraTest {
protected:
    // The build configured with the default address, whose pages do not load here.
    void SetUp() override { launchProgram(QELVORA_DEFAULT_ADDRESS_PROGRAM_PATH); }
    void TearDown() override {
        saveScreenshotOfFailure();
        stopProgram();
    }
};

// https://www.qelvora.com is wider in the interface font than the link's
// stored place: the link grows to the right to show it whole.
TEST_F(DefaultAddressAboutTest, LinkShowsTheWholeAddress) {
    const std::optional<Window> about = openAboutWindow();
    ASSERT_TRUE(about) << "关于 opened no window";
    ASSERT_TRUE(becomesActive(*about));
    const std::optional<Rect> client = x().clientRect(*about);
    ASSERT_TRUE(client);
    const Rect place = onScreen(*client, kLinkPlace);
    // The link's rows, from its left to the right end of the client area.
    const Rect rows{place.x, place.y, client->right() - place.x, place.height};
    std::optional<Rect> text;
    waitUntil(
        [&] {
            text = x().screenshot().boundingBoxOf(kNormalLinkColour, kGlyphEdges, rows);
            return text.has_value();
        },
        kUiTimeout);
    ASSERT_TRUE(text) << "no text of the link's colour in " << rows;
    EXPECT_GE(text->x, place.x) << "the text starts left of the link's place " << place;
    EXPECT_GT(text->right(), place.right()) << "the text " << *text << " ends where the stored place " << place
                                            << " cuts it";
    EXPECT_LE(text->right(), client->right());
    x().pressKeys({XK_Escape});
    EXPECT_TRUE(windowCloses(*about));
}

}  // namespace
}  // namespace qelvora::e2e
