#include "platform/browser_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string_view>

namespace qelvora {
namespace {

constexpr KeyModifiers kNone{};
constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kControl{.control = true};
constexpr KeyModifiers kControlShift{.shift = true, .control = true};
constexpr KeyModifiers kAlt{.alt = true};
constexpr KeyModifiers kControlAlt{.control = true, .alt = true};
constexpr KeyModifiers kControlSuper{.control = true, .super = true};

using enum BrowserKey;
using enum BrowserCommand;

struct KeyCase {
    std::string_view keys;
    BrowserKey key;
    KeyModifiers modifiers;
    bool findBarFocused;
    BrowserCommand expected;
};

std::ostream& operator<<(std::ostream& out, const KeyCase& keyCase) { return out << keyCase.keys; }

class BrowserCommandTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(BrowserCommandTest, GivesTheKeysCommand) {
    const KeyCase& keyCase = GetParam();
    EXPECT_EQ(browserCommandFor(keyCase.key, keyCase.modifiers, keyCase.findBarFocused), keyCase.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BrowserCommandTest,
    ::testing::Values(
        KeyCase{"F5", F5, kNone, false, Reload},
        KeyCase{"F5 in the find bar", F5, kNone, true, Reload},
        KeyCase{"Ctrl+R", R, kControl, false, Reload},
        KeyCase{"Shift+F5", F5, kShift, false, ReloadBypassingCache},
        KeyCase{"Ctrl+F5", F5, kControl, false, ReloadBypassingCache},
        KeyCase{"Ctrl+Shift+R", R, kControlShift, false, ReloadBypassingCache},
        KeyCase{"Ctrl+Shift+F5", F5, kControlShift, false, None},
        KeyCase{"Ctrl+Alt+R", R, kControlAlt, false, None},
        KeyCase{"Alt+Left", Left, kAlt, false, Back},
        KeyCase{"Alt+keypad Left", KeypadLeft, kAlt, false, Back},
        KeyCase{"Alt+Right", Right, kAlt, false, Forward},
        KeyCase{"Alt+keypad Right", KeypadRight, kAlt, false, Forward},
        KeyCase{"the Back key", BrowserBack, kNone, false, Back},
        KeyCase{"the Forward key", BrowserForward, kNone, false, Forward},
        KeyCase{"the Back key in the find bar", BrowserBack, kNone, true, Back},
        // Held with a modifier the key is another shortcut, the desktop's or the page's.
        KeyCase{"Alt+the Back key", BrowserBack, kAlt, false, None},
        // The arrows alone and with other modifiers are the page's.
        KeyCase{"Left", Left, kNone, false, None},
        KeyCase{"Ctrl+Alt+Left", Left, kControlAlt, false, None},
        KeyCase{"Ctrl+F", F, kControl, false, OpenFind},
        KeyCase{"Ctrl+F in the find bar", F, kControl, true, OpenFind},
        KeyCase{"Ctrl+Shift+F", F, kControlShift, false, None},
        KeyCase{"Ctrl+Super+F", F, kControlSuper, false, None},
        // Alt+F opens the menu's 文件 popup.
        KeyCase{"Alt+F", F, kAlt, false, None},
        KeyCase{"Enter in the find bar", Return, kNone, true, FindNext},
        KeyCase{"keypad Enter in the find bar", KeypadEnter, kNone, true, FindNext},
        KeyCase{"Shift+Enter in the find bar", Return, kShift, true, FindPrevious},
        KeyCase{"Shift+keypad Enter in the find bar", KeypadEnter, kShift, true, FindPrevious},
        KeyCase{"Ctrl+Enter in the find bar", Return, kControl, true, None},
        KeyCase{"Esc in the find bar", Escape, kNone, true, CloseFind},
        // Outside the find bar Enter and Esc go to the page or to the window.
        KeyCase{"Enter in the page", Return, kNone, false, None},
        KeyCase{"Shift+Enter in the page", Return, kShift, false, None},
        KeyCase{"Esc in the page", Escape, kNone, false, None},
        KeyCase{"Ctrl+P", P, kControl, false, Print},
        KeyCase{"Ctrl+=", Equal, kControl, false, ZoomIn},
        KeyCase{"Ctrl+Shift+=", Equal, kControlShift, false, ZoomIn},
        KeyCase{"Ctrl+plus", Plus, kControl, false, ZoomIn},
        KeyCase{"Ctrl+Shift+plus", Plus, kControlShift, false, ZoomIn},
        KeyCase{"Ctrl+keypad plus", KeypadPlus, kControl, false, ZoomIn},
        KeyCase{"Ctrl+Shift+keypad plus", KeypadPlus, kControlShift, false, ZoomIn},
        KeyCase{"= alone", Equal, kNone, false, None},
        KeyCase{"Ctrl+minus", Minus, kControl, false, ZoomOut},
        KeyCase{"Ctrl+keypad minus", KeypadMinus, kControl, false, ZoomOut},
        KeyCase{"Ctrl+Shift+minus", Minus, kControlShift, false, None},
        KeyCase{"Ctrl+0", Digit0, kControl, false, ZoomReset},
        KeyCase{"Ctrl+keypad 0", Keypad0, kControl, false, ZoomReset},
        KeyCase{"Ctrl+Shift+0", Digit0, kControlShift, false, None},
        KeyCase{"Ctrl+1", Digit1, kControl, false, None}));

struct CharacterCase {
    char32_t character;
    std::optional<BrowserKey> expected;
};

std::ostream& operator<<(std::ostream& out, const CharacterCase& characterCase) {
    return out << "U+" << std::hex << static_cast<unsigned long>(characterCase.character);
}

class CharacterKeyTest : public ::testing::TestWithParam<CharacterCase> {};

TEST_P(CharacterKeyTest, NamesTheKeyOfALatinCharacterOnly) {
    EXPECT_EQ(characterKey(GetParam().character), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, CharacterKeyTest,
    ::testing::Values(CharacterCase{U'a', A}, CharacterCase{U'f', F}, CharacterCase{U'z', Z}, CharacterCase{U'A', A},
                      CharacterCase{U'F', F}, CharacterCase{U'Z', Z}, CharacterCase{U'0', Digit0},
                      CharacterCase{U'9', Digit9}, CharacterCase{U'+', Plus}, CharacterCase{U'=', Equal},
                      CharacterCase{U'-', Minus},
                      // Next to the ranges.
                      CharacterCase{U'@', std::nullopt}, CharacterCase{U'[', std::nullopt},
                      CharacterCase{U'`', std::nullopt}, CharacterCase{U'{', std::nullopt},
                      CharacterCase{U'/', std::nullopt}, CharacterCase{U':', std::nullopt},
                      CharacterCase{U'_', std::nullopt},
                      // Letters of other scripts and accented Latin ones: the key's place decides.
                      CharacterCase{U'а', std::nullopt}, CharacterCase{U'φ', std::nullopt},
                      CharacterCase{U'é', std::nullopt}));

}  // namespace
}  // namespace qelvora
