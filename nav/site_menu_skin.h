// The stored settings of 超级菜单1, the menu-skin control of MainWindow.
#pragma once

#include "platform/window_definition.h"

namespace qelvora {

MenuSkinSettings siteMenuSkinSettings();

}  // namespace qelvora
