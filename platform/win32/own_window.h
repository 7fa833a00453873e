// A window of one of the program's own window classes. Its messages go to the
// virtual handleMessage of the object that created it, from creation until the
// object lets the window go.
#pragma once

#include "platform/window_definition.h"

#include <windows.h>

namespace qelvora::win32 {

struct WindowClass {
    const wchar_t* name;
    UINT style = 0;
    HCURSOR cursor = nullptr;  // null: the arrow
};

class OwnWindow {
public:
    OwnWindow(const OwnWindow&) = delete;
    OwnWindow& operator=(const OwnWindow&) = delete;
    virtual ~OwnWindow();

    HWND hwnd() const { return hwnd_; }

protected:
    OwnWindow() = default;

    // `place` is the outer frame of a top-level window, or a child's rectangle
    // in its parent's client area. Registers the class on first use.
    bool create(const WindowClass& windowClass, DWORD exStyle, DWORD style, const wchar_t* text, const Rect& place,
                HWND parentOrOwner, HMENU menuOrId);
    // Destroys the window without delivering its last messages to this object,
    // which may be half torn down by then.
    void destroy();

    virtual LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = nullptr;
};

}  // namespace qelvora::win32
