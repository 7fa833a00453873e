// The About window's controls as drawn on the screen: the link's text, its
// colours and pointer, what a press on it opens, the stretched picture, and
// the texts readable under light and dark themes.
#include "qelvora_test.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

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

// Relative luminance and contrast as WCAG 2 defines them.
double luminance(const Rgb& colour) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
}

double contrast(const Rgb& a, const Rgb& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The most frequent colour of an area: the background behind its text.
Rgb backgroundOf(const Screenshot& shot, const Rect& area) {
    std::map<std::tuple<int, int, int>, int> counts;
    for (int y = area.y; y < area.bottom(); ++y) {
        for (int column = area.x; column < area.right(); ++column) {
            const Rgb pixel = shot.at(column, y);
            ++counts[{pixel.red, pixel.green, pixel.blue}];
        }
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    const auto [red, green, blue] = most->first;
    return Rgb{red, green, blue};
}

// The pixel that stands out most from the background: a glyph's core, in the text's own colour.
Rgb textOf(const Screenshot& shot, const Rect& area, const Rgb& background) {
    Rgb text = background;
    for (int y = area.y; y < area.bottom(); ++y) {
        for (int column = area.x; column < area.right(); ++column) {
            if (contrast(shot.at(column, y), background) > contrast(text, background)) text = shot.at(column, y);
        }
    }
    return text;
}

struct Theme {
    const char* name;
    const char* gtkTheme;
};

std::ostream& operator<<(std::ostream& out, const Theme& value) { return out << value.name; }

class AboutThemeTest : public QelvoraTest, public testing::WithParamInterface<Theme> {
protected:
    void SetUp() override {
        if (!server().running()) desktop().startServer();
        startProgram({.environment = {{"GTK_THEME", GetParam().gtkTheme}}});
    }
    void TearDown() override {
        saveScreenshotOfFailure();
        stopProgram();
    }
};

TEST_P(AboutThemeTest, EveryTextIsReadableOnAnEvenBackground) {
    const std::optional<Window> about = openAboutWindow();
    ASSERT_TRUE(about) << "关于 opened no window";
    ASSERT_TRUE(becomesActive(*about));
    const std::optional<Rect> client = x().clientRect(*about);
    ASSERT_TRUE(client);
    struct Text {
        const char* unit;
        Rect place;
    };
    // The description without its last lines, which the link overlaps.
    const Text texts[] = {{"标签2", {76, 16, 219, 24}},
                          {"标签1", {78, 53, 207, 80}},
                          {"超级链接框1", kLinkPlace},
                          {"按钮1", {211, 169, 72, 25}}};
    // Left of the button, below the picture: the window's own background.
    const Rect bare = onScreen(*client, {11, 170, 53, 20});
    // The link is drawn once the window is shown; wait for its text.
    ASSERT_TRUE(waitUntil(
        [&] {
            return x().screenshot().boundingBoxOf(kNormalLinkColour, kGlyphEdges, onScreen(*client, kLinkPlace))
                .has_value();
        },
        kUiTimeout));
    const Screenshot shot = x().screenshot();
    const Rgb windowBackground = backgroundOf(shot, bare);
    for (const Text& text : texts) {
        SCOPED_TRACE(text.unit);
        const Rect area = onScreen(*client, text.place);
        const Rgb background = backgroundOf(shot, area);
        const Rgb ink = textOf(shot, area, background);
        EXPECT_GE(contrast(ink, background), 4.5) << "text " << ink << " on " << background;
        // The button is the theme's own; the rest lie on the window's background.
        if (std::string(text.unit) != "按钮1") {
            EXPECT_EQ(background, windowBackground);
        }
    }
    x().pressKeys({XK_Escape});
    EXPECT_TRUE(windowCloses(*about));
}

INSTANTIATE_TEST_SUITE_P(Themes, AboutThemeTest,
                         testing::Values(Theme{"Light", "Adwaita"}, Theme{"Dark", "Adwaita:dark"}),
                         [](const testing::TestParamInfo<Theme>& info) { return info.param.name; });

}  // namespace
}  // namespace qelvora::e2e
