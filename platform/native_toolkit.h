// The toolkit of the platform the program is built for; each platform's
// backend implements this.
#pragma once

#include "platform/window_toolkit.h"

#include <memory>

namespace qelvora {

std::unique_ptr<WindowToolkit> createNativeToolkit(int argc, char** argv);

}  // namespace qelvora
