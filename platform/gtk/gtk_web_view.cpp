#include "platform/gtk/gtk_web_view.h"

#include "platform/browser_keys.h"
#include "platform/gtk/gtk_context_menu.h"
#include "platform/gtk/gtk_desktop_launches.h"
#include "platform/gtk/gtk_error_page.h"
#include "platform/gtk/gtk_find_bar.h"
#include "platform/gtk/gtk_object_data.h"
#include "platform/gtk/gtk_page_dialogs.h"
#include "platform/gtk/gtk_page_requests.h"
#include "platform/gtk/gtk_site_data.h"
#include "platform/gtk/gtk_web_process.h"
#include "platform/page_zoom.h"
#include "platform/web_view.h"

#include <webkit2/webkit2.h>


#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace qelvora::gtk {

namespace {

constexpr const char* kTitleChangedKey = "qelvora-title-changed";
constexpr const char* kWebProcessWatchKey = "qelvora-web-process-watch";

// The engine choices that decide how fast a page shows and how much memory
// the view's processes take, kept in one place so that a measurement can
// change them.
// - No accelerated compositing: with software rendering under X it costs
//   memory and gains nothing; on a 1366 x 768 X server the start page's
//   title came after about 0.46 s either way, with a process tree of about
//   370 MB resident instead of 460 MB.
// - The web-browser cache model keeps pages and resources in memory, so the
//   site's pages, which share their style sheets and pictures, come back
//   fast when the menu switches between them and on Alt+Left.
// - No full screen: it would change the window's size, and a page asking
//   for it is told no, rather than told yes while the window stays as it is.
void chooseEngineSettings(WebKitWebContext* context, WebKitSettings* settings) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_fullscreen(settings, FALSE);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
}

constexpr const char* kDmaBufRendererOff = "WEBKIT_DISABLE_DMABUF_RENDERER";

// Measured on the demo site (docs/performance.md): without the DMA-BUF
// renderer the start page's title shows about a quarter sooner and the
// process tree is smaller, and without hardware acceleration it is smaller
// still at the same speed. A user's own setting of the variable wins.
void chooseRenderer() { g_setenv(kDmaBufRendererOff, "1", FALSE); }

// Every download, from whichever view, asks the user where it goes.
void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDownloadDestination), nullptr);
}

// One context for the program, keeping its data under the user's data and
// cache folders: cookies persist, so a login on the site survives a restart.
WebKitWebContext* programWebContext() {
    static WebKitWebContext* const context = [] {
        chooseRenderer();
        removeEndedSandboxFolders();
        const SiteDataFolders folders = prepareSiteDataFolders();
        gchar* cookieFile = g_build_filename(folders.data.c_str(), "cookies.sqlite", nullptr);
        setAsideUnreadableDatabase(cookieFile);
        WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
            "base-data-directory", folders.data.c_str(), "base-cache-directory", folders.cache.c_str(), nullptr);
        WebKitWebContext* created = webkit_web_context_new_with_website_data_manager(data);
        g_object_unref(data);
        confineWebProcesses(created);
        webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(created), cookieFile,
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
        g_free(cookieFile);
        g_signal_connect(created, "download-started", G_CALLBACK(onDownloadStarted), nullptr);
        return created;
    }();
    return context;
}

void onTitle(WebKitWebView* view, GParamSpec*, gpointer) {
    auto* titleChanged = static_cast<TitleChanged*>(g_object_get_data(G_OBJECT(view), kTitleChangedKey));
    const gchar* title = webkit_web_view_get_title(view);
    (*titleChanged)(title != nullptr ? title : "");
}

// The program has one view and never a second window: a page's new window
// opens in this view or goes to the desktop, or nowhere.
GtkWidget* onCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
    const gchar* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (address == nullptr) return nullptr;
    switch (newWindowAction(address)) {
        case NewWindowAction::OpenInView: webkit_web_view_load_uri(view, address); break;
        case NewWindowAction::OpenWithDesktop: return askWhoOpened(view, action, address);
        case NewWindowAction::Refuse: break;
    }
    return nullptr;
}

// A link to a mail, phone or text-message address goes to the desktop's
// program for it, and the page stays in view; a page's script alone starts
// no program. An address at a scheme nobody handles stays refused, with the
// page in view and its title in the caption, rather than giving way to the
// engine's error page. A reload or history step that would send a form
// again waits for the user's answer.
gboolean decideNavigation(WebKitWebView* view, WebKitNavigationPolicyDecision* decision) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    noteNavigation(view, action);
    noteUnaskedNavigation(*static_cast<WebProcessWatch*>(g_object_get_data(G_OBJECT(view), kWebProcessWatchKey)),
                          action);
    const gchar* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (address == nullptr) return FALSE;
    if (newWindowAction(address) == NewWindowAction::OpenWithDesktop) {
        decideDesktopNavigation(view, WEBKIT_POLICY_DECISION(decision), action);
        return TRUE;
    }
    if (!viewShowsScheme(address)) {
        if (webkit_navigation_action_is_user_gesture(action)) tellNobodyOpensLink(view);
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        return TRUE;
    }
    if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED) {
        askBeforeResendingForm(view, WEBKIT_POLICY_DECISION(decision), address);
        return TRUE;
    }
    return FALSE;
}

// A page the view cannot show, such as an archive or a spreadsheet, is
// offered for saving, as an attachment is; the engine alone would drop it.
gboolean decideResponse(WebKitResponsePolicyDecision* decision) {
    if (!webkit_response_policy_decision_is_main_frame_main_resource(decision) ||
        webkit_response_policy_decision_is_mime_type_supported(decision))
        return FALSE;
    webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
    return TRUE;
}

gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
            return decideNavigation(view, WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: return decideResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision));
        default: return FALSE;
    }
}

// The view shows no dialog of its own. A confirm() is answered no, so that a
// page takes no action the user did not see; leaving a page is always
// allowed, so that every navigation proceeds; alert() and prompt() just return.
gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_CONFIRM: webkit_script_dialog_confirm_set_confirmed(dialog, FALSE); break;
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM: webkit_script_dialog_confirm_set_confirmed(dialog, TRUE); break;
        default: break;
    }
    return TRUE;
}

gboolean onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
}

gboolean onAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer) {
    webkit_authentication_request_cancel(request);
    return TRUE;
}

void zoomIn(WebKitWebView* view) {
    webkit_web_view_set_zoom_level(view, zoomedIn(webkit_web_view_get_zoom_level(view)));
}

void zoomOut(WebKitWebView* view) {
    webkit_web_view_set_zoom_level(view, zoomedOut(webkit_web_view_get_zoom_level(view)));
}

// The mouse's back and forward buttons, X11's buttons 8 and 9.
gboolean onButtonPress(WebKitWebView* view, GdkEventButton* event, gpointer) {
    if (event->type != GDK_BUTTON_PRESS) return FALSE;
    switch (event->button) {
        case 8: webkit_web_view_go_back(view); return TRUE;
        case 9: webkit_web_view_go_forward(view); return TRUE;
        default: return FALSE;
    }
}

// Ctrl+wheel zooms by one stop a notch. A touchpad scrolls in fractions of a
// notch, which add up in `pendingNotches` until they make a whole one.
gboolean onScroll(WebKitWebView* view, GdkEventScroll* event, double* pendingNotches) {
    if ((event->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return FALSE;
    switch (event->direction) {
        case GDK_SCROLL_UP: zoomIn(view); return TRUE;
        case GDK_SCROLL_DOWN: zoomOut(view); return TRUE;
        case GDK_SCROLL_SMOOTH:
            if (event->delta_y == 0.0) return FALSE;
            *pendingNotches += event->delta_y;
            for (; *pendingNotches <= -1.0; *pendingNotches += 1.0) zoomIn(view);
            for (; *pendingNotches >= 1.0; *pendingNotches -= 1.0) zoomOut(view);
            return TRUE;  // the page does not scroll under a zoom
        default: return FALSE;  // sideways
    }
}

// The browser key that a key value names; nothing for any other key.
std::optional<BrowserKey> browserKey(guint keyval) {
    switch (keyval) {
        case GDK_KEY_F5: return BrowserKey::F5;
        case GDK_KEY_Left: return BrowserKey::Left;
        case GDK_KEY_Right: return BrowserKey::Right;
        case GDK_KEY_Return: return BrowserKey::Return;
        case GDK_KEY_Escape: return BrowserKey::Escape;
        case GDK_KEY_KP_Left: return BrowserKey::KeypadLeft;
        case GDK_KEY_KP_Right: return BrowserKey::KeypadRight;
        case GDK_KEY_KP_Add: return BrowserKey::KeypadPlus;
        case GDK_KEY_KP_Subtract: return BrowserKey::KeypadMinus;
        case GDK_KEY_KP_0: return BrowserKey::Keypad0;
        case GDK_KEY_KP_Enter: return BrowserKey::KeypadEnter;
        case GDK_KEY_Back: return BrowserKey::BrowserBack;
        case GDK_KEY_Forward: return BrowserKey::BrowserForward;
        // The key values of Latin-1's characters are their code points.
        default: return keyval <= 0xff ? characterKey(static_cast<char32_t>(keyval)) : std::nullopt;
    }
}

// The key as it types, or else by its place: what the first layout (XKB
// group 0) gives it, as GTK's own accelerators go. Under a layout of
// Cyrillic or Greek letters Ctrl+F is thus the key that the Latin layout
// has F on, while a Latin layout that puts its letters elsewhere, such as
// AZERTY or Dvorak, keeps them where it puts them.
std::optional<BrowserKey> pressedKey(GtkWidget* view, const GdkEventKey& key) {
    if (const std::optional<BrowserKey> typed = browserKey(key.keyval)) return typed;
    guint firstLayoutKeyval = 0;
    if (!gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gtk_widget_get_display(view)),
                                             key.hardware_keycode, static_cast<GdkModifierType>(key.state), 0,
                                             &firstLayoutKeyval, nullptr, nullptr, nullptr))
        return std::nullopt;
    return browserKey(firstLayoutKeyval);
}

KeyModifiers modifiersOf(const GdkEventKey& key) {
    const guint held = key.state & gtk_accelerator_get_default_mod_mask();
    return KeyModifiers{.shift = (held & GDK_SHIFT_MASK) != 0,
                        .control = (held & GDK_CONTROL_MASK) != 0,
                        .alt = (held & GDK_MOD1_MASK) != 0,
                        .super = (held & (GDK_SUPER_MASK | GDK_HYPER_MASK | GDK_META_MASK)) != 0};
}

}  // namespace

void lightenEngineProcesses() {
    checkSandboxAhead();
    // The UI process asks EGL which render node the web processes are to
    // draw with, and so loads Mesa, its software rasteriser and LLVM (tens of
    // milliseconds, about 8 MiB), although with the DMA-BUF renderer off and
    // no hardware acceleration no process of the program draws with the GPU.
    // Naming the node skips the question; /dev/null names none. A user who
    // chooses the renderer also keeps the node the engine finds.
    if (g_getenv(kDmaBufRendererOff) == nullptr) g_setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null", FALSE);
}

GtkWidget* createWebView(TitleChanged titleChanged) {
    WebKitWebContext* context = programWebContext();
    WebKitSettings* settings = webkit_settings_new();
    chooseEngineSettings(context, settings);
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
    g_object_unref(settings);

    attachData(view, kTitleChangedKey, std::make_unique<TitleChanged>(std::move(titleChanged)));
    g_signal_connect(view, "notify::title", G_CALLBACK(onTitle), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(onCreate), nullptr);
    g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
    g_signal_connect(view, "script-dialog", G_CALLBACK(onScriptDialog), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(onPermissionRequest), nullptr);
    g_signal_connect(view, "authenticate", G_CALLBACK(onAuthenticate), nullptr);
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(onRunFileChooser), nullptr);
    countUserActions(WEBKIT_WEB_VIEW(view));
    watchDesktopLaunches(WEBKIT_WEB_VIEW(view));
    showOwnErrorPages(WEBKIT_WEB_VIEW(view));
    // A colour input is left to the engine, whose own dialog is the desktop's
    // colour chooser.
    g_signal_connect(view, "print", G_CALLBACK(onPagePrint), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(onContextMenu), nullptr);
    g_signal_connect(view, "button-press-event", G_CALLBACK(onButtonPress), nullptr);
    g_signal_connect_data(view, "scroll-event", G_CALLBACK(onScroll), new double(0.0),
                          [](gpointer pendingNotches, GClosure*) { delete static_cast<double*>(pendingNotches); },
                          static_cast<GConnectFlags>(0));

    auto* watch = attachData(view, kWebProcessWatchKey, std::make_unique<WebProcessWatch>());
    g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(onResponsivenessChanged), watch);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), watch);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), watch);
    return view;
}

void navigateWebView(GtkWidget* view, const std::string& address) {
    auto* watch = static_cast<WebProcessWatch*>(g_object_get_data(G_OBJECT(view), kWebProcessWatchKey));
    loadInAnsweringProcess(WEBKIT_WEB_VIEW(view), *watch, address);
}

// A page caught in an endless script would otherwise keep a core busy after
// the program has gone.
void releaseWebView(GtkWidget* view) { webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(view)); }

bool handleBrowserKey(GtkWidget* view, const GdkEventKey& key) {
    const std::optional<BrowserKey> pressed = pressedKey(view, key);
    if (!pressed) return false;
    WebKitWebView* webView = WEBKIT_WEB_VIEW(view);
    switch (browserCommandFor(*pressed, modifiersOf(key), findBarHasFocus(webView))) {
        case BrowserCommand::Reload: webkit_web_view_reload(webView); return true;
        case BrowserCommand::ReloadBypassingCache: webkit_web_view_reload_bypass_cache(webView); return true;
        case BrowserCommand::Back: webkit_web_view_go_back(webView); return true;
        case BrowserCommand::Forward: webkit_web_view_go_forward(webView); return true;
        case BrowserCommand::OpenFind: openFindBar(webView); return true;
        case BrowserCommand::FindNext: findNext(webView); return true;
        case BrowserCommand::FindPrevious: findPrevious(webView); return true;
        case BrowserCommand::CloseFind: closeFindBar(webView); return true;
        case BrowserCommand::Print: printPage(webView); return true;
        case BrowserCommand::ZoomIn: zoomIn(webView); return true;
        case BrowserCommand::ZoomOut: zoomOut(webView); return true;
        case BrowserCommand::ZoomReset: webkit_web_view_set_zoom_level(webView, kUnzoomed); return true;
        case BrowserCommand::None: return false;
    }
    return false;
}

bool openWithDesktop(const std::string& address) {
    GError* error = nullptr;
    const bool opened = g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error);
    g_clear_error(&error);
    return opened;
}

}  // namespace qelvora::gtk
