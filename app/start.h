// The program's start routine and the window definitions and handlers it
// hands the toolkit.
#pragma once

#include "platform/window_definition.h"
#include "platform/window_toolkit.h"

#include <vector>

namespace qelvora {

// MainWindow, the start window, first; then AboutWindow.
std::vector<WindowDefinition> qelvoraWindows();
// Every handler the definitions name.
HandlerTable qelvoraHandlers();

// Opens MainWindow and runs the message loop until the last window is gone.
int startQelvora(WindowToolkit& toolkit);

}  // namespace qelvora
