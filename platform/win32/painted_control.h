// A unit of one of the program's own window classes that paints the whole of
// its client area itself: the label, the hyperlink label and the picture box.
#pragma once

#include "platform/win32/own_window.h"
#include "platform/win32/unit.h"

namespace qelvora::win32 {

class PaintedControl : public OwnWindow, public Unit {
public:
    bool create(HWND parent, const UnitDefinition& unit, const Rect& place, int id);
    HWND unitWindow() const override { return hwnd(); }

protected:
    explicit PaintedControl(const WindowClass& windowClass) : windowClass_(windowClass) {}

    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void paint(HDC dc) = 0;

private:
    const WindowClass& windowClass_;
};

}  // namespace qelvora::win32
