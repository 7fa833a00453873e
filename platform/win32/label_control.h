// The label kind: text on the background colour, laid out by the portable
// label rules, in the label's font.
#pragma once

#include "platform/win32/gdi.h"
#include "platform/win32/painted_control.h"

#include <string>

namespace qelvora::win32 {

class LabelControl : public PaintedControl {
public:
    LabelControl(LabelSettings settings, std::string text);

private:
    void paint(HDC dc) override;

    LabelSettings settings_;
    std::string text_;
    GdiObject<HFONT> storedFont_;  // null: the default GUI font
};

}  // namespace qelvora::win32
