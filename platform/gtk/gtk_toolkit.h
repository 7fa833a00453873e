// WindowToolkit on GTK 3 under X11: each window a GtkWindow with the menu bar
// at the top of its client area and its units at their client coordinates
// below it; the web view a WebKitWebView.
#pragma once

#include "platform/window_toolkit.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <optional>

namespace qelvora::gtk {

class GtkToolkit final : public WindowToolkit {
public:
    GtkToolkit(int argc, char** argv);
    ~GtkToolkit() override;

protected:
    void initializeImpl() override;
    std::string executablePathImpl() override;
    void setCurrentDirectoryImpl(const std::string& folder) override;
    void* allocateImpl(std::size_t bytes) override;
    void freeImpl(void* block) noexcept override;
    bool createWindowImpl(WindowId window, const NativeWindowPlan& plan) override;
    void destroyWindowImpl(WindowId window) override;
    Rect frameImpl(WindowId window) override;
    void setFrameImpl(WindowId window, const Rect& frame) override;
    void setUnitPlaceImpl(WindowId window, UnitIndex unit, const Rect& place) override;
    void setCaptionImpl(WindowId window, const std::string& caption) override;
    void showImpl(WindowId window) override;
    void activateImpl(WindowId window) override;
    void setEnabledImpl(WindowId window, bool enabled) override;
    void navigateImpl(WindowId window, UnitIndex unit, const std::string& address) override;
    void pumpPendingImpl() override;
    void runLoopImpl(const std::function<bool()>& done) override;
    void schedulePostedTasksImpl() override;
    DisplayMode displayModeImpl() override;
    std::optional<Rect> workAreaImpl() override;
    void errorBoxImpl(const std::string& caption, const std::string& text) override;
    bool mayEndProgramImpl() override;
    [[noreturn]] void exitProcessImpl(int exitCode) override;
    void shutdownImpl() override;

private:
    struct NativeWindow;

    NativeWindow& native(WindowId window);
    GtkWidget* createUnit(NativeWindow& native, UnitIndex index, const UnitDefinition& unit);
    // The parts of creating a window: what the window manager is told of it,
    // its menu bar, its units in the client area, and its handlers.
    void setWindowHints(NativeWindow& native, const WindowDefinition& definition, const NativeWindowPlan& plan);
    void addMenuBar(NativeWindow& native, GtkWidget* column, const WindowDefinition& definition,
                    const NativeWindowPlan& plan);
    void placeUnits(NativeWindow& native, const WindowDefinition& definition, const NativeWindowPlan& plan);
    static void connectSignals(NativeWindow& native);
    static Rect applyFrame(NativeWindow& window, const Rect& written);
    static void fitWebView(NativeWindow& window);
    static void frameReported(NativeWindow& window);

    static gboolean onConfigure(GtkWidget* widget, GdkEventConfigure* event, NativeWindow* window);
    static gboolean onMap(GtkWidget* widget, GdkEvent* event, NativeWindow* window);
    static gboolean onWindowState(GtkWidget* widget, GdkEventWindowState* event, NativeWindow* window);
    static gboolean onProperty(GtkWidget* widget, GdkEventProperty* event, NativeWindow* window);
    static gboolean onSettled(gpointer window);
    static gboolean onDelete(GtkWidget* widget, GdkEvent* event, NativeWindow* window);
    static gboolean onKeyPress(GtkWidget* widget, GdkEventKey* event, NativeWindow* window);
    static void onClientAllocated(GtkWidget* widget, GdkRectangle* allocation, NativeWindow* window);
    static gboolean onFitWebView(gpointer window);
    static gboolean onFirstDraw(GtkWidget* widget, cairo_t* cairo, NativeWindow* window);
    // Drawing a window whole again on its first frames and on those after each
    // page has loaded or a bar over its view has come or gone, for the
    // compositor's copy of it.
    static void refreshCompositedCopy(NativeWindow& window);
    static void stopRefreshingCompositedCopy(NativeWindow& window);
    static void drawWholeFrames(NativeWindow& window);
    static void endWholeFrames(NativeWindow& window);
    static GdkFilterReturn onFrameShown(GdkXEvent* xevent, GdkEvent* event, gpointer window);
    static void onBarsLaidOut(GtkWidget* unit, GdkRectangle* allocation, NativeWindow* window);
    static void onPageLoadChanged(WebKitWebView* view, WebKitLoadEvent event, NativeWindow* window);
    static gboolean onReplayInput(gpointer window);
    // The program's window that an input event is for, if it is for one.
    NativeWindow* inputWindow(const GdkEvent& event) const;
    static void onEvent(GdkEvent* event, gpointer toolkit);
    static void onActiveChanged(GtkWindow* widget, GParamSpec* property, NativeWindow* window);
    static gboolean onPostedTasks(gpointer toolkit);

    int argc_;
    char** argv_;
    bool displayOpen_ = false;
    std::map<WindowId, std::unique_ptr<NativeWindow>> windows_;
};

}  // namespace qelvora::gtk
