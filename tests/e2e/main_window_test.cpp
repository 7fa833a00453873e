// The main window as the user first sees it: its caption, its place and size
// on a 1366 x 768 screen, and the colours of its skinned menu.
#include "qelvora_test.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

namespace qelvora::e2e {
namespace {

// The menu skin's stored colours.
constexpr Rgb kBarColour{181, 207, 248};
constexpr Rgb kPopupBackground{249, 248, 247};
constexpr Rgb kColumnColour1{227, 239, 255};
constexpr Rgb kColumnColour2{136, 174, 228};
constexpr Rgb kSelectionColour{255, 238, 194};
constexpr Rgb kFrameColour{0, 0, 128};
constexpr int kSelectionOpacity = 220;

// Each channel c becomes c + amount * (255 - c), truncated.
Rgb lightened(const Rgb& colour, double amount) {
    const auto channel = [amount](int c) { return static_cast<int>(c + amount * (255 - c)); };
    return {channel(colour.red), channel(colour.green), channel(colour.blue)};
}

// Each channel c becomes c - amount * c, truncated.
Rgb darkened(const Rgb& colour, double amount) {
    const auto channel = [amount](int c) { return static_cast<int>(c - amount * c); };
    return {channel(colour.red), channel(colour.green), channel(colour.blue)};
}

// `over` laid over `under` with an opacity of `opacity` / 255; drawing may round either way.
Rgb blended(const Rgb& over, const Rgb& under, int opacity) {
    const auto channel = [opacity](int o, int u) { return (o * opacity + u * (255 - opacity)) / 255; };
    return {channel(over.red, under.red), channel(over.green, under.green), channel(over.blue, under.blue)};
}
constexpr int kRounding = 1;

// The bar entries' texts, left to right: the columns of the bar's rows that
// hold something besides the bar colour, split where a wide gap of bare bar
// parts them. Only while no popup is open.
std::vector<Rect> barEntryTexts(const Screenshot& shot, const Rect& bar) {
    constexpr int kGapBetweenEntries = 8;
    std::vector<Rect> entries;
    int gap = kGapBetweenEntries;
    for (int column = bar.x; column < bar.right(); ++column) {
        int top = bar.bottom(), bottom = bar.y;
        for (int y = bar.y; y < bar.bottom(); ++y) {
            if (shot.at(column, y) == kBarColour) continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
        if (top >= bottom) {
            ++gap;
            continue;
        }
        if (gap >= kGapBetweenEntries) entries.push_back(Rect{column, top, 0, 0});
        Rect& entry = entries.back();
        const int entryBottom = std::max(entry.bottom(), bottom);
        entry.y = std::min(entry.y, top);
        entry.height = entryBottom - entry.y;
        entry.width = column + 1 - entry.x;
        gap = 0;
    }
    return entries;
}

class MainWindowTest : public QelvoraTest {
protected:
    // The rows of the menu bar: those of bar colour at the window's right end,
    // between the top of the client area and the web view.
    std::optional<Rect> menuBar(const Screenshot& shot) {
        const std::optional<Rect> client = x().clientRect(mainWindow());
        if (!client) return std::nullopt;
        const int column = client->right() - 1;
        int top = -1, bottom = -1;
        for (int y = client->y; y < startView().y; ++y) {
            if (shot.at(column, y) != kBarColour) continue;
            if (top < 0) top = y;
            bottom = y + 1;
        }
        if (top < 0) return std::nullopt;
        return Rect{client->x, top, client->width, bottom - top};
    }

    // Waits for a screenshot that `ready` accepts.
    std::optional<Screenshot> screenshotWhen(const std::function<bool(const Screenshot&)>& ready) {
        std::optional<Screenshot> shot;
        waitUntil(
            [&] {
                shot = x().screenshot();
                return ready(*shot);
            },
            kUiTimeout);
        if (shot && ready(*shot)) return shot;
        return std::nullopt;
    }

    // A screenshot of the menu bar with none of its entries open or hot, once
    // a popup closed before has quite gone, and the entries' texts on it.
    std::optional<Screenshot> barAtRest(std::vector<Rect>& entries) {
        return screenshotWhen([&](const Screenshot& shot) {
            const std::optional<Rect> bar = menuBar(shot);
            entries = bar ? barEntryTexts(shot, *bar) : std::vector<Rect>{};
            return entries.size() == 4;
        });
    }

    void closePopups() {
        x().pressKeys({XK_Escape});
        ASSERT_TRUE(menusClosed("after Escape"));
    }
};

TEST_F(MainWindowTest, CaptionNamesTheStartPage) {
    EXPECT_TRUE(captionBecomes(kCaptionPrefix + "化妆品品牌大全 - Qelvora 演示站" + kCaptionSuffix));
}

TEST_F(MainWindowTest, FillsTheScreenWidthAndTheHeightLessThirtyPixels) {
    ASSERT_EQ(x().screen(), (Rect{0, 0, 1366, 768}));
    EXPECT_EQ(x().outerRect(mainWindow()), (Rect{0, 0, 1366, 738}));
    const Rect expected = expectedViewSize(1366, 738);
    EXPECT_EQ(startView().width, expected.width);
    EXPECT_EQ(startView().height, expected.height);
    const std::optional<Rect> client = x().clientRect(mainWindow());
    ASSERT_TRUE(client);
    EXPECT_TRUE(client->contains(startView().x, startView().y) &&
                client->contains(startView().right() - 1, startView().bottom() - 1))
        << "the view " << startView() << " sticks out of the client area " << *client;
}

// Nothing of the program's own process draws with the GPU, so it loads no
// graphics driver: Mesa's software rasteriser and LLVM under it would cost
// the start tens of milliseconds and the process about 8 MiB.
TEST_F(MainWindowTest, LoadsNoGraphicsDriverIntoItsOwnProcess) {
    ASSERT_TRUE(captionBecomes(kCaptionPrefix + "化妆品品牌大全 - Qelvora 演示站" + kCaptionSuffix));
    std::ifstream maps("/proc/" + std::to_string(program().pid()) + "/maps");
    ASSERT_TRUE(maps.is_open());
    int mappings = 0;
    for (std::string line; std::getline(maps, line); ++mappings) {
        for (const char* driver : {"libLLVM", "swrast_dri"}) EXPECT_EQ(line.find(driver), std::string::npos) << line;
    }
    EXPECT_GT(mappings, 0);
}

// Times the program's UI thread has given up the processor or been taken
// off it: each is a wake-up once it runs again.
long uiThreadSwitches(pid_t program) {
    std::ifstream status("/proc/" + std::to_string(program) + "/task/" + std::to_string(program) + "/status");
    long total = 0;
    for (std::string line; std::getline(status, line);) {
        // A wake-up ends in the thread going back to sleep, a voluntary switch; the others are other
        // processes taking the processor from it, which a loaded machine adds.
        if (!line.starts_with("voluntary_ctxt_switches:")) continue;
        std::istringstream value(line.substr(line.find(':') + 1));
        long count = 0;
        value >> count;
        total += count;
    }
    return total;
}

// With nothing happening the UI thread sleeps until an event comes: a window
// that laid itself out again on every frame would wake it about sixty times
// a second and repaint for nothing.
TEST_F(MainWindowTest, SleepsWhileNothingHappens) {
    constexpr auto kPeriod = 2s;
    constexpr long kMostWakeups = 10;
    // Start-up's last timers, such as the frame's settling, run out first:
    // the count starts after a tenth of the period with no more than its share.
    constexpr auto kSettled = kPeriod / 10;
    long settling = uiThreadSwitches(program().pid());
    waitUntil(
        [&] {
            std::this_thread::sleep_for(kSettled);
            const long now = uiThreadSwitches(program().pid());
            const long previous = std::exchange(settling, now);
            return now - previous <= kMostWakeups / 10;
        },
        kUiTimeout);
    // The quiet period is what is measured: the wake-ups that come in it. A
    // program that polls wakes in every period; a burst of messages from the
    // desktop's other processes on a loaded machine comes in one of them.
    const auto wakeupsInAPeriod = [&] {
        const long before = uiThreadSwitches(program().pid());
        std::this_thread::sleep_for(kPeriod);
        return uiThreadSwitches(program().pid()) - before;
    };
    const long first = wakeupsInAPeriod();
    EXPECT_LE(std::min(first, wakeupsInAPeriod()), kMostWakeups);
}

TEST_F(MainWindowTest, EscapeDoesNotCloseIt) {
    ASSERT_TRUE(becomesActive(mainWindow()));
    x().pressKeys({XK_Escape});
    EXPECT_TRUE(holdsFor([&] { return program().running() && programWindows().size() == 1; }));
}

TEST_F(MainWindowTest, MenuBarHasItsColourRightOfTheLastEntry) {
    const Screenshot shot = x().screenshot();
    const std::optional<Rect> bar = menuBar(shot);
    ASSERT_TRUE(bar) << "no menu bar colour " << kBarColour << " at the window's right end";
    EXPECT_GE(bar->height, 16);
    // The four entries take the left part of the bar; everything right of its
    // middle is bare bar, up to the window's edge.
    const int row = bar->y + bar->height / 2;
    for (int column = bar->x + bar->width / 2; column < bar->right(); ++column) {
        ASSERT_EQ(shot.at(column, row), kBarColour) << "at (" << column << ", " << row << ")";
    }
}

// An underline: a row of at least `length` pixels of one colour that is not
// the bar's.
std::optional<Rect> underlineIn(const Screenshot& shot, const Rect& area, int length) {
    for (int y = area.y; y < area.bottom(); ++y) {
        int runStart = area.x;
        for (int column = area.x + 1; column <= area.right(); ++column) {
            if (column < area.right() && shot.at(column, y) == shot.at(runStart, y)) continue;
            if (column - runStart >= length && shot.at(runStart, y) != kBarColour)
                return Rect{runStart, y, column - runStart, 1};
            runStart = column;
        }
    }
    return std::nullopt;
}

struct BarEntryLook {
    const char* name;
    int entry;
    bool underlined;
};

std::ostream& operator<<(std::ostream& out, const BarEntryLook& value) { return out << value.name; }

class MnemonicUnderlineTest : public MainWindowTest, public testing::WithParamInterface<BarEntryLook> {};

// The letter between the brackets at the end of the entry's text; 官方排行榜C)
// has no mnemonic, so nothing of it is underlined.
TEST_P(MnemonicUnderlineTest, ShowsWithNoKeyHeld) {
    std::vector<Rect> entries;
    const std::optional<Screenshot> shot = barAtRest(entries);
    ASSERT_TRUE(shot) << "the menu bar does not show its four entries at rest";
    const Rect& text = entries[GetParam().entry];
    // Below the last glyphs, the letter and the closing bracket, at the
    // bottom of the text: the letters' own bars (T, H, F) stand higher.
    constexpr int kLetterAndBracket = 12;
    constexpr int kBottomRows = 3;
    const Rect belowLetter{text.right() - kLetterAndBracket, text.bottom() - kBottomRows, kLetterAndBracket,
                           kBottomRows};
    const std::optional<Rect> underline = underlineIn(*shot, belowLetter, 7);
    if (GetParam().underlined) {
        EXPECT_TRUE(underline) << "nothing underlined at the end of the entry " << text;
    } else {
        EXPECT_FALSE(underline) << "an underline at " << *underline;
    }
}

INSTANTIATE_TEST_SUITE_P(BarEntries, MnemonicUnderlineTest,
                         testing::Values(BarEntryLook{"File", 0, true}, BarEntryLook{"OfficialRankings", 1, false},
                                         BarEntryLook{"SalesRankings", 2, true}, BarEntryLook{"Help", 3, true}),
                         [](const testing::TestParamInfo<BarEntryLook>& info) { return info.param.name; });

class MnemonicGapTest : public MnemonicUnderlineTest {};

// At 1:1 a line touching the letter's foot reads as part of it: F as E, T as
// 工. A row of bare bar parts them, all along the line but for its ends,
// where the brackets may reach down beside the letter.
TEST_P(MnemonicGapTest, LeavesABareRowAboveTheLine) {
    std::vector<Rect> entries;
    const std::optional<Screenshot> shot = barAtRest(entries);
    ASSERT_TRUE(shot) << "the menu bar does not show its four entries at rest";
    const Rect& text = entries[GetParam().entry];
    const std::optional<Rect> underline = underlineIn(*shot, {text.x, text.bottom() - 3, text.width, 3}, 7);
    ASSERT_TRUE(underline) << "nothing underlined at the foot of the entry " << text;
    const int row = underline->y - 1;
    for (int column = underline->x + 1; column < underline->right() - 1; ++column) {
        EXPECT_EQ(shot->at(column, row), kBarColour) << "the letter touches its line at (" << column << ", " << row
                                                     << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(BarEntries, MnemonicGapTest,
                         testing::Values(BarEntryLook{"File", 0, true}, BarEntryLook{"SalesRankings", 2, true},
                                         BarEntryLook{"Help", 3, true}),
                         [](const testing::TestParamInfo<BarEntryLook>& info) { return info.param.name; });

struct MenuKey {
    const char* name;
    KeySym mnemonic;  // NoSymbol: F10
    int entry;
};

std::ostream& operator<<(std::ostream& out, const MenuKey& value) { return out << value.name; }

class MenuKeyTest : public MainWindowTest, public testing::WithParamInterface<MenuKey> {};

// The underlines are drawn by the program, the keys stay GTK's own.
TEST_P(MenuKeyTest, OpensThePopupBelowItsEntry) {
    std::vector<Rect> entries;
    ASSERT_TRUE(barAtRest(entries)) << "the menu bar does not show its four entries at rest";
    ASSERT_TRUE(becomesActive(mainWindow()));
    if (GetParam().mnemonic == NoSymbol) {
        x().pressKeys({XK_F10});
    } else {
        x().pressKeys({XK_Alt_L, GetParam().mnemonic});
    }
    ASSERT_TRUE(waitUntil([this] { return x().popupMenus().size() == 1; }, kUiTimeout)) << "no popup opened";
    // A popup opens at the left end of its entry, left of the entry's text
    // and right of the text of the entry before it.
    const int popupLeft = x().popupMenus().front().x;
    const int entry = GetParam().entry;
    EXPECT_LE(popupLeft, entries[entry].x);
    if (entry > 0) {
        EXPECT_GE(popupLeft, entries[entry - 1].right());
    }
    closePopups();
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuKeyTest,
                         testing::Values(MenuKey{"AltF", XK_f, 0}, MenuKey{"AltT", XK_t, 2}, MenuKey{"AltH", XK_h, 3},
                                         MenuKey{"F10", NoSymbol, 0}),
                         [](const testing::TestParamInfo<MenuKey>& info) { return info.param.name; });

TEST_F(MainWindowTest, OpenBarEntryHasTheColumnGradientAndALightenedFrame) {
    const std::optional<Rect> bar = menuBar(x().screenshot());
    ASSERT_TRUE(bar);
    ASSERT_TRUE(becomesActive(mainWindow()));
    x().pressKeys({XK_F10});
    ASSERT_TRUE(waitUntil([this] { return x().popupMenus().size() == 1; }, kUiTimeout));
    const Rect popup = x().popupMenus().front();
    const Rgb frame = lightened(kFrameColour, 0.2);
    // The entry 文件(&F) stands above its popup: its frame's left side is the
    // first frame-coloured pixel of the bar's middle row.
    const int row = bar->y + bar->height / 2;
    const auto frameLeft = [&](const Screenshot& shot) -> std::optional<int> {
        for (int column = bar->x; column < popup.right(); ++column) {
            if (near(shot.at(column, row), frame, kRounding)) return column;
        }
        return std::nullopt;
    };
    const std::optional<Screenshot> shot =
        screenshotWhen([&](const Screenshot& candidate) { return frameLeft(candidate).has_value(); });
    ASSERT_TRUE(shot) << "no frame of colour " << frame << " in the menu bar's row " << row;
    // Just inside the frame's left side, from its top side down to its bottom side.
    const int column = *frameLeft(*shot) + 2;
    int top = -1, bottom = -1;
    for (int y = bar->y - 2; y < bar->bottom() + 2; ++y) {
        if (!near(shot->at(column, y), frame, kRounding)) continue;
        if (top < 0) top = y;
        bottom = y;
    }
    ASSERT_GE(bottom - top, 4) << "no top and bottom frame in column " << column;
    const int rows = bottom - top - 1;
    // The steepest channel changes this much from one row to the next.
    const int step = (kColumnColour1.red - kColumnColour2.red + rows - 1) / rows;
    EXPECT_TRUE(near(shot->at(column, top + 1), kColumnColour1, step + kRounding))
        << "top of the entry " << shot->at(column, top + 1);
    EXPECT_TRUE(near(shot->at(column, bottom - 1), kColumnColour2, step + kRounding))
        << "bottom of the entry " << shot->at(column, bottom - 1);
    for (int y = top + 2; y < bottom; ++y) {
        EXPECT_LE(shot->at(column, y).red, shot->at(column, y - 1).red) << "the gradient turns at row " << y;
    }
    closePopups();
}

TEST_F(MainWindowTest, OpenBarEntryCastsAShadowOfThreeShadesAtItsRightEdge) {
    const std::optional<Rect> bar = menuBar(x().screenshot());
    ASSERT_TRUE(bar);
    ASSERT_TRUE(becomesActive(mainWindow()));
    x().pressKeys({XK_F10});
    ASSERT_TRUE(waitUntil([this] { return x().popupMenus().size() == 1; }, kUiTimeout));
    const Rgb frame = lightened(kFrameColour, 0.2);
    // The right side of the open entry's frame is the last frame-coloured
    // pixel of the bar's middle row: no other entry is framed meanwhile.
    const int row = bar->y + bar->height / 2;
    const auto frameRight = [&](const Screenshot& shot) -> std::optional<int> {
        std::optional<int> right;
        for (int column = bar->x; column < bar->right(); ++column) {
            if (near(shot.at(column, row), frame, kRounding)) right = column;
        }
        return right;
    };
    const std::optional<Screenshot> shot =
        screenshotWhen([&](const Screenshot& candidate) { return frameRight(candidate).has_value(); });
    ASSERT_TRUE(shot) << "no frame of colour " << frame << " in the menu bar's row " << row;
    const int edge = *frameRight(*shot);
    // From the frame outward, one pixel each, fading into the bar.
    const Rgb shades[] = {darkened(kBarColour, 0.3), darkened(kBarColour, 0.2), darkened(kBarColour, 0.1), kBarColour};
    for (int offset = 1; offset <= 4; ++offset) {
        EXPECT_TRUE(near(shot->at(edge + offset, row), shades[offset - 1], kRounding))
            << offset << " pixel(s) right of the frame: " << shot->at(edge + offset, row) << ", not "
            << shades[offset - 1];
    }
    closePopups();
}

TEST_F(MainWindowTest, HighlightedPopupItemHasTheSelectionColourBlendedOverIt) {
    ASSERT_TRUE(becomesActive(mainWindow()));
    x().pressKeys({XK_F10});
    ASSERT_TRUE(waitUntil([this] { return x().popupMenus().size() == 1; }, kUiTimeout));
    const Rect popup = x().popupMenus().front();
    const Rgb highlight = blended(kSelectionColour, kPopupBackground, kSelectionOpacity);
    const auto highlighted = [&](const Screenshot& shot) { return shot.boundingBoxOf(highlight, kRounding, popup); };
    // Down and Home highlight the first item, 化妆品品牌大全, whatever F10 highlighted.
    x().pressKeys({XK_Down});
    x().pressKeys({XK_Home});
    std::optional<Screenshot> shot = screenshotWhen([&](const Screenshot& candidate) {
        const std::optional<Rect> item = highlighted(candidate);
        return item && item->y < popup.y + popup.height / 2;
    });
    ASSERT_TRUE(shot) << "no highlighted item of colour " << highlight << " in the upper half of the popup " << popup;
    const Rect first = *highlighted(*shot);
    EXPECT_GE(first.width, popup.width / 2) << "the highlight " << first << " does not span the item";
    const int middle = first.x + first.width / 2;
    EXPECT_TRUE(near(shot->at(middle, first.y - 1), kFrameColour, kRounding))
        << "above " << shot->at(middle, first.y - 1);
    EXPECT_TRUE(near(shot->at(middle, first.bottom()), kFrameColour, kRounding))
        << "below " << shot->at(middle, first.bottom());

    // Down moves the highlight past the separator to 退出.
    x().pressKeys({XK_Down});
    shot = screenshotWhen([&](const Screenshot& candidate) {
        const std::optional<Rect> item = highlighted(candidate);
        return item && item->y > first.bottom();
    });
    EXPECT_TRUE(shot) << "the highlight did not move down";
    closePopups();
}

}  // namespace
}  // namespace qelvora::e2e
