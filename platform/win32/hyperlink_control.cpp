#include "platform/win32/hyperlink_control.h"

#include "platform/win32/resources.h"
#include "platform/win32/text_conversion.h"

#include <utility>

namespace qelvora::win32 {

namespace {

// Double clicks arrive as such, so that the second press of one can be told apart.
const WindowClass kHyperlinkClass{L"QelvoraHyperlink", CS_DBLCLKS};

}  // namespace

HyperlinkControl::HyperlinkControl(HyperlinkSettings settings, std::string caption, HyperlinkLabel::Opener open)
    : PaintedControl(kHyperlinkClass), link_(std::move(settings), std::move(caption)), open_(std::move(open)) {
    if (link_.settings().font) storedFont_ = createFont(*link_.settings().font, PROOF_QUALITY);
}

LRESULT HyperlinkControl::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETCURSOR:
            if (LOWORD(lParam) != HTCLIENT) break;
            SetCursor(linkCursor());
            return TRUE;
        case WM_MOUSEMOVE:
            if (!link_.hover()) {
                TRACKMOUSEEVENT leave{sizeof(leave), TME_LEAVE, hwnd(), 0};
                TrackMouseEvent(&leave);
            }
            repaintIf(link_.pointerEntered());
            return 0;
        case WM_MOUSELEAVE: repaintIf(link_.pointerLeft()); return 0;
        case WM_LBUTTONDOWN: repaintIf(link_.buttonPressed(1, open_)); return 0;
        case WM_LBUTTONDBLCLK: repaintIf(link_.buttonPressed(2, open_)); return 0;
        default: break;
    }
    return PaintedControl::handleMessage(message, wParam, lParam);
}

void HyperlinkControl::repaintIf(bool changed) {
    if (changed) InvalidateRect(hwnd(), nullptr, FALSE);
}

void HyperlinkControl::paint(HDC dc) {
    RECT client;
    GetClientRect(hwnd(), &client);
    fillRect(dc, client, colourRef(link_.settings().background));
    const std::wstring text = widen(link_.displayText());
    if (text.empty()) return;
    Selection selected(dc, storedFont_ ? storedFont_.get() : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colourRef(link_.textColour()));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client,
              DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
}

}  // namespace qelvora::win32
