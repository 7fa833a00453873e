// A unit of a window as its window and the message loop see it.
#pragma once

#include "platform/window_definition.h"

#include <windows.h>

namespace qelvora::win32 {

class Unit {
public:
    Unit() = default;
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;
    virtual ~Unit() = default;

    // Null for a unit that has no window of its own.
    virtual HWND unitWindow() const = 0;
    // Enter clicks a default push button.
    virtual bool isDefaultButton() const { return false; }
    virtual void click() {}
    // A key message, before it is dispatched, for a unit that has the focus;
    // true when the unit used it.
    virtual bool translateKey(MSG&) { return false; }
};

// WS_CHILD and WS_CLIPSIBLINGS, with the unit's visibility, state and tab stop.
inline DWORD unitStyle(const UnitDefinition& unit) {
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    if (unit.visible) style |= WS_VISIBLE;
    if (!unit.enabled) style |= WS_DISABLED;
    if (unit.tabStop) style |= WS_TABSTOP;
    return style;
}

}  // namespace qelvora::win32
