// The web view's find bar: a search entry and its "no match" notice, laid
// over the foot of the view (the toolkit overlays it), so that it never
// takes room from the page. Searching starts as the text is typed; the keys
// that step through the matches and close the bar are the browser keys'.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace qelvora::gtk {

// Hidden until opened; it searches the page in `view`.
GtkWidget* createFindBar(WebKitWebView* view);
// Shows the bar with its text selected, searches that text again, and gives
// the bar the focus.
void openFindBar(GtkWidget* bar);
// Hides the bar, takes the matches' highlight away and gives the focus back to the view.
void closeFindBar(GtkWidget* bar);
bool findBarHasFocus(GtkWidget* bar);
// The next and the previous match, going round the page's end.
void findNext(GtkWidget* bar);
void findPrevious(GtkWidget* bar);

}  // namespace qelvora::gtk
