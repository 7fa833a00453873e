// Our texts are UTF-8; Win32's wide functions take UTF-16. Conversions happen
// at the edge of the native seam and nowhere else.
#pragma once

#include <string>
#include <string_view>

namespace qelvora::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace qelvora::win32
