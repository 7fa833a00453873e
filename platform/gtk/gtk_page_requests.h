// What a page asks of the user goes to the desktop's own dialogs, and nothing
// happens until the user has answered: where to save a download, which files
// to upload, whether to send a form once more.
#pragma once

#include <webkit2/webkit2.h>

namespace qelvora::gtk {

// Handlers of the engine's signals; each shows its dialog and returns at
// once, and the request waits for the answer.
gboolean onDecideDownloadDestination(WebKitDownload* download, gchar* suggestedName, gpointer);
gboolean onRunFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer);

// A reload or history step that would send a form's data again: the
// decision waits for the user's answer; declined, the page is loaded anew
// without the data.
void askBeforeResendingForm(WebKitWebView* view, WebKitPolicyDecision* decision, const gchar* address);

}  // namespace qelvora::gtk
