/*
 * Opens an X11 window at the size of the runtime's screen and runs a single-threaded loop that
 * handles queued events, moves the runtime's clock on by the real time passed and sleeps until the
 * next step. Drawing goes through three stages: the renderer fills a canvas, its pixels are
 * repacked for the display's visual into a frame, and the frame is sent to the window. A message
 * box raised by the logic enters a nested loop from inside the runtime's call, so that call
 * returns only once the box is answered or the window is quitting. Both loops share the quit flag
 * and the count of milliseconds already ticked.
 */
#include "sim/render/window.h"

#include <poll.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/render/font.h"
#include "sim/render/helpers.h"
#include "sim/render/render.h"
#include "sim/runtime/runtime.h"
#include "sim/runtime/sim_host.h"

// Xlib last: its macros (Bool, True, None, Status) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace vestrano::sim {

namespace {

using Clock = std::chrono::steady_clock;

// How often the clock moves on: often enough for the 500 ms timer and the header's seconds,
// seldom enough that redrawing the whole screen stays cheap.
constexpr int64_t kStepMs = 250;

int64_t since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The zero case is separate because countr_zero would give the full width of the type, which is no
// valid shift.
int lowestBit(unsigned long mask) { return mask ? std::countr_zero(mask) : 0; }

// One channel of 0xAARRGGBB into the position and width a visual's mask gives it.
unsigned long place(uint32_t value8, unsigned long mask) {
  if (!mask) return 0;
  // For mask 0xF800 the shift is 11 and bits is 5, so value 0xFF becomes 0xFF >> 3 = 31 and lands
  // as 0xF800. With an 8-bit channel the value only moves into position.
  const int shift = lowestBit(mask);
  const int bits = std::popcount(mask);
  const unsigned long v = bits >= 8 ? static_cast<unsigned long>(value8) << (bits - 8)
                                    : static_cast<unsigned long>(value8) >> (8 - bits);
  return (v << shift) & mask;
}

// Owns the X connection and everything made on it. open() must succeed before run(), and the
// runtime and options are held by reference, so both must outlive the object.
class Window {
 public:
  Window(SimRuntime& runtime, const WindowOptions& options)
      : runtime_(runtime),
        options_(options),
        width_(runtime.screen().width),
        height_(runtime.screen().height) {}
  ~Window() { close(); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Nothing but a message on failure.
  std::optional<std::string> open() {
    // A failure at any step simply returns: the destructor's close() releases whatever had been
    // created by then.
    display_ = XOpenDisplay(nullptr);
    if (!display_) {
      const char* name = XDisplayName(nullptr);
      return std::string("cannot open display \"") + (name ? name : "") + "\"";
    }
    const int screen = DefaultScreen(display_);
    XVisualInfo info{};
    if (!XMatchVisualInfo(display_, screen, 24, TrueColor, &info))
      return std::string("the display has no 24-bit TrueColor visual");
    visual_ = info.visual;
    depth_ = info.depth;
    const ::Window root = RootWindow(display_, screen);
    colormap_ = XCreateColormap(display_, root, visual_, AllocNone);
    XSetWindowAttributes attributes{};
    // The chosen visual may differ from the root window's, so the window needs its own colormap
    // and an explicit border pixel; inheriting them would make XCreateWindow fail with BadMatch.
    attributes.colormap = colormap_;
    attributes.background_pixel = 0;
    attributes.border_pixel = 0;
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask;
    window_ = XCreateWindow(display_, root, 0, 0, static_cast<unsigned>(width_),
                            static_cast<unsigned>(height_), 0, depth_, InputOutput, visual_,
                            CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    const std::string title = "Vestrano " + std::to_string(width_) + " x " + std::to_string(height_);
    XStoreName(display_, window_, title.c_str());
    // The panel's screen has one size: the window manager should not offer another.
    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
      hints->flags = PMinSize | PMaxSize;
      hints->min_width = hints->max_width = width_;
      hints->min_height = hints->max_height = height_;
      XSetWMNormalHints(display_, window_, hints);
      XFree(hints);
    }
    // With this protocol the window manager's close button arrives as a ClientMessage; without it
    // the connection would be cut instead.
    deleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", 0);
    XSetWMProtocols(display_, window_, &deleteWindow_, 1);
    gc_ = XCreateGC(display_, window_, 0, nullptr);

    // Must have its final size before XCreateImage, which keeps the raw pointer; resizing it later
    // would leave the image pointing at freed memory.
    frame_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
    image_ = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                          reinterpret_cast<char*>(frame_.data()), static_cast<unsigned>(width_),
                          static_cast<unsigned>(height_), 32, 0);
    // draw() writes one uint32_t for each pixel, so any other pixel size would not match the
    // frame's layout.
    if (!image_ || image_->bits_per_pixel != 32)
      return std::string("cannot make a 32-bit image for the display");
    // The frame is written in this machine's order; Xlib swaps if the server's differs.
    image_->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    XMapWindow(display_, window_);
    XFlush(display_);
    return std::nullopt;
  }

  int run() {
    start_ = Clock::now();
    ticked_ = 0;
    std::function<void(const Text&)> previous = runtime_.host().operatorHook;
    // The hook captures this, so the previous one is put back on the normal and the throwing path
    // alike, before the window goes away.
    runtime_.host().operatorHook = [this](const Text& text) noexcept { modal(text); };
    try {
      draw();
      while (!quit_) {
        events(nullptr);
        if (quit_) break;
        if (since(start_) - ticked_ >= kStepMs) tick();
        waitForEvents(nextWake());
      }
    } catch (...) {
      runtime_.host().operatorHook = previous;
      throw;
    }
    runtime_.host().operatorHook = previous;
    return 0;
  }

 private:
  void close() {
    if (image_) {
      // XDestroyImage would otherwise free the vector's memory.
      image_->data = nullptr;  // the frame is ours
      XDestroyImage(image_);
      image_ = nullptr;
    }
    if (!display_) return;
    if (gc_) XFreeGC(display_, gc_);
    if (window_) XDestroyWindow(display_, window_);
    if (colormap_) XFreeColormap(display_, colormap_);
    XCloseDisplay(display_);
    display_ = nullptr;
  }

  bool timeUp() const { return options_.quitAfterMs > 0 && since(start_) >= options_.quitAfterMs; }

  // With ticked_ at 1000 and 1100 ms elapsed, the wait is 150 ms; if quitAfterMs is 1180, it
  // shrinks to 80. An overdue step gives 0.
  int64_t nextWake() const {
    int64_t wait = std::max<int64_t>(0, ticked_ + kStepMs - since(start_));
    if (options_.quitAfterMs > 0)
      wait = std::min(wait, std::max<int64_t>(0, options_.quitAfterMs - since(start_)));
    return wait;
  }

  void tick() {
    const int64_t now = since(start_);
    if (options_.beforeTick) options_.beforeTick();
    if (options_.advance)
      options_.advance(now - ticked_);
    else
      runtime_.advance(now - ticked_);
    // If now was 1000 and a box stayed open until 6000, modal() has set 6000; writing 1000 back
    // would replay those five seconds in the next step.
    ticked_ = std::max(ticked_, now);  // a message box on the way has moved it on already
    draw();
    if (options_.title) XStoreName(display_, window_, options_.title().c_str());
  }

  void waitForEvents(int64_t milliseconds) {
    XFlush(display_);
    // Events Xlib has already read into its own queue no longer show on the socket, so poll would
    // sleep past them.
    if (XPending(display_) > 0) return;
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::clamp<int64_t>(milliseconds, 0, kStepMs)));
    if (timeUp()) quit_ = true;
  }

  // Handles what is queued. In a message box (box given) only OK, Enter and closing count, and a
  // click on OK ends the box.
  void events(bool* boxDone) {
    while (XPending(display_) > 0) {
      XEvent e;
      XNextEvent(display_, &e);
      switch (e.type) {
        case Expose:
          // A count above zero means more expose events follow; the finished frame is sent once,
          // at the last, without rendering again.
          if (e.xexpose.count == 0) put();
          break;
        case ClientMessage:
          if (static_cast<Atom>(e.xclient.data.l[0]) == deleteWindow_) quit_ = true;
          break;
        case DestroyNotify:
          quit_ = true;
          break;
        case KeyPress: {
          const KeySym key = XLookupKeysym(&e.xkey, 0);
          // Escape quits the whole window, even while a box is open.
          if (key == XK_Escape) quit_ = true;
          if (boxDone && (key == XK_Return || key == XK_KP_Enter)) *boxDone = true;
          break;
        }
        case ButtonPress:
          if (e.xbutton.button != Button1) break;
          if (boxDone) {
            const Rect ok = messageBoxOkButton(width_, height_);
            const int x = e.xbutton.x, y = e.xbutton.y;
            if (x >= ok.left && x < ok.right() && y >= ok.top && y < ok.bottom()) *boxDone = true;
          } else if (const auto hit = footerHitAt(runtime_, e.xbutton.x, e.xbutton.y)) {
            runtime_.click(hit->page, hit->key);
            draw();
          }
          break;
        default:
          break;
      }
      // Stops at once and leaves later events queued, so input after the box's answer is handled
      // by the outer loop.
      if (quit_ || (boxDone && *boxDone)) return;
    }
  }

  // The logic waits in its message box; the clock stands still meanwhile, and the time spent in
  // the box is not replayed afterwards as a burst of ticks.
  void modal(const Text& text) noexcept {
    // The hook is noexcept and called from within the runtime, so an exception is reported here
    // and turned into quitting rather than passing through the logic.
    try {
      bool done = false;
      draw(&text);
      while (!done && !quit_) {
        events(&done);
        if (done || quit_) break;
        if (timeUp()) quit_ = true;
        waitForEvents(options_.quitAfterMs > 0 ? options_.quitAfterMs - since(start_) : kStepMs);
      }
      // Counts the time in the box as already ticked.
      ticked_ = since(start_);
      draw();
    } catch (const std::exception& e) {
      std::cerr << "vestrano-sim: message box: " << e.what() << "\n";
      quit_ = true;
    }
  }

  // Renders and sends a full frame. The canvas and frame_ must hold the same number of pixels,
  // which follows from both having the runtime's screen size.
  void draw(const Text* messageBox = nullptr) {
    RenderOptions render;
    render.texts = options_.texts;
    render.messageBox = messageBox;
    if (!font_) font_ = std::make_unique<Font>();
    render.font = font_.get();
    render.helpers = &helpers_;
    renderScreen(runtime_, canvas_, render);
    const Visual& v = *visual_;
    const auto& pixels = canvas_.pixels();
    for (size_t i = 0; i < pixels.size(); ++i) {
      const uint32_t p = pixels[i];
      frame_[i] = static_cast<uint32_t>(place(p >> 16 & 0xFFu, v.red_mask) |
                                        place(p >> 8 & 0xFFu, v.green_mask) | place(p & 0xFFu, v.blue_mask));
    }
    put();
  }

  void put() {
    XPutImage(display_, window_, gc_, image_, 0, 0, 0, 0, static_cast<unsigned>(width_),
              static_cast<unsigned>(height_));
    XFlush(display_);
  }

  SimRuntime& runtime_;
  const WindowOptions& options_;
  const int32_t width_;
  const int32_t height_;
  Display* display_ = nullptr;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  Colormap colormap_ = 0;
  ::Window window_ = 0;
  GC gc_ = nullptr;
  Atom deleteWindow_ = 0;
  XImage* image_ = nullptr;
  std::vector<uint32_t> frame_;
  std::unique_ptr<Font> font_;  // kept, with its glyphs, from frame to frame
  Canvas canvas_{0, 0};         // kept with its memory from frame to frame
  Helpers helpers_;             // share out the copy of the panel picture
  Clock::time_point start_;
  int64_t ticked_ = 0;  // real milliseconds the runtime's clock has been moved by
  bool quit_ = false;
};

}  // namespace

// Tests by really connecting, then drops the connection; runWindow opens its own.
bool displayAvailable() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XCloseDisplay(display);
  return true;
}

int runWindow(SimRuntime& runtime, const WindowOptions& options) {
  const SimScreen screen = runtime.screen();
  // Checked before the window exists, because negative sizes would turn into huge unsigned ones in
  // open().
  if (screen.width <= 0 || screen.height <= 0) {
    std::cerr << "vestrano-sim: window size " << screen.width << " x " << screen.height << "\n";
    return 1;
  }
  try {
    Window window(runtime, options);
    if (const auto failure = window.open()) {
      std::cerr << "vestrano-sim: " << *failure << "\n";
      return 1;
    }
    return window.run();
  } catch (const std::exception& e) {
    std::cerr << "vestrano-sim: window: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace vestrano::sim
