// What the tests see of the screen and do on it, through the X11 protocol
// alone: window properties set by the program and the window manager,
// geometry, screenshots, and input through the XTest extension.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qelvora::e2e {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int right() const { return x + width; }    // one past the last column
    int bottom() const { return y + height; }  // one past the last row
    bool contains(int px, int py) const { return px >= x && px < right() && py >= y && py < bottom(); }
};
bool operator==(const Rect& a, const Rect& b);
std::ostream& operator<<(std::ostream& out, const Rect& rect);

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};
bool operator==(const Rgb& a, const Rgb& b);
inline bool operator!=(const Rgb& a, const Rgb& b) { return !(a == b); }
std::ostream& operator<<(std::ostream& out, const Rgb& colour);
// Each channel within `tolerance` of the other's.
bool near(const Rgb& a, const Rgb& b, int tolerance);

struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// The pointer's shape as the server shows it at the moment.
struct PointerShape {
    int width = 0;
    int height = 0;
    int hotSpotX = 0;
    int hotSpotY = 0;
};

// The pixels of the whole screen or of an area of it, each read by its
// place on the screen.
class Screenshot {
public:
    Screenshot(const Rect& area, std::vector<Rgb> pixels);

    const Rect& area() const { return area_; }
    Rgb at(int x, int y) const {
        return pixels_[static_cast<std::size_t>(y - area_.y) * area_.width + (x - area_.x)];
    }
    // The smallest rectangle holding every pixel of this colour (each channel
    // within `tolerance`), of the whole shot or of an area of it.
    std::optional<Rect> boundingBoxOf(const Rgb& colour, int tolerance = 0,
                                      const std::optional<Rect>& within = std::nullopt) const;
    // Writes a PPM file, for looking at a failure.
    void save(const std::string& path) const;
    bool operator==(const Screenshot& other) const;

private:
    Rect area_;
    std::vector<Rgb> pixels_;
};

// Relative luminance and contrast as WCAG 2 defines them.
double luminance(const Rgb& colour);
double contrast(const Rgb& a, const Rgb& b);
// The most frequent colour of an area: the background behind its text.
Rgb backgroundOf(const Screenshot& shot, const Rect& area);
// The pixel that stands out most from the background: a glyph's core, in the text's own colour.
Rgb textOf(const Screenshot& shot, const Rect& area, const Rgb& background);

class XConnection {
public:
    explicit XConnection(const std::string& displayName);  // throws std::runtime_error
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;
    ~XConnection();

    Window root() const { return root_; }
    Rect screen() const;

    // The window manager's check window, once a window manager runs.
    bool windowManagerRuns();
    // The name the running window manager gives itself on its check window.
    std::optional<std::string> windowManagerName();
    // Whether the window manager lists the hint in _NET_SUPPORTED.
    bool supports(const char* hint);
    // The part of the screen the window manager leaves to windows (_NET_WORKAREA).
    std::optional<Rect> workArea();
    std::vector<Window> clientList();
    std::optional<Window> activeWindow();
    // Whether the keyboard's input focus is on the client window or inside it:
    // where typed keys go, whatever the window manager last announced.
    bool hasInputFocus(Window client);
    // A bare top-level window of the tests' own that takes the keyboard's
    // focus when given it, mapped; destroy() ends it.
    Window mapWindow();

    // Properties; nothing when the window or the property is gone.
    std::optional<std::string> name(Window window);  // _NET_WM_NAME, UTF-8
    std::optional<long> pid(Window window);          // _NET_WM_PID
    std::optional<std::string> windowClass(Window window);  // the class part of WM_CLASS
    std::optional<FrameExtents> frameExtents(Window window);
    bool hasState(Window window, const char* state);  // in _NET_WM_STATE
    bool hasType(Window window, const char* type);    // in _NET_WM_WINDOW_TYPE
    // What the window manager lets the user do with the window (_NET_WM_ALLOWED_ACTIONS), by name.
    std::vector<std::string> allowedActions(Window window);

    // Geometry in screen coordinates: the client window, and with the frame
    // the window manager put around it.
    std::optional<Rect> clientRect(Window window);
    std::optional<Rect> outerRect(Window window);
    // The program's open popup menus: mapped override-redirect windows typed as menus.
    std::vector<Rect> popupMenus();
    // True while some client holds the keyboard grabbed, as an open menu does
    // until it has quite finished closing.
    bool keyboardGrabbed();
    // The close box of the frame around a client: the window manager's
    // button window at the right end of the title bar.
    std::optional<Rect> closeBox(Window client);

    // A wait polls only the pixels its check needs: a grab of the whole
    // screen costs the X server, and so the program, far more.
    Screenshot screenshot();
    Screenshot screenshot(const Rect& area);  // its part on the screen
    Rgb pixel(int x, int y);
    // Through the XFixes extension; nothing if the server lacks it.
    std::optional<PointerShape> pointerShape();

    // Which of the keyboard's layouts (its XKB groups, from 0) the keys type
    // with, as a layout switcher locks it.
    void lockKeyboardGroup(unsigned group);

    // Input through XTest. Keys are pressed in order and released in reverse.
    void pressKeys(const std::vector<KeySym>& keys);
    // A press and release of a mouse button (4 and 5 turn the wheel, 8 and 9
    // are the back and forward buttons) at a place, with keys held down.
    void click(int x, int y, unsigned button = Button1, const std::vector<KeySym>& heldKeys = {});
    // Presses the button at one place, moves the pointer to another in small
    // steps, as a hand would, and lets go; with the keys held down meanwhile.
    void drag(int fromX, int fromY, int toX, int toY, unsigned button, const std::vector<KeySym>& held = {});
    void movePointer(int x, int y);
    // Asks the window manager to close the window, as its close box would.
    void requestClose(Window window);
    // Asks the window manager to maximise the window or to restore it, as
    // its maximise box would.
    void requestMaximised(Window window, bool maximised);
    // Asks the window manager to minimise the window, as its minimise box
    // would, and to bring it back, as a taskbar would.
    void requestMinimised(Window window);
    void requestActive(Window window);

    // A panel's window along the whole top or bottom edge of the screen,
    // reserving that many rows (_NET_WM_STRUT_PARTIAL); gone once destroyed.
    enum class Edge { Top, Bottom };
    Window createDock(Edge edge, int rows);
    // Ends a window of the tests' own.
    void destroy(Window window);
    // The X server's time now, as a launcher puts it into a startup notification ID.
    Time serverTime();

private:
    Atom atom(const char* name);
    std::vector<KeyCode> keyCodes(const std::vector<KeySym>& keys);  // throws std::runtime_error
    std::optional<std::vector<unsigned char>> property(Window window, Atom name, Atom type, int& format);
    std::vector<long> cardinals(Window window, const char* name, Atom type);
    // A client message about the window to the window manager, which listens on the root window.
    void sendToWindowManager(Window window, const char* message, std::initializer_list<long> data);
    // Whether the button releases that the pointer delivers are reported to
    // this connection; awaitPointerRelease() waits for one, briefly at most.
    void watchPointerReleases(bool watch);
    void awaitPointerRelease(unsigned button);

    Display* display_;
    Window root_;
    int inputOpcode_ = 0;  // the XInput extension's, which its events carry
};

}  // namespace qelvora::e2e
