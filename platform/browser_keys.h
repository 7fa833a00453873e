// The browser keys of the window holding the web view, for every platform:
// which key, held with which modifiers, gives which command. A platform names
// the key by the character it types when that is a Latin letter, a digit or
// a sign of the table, and otherwise by its place on the keyboard, so that
// Ctrl+F still opens the find bar while a layout types Cyrillic or Greek.
#pragma once

#include <optional>

namespace qelvora {

enum class BrowserKey {
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    Plus, Equal, Minus,
    F5, Left, Right, Return, Escape,
    KeypadLeft, KeypadRight, KeypadPlus, KeypadMinus, Keypad0, KeypadEnter,
    // The keyboard's own Back and Forward keys, which some keyboards have above their function keys.
    BrowserBack, BrowserForward,
};

// The modifiers held with a key; a key counts only with exactly those of its rule.
struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
    // Super, Hyper or Meta, the Windows key: held with Ctrl+F, say, it makes
    // another shortcut, which the desktop may have taken.
    bool super = false;

    bool operator==(const KeyModifiers&) const = default;
};

enum class BrowserCommand {
    None,
    Reload,
    // A reload that asks the site for every part of the page again, past the engine's cache.
    ReloadBypassingCache,
    Back,
    Forward,
    OpenFind,
    FindNext,
    FindPrevious,
    CloseFind,
    Print,
    ZoomIn,
    ZoomOut,
    ZoomReset,
};

// The key that types a Latin letter (either case), a digit, '+', '=' or '-';
// nothing for any other character.
std::optional<BrowserKey> characterKey(char32_t character);

// The find bar's own keys (Enter, Shift+Enter, Esc) count only while the bar has the focus.
BrowserCommand browserCommandFor(BrowserKey key, KeyModifiers modifiers, bool findBarFocused);

}  // namespace qelvora
