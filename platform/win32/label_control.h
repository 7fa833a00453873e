// The label kind: text on the background colour, laid out by the portable
// label rules, in the label's font.
#pragma once

#include "platform/win32/gdi.h"
#include "platform/win32/own_window.h"
#include "platform/win32/unit.h"

#include <string>

namespace qelvora::win32 {

class LabelControl : public OwnWindow, public Unit {
public:
    LabelControl(LabelSettings settings, std::string text);
    bool create(HWND parent, const UnitDefinition& unit, const Rect& place, int id);
    HWND unitWindow() const override { return hwnd(); }

private:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void paint(HDC dc);

    LabelSettings settings_;
    std::string text_;
    GdiObject<HFONT> storedFont_;  // null: the default GUI font
};

}  // namespace qelvora::win32
