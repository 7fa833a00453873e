// Starts like the program, on the platform's own toolkit, then stops at once
// with a fatal run-time error carrying the message given as the last
// argument: what the tests see is the real error box of the platform. Given
// `--showing PATH` first, it opens the program's main window on that page of
// the site before it fails, so that the web engine's processes run when the
// error comes.
#include "app/main_window.h"
#include "app/start.h"
#include "nav/site_commands.h"
#include "platform/native_toolkit.h"

#include <optional>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    std::optional<std::string> page;
    if (argc > 3 && std::string_view(argv[1]) == "--showing") page = argv[2];
    const char* message = argc > 1 ? argv[argc - 1] : "";
    return qelvora::createNativeToolkit(argc, argv)->runApplication([&](qelvora::WindowToolkit& toolkit) {
        toolkit.initialize(qelvora::qelvoraWindows(), qelvora::qelvoraHandlers());
        if (page) {
            toolkit.loadWindow(qelvora::kMainWindow, {}, false);
            toolkit.navigate({qelvora::kMainWindow, qelvora::kWebViewUnit}, qelvora::pageAddress(*page));
        }
        toolkit.fatalError(message);
        return 0;
    });
}
