// The compositing window manager's copy of a window.
#include "platform/gtk/gtk_native_window.h"

#include <gdk/gdkx.h>
#include <X11/Xlib.h>

namespace qelvora::gtk {

namespace {

// Under load, three whole frames still left mutter's copy stale now and
// then; eight did not, over hundreds of starts.
constexpr int kWholeFrames = 8;

}  // namespace

// mutter drops the damage of a window it has not composited yet: under
// load it went on showing a new window's first frame, the client area
// without the page, while the window itself held the page. The whole
// window is drawn again on each of the first frames mutter reports shown
// (_NET_WM_FRAME_TIMINGS), so that what the window drew while its damage
// was dropped comes to the screen once mutter takes it in; after those,
// the window draws only what changes. Under a window manager that reports
// no frames the filter only ever sees the window's own few events.
void GtkToolkit::refreshCompositedCopy(NativeWindow& window) {
    drawWholeFrames(window);
    if (window.webView == nullptr) return;
    g_signal_connect(window.webView, "load-changed", G_CALLBACK(onPageLoadChanged), &window);
    g_signal_connect(gtk_widget_get_parent(window.webView), "size-allocate", G_CALLBACK(onBarsLaidOut), &window);
}

void GtkToolkit::stopRefreshingCompositedCopy(NativeWindow& window) {
    if (window.webView != nullptr) {
        g_signal_handlers_disconnect_by_func(window.webView, reinterpret_cast<gpointer>(onPageLoadChanged),
                                             &window);
        g_signal_handlers_disconnect_by_func(gtk_widget_get_parent(window.webView),
                                             reinterpret_cast<gpointer>(onBarsLaidOut), &window);
    }
    endWholeFrames(window);
}

void GtkToolkit::drawWholeFrames(NativeWindow& window) {
    if (window.wholeFramesLeft == 0)
        gdk_window_add_filter(gtk_widget_get_window(window.window), onFrameShown, &window);
    window.wholeFramesLeft = kWholeFrames;
}

void GtkToolkit::endWholeFrames(NativeWindow& window) {
    if (window.wholeFramesLeft == 0) return;
    window.wholeFramesLeft = 0;
    gdk_window_remove_filter(gtk_widget_get_window(window.window), onFrameShown, &window);
}

GdkFilterReturn GtkToolkit::onFrameShown(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto& window = *static_cast<NativeWindow*>(data);
    const auto& event = *static_cast<const XEvent*>(xevent);
    if (event.type != ClientMessage ||
        event.xclient.message_type != gdk_x11_get_xatom_by_name_for_display(gtk_widget_get_display(window.window),
                                                                            "_NET_WM_FRAME_TIMINGS"))
        return GDK_FILTER_CONTINUE;
    gtk_widget_queue_draw(window.window);
    if (window.wholeFramesLeft == 1) endWholeFrames(window);
    else --window.wholeFramesLeft;
    return GDK_FILTER_CONTINUE;
}

// A page comes to the view some frames after it has loaded, and mutter
// dropped the damage of those too now and then: once a page has loaded,
// the whole frames start over.
void GtkToolkit::onPageLoadChanged(WebKitWebView*, WebKitLoadEvent event, NativeWindow* window) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    drawWholeFrames(*window);
    gtk_widget_queue_draw(window->window);
}

// The same befell the bars laid over the view: the find bar closed with Esc
// stayed on the screen, under load about one time in two, while the window
// itself no longer held it. Each bar that shows or goes lays the view's
// unit out anew.
void GtkToolkit::onBarsLaidOut(GtkWidget*, GdkRectangle*, NativeWindow* window) { drawWholeFrames(*window); }

}  // namespace qelvora::gtk
