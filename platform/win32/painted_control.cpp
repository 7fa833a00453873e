#include "platform/win32/painted_control.h"

namespace qelvora::win32 {

bool PaintedControl::create(HWND parent, const UnitDefinition& unit, const Rect& place, int id) {
    return OwnWindow::create(windowClass_, 0, unitStyle(unit), nullptr, place, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
}

LRESULT PaintedControl::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND: return 1;  // the paint fills the whole client area
        case WM_PAINT: {
            PAINTSTRUCT ps;
            paint(BeginPaint(hwnd(), &ps));
            EndPaint(hwnd(), &ps);
            return 0;
        }
        case WM_PRINTCLIENT: paint(reinterpret_cast<HDC>(wParam)); return 0;
        default: return OwnWindow::handleMessage(message, wParam, lParam);
    }
}

}  // namespace qelvora::win32
