#include "x_connection.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>
#include <tuple>

namespace qelvora::e2e {

namespace {

constexpr std::chrono::milliseconds kPointerRest{30};

// Windows come and go while the tests look at them: a request about a window
// that has just gone is answered with an error, which only means "gone".
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

int channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1UL) == 0) ++shift;
    const unsigned long maximum = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / maximum);
}

}  // namespace

bool operator==(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool operator==(const Rgb& a, const Rgb& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

std::ostream& operator<<(std::ostream& out, const Rect& rect) {
    return out << "(" << rect.x << ", " << rect.y << ") " << rect.width << " x " << rect.height;
}

std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
    return out << "(" << colour.red << ", " << colour.green << ", " << colour.blue << ")";
}

bool near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

double luminance(const Rgb& colour) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
}

double contrast(const Rgb& a, const Rgb& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb backgroundOf(const Screenshot& shot, const Rect& area) {
    std::map<std::tuple<int, int, int>, int> counts;
    for (int y = area.y; y < area.bottom(); ++y) {
        for (int column = area.x; column < area.right(); ++column) {
            const Rgb pixel = shot.at(column, y);
            ++counts[{pixel.red, pixel.green, pixel.blue}];
        }
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    const auto [red, green, blue] = most->first;
    return Rgb{red, green, blue};
}

Rgb textOf(const Screenshot& shot, const Rect& area, const Rgb& background) {
    Rgb text = background;
    for (int y = area.y; y < area.bottom(); ++y) {
        for (int column = area.x; column < area.right(); ++column) {
            if (contrast(shot.at(column, y), background) > contrast(text, background)) text = shot.at(column, y);
        }
    }
    return text;
}

Screenshot::Screenshot(const Rect& area, std::vector<Rgb> pixels) : area_(area), pixels_(std::move(pixels)) {}

std::optional<Rect> Screenshot::boundingBoxOf(const Rgb& colour, int tolerance,
                                              const std::optional<Rect>& within) const {
    const Rect area = within.value_or(area_);
    int left = area_.right(), top = area_.bottom(), right = -1, bottom = -1;
    for (int y = std::max(area.y, area_.y); y < std::min(area.bottom(), area_.bottom()); ++y) {
        for (int x = std::max(area.x, area_.x); x < std::min(area.right(), area_.right()); ++x) {
            if (!near(at(x, y), colour, tolerance)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return std::nullopt;
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

bool Screenshot::operator==(const Screenshot& other) const {
    return area_ == other.area_ && pixels_ == other.pixels_;
}

void Screenshot::save(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << area_.width << " " << area_.height << "\n255\n";
    for (const Rgb& pixel : pixels_) {
        out.put(static_cast<char>(pixel.red)).put(static_cast<char>(pixel.green)).put(static_cast<char>(pixel.blue));
    }
}

XConnection::XConnection(const std::string& displayName) : display_(XOpenDisplay(displayName.c_str())) {
    if (display_ == nullptr) throw std::runtime_error("cannot open display " + displayName);
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display_);
        throw std::runtime_error("display " + displayName + " has no XTest extension");
    }
    int firstEvent, firstError;
    // From 2.1 on a client is sent raw events while another holds a grab.
    int inputMajor = 2, inputMinor = 2;
    if (!XQueryExtension(display_, "XInputExtension", &inputOpcode_, &firstEvent, &firstError) ||
        XIQueryVersion(display_, &inputMajor, &inputMinor) != Success) {
        XCloseDisplay(display_);
        throw std::runtime_error("display " + displayName + " has no XInput 2 extension");
    }
    XSetErrorHandler(ignoreErrors);
    root_ = DefaultRootWindow(display_);
}

XConnection::~XConnection() { XCloseDisplay(display_); }

Rect XConnection::screen() const {
    const int number = DefaultScreen(display_);
    return Rect{0, 0, DisplayWidth(display_, number), DisplayHeight(display_, number)};
}

Atom XConnection::atom(const char* name) { return XInternAtom(display_, name, False); }

std::optional<std::vector<unsigned char>> XConnection::property(Window window, Atom name, Atom type, int& format) {
    Atom actualType = None;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // Long enough for any caption the tests make, 5000 characters and more.
    constexpr long kMaxLength = 1L << 20;
    if (XGetWindowProperty(display_, window, name, 0, kMaxLength, False, type, &actualType, &format, &count, &remaining,
                           &data) != Success) {
        return std::nullopt;
    }
    if (actualType != type || data == nullptr) {
        if (data) XFree(data);
        return std::nullopt;
    }
    // Items of format 32 are held in longs on the client side.
    const std::size_t itemSize = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
    std::vector<unsigned char> bytes(data, data + count * itemSize);
    XFree(data);
    return bytes;
}

std::vector<long> XConnection::cardinals(Window window, const char* name, Atom type) {
    int format = 0;
    const std::optional<std::vector<unsigned char>> bytes = property(window, atom(name), type, format);
    if (!bytes || format != 32) return {};
    std::vector<long> values(bytes->size() / sizeof(long));
    std::copy(bytes->begin(), bytes->end(), reinterpret_cast<unsigned char*>(values.data()));
    return values;
}

bool XConnection::windowManagerRuns() {
    const std::vector<long> check = cardinals(root_, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.empty()) return false;
    // The check window names itself once the window manager has set it up.
    const std::vector<long> self = cardinals(static_cast<Window>(check[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return !self.empty() && self[0] == check[0];
}

std::optional<std::string> XConnection::windowManagerName() {
    const std::vector<long> check = cardinals(root_, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.empty()) return std::nullopt;
    return name(static_cast<Window>(check[0]));
}

bool XConnection::supports(const char* hint) {
    const std::vector<long> hints = cardinals(root_, "_NET_SUPPORTED", XA_ATOM);
    return std::find(hints.begin(), hints.end(), static_cast<long>(atom(hint))) != hints.end();
}

std::optional<Rect> XConnection::workArea() {
    const std::vector<long> values = cardinals(root_, "_NET_WORKAREA", XA_CARDINAL);
    if (values.size() < 4) return std::nullopt;
    return Rect{static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                static_cast<int>(values[3])};
}

std::vector<Window> XConnection::clientList() {
    std::vector<Window> windows;
    for (long value : cardinals(root_, "_NET_CLIENT_LIST", XA_WINDOW)) windows.push_back(static_cast<Window>(value));
    return windows;
}

std::optional<Window> XConnection::activeWindow() {
    const std::vector<long> values = cardinals(root_, "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (values.empty() || values[0] == None) return std::nullopt;
    return static_cast<Window>(values[0]);
}

bool XConnection::hasInputFocus(Window client) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    while (focus != None && focus != PointerRoot && focus != root_) {
        if (focus == client) return true;
        Window rootOfTree, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, focus, &rootOfTree, &parent, &children, &count)) return false;
        if (children) XFree(children);
        focus = parent;
    }
    return false;
}

Window XConnection::mapWindow() {
    const Window window = XCreateSimpleWindow(display_, root_, 0, 0, 100, 100, 0, 0, 0);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display_, window, &hints);
    XMapWindow(display_, window);
    XSync(display_, False);
    return window;
}

std::optional<std::string> XConnection::name(Window window) {
    int format = 0;
    const std::optional<std::vector<unsigned char>> bytes =
        property(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), format);
    if (!bytes || format != 8) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::optional<std::string> XConnection::windowClass(Window window) {
    int format = 0;
    const std::optional<std::vector<unsigned char>> bytes = property(window, XA_WM_CLASS, XA_STRING, format);
    if (!bytes || format != 8) return std::nullopt;
    // The instance name, then the class name, each ended by a zero byte.
    const auto instanceEnd = std::find(bytes->begin(), bytes->end(), '\0');
    if (instanceEnd == bytes->end()) return std::nullopt;
    return std::string(instanceEnd + 1, std::find(instanceEnd + 1, bytes->end(), '\0'));
}

std::optional<long> XConnection::pid(Window window) {
    const std::vector<long> values = cardinals(window, "_NET_WM_PID", XA_CARDINAL);
    if (values.empty()) return std::nullopt;
    return values[0];
}

std::optional<FrameExtents> XConnection::frameExtents(Window window) {
    const std::vector<long> values = cardinals(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (values.size() != 4) return std::nullopt;
    return FrameExtents{static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                        static_cast<int>(values[3])};
}

bool XConnection::hasState(Window window, const char* state) {
    const std::vector<long> states = cardinals(window, "_NET_WM_STATE", XA_ATOM);
    return std::find(states.begin(), states.end(), static_cast<long>(atom(state))) != states.end();
}

bool XConnection::hasType(Window window, const char* type) {
    const std::vector<long> types = cardinals(window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
    return std::find(types.begin(), types.end(), static_cast<long>(atom(type))) != types.end();
}

std::vector<std::string> XConnection::allowedActions(Window window) {
    std::vector<std::string> names;
    for (long action : cardinals(window, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM)) {
        char* name = XGetAtomName(display_, static_cast<Atom>(action));
        if (name == nullptr) continue;
        names.emplace_back(name);
        XFree(name);
    }
    return names;
}

std::optional<Rect> XConnection::clientRect(Window window) {
    Window rootOfWindow, child;
    int x, y, screenX, screenY;
    unsigned int width, height, border, depth;
    if (!XGetGeometry(display_, window, &rootOfWindow, &x, &y, &width, &height, &border, &depth)) return std::nullopt;
    if (!XTranslateCoordinates(display_, window, root_, 0, 0, &screenX, &screenY, &child)) return std::nullopt;
    return Rect{screenX, screenY, static_cast<int>(width), static_cast<int>(height)};
}

std::optional<Rect> XConnection::outerRect(Window window) {
    const std::optional<Rect> client = clientRect(window);
    const std::optional<FrameExtents> frame = frameExtents(window);
    if (!client || !frame) return std::nullopt;
    return Rect{client->x - frame->left, client->y - frame->top, client->width + frame->left + frame->right,
                client->height + frame->top + frame->bottom};
}

std::vector<Rect> XConnection::popupMenus() {
    Window rootOfTree, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Rect> menus;
    if (!XQueryTree(display_, root_, &rootOfTree, &parent, &children, &count)) return menus;
    const std::vector<long> menuTypes{static_cast<long>(atom("_NET_WM_WINDOW_TYPE_POPUP_MENU")),
                                      static_cast<long>(atom("_NET_WM_WINDOW_TYPE_DROPDOWN_MENU")),
                                      static_cast<long>(atom("_NET_WM_WINDOW_TYPE_MENU"))};
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, children[i], &attributes)) continue;
        if (!attributes.override_redirect || attributes.map_state != IsViewable) continue;
        const std::vector<long> types = cardinals(children[i], "_NET_WM_WINDOW_TYPE", XA_ATOM);
        const bool isMenu = std::any_of(types.begin(), types.end(), [&](long type) {
            return std::find(menuTypes.begin(), menuTypes.end(), type) != menuTypes.end();
        });
        if (isMenu) menus.push_back(Rect{attributes.x, attributes.y, attributes.width, attributes.height});
    }
    if (children) XFree(children);
    return menus;
}

bool XConnection::keyboardGrabbed() {
    const int result = XGrabKeyboard(display_, root_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (result == GrabSuccess) XUngrabKeyboard(display_, CurrentTime);
    XSync(display_, False);
    return result == AlreadyGrabbed;
}

std::optional<Rect> XConnection::closeBox(Window client) {
    const std::optional<FrameExtents> extents = frameExtents(client);
    if (!extents) return std::nullopt;
    // The frame is the client's ancestor just below the root.
    Window frame = client;
    for (;;) {
        Window rootOfTree, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, frame, &rootOfTree, &parent, &children, &count)) return std::nullopt;
        if (children) XFree(children);
        if (parent == root_) break;
        frame = parent;
    }
    const std::optional<Rect> frameRect = clientRect(frame);
    if (!frameRect) return std::nullopt;
    // A window manager that draws the whole frame into one window (mutter,
    // metacity, kwin) has its close box at the title bar's right end, a
    // square as tall as the bar; that window may reach past the frame it
    // draws, for shadows and grips, so the frame is the one it tells.
    const std::optional<Rect> drawn = outerRect(client);
    if (!drawn) return std::nullopt;
    const auto drawnBox = Rect{drawn->right() - extents->top, drawn->y, extents->top, extents->top};
    // Of the buttons in the title bar, the right-most.
    std::optional<Rect> best;
    std::vector<Window> pending{frame};
    while (!pending.empty()) {
        const Window window = pending.back();
        pending.pop_back();
        Window rootOfTree, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, window, &rootOfTree, &parent, &children, &count)) continue;
        for (unsigned int i = 0; i < count; ++i) {
            if (children[i] == client) continue;
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable) {
                continue;
            }
            pending.push_back(children[i]);
            const std::optional<Rect> rect = clientRect(children[i]);
            // Buttons are square; the grips at the title bar's ends are not.
            if (!rect || rect->width < 6 || rect->width != rect->height || rect->height > extents->top ||
                rect->bottom() > frameRect->y + extents->top) {
                continue;
            }
            if (!best || rect->right() > best->right()) best = rect;
        }
        if (children) XFree(children);
    }
    if (!best && extents->top > 0) return drawnBox;
    return best;
}

Screenshot XConnection::screenshot() { return screenshot(screen()); }

Rgb XConnection::pixel(int x, int y) { return screenshot(Rect{x, y, 1, 1}).at(x, y); }

Screenshot XConnection::screenshot(const Rect& wanted) {
    // The server refuses a request for pixels off the screen.
    const Rect whole = screen();
    const int left = std::clamp(wanted.x, 0, whole.width), top = std::clamp(wanted.y, 0, whole.height);
    const Rect area{left, top, std::clamp(wanted.right(), left, whole.width) - left,
                    std::clamp(wanted.bottom(), top, whole.height) - top};
    if (area.width == 0 || area.height == 0) return Screenshot(area, {});
    XImage* image = XGetImage(display_, root_, area.x, area.y, static_cast<unsigned int>(area.width),
                              static_cast<unsigned int>(area.height), AllPlanes, ZPixmap);
    if (image == nullptr) throw std::runtime_error("cannot read the screen's pixels");
    std::vector<Rgb> pixels;
    pixels.reserve(static_cast<std::size_t>(area.width) * area.height);
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            pixels.push_back(Rgb{channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                                 channel(pixel, image->blue_mask)});
        }
    }
    XDestroyImage(image);
    return Screenshot(area, std::move(pixels));
}

std::vector<KeyCode> XConnection::keyCodes(const std::vector<KeySym>& keys) {
    std::vector<KeyCode> codes;
    for (KeySym key : keys) {
        const KeyCode code = XKeysymToKeycode(display_, key);
        if (code == 0) throw std::runtime_error("no key on this keyboard for keysym " + std::to_string(key));
        codes.push_back(code);
    }
    return codes;
}

void XConnection::lockKeyboardGroup(unsigned group) {
    if (!XkbLockGroup(display_, XkbUseCoreKbd, group)) throw std::runtime_error("the display has no XKB extension");
    XSync(display_, False);
}

void XConnection::pressKeys(const std::vector<KeySym>& keys) {
    const std::vector<KeyCode> codes = keyCodes(keys);
    for (KeyCode code : codes) XTestFakeKeyEvent(display_, code, True, CurrentTime);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        XTestFakeKeyEvent(display_, *code, False, CurrentTime);
    XSync(display_, False);
}

std::optional<PointerShape> XConnection::pointerShape() {
    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(display_, &eventBase, &errorBase)) return std::nullopt;
    XFixesCursorImage* image = XFixesGetCursorImage(display_);
    if (image == nullptr) return std::nullopt;
    const PointerShape shape{image->width, image->height, image->xhot, image->yhot};
    XFree(image);
    return shape;
}

void XConnection::movePointer(int x, int y) {
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XSync(display_, False);
}

// A window manager that gives the focus on a click (xfwm4) grabs the button
// on a window and holds the pointer's events back until it lets them go on
// to the window; only then are they stamped with the keys held, while the
// keyboard's events went straight on. The keys are let go once the pointer
// has delivered the button's release, as a hand is still on them then.
void XConnection::click(int x, int y, unsigned button, const std::vector<KeySym>& heldKeys) {
    const std::vector<KeyCode> held = keyCodes(heldKeys);
    watchPointerReleases(true);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    // A user's pointer comes to rest on what it clicks. Pressed in the same
    // instant as the pointer arrived, mutter's close box missed about one
    // click in five on a loaded machine; after a rest, none in 40 runs.
    XSync(display_, False);
    std::this_thread::sleep_for(kPointerRest);
    for (KeyCode code : held) XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XFlush(display_);
    awaitPointerRelease(button);
    watchPointerReleases(false);
    for (auto code = held.rbegin(); code != held.rend(); ++code) XTestFakeKeyEvent(display_, *code, False, CurrentTime);
    XSync(display_, False);
}

// The master pointer's raw events come as it delivers its events, after
// any grab that held them back; those of the XTest device come at once.
void XConnection::watchPointerReleases(bool watch) {
    unsigned char bits[XIMaskLen(XI_RawButtonRelease)] = {};
    if (watch) XISetMask(bits, XI_RawButtonRelease);
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(display_, root_, &mask, 1);
    XSync(display_, False);
    if (!watch) {
        XEvent event;
        while (XCheckTypedEvent(display_, GenericEvent, &event)) {
        }
    }
}

void XConnection::awaitPointerRelease(unsigned button) {
    // A grab that a window manager keeps for longer is an action of its own,
    // such as a move, which no click of these tests starts.
    constexpr auto kLongestHold = std::chrono::seconds(2);
    const auto deadline = std::chrono::steady_clock::now() + kLongestHold;
    while (std::chrono::steady_clock::now() < deadline) {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != GenericEvent || event.xcookie.extension != inputOpcode_) continue;
            if (!XGetEventData(display_, &event.xcookie)) continue;
            const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
            const bool released = raw->evtype == XI_RawButtonRelease && raw->detail == static_cast<int>(button);
            XFreeEventData(display_, &event.xcookie);
            if (released) return;
        }
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        poll(&connection, 1, 10);
    }
}

void XConnection::drag(int fromX, int fromY, int toX, int toY, unsigned button,
                       const std::vector<KeySym>& held) {
    constexpr int kSteps = 10;
    const std::vector<KeyCode> codes = keyCodes(held);
    for (KeyCode code : codes) XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), fromX, fromY, CurrentTime);
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XSync(display_, False);
    for (int step = 1; step <= kSteps; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        XTestFakeMotionEvent(display_, DefaultScreen(display_), fromX + (toX - fromX) * step / kSteps,
                             fromY + (toY - fromY) * step / kSteps, CurrentTime);
        XSync(display_, False);
    }
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        XTestFakeKeyEvent(display_, *code, False, CurrentTime);
    XSync(display_, False);
}

void XConnection::sendToWindowManager(Window window, const char* message, std::initializer_list<long> data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(message);
    event.xclient.format = 32;
    int index = 0;
    for (long value : data) event.xclient.data.l[index++] = value;
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display_, False);
}

// The last value of each request, 2, marks it as the user's.
void XConnection::requestMaximised(Window window, bool maximised) {
    constexpr long kRemove = 0, kAdd = 1;
    sendToWindowManager(window, "_NET_WM_STATE",
                        {maximised ? kAdd : kRemove, static_cast<long>(atom("_NET_WM_STATE_MAXIMIZED_VERT")),
                         static_cast<long>(atom("_NET_WM_STATE_MAXIMIZED_HORZ")), 2});
}

void XConnection::requestMinimised(Window window) { sendToWindowManager(window, "WM_CHANGE_STATE", {IconicState}); }

void XConnection::requestActive(Window window) {
    sendToWindowManager(window, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0});
}

Window XConnection::createDock(Edge edge, int rows) {
    const Rect whole = screen();
    const int top = edge == Edge::Top ? 0 : whole.height - rows;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
    const Window dock = XCreateWindow(display_, root_, 0, top, static_cast<unsigned>(whole.width),
                                      static_cast<unsigned>(rows), 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWBackPixel, &attributes);
    const long type = static_cast<long>(atom("_NET_WM_WINDOW_TYPE_DOCK"));
    XChangeProperty(display_, dock, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    // left, right, top, bottom, then the start and end of each on its edge.
    long strut[12] = {};
    strut[edge == Edge::Top ? 2 : 3] = rows;
    strut[edge == Edge::Top ? 9 : 11] = whole.width - 1;
    XChangeProperty(display_, dock, atom("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 12);
    XChangeProperty(display_, dock, atom("_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 4);
    XMapWindow(display_, dock);
    XSync(display_, False);
    return dock;
}

void XConnection::destroy(Window window) {
    XDestroyWindow(display_, window);
    XSync(display_, False);
}

// A property change answers with the server's time.
Time XConnection::serverTime() {
    const Window probe = XCreateSimpleWindow(display_, root_, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display_, probe, PropertyChangeMask);
    const unsigned char nothing = 0;
    XChangeProperty(display_, probe, atom("_QELVORA_TEST_TIME"), XA_CARDINAL, 8, PropModeReplace, &nothing, 1);
    XEvent event;
    XWindowEvent(display_, probe, PropertyChangeMask, &event);
    XDestroyWindow(display_, probe);
    XSync(display_, False);
    return event.xproperty.time;
}

void XConnection::requestClose(Window window) {
    // Source 2: from a pager or taskbar, that is from the user.
    sendToWindowManager(window, "_NET_CLOSE_WINDOW", {CurrentTime, 2});
}

}  // namespace qelvora::e2e
