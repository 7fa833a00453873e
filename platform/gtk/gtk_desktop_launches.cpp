// A page's mail, phone and text-message addresses, handed to the desktop.
#include "platform/gtk/gtk_desktop_launches.h"

#include "platform/gtk/gtk_notice_bar.h"
#include "platform/gtk/gtk_object_data.h"
#include "platform/gtk/gtk_page_dialogs.h"
#include "platform/gtk/gtk_web_view.h"
#include "platform/web_view.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace qelvora::gtk {

namespace {

constexpr const char* kDesktopLaunchesKey = "qelvora-desktop-launches";

// The desktop's program for an address starts at most once per user action
// in the page, a click or a key, however often the page's handler of that
// action asks, by new windows, frames or links it clicks itself; and only
// for the page itself, never for a frame inside it, such as an
// advertisement's, whichever frame the user clicked. The engine names no
// frame with a navigation, so the program learns it afterwards: a navigation
// to such an address is let through, and the engine tells its failure, an
// address it cannot show, only of the page's own frame; a new window is
// asked whether the page's frame opened it, and the page, for a window
// without an opener, whether the user's click landed on the page itself.
struct DesktopLaunches {
    unsigned lastLaunchAction = 0;
    // The latest user action the page has been told the number of.
    unsigned numberedAction = 0;
    // The user action of the latest address let through to the engine.
    unsigned triedAction = 0;
    // The user action whose new window is being asked who opened it, so
    // that a storm of windows makes one such window, not hundreds; 0 while
    // none is asked.
    unsigned askedOpenerAction = 0;
};

DesktopLaunches& launchesOf(WebKitWebView* view) {
    return *static_cast<DesktopLaunches*>(g_object_get_data(G_OBJECT(view), kDesktopLaunchesKey));
}

// The user action a page's request for a desktop address belongs to, while
// that action has started no program yet; nothing for a script's own request.
std::optional<unsigned> launchableAction(WebKitWebView* view, WebKitNavigationAction* action) {
    const unsigned userActions = userActionCount(view);
    if (!webkit_navigation_action_is_user_gesture(action) || launchesOf(view).lastLaunchAction >= userActions)
        return std::nullopt;
    return userActions;
}

// The answer about a request may come after a later request of the same
// action has started the program.
void launchFromPage(WebKitWebView* view, unsigned userAction, const gchar* address) {
    DesktopLaunches& launches = launchesOf(view);
    if (launches.lastLaunchAction >= userAction) return;
    launches.lastLaunchAction = userAction;
    if (!openWithDesktop(address)) tellNobodyOpensLink(view);
}

// The failure of a desktop address let through: the page's own frame asked
// for it. Neither the engine's error page nor the program's shows for it,
// since the page stays in view: the engine commits nothing in its place.
gboolean onLoadFailed(WebKitWebView* view, WebKitLoadEvent, const gchar* failedAddress, GError* error, gpointer) {
    if (!g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI) ||
        newWindowAction(failedAddress) != NewWindowAction::OpenWithDesktop)
        return FALSE;
    launchFromPage(view, launchesOf(view).triedAction, failedAddress);
    return TRUE;
}

// A window asked for a desktop address, never shown and never let load
// anything, whose opener tells whether the page's frame opened it.
struct OpenerQuestion {
    WebKitWebView* view;
    GtkWidget* window;
    unsigned userAction;
    std::string address;
};

// In a world of the program's own, where no page script can change what
// `opener` and `top` are, nor see or fake what the program notes there.
constexpr const char* kProgramWorld = "qelvora";
// True or false; null for a window opened without an opener, as a
// target=_blank link's or a window.open(..., "noopener") one's is.
constexpr const char* kOpenedByPageFrame = "opener === null ? null : opener === opener.top";

// The page's own document hears a click only when it lands there, never
// one in a frame inside it. Each user action is numbered in the page before
// the engine hands the page its events, and the page notes the number of
// the latest action whose click it heard, a link's Enter key included: a
// click on the page an action ago tells nothing of this one. The listener
// comes with the first action on a document, so that a page nobody touches
// costs nothing.
constexpr const char* kNumberUserAction =
    "userAction = %u;"
    "if (window.clickedAction === undefined) {"
    "  clickedAction = 0;"
    "  addEventListener('click', event => { if (event.isTrusted) clickedAction = userAction; }, true);"
    "}";
constexpr const char* kClickedOnPage = "window.clickedAction === %u";

gboolean numberUserAction(WebKitWebView* view, GdkEvent*, gpointer) {
    DesktopLaunches& launches = launchesOf(view);
    if (launches.numberedAction == userActionCount(view)) return FALSE;
    launches.numberedAction = userActionCount(view);
    gchar* script = g_strdup_printf(kNumberUserAction, launches.numberedAction);
    webkit_web_view_evaluate_javascript(view, script, -1, kProgramWorld, nullptr, nullptr, nullptr, nullptr);
    g_free(script);
    return FALSE;
}

gboolean refuseEveryPolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType, gpointer) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void endQuestion(std::unique_ptr<OpenerQuestion> question) {
    DesktopLaunches& launches = launchesOf(question->view);
    if (launches.askedOpenerAction == question->userAction) launches.askedOpenerAction = 0;
    g_object_unref(question->window);
    g_object_unref(question->view);
}

// An answer that did not come, as from a page gone meanwhile, starts nothing.
void launchIfTrue(const OpenerQuestion& question, JSCValue* answer) {
    if (answer == nullptr) return;
    if (jsc_value_to_boolean(answer)) launchFromPage(question.view, question.userAction, question.address.c_str());
    g_object_unref(answer);
}

void onPageClickKnown(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<OpenerQuestion> question(static_cast<OpenerQuestion*>(data));
    launchIfTrue(*question, webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
    endQuestion(std::move(question));
}

void askWhetherClickedOnPage(std::unique_ptr<OpenerQuestion> question) {
    gchar* script = g_strdup_printf(kClickedOnPage, question->userAction);
    WebKitWebView* view = question->view;
    webkit_web_view_evaluate_javascript(view, script, -1, kProgramWorld, nullptr, nullptr, onPageClickKnown,
                                        question.release());
    g_free(script);
}

void onOpenerKnown(GObject* window, GAsyncResult* result, gpointer data) {
    std::unique_ptr<OpenerQuestion> question(static_cast<OpenerQuestion*>(data));
    JSCValue* openedByPageFrame = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(window), result, nullptr);
    if (openedByPageFrame != nullptr && jsc_value_is_null(openedByPageFrame)) {
        g_object_unref(openedByPageFrame);
        askWhetherClickedOnPage(std::move(question));
        return;
    }
    launchIfTrue(*question, openedByPageFrame);
    endQuestion(std::move(question));
}

}  // namespace

void tellNobodyOpensLink(WebKitWebView* view) {
    if (GtkWidget* bar = noticeBarOf(GTK_WIDGET(view))) showNotice(bar, {.text = "没有可打开此链接的程序"});
}

void watchDesktopLaunches(WebKitWebView* view) {
    attachData(view, kDesktopLaunchesKey, std::make_unique<DesktopLaunches>());
    g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), nullptr);
    g_signal_connect(view, "button-press-event", G_CALLBACK(numberUserAction), nullptr);
    g_signal_connect(view, "key-press-event", G_CALLBACK(numberUserAction), nullptr);
}

void decideDesktopNavigation(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitNavigationAction* action) {
    if (const std::optional<unsigned> userAction = launchableAction(view, action)) {
        launchesOf(view).triedAction = *userAction;
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
}

GtkWidget* askWhoOpened(WebKitWebView* view, WebKitNavigationAction* action, const gchar* address) {
    const std::optional<unsigned> userAction = launchableAction(view, action);
    DesktopLaunches& launches = launchesOf(view);
    if (!userAction || launches.askedOpenerAction == *userAction) return nullptr;
    launches.askedOpenerAction = *userAction;
    GtkWidget* window = webkit_web_view_new_with_related_view(view);
    g_object_ref_sink(window);
    g_signal_connect(window, "decide-policy", G_CALLBACK(refuseEveryPolicy), nullptr);
    auto* question = new OpenerQuestion{WEBKIT_WEB_VIEW(g_object_ref(view)), window, *userAction, address};
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(window), kOpenedByPageFrame, -1, kProgramWorld, nullptr,
                                        nullptr, onOpenerKnown, question);
    return window;
}

}  // namespace qelvora::gtk
