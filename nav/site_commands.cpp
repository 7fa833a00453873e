#include "nav/site_commands.h"

#include "about/about_window.h"
#include "app/main_window.h"
#include "nav/site_base_address.h"

namespace qelvora {

std::string pageAddress(std::string_view path) {
    std::string address(SiteBaseAddress);
    address += path;
    return address;
}

std::string siteCommandHandlerName(const SiteCommand& command) {
    switch (command.action) {
    case SiteAction::OpenPage:
        return "open page " + std::string(command.pagePath);
    case SiteAction::ExitProgram:
        return "exit program";
    case SiteAction::OpenAbout:
        return "open " + std::string(kAboutWindow);
    case SiteAction::None:
        break;
    }
    return {};
}

std::vector<MenuEntryDefinition> siteMenu() {
    std::vector<MenuEntryDefinition> menu;
    for (const SiteCommand& command : SiteCommandTable) {
        menu.push_back({command.level, std::string(command.text), siteCommandHandlerName(command)});
    }
    return menu;
}

namespace {

Handler pageHandler(std::string_view path) {
    return [address = pageAddress(path)](WindowToolkit& toolkit, const EventArgs&) {
        toolkit.navigate({kMainWindow, kWebViewUnit}, address);
    };
}

void exitProgram(WindowToolkit& toolkit, const EventArgs&) { toolkit.endProgram(0); }

void openAboutWindow(WindowToolkit& toolkit, const EventArgs&) {
    // A window that cannot be opened leaves nothing to tell the user.
    toolkit.loadWindow(kAboutWindow, {}, true);
}

}  // namespace

HandlerTable siteCommandHandlers() {
    HandlerTable handlers;
    for (const SiteCommand& command : SiteCommandTable) {
        switch (command.action) {
        case SiteAction::OpenPage:
            handlers.emplace(siteCommandHandlerName(command), pageHandler(command.pagePath));
            break;
        case SiteAction::ExitProgram:
            handlers.emplace(siteCommandHandlerName(command), exitProgram);
            break;
        case SiteAction::OpenAbout:
            handlers.emplace(siteCommandHandlerName(command), openAboutWindow);
            break;
        case SiteAction::None:
            break;
        }
    }
    return handlers;
}

}  // namespace qelvora
