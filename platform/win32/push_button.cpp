#include "platform/win32/push_button.h"

#include "platform/win32/text_conversion.h"

#include <utility>

namespace qelvora::win32 {

PushButton::PushButton(PushButtonSettings settings) : settings_(std::move(settings)) {
    if (settings_.font) storedFont_ = createFont(*settings_.font, PROOF_QUALITY);
}

PushButton::~PushButton() {
    if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

bool PushButton::create(HWND parent, const UnitDefinition& unit, const Rect& place, int id) {
    const DWORD kind = settings_.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    const std::wstring text = widen(unit.text);
    hwnd_ = CreateWindowExW(0, L"BUTTON", text.c_str(), unitStyle(unit) | kind | BS_CENTER | BS_VCENTER | BS_MULTILINE,
                            place.left, place.top, place.width, place.height, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (hwnd_ == nullptr) return false;
    const HGDIOBJ font = storedFont_ ? storedFont_.get() : GetStockObject(DEFAULT_GUI_FONT);
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return true;
}

void PushButton::click() { SendMessageW(hwnd_, BM_CLICK, 0, 0); }

}  // namespace qelvora::win32
