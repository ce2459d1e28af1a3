/*
 * Draws a window's frames through an XImage, in shared memory where the server can attach it and
 * in ordinary memory for some visuals where it cannot. prepare_x_visual comes before the window
 * and may steer SDL to an 8-bit visual; make() then checks the window's actual visual and sets up
 * the drawing context and colour map. After a successful resize(), a frame is wait_copied(),
 * writing to pixels(), then put(). Without X11 in SDL, stubs take the place of all this and make()
 * gives null.
 */
#include "platform/sdl/xshm_target.h"

#include <SDL_syswm.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#endif

namespace w16::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)

// The display and window come from SDL and are not closed here; the GC, image, segment and
// `colours` are this object's to free.
struct XShmTarget::X {
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool attached = false;
    bool have_shm = false;        // the server has MIT-SHM
    unsigned long last_put = 0;   // request number of the last update; 0: none
    Colormap colours = 0;         // an indexed screen's private map
    Colormap window_colours = 0;  // the window's map before it, given back at the end
};

namespace {

// A colour's place in a direct pixel: 8 or 10 bits together.
bool shift_of(unsigned long mask, int bits, int* shift) {
    // Without a set bit the loop below would never end.
    if (mask == 0) return false;
    int s = 0;
    while (((mask >> s) & 1u) == 0) ++s;
    // The mask must be one run of exactly `bits` ones. 0xff0000 with 8 bits stops at s = 16 and
    // leaves 0xff, so the shift is 16; a 5-bit mask such as 0xf800 leaves 0x1f and fails for both
    // widths.
    if ((mask >> s) != (1ul << bits) - 1) return false;
    *shift = s;
    return true;
}

// The three colours must share one width. On false, `layout` may hold values from a failed try and
// must not be used.
bool direct_layout(const Visual* visual, PixelLayout* layout) {
    for (int bits : {8, 10}) {
        layout->bits = bits;
        if (shift_of(visual->red_mask, bits, &layout->red_shift) &&
            shift_of(visual->green_mask, bits, &layout->green_shift) &&
            shift_of(visual->blue_mask, bits, &layout->blue_shift))
            return true;
    }
    return false;
}

// An 8-bit screen whose pixels index a colour map of 256 entries that a
// program may fill.
bool indexed_visual(const Visual* visual, int depth) {
    return visual->c_class == PseudoColor && depth == 8 && visual->map_entries == 256;
}

// Attaching fails on a server that cannot reach our memory (over the
// network); that must not end the program through the default handler.
bool attach_failed = false;
// Xlib hands an error handler no pointer of ours, so the result travels through the flag, which
// resize_shared clears before the attach.
int note_failure(Display*, XErrorEvent*) {
    attach_failed = true;
    return 0;
}

}  // namespace

namespace {

const char* class_name(int c_class) {
    switch (c_class) {
        case StaticGray:
            return "StaticGray";
        case GrayScale:
            return "GrayScale";
        case StaticColor:
            return "StaticColor";
        case PseudoColor:
            return "PseudoColor";
        case TrueColor:
            return "TrueColor";
        case DirectColor:
            return "DirectColor";
        default:
            return "unknown";
    }
}

// Wider than what make() takes: a 16-bit TrueColor screen passes here, though direct_layout
// refuses it, and is left to SDL's window surface.
bool drawable_visual(const Visual* visual, int depth) {
    return indexed_visual(visual, depth) ||
           ((visual->c_class == TrueColor || visual->c_class == DirectColor) && depth >= 15);
}

}  // namespace

bool prepare_x_visual(uint64_t host, std::string* error) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return true;
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    int depth = DefaultDepth(display, screen);
    XWindowAttributes attributes;
    if (host != 0 && XGetWindowAttributes(display, static_cast<Window>(host), &attributes)) {
        visual = attributes.visual;
        depth = attributes.depth;
    } else if (host == 0 && depth == 8) {
        XVisualInfo found;
        // The default visual of an 8-bit screen may be of another class, so a PseudoColor one is
        // looked for; if there is none, the default is judged below.
        if (XMatchVisualInfo(display, screen, 8, PseudoColor, &found) &&
            indexed_visual(found.visual, 8)) {
            visual = found.visual;
            char id[32];
            std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(found.visualid));
            // SDL reads this when it creates the window, so it has no effect on a window already
            // made.
            SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, id);
        }
    }
    const bool usable = drawable_visual(visual, depth);
    if (!usable && error != nullptr) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "cannot draw on this X screen: its visual is %d-bit %s (needed: TrueColor "
                      "of 15 bits or more, or 8-bit PseudoColor)",
                      depth, class_name(visual->c_class));
        *error = text;
    }
    XCloseDisplay(display);
    return usable;
}

std::unique_ptr<XShmTarget> XShmTarget::make(SDL_Window* window) {
    if (window == nullptr) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    auto x = std::make_unique<X>();
    x->display = info.info.x11.display;
    x->window = info.info.x11.window;
    x->have_shm = XShmQueryExtension(x->display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x->display, x->window, &attributes)) return nullptr;
    Visual* visual = attributes.visual;
    if (visual == nullptr) return nullptr;
    PixelLayout layout;
    const bool indexed = indexed_visual(visual, attributes.depth);
    if (!indexed) {
        if (visual->c_class != TrueColor && visual->c_class != DirectColor) return nullptr;
        if (!direct_layout(visual, &layout)) return nullptr;
        // 8 bits a colour without shared memory: SDL's window surface
        // does as well.
        if (layout.bits == 8 && !x->have_shm) return nullptr;
    }
    x->visual = visual;
    x->depth = attributes.depth;
    x->gc = XCreateGC(x->display, x->window, 0, nullptr);
    if (x->gc == nullptr) return nullptr;
    if (indexed) {
        // A map of our own, all of it writable: the palette goes into it
        // as it is, and colour cycling is a store into the map.
        XLockDisplay(x->display);
        // AllocAll makes all 256 cells writable, as XStoreColors needs; X allows it only for
        // visuals with changeable maps, which indexed_visual has ensured.
        x->colours = XCreateColormap(x->display, x->window, visual, AllocAll);
        x->window_colours = attributes.colormap;
        XSetWindowColormap(x->display, x->window, x->colours);
        // No window manager installs it for a screen saver's window.
        XInstallColormap(x->display, x->colours);
        XFlush(x->display);
        XUnlockDisplay(x->display);
    }
    // From here on the target's destructor gives back the GC and the colour map.
    std::unique_ptr<XShmTarget> target(new XShmTarget(std::move(x)));
    target->layout_ = layout;
    target->indexed_ = indexed;
    return target;
}

XShmTarget::XShmTarget(std::unique_ptr<X> x) : x_(std::move(x)) {}

XShmTarget::~XShmTarget() {
    release();
    X& x = *x_;
    if (x.gc != nullptr) XFreeGC(x.display, x.gc);
    if (x.colours != 0) {
        // The host's window (the root, xscreensaver's) gets its own map back.
        if (x.window_colours != 0) {
            // The old map goes back before ours is freed, so the window never names a map that is
            // gone.
            XSetWindowColormap(x.display, x.window, x.window_colours);
            XInstallColormap(x.display, x.window_colours);
        }
        XFreeColormap(x.display, x.colours);
    }
    XFlush(x.display);
}

void XShmTarget::store_colours(const HostColour* map) {
    X& x = *x_;
    // Direct visuals have no map of ours: their pixels carry the colour themselves.
    if (x.colours == 0) return;
    XColor cells[256];
    // Spreads 8 bits over X's 16 so that both ends are reached: 0 stays 0, 0x80 becomes 0x8080 and
    // 0xff becomes 0xffff.
    const auto wide = [](uint8_t v) { return static_cast<unsigned short>(v * 257u); };
    for (int i = 0; i < 256; ++i) {
        cells[i].pixel = static_cast<unsigned long>(i);
        cells[i].red = wide(map[i].red);
        cells[i].green = wide(map[i].green);
        cells[i].blue = wide(map[i].blue);
        cells[i].flags = DoRed | DoGreen | DoBlue;
    }
    XLockDisplay(x.display);
    XStoreColors(x.display, x.colours, cells, 256);
    XFlush(x.display);
    XUnlockDisplay(x.display);
}

void XShmTarget::release() {
    X& x = *x_;
    if (x.image == nullptr) return;
    if (x.attached) {
        XShmDetach(x.display, &x.segment);
        XSync(x.display, False);  // the server lets go before the memory goes
        shmdt(x.segment.shmaddr);
        // The segment is no longer mapped, so the image must not keep its address into the destroy
        // below.
        x.image->data = nullptr;
    }
    XDestroyImage(x.image);  // a plain image's memory with it
    x.image = nullptr;
    x.attached = false;
    x.last_put = 0;
    width_ = height_ = 0;
}

bool XShmTarget::resize(int width, int height) {
    // The same size keeps the image and its contents. Any other drops them, so a pointer from
    // pixels() must be fetched again after a resize.
    if (x_->image != nullptr && width == width_ && height == height_) return true;
    release();
    if (width <= 0 || height <= 0) return false;
    X& x = *x_;
    if (x.have_shm && resize_shared(width, height)) return true;
    // The same rule as in make(): only indexed and 10-bit targets go on to a plain image. The
    // image is null here, so pixels() gives null.
    if (!indexed_ && layout_.bits == 8) return false;
    // No shared memory (a server over the network): a plain image, sent
    // whole with each update.
    const int bits_per_pixel = indexed_ ? 8 : 32;
    // Rows are packed: a width of 641 takes 641 bytes when indexed and 2564 otherwise.
    // XCreateImage gets the pixel size as its row padding too, which allows such rows.
    const size_t pitch = static_cast<size_t>(width) * static_cast<size_t>(bits_per_pixel / 8);
    char* memory = static_cast<char*>(std::calloc(pitch * static_cast<size_t>(height), 1));
    if (memory == nullptr) return false;
    x.image = XCreateImage(x.display, x.visual, static_cast<unsigned>(x.depth), ZPixmap, 0, memory,
                           static_cast<unsigned>(width), static_cast<unsigned>(height),
                           bits_per_pixel, static_cast<int>(pitch));
    // The image owns the memory only once it exists; until then it is ours to free.
    if (x.image == nullptr) {
        std::free(memory);
        return false;
    }
    // Our pixels are in this machine's order; Xlib reorders them for a
    // server of the other.
    x.image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    width_ = width;
    height_ = height;
    return true;
}

// Each failure undoes what was made so far and leaves the image null, so resize() can go on to a
// plain image.
bool XShmTarget::resize_shared(int width, int height) {
    X& x = *x_;
    x.image =
        XShmCreateImage(x.display, x.visual, static_cast<unsigned>(x.depth), ZPixmap, nullptr,
                        &x.segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (x.image == nullptr) return false;
    // The server chooses the pixel size: a 24-bit depth may be packed into 3 bytes, where our
    // 4-byte pixels would not fit.
    if (x.image->bits_per_pixel != (indexed_ ? 8 : 32)) {
        XDestroyImage(x.image);
        x.image = nullptr;
        return false;
    }
    const size_t bytes = static_cast<size_t>(x.image->bytes_per_line) * static_cast<size_t>(height);
    x.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* memory =
        x.segment.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(x.segment.shmid, nullptr, 0);
    // shmat reports failure as -1, not null; a failed shmget is mapped to the same value above.
    if (memory == reinterpret_cast<void*>(-1)) {
        if (x.segment.shmid >= 0) shmctl(x.segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(x.image);
        x.image = nullptr;
        return false;
    }
    x.segment.shmaddr = x.image->data = static_cast<char*>(memory);
    x.segment.readOnly = False;
    // Errors of earlier requests reach the usual handler first, so note_failure hears only of the
    // attach.
    XSync(x.display, False);
    attach_failed = false;
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(note_failure);
    const bool attached = XShmAttach(x.display, &x.segment) != 0;
    // A refusal comes back later as an X error; this round trip brings it in while note_failure is
    // still in place.
    XSync(x.display, False);
    XSetErrorHandler(previous);
    // Gone with the last user: the server's attachment keeps it meanwhile.
    shmctl(x.segment.shmid, IPC_RMID, nullptr);
    x.attached = attached && !attach_failed;
    if (!x.attached) {
        shmdt(x.segment.shmaddr);
        x.image->data = nullptr;
        XDestroyImage(x.image);
        x.image = nullptr;
        return false;
    }
    width_ = width;
    height_ = height;
    std::memset(x.image->data, 0, bytes);
    return true;
}

void XShmTarget::wait_copied() {
    X& x = *x_;
    // Plain images leave last_put at 0: XPutImage has taken the pixels by the time it returns.
    if (x.last_put == 0) return;
    XLockDisplay(x.display);
    // Xlib advances this number with whatever it reads from the server, so a completion event
    // already read saves the round trip. With last_put 500, a known 500 or more returns at once,
    // while 499 leads to XSync.
    const bool copied = LastKnownRequestProcessed(x.display) >= x.last_put;
    XUnlockDisplay(x.display);
    if (!copied) XSync(x.display, False);
    x.last_put = 0;
}

void XShmTarget::put(const SDL_Rect& rect) {
    X& x = *x_;
    // An empty rectangle sends nothing; any other is passed on unclipped and must lie within the
    // image.
    if (x.image == nullptr || rect.w <= 0 || rect.h <= 0) return;
    XLockDisplay(x.display);
    if (x.attached) {
        // Read under the display lock: a request from another thread in between would take this
        // number, and wait_copied() would wait for the wrong one.
        x.last_put = NextRequest(x.display);
        XShmPutImage(x.display, x.window, x.gc, x.image, rect.x, rect.y, rect.x, rect.y,
                     static_cast<unsigned>(rect.w), static_cast<unsigned>(rect.h), True);
    } else {
        XPutImage(x.display, x.window, x.gc, x.image, rect.x, rect.y, rect.x, rect.y,
                  static_cast<unsigned>(rect.w), static_cast<unsigned>(rect.h));
    }
    XFlush(x.display);
    XUnlockDisplay(x.display);
}

uint8_t* XShmTarget::pixels() const {
    return x_->image ? reinterpret_cast<uint8_t*>(x_->image->data) : nullptr;
}

int XShmTarget::pitch() const {
    // Step from row to row by this, not by width times pixel size, since Xlib may pad the rows of
    // a shared image.
    return x_->image ? x_->image->bytes_per_line : 0;
}

#else  // no X11 in this SDL

// Empty but complete, as the unique_ptr must be able to destroy it.
struct XShmTarget::X {};
bool prepare_x_visual(uint64_t, std::string*) {
    return true;
}
// No target is ever made in this build, so the members below exist only for the linker.
std::unique_ptr<XShmTarget> XShmTarget::make(SDL_Window*) {
    return nullptr;
}
XShmTarget::XShmTarget(std::unique_ptr<X> x) : x_(std::move(x)) {}
XShmTarget::~XShmTarget() = default;
void XShmTarget::release() {}
bool XShmTarget::resize(int, int) {
    return false;
}
bool XShmTarget::resize_shared(int, int) {
    return false;
}
void XShmTarget::store_colours(const HostColour*) {}
void XShmTarget::wait_copied() {}
void XShmTarget::put(const SDL_Rect&) {}
uint8_t* XShmTarget::pixels() const {
    return nullptr;
}
int XShmTarget::pitch() const {
    return 0;
}

#endif

}  // namespace w16::sdl
