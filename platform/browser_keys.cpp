#include "platform/browser_keys.h"

#include <algorithm>
#include <iterator>

namespace qelvora {

namespace {

struct KeyRule {
    BrowserKey key;
    KeyModifiers modifiers;
    BrowserCommand command;
    bool onlyInFindBar = false;
};

constexpr KeyModifiers kNone{};
constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kControl{.control = true};
constexpr KeyModifiers kControlShift{.shift = true, .control = true};
constexpr KeyModifiers kAlt{.alt = true};

using enum BrowserKey;
using enum BrowserCommand;

constexpr KeyRule kRules[] = {
    {F5, kNone, Reload},
    {R, kControl, Reload},
    {F5, kControl, ReloadBypassingCache},
    {F5, kShift, ReloadBypassingCache},
    {R, kControlShift, ReloadBypassingCache},
    {Left, kAlt, Back},
    {KeypadLeft, kAlt, Back},
    {BrowserBack, kNone, Back},
    {Right, kAlt, Forward},
    {KeypadRight, kAlt, Forward},
    {BrowserForward, kNone, Forward},
    {F, kControl, OpenFind},
    {Return, kNone, FindNext, true},
    {KeypadEnter, kNone, FindNext, true},
    {Return, kShift, FindPrevious, true},
    {KeypadEnter, kShift, FindPrevious, true},
    {Escape, kNone, CloseFind, true},
    {P, kControl, Print},
    // Plus is a shifted key on most layouts: Ctrl+= counts as Ctrl+plus, with or without Shift.
    {Plus, kControl, ZoomIn},
    {Plus, kControlShift, ZoomIn},
    {Equal, kControl, ZoomIn},
    {Equal, kControlShift, ZoomIn},
    {KeypadPlus, kControl, ZoomIn},
    {KeypadPlus, kControlShift, ZoomIn},
    {Minus, kControl, ZoomOut},
    {KeypadMinus, kControl, ZoomOut},
    {Digit0, kControl, ZoomReset},
    {Keypad0, kControl, ZoomReset},
};

}  // namespace

std::optional<BrowserKey> characterKey(char32_t character) {
    if (character >= U'a' && character <= U'z') return static_cast<BrowserKey>(character - U'a');
    if (character >= U'A' && character <= U'Z') return static_cast<BrowserKey>(character - U'A');
    if (character >= U'0' && character <= U'9')
        return static_cast<BrowserKey>(static_cast<int>(Digit0) + static_cast<int>(character - U'0'));
    switch (character) {
        case U'+': return Plus;
        case U'=': return Equal;
        case U'-': return Minus;
        default: return std::nullopt;
    }
}

BrowserCommand browserCommandFor(BrowserKey key, KeyModifiers modifiers, bool findBarFocused) {
    const auto rule = std::find_if(std::begin(kRules), std::end(kRules), [&](const KeyRule& candidate) {
        return candidate.key == key && candidate.modifiers == modifiers &&
               (findBarFocused || !candidate.onlyInFindBar);
    });
    return rule != std::end(kRules) ? rule->command : None;
}

}  // namespace qelvora
