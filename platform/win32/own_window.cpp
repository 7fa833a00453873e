#include "platform/win32/own_window.h"

namespace qelvora::win32 {

namespace {

void registerOnce(const WindowClass& windowClass, HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(instance, windowClass.name, &existing)) return;
    WNDCLASSEXW description{};
    description.cbSize = sizeof(description);
    description.style = windowClass.style;
    description.lpfnWndProc = procedure;
    description.hInstance = instance;
    description.hCursor = windowClass.cursor != nullptr ? windowClass.cursor : LoadCursorW(nullptr, IDC_ARROW);
    description.lpszClassName = windowClass.name;
    RegisterClassExW(&description);
}

}  // namespace

OwnWindow::~OwnWindow() { destroy(); }

bool OwnWindow::create(const WindowClass& windowClass, DWORD exStyle, DWORD style, const wchar_t* text,
                       const Rect& place, HWND parentOrOwner, HMENU menuOrId) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    registerOnce(windowClass, instance, procedure);
    // hwnd_ is set by the first message, so that messages sent during creation already reach this object.
    return CreateWindowExW(exStyle, windowClass.name, text, style, place.left, place.top, place.width, place.height,
                           parentOrOwner, menuOrId, instance, this) != nullptr;
}

void OwnWindow::destroy() {
    if (hwnd_ == nullptr) return;
    const HWND hwnd = hwnd_;
    hwnd_ = nullptr;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    DestroyWindow(hwnd);
}

LRESULT OwnWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK OwnWindow::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<OwnWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<OwnWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // The object may be gone when this returns (a window closed by its own message): nothing after this touches it.
    return self->handleMessage(message, wParam, lParam);
}

}  // namespace qelvora::win32
