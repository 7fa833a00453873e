// A page's mail, phone and text-message addresses go to the desktop's
// program for them, at most once per user action in the page, and only when
// the page's own frame asks for one, never a frame inside it.
#pragma once

#include <webkit2/webkit2.h>

namespace qelvora::gtk {

// Once for a view, after its user actions are counted, so that each is
// numbered in the page after the count, and before the program's error
// pages, whose handler would take the failure of such an address let
// through to the engine for a page that did not load.
void watchDesktopLaunches(WebKitWebView* view);
// A navigation to such an address: let through to the engine while it may
// start the program, where it fails as a navigation like any other (the
// page's beforeunload handler runs, the frame's loads still under way
// stop), or refused.
void decideDesktopNavigation(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitNavigationAction* action);
// A new window asked for such an address: the hidden window that finds out
// who opened it, or nothing.
GtkWidget* askWhoOpened(WebKitWebView* view, WebKitNavigationAction* action, const gchar* address);
// The user clicked a link and nothing happens: the notice bar says why.
void tellNobodyOpensLink(WebKitWebView* view);

}  // namespace qelvora::gtk
