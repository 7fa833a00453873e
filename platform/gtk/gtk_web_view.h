// The web view on GTK: a WebKitWebView that opens no window or dialog of its
// own and reports each new document title.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <string_view>

namespace qelvora::gtk {

using TitleChanged = std::function<void(std::string_view title)>;

// A new view sharing the program's one web context; it loads nothing yet.
GtkWidget* createWebView(TitleChanged titleChanged);
// Starts loading and returns at once, in a fresh web process if the view's
// own no longer answers.
void navigateWebView(GtkWidget* view, const std::string& address);
// Before the view is destroyed: ends its web process at once.
void releaseWebView(GtkWidget* view);
// The browser keys of the window holding the view: F5 and Ctrl+R reload,
// Alt+Left and Alt+Right go back and forward. True when the key was one of them.
bool handleBrowserKey(GtkWidget* view, const GdkEventKey& key);

// Hands an address to the desktop's handler for its scheme; false when none
// took it.
bool openWithDesktop(const std::string& address);

}  // namespace qelvora::gtk
