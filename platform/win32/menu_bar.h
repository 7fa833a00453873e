// A window's menu bar, built from its menu commands: each bar entry opens a
// popup of the items after it, "-" makes a separator.
#pragma once

#include "platform/window_toolkit.h"

#include <windows.h>

#include <vector>

namespace qelvora::win32 {

// Null when there are no commands. Every entry, bar entries and separators
// included, carries its command's number.
HMENU createMenuBar(const std::vector<MenuCommand>& commands);

}  // namespace qelvora::win32
