// Starts like the program, on the platform's own toolkit, then stops at once
// with a fatal run-time error carrying the message given as the last
// argument: what the tests see is the real error box of the platform. Given
// `--showing PATH` first, it opens the program's main window, lets the start
// page come, then shows that page of the site and fails once the page has
// told its title, so that the web engine's processes run when the error
// comes.
#include "app/main_window.h"
#include "app/start.h"
#include "nav/site_commands.h"
#include "platform/native_toolkit.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

// The name of the handler bound to the web view's TitleChanged.
std::string titleChangedHandler(const std::vector<qelvora::WindowDefinition>& windows) {
    for (const qelvora::WindowDefinition& window : windows) {
        for (const qelvora::UnitDefinition& unit : window.units) {
            if (unit.name != qelvora::kWebViewUnit) continue;
            for (const qelvora::EventBinding& binding : unit.events) {
                if (binding.event == qelvora::kTitleChangedEvent) return binding.handler;
            }
        }
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> page;
    if (argc > 3 && std::string_view(argv[1]) == "--showing") page = argv[2];
    const std::string message = argc > 1 ? argv[argc - 1] : "";
    return qelvora::createNativeToolkit(argc, argv)->runApplication([&](qelvora::WindowToolkit& toolkit) {
        std::vector<qelvora::WindowDefinition> windows = qelvora::qelvoraWindows();
        qelvora::HandlerTable handlers = qelvora::qelvoraHandlers();
        if (page) {
            // One navigation at a time: the page once the start page has its
            // title, the error once the page has a title of its own.
            const std::string name = titleChangedHandler(windows);
            qelvora::Handler captionHandler = std::move(handlers.at(name));
            handlers[name] = [captionHandler = std::move(captionHandler), address = qelvora::pageAddress(*page),
                              message, startTitle = std::optional<std::string>()](
                                 qelvora::WindowToolkit& toolkit, const qelvora::EventArgs& args) mutable {
                captionHandler(toolkit, args);
                if (args.text.empty()) return;
                if (!startTitle) {
                    startTitle = std::string(args.text);
                    toolkit.navigate({qelvora::kMainWindow, qelvora::kWebViewUnit}, address);
                } else if (args.text != *startTitle) {
                    toolkit.fatalError(message);
                }
            };
        }
        toolkit.initialize(std::move(windows), std::move(handlers));
        if (!page) toolkit.fatalError(message);
        toolkit.loadWindow(qelvora::kMainWindow, {}, false);
        toolkit.runMessageLoop();
        return 0;
    });
}
