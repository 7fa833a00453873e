#include "platform/win32/resources.h"

#include <map>

namespace qelvora::win32 {

HICON programIcon(int size) {
    // Loaded once per size and kept for the life of the process, like a shared icon; LR_SHARED itself does not
    // promise the size asked for.
    static std::map<int, HICON> loaded;
    HICON& icon = loaded[size];
    if (icon == nullptr)
        icon = static_cast<HICON>(
            LoadImageW(GetModuleHandleW(nullptr), kProgramIconName, IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    return icon;
}

HCURSOR linkCursor() {
    return static_cast<HCURSOR>(
        LoadImageW(GetModuleHandleW(nullptr), kLinkCursorName, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

std::span<const std::uint8_t> programIconFile() {
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC found = FindResourceW(module, kProgramIconFileName, RT_RCDATA);
    if (found == nullptr) return {};
    const HGLOBAL loaded = LoadResource(module, found);
    if (loaded == nullptr) return {};
    return {static_cast<const std::uint8_t*>(LockResource(loaded)), SizeofResource(module, found)};
}

}  // namespace qelvora::win32
