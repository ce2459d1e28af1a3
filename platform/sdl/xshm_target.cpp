#include "platform/sdl/xshm_target.h"

#include <SDL_syswm.h>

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

struct XShmTarget::X {
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool attached = false;
    unsigned long last_put = 0;  // request number of the last update; 0: none
};

namespace {

bool shift_of(unsigned long mask, int* shift) {
    if (mask == 0) return false;
    int s = 0;
    while (((mask >> s) & 1u) == 0) ++s;
    if ((mask >> s) != 0xFFu) return false;
    *shift = s;
    return true;
}

// Attaching fails on a server that cannot reach our memory (over the
// network); that must not end the program through the default handler.
bool attach_failed = false;
int note_failure(Display*, XErrorEvent*) {
    attach_failed = true;
    return 0;
}

}  // namespace

std::unique_ptr<XShmTarget> XShmTarget::make(SDL_Window* window) {
    if (window == nullptr) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    auto x = std::make_unique<X>();
    x->display = info.info.x11.display;
    x->window = info.info.x11.window;
    if (!XShmQueryExtension(x->display)) return nullptr;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x->display, x->window, &attributes)) return nullptr;
    Visual* visual = attributes.visual;
    if (visual == nullptr || (visual->c_class != TrueColor && visual->c_class != DirectColor))
        return nullptr;
    PixelLayout layout;
    if (!shift_of(visual->red_mask, &layout.red_shift) ||
        !shift_of(visual->green_mask, &layout.green_shift) ||
        !shift_of(visual->blue_mask, &layout.blue_shift))
        return nullptr;
    x->visual = visual;
    x->depth = attributes.depth;
    x->gc = XCreateGC(x->display, x->window, 0, nullptr);
    if (x->gc == nullptr) return nullptr;
    std::unique_ptr<XShmTarget> target(new XShmTarget(std::move(x)));
    target->layout_ = layout;
    return target;
}

XShmTarget::XShmTarget(std::unique_ptr<X> x) : x_(std::move(x)) {}

XShmTarget::~XShmTarget() {
    release();
    if (x_->gc != nullptr) XFreeGC(x_->display, x_->gc);
    XFlush(x_->display);
}

void XShmTarget::release() {
    X& x = *x_;
    if (x.image == nullptr) return;
    if (x.attached) {
        XShmDetach(x.display, &x.segment);
        XSync(x.display, False);  // the server lets go before the memory goes
    }
    shmdt(x.segment.shmaddr);
    x.image->data = nullptr;
    XDestroyImage(x.image);
    x.image = nullptr;
    x.attached = false;
    x.last_put = 0;
    width_ = height_ = 0;
}

bool XShmTarget::resize(int width, int height) {
    if (x_->image != nullptr && width == width_ && height == height_) return true;
    release();
    if (width <= 0 || height <= 0) return false;
    X& x = *x_;
    x.image =
        XShmCreateImage(x.display, x.visual, static_cast<unsigned>(x.depth), ZPixmap, nullptr,
                        &x.segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (x.image == nullptr) return false;
    if (x.image->bits_per_pixel != 32) {
        XDestroyImage(x.image);
        x.image = nullptr;
        return false;
    }
    const size_t bytes = static_cast<size_t>(x.image->bytes_per_line) * static_cast<size_t>(height);
    x.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* memory =
        x.segment.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(x.segment.shmid, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        if (x.segment.shmid >= 0) shmctl(x.segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(x.image);
        x.image = nullptr;
        return false;
    }
    x.segment.shmaddr = x.image->data = static_cast<char*>(memory);
    x.segment.readOnly = False;
    XSync(x.display, False);
    attach_failed = false;
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(note_failure);
    const bool attached = XShmAttach(x.display, &x.segment) != 0;
    XSync(x.display, False);
    XSetErrorHandler(previous);
    // Gone with the last user: the server's attachment keeps it meanwhile.
    shmctl(x.segment.shmid, IPC_RMID, nullptr);
    x.attached = attached && !attach_failed;
    width_ = width;
    height_ = height;
    if (!x.attached) {
        release();
        return false;
    }
    std::memset(x.image->data, 0, bytes);
    return true;
}

void XShmTarget::wait_copied() {
    X& x = *x_;
    if (x.last_put == 0) return;
    XLockDisplay(x.display);
    const bool copied = LastKnownRequestProcessed(x.display) >= x.last_put;
    XUnlockDisplay(x.display);
    if (!copied) XSync(x.display, False);
    x.last_put = 0;
}

void XShmTarget::put(const SDL_Rect& rect) {
    X& x = *x_;
    if (x.image == nullptr || rect.w <= 0 || rect.h <= 0) return;
    XLockDisplay(x.display);
    x.last_put = NextRequest(x.display);
    XShmPutImage(x.display, x.window, x.gc, x.image, rect.x, rect.y, rect.x, rect.y,
                 static_cast<unsigned>(rect.w), static_cast<unsigned>(rect.h), True);
    XFlush(x.display);
    XUnlockDisplay(x.display);
}

uint8_t* XShmTarget::pixels() const {
    return x_->image ? reinterpret_cast<uint8_t*>(x_->image->data) : nullptr;
}

int XShmTarget::pitch() const {
    return x_->image ? x_->image->bytes_per_line : 0;
}

#else  // no X11 in this SDL

struct XShmTarget::X {};
std::unique_ptr<XShmTarget> XShmTarget::make(SDL_Window*) {
    return nullptr;
}
XShmTarget::XShmTarget(std::unique_ptr<X> x) : x_(std::move(x)) {}
XShmTarget::~XShmTarget() = default;
void XShmTarget::release() {}
bool XShmTarget::resize(int, int) {
    return false;
}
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
