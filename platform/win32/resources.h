// The program's resources, named as in resources/qelvora.rc.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

namespace qelvora::win32 {

inline constexpr const wchar_t* kProgramIconName = L"DEFAULT_ICON";
inline constexpr const wchar_t* kLinkCursorName = L"LINK_CURSOR";

// The program icon at `size` x `size` pixels; shared, never destroyed.
HICON programIcon(int size);
HCURSOR linkCursor();
// The program icon's file, byte for byte, for the picture box: made once from the icon resources and kept for
// the life of the process. Empty when a resource is missing.
std::span<const std::uint8_t> programIconFile();

}  // namespace qelvora::win32
