// Device contexts and the GDI objects selected into them: stock objects,
// brushes, logical palettes and their realisation in the hardware palette.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/state.h"

namespace w16 {

// Hands out handles for device contexts, palettes, brushes, pens and fonts, and writes logical
// palettes into the vga256 hardware slots. A DC is an entry of g_dcs, reused in place, while the
// other objects are heap-allocated and owned by their g_handles entry; a DC holds only their
// handles. A palette reaches the screen in two steps: SelectPalette notes it in the DC, then
// RealizePalette copies its colours into g_screen.hw, after which AnimatePalette can change them
// in place. Each change to the hardware table moves g_screen.palette_version on. The display must
// be started first, so the creating calls begin with ensure_display.
Dc g_dcs[kMaxDcs];

namespace {

// Handles of the DCs in use, so that DeleteObject can find those holding a palette without walking
// all of g_dcs.
std::vector<HDC> live_dcs;
int next_dc = 0;

Palette* palette_of(HPALETTE h) {
    return handle_object<Palette>(h, HandleKind::palette);
}

// The range runs one past DEFAULT_PALETTE because the last stock font, index 16, lies above it.
bool is_stock(HGDIOBJ h) {
    return h >= kStockBase && h <= kStockBase + DEFAULT_PALETTE + 1;
}

// Where PALETTEINDEX(i) of this DC lands on vga256 without a slow look-up.
void refresh_index_map(Dc& dc) {
    // Must run again whenever dc.palette changes, or the per-pixel path goes on using the old
    // palette's slots.
    if (g_screen.kind != DisplayKind::vga256) {
        dc.index_base = dc.index_count = 0;
        return;
    }
    Palette* p = palette_of(dc.palette);
    if (!p || dc.palette == stock_handle(DEFAULT_PALETTE)) {
        dc.index_base = 0;  // the default palette: its first ten are slots 0-9
        dc.index_count = 10;
    } else {
        dc.index_base = 10;
        // Slots 10 to 245 are free for a logical palette, which makes 236; the static colours take
        // up again at 246. A palette of 256 entries therefore maps only its first 236 here, and
        // higher indices take the slow path.
        dc.index_count = std::min<int>(static_cast<int>(p->entries.size()), 236);
    }
}

void add_stock(INT index, HandleKind kind, void* object) {
    assign_handle(stock_handle(index), kind, object);
}

// T must match the entry's kind: the object is held as a void pointer, and only the right type
// runs the right destructor (a Palette owns a vector).
template <class T>
void delete_object(HandleEntry& e) {
    delete static_cast<T*>(e.object);
    e = {};
}

}  // namespace

void create_stock_objects() {
    static const struct {
        INT index;
        COLORREF colour;
    } brushes[] = {{WHITE_BRUSH, RGB(255, 255, 255)},
                   {LTGRAY_BRUSH, RGB(192, 192, 192)},
                   {GRAY_BRUSH, RGB(128, 128, 128)},
                   {DKGRAY_BRUSH, RGB(64, 64, 64)},
                   {BLACK_BRUSH, RGB(0, 0, 0)}};
    for (const auto& b : brushes)
        add_stock(b.index, HandleKind::brush, new Brush{b.colour, false, true});
    add_stock(NULL_BRUSH, HandleKind::brush, new Brush{0, true, true});
    add_stock(WHITE_PEN, HandleKind::pen, new Pen{RGB(255, 255, 255), true});
    add_stock(BLACK_PEN, HandleKind::pen, new Pen{RGB(0, 0, 0), true});
    add_stock(8, HandleKind::pen, new Pen{0, true});  // NULL_PEN
    // Fonts carry no data beyond the stock flag; they exist so that a DC has a valid font handle
    // to hold and to give back.
    for (INT f : {10, 11, 12, 13, 14, 16}) add_stock(f, HandleKind::font, new Font{true});
    auto* def = new Palette;
    def->entries.assign(kStaticColours, kStaticColours + 20);
    add_stock(DEFAULT_PALETTE, HandleKind::palette, def);
}

void free_gdi_objects() {
    for (auto& e : g_handles) {
        switch (e.kind) {
            case HandleKind::dc:
                // A DC's entry points into g_dcs, which is not on the heap, so it is cleared and
                // never deleted.
                e = {};
                break;
            case HandleKind::palette:
                delete_object<Palette>(e);
                break;
            case HandleKind::brush:
                delete_object<Brush>(e);
                break;
            case HandleKind::pen:
                delete_object<Pen>(e);
                break;
            case HandleKind::font:
                delete_object<Font>(e);
                break;
            default:
                break;
        }
    }
    live_dcs.clear();
    for (Dc& dc : g_dcs) dc = Dc{};
    next_dc = 0;
}

HDC make_dc(HWND hwnd, int org_x, int org_y, RECT clip, const RECT* clip_client) {
    ensure_display();
    // A free entry, not the one just given back (a stale handle then names
    // nothing for a while).
    int index = -1;
    // Searches round the table from next_dc: with next_dc at 1023 and that entry live, the second
    // try looks at 0. When all 1024 are live the caller gets 0.
    for (int tries = 0; tries < kMaxDcs; ++tries) {
        const int i = (next_dc + tries) % kMaxDcs;
        if (!g_dcs[i].live) {
            index = i;
            break;
        }
    }
    if (index < 0) return 0;
    next_dc = (index + 1) % kMaxDcs;
    Dc* dc = &g_dcs[index];
    *dc = Dc{};
    dc->org_x = org_x;
    dc->org_y = org_y;
    // clip_client is in the DC's own coordinates, so org is added before the two rectangles are
    // intersected. With org_x 100, a clip of 100..300 and a clip_client of 20..50, the result is
    // 120..150, giving clip_x 20 and clip_w 30.
    if (clip_client) {
        clip.left = static_cast<INT>(std::max<int>(clip.left, dc->org_x + clip_client->left));
        clip.top = static_cast<INT>(std::max<int>(clip.top, dc->org_y + clip_client->top));
        clip.right = static_cast<INT>(std::min<int>(clip.right, dc->org_x + clip_client->right));
        clip.bottom = static_cast<INT>(std::min<int>(clip.bottom, dc->org_y + clip_client->bottom));
    }
    // Rectangles that do not meet leave right below left. Collapsing them to zero size matters
    // because clip_w and clip_h are unsigned: a negative width would become a huge one.
    if (clip.right < clip.left) clip.right = clip.left;
    if (clip.bottom < clip.top) clip.bottom = clip.top;
    dc->live = true;
    dc->hwnd = hwnd;
    dc->clip = clip;
    dc->clip_x = clip.left - dc->org_x;
    dc->clip_y = clip.top - dc->org_y;
    dc->clip_w = static_cast<unsigned>(clip.right - clip.left);
    dc->clip_h = static_cast<unsigned>(clip.bottom - clip.top);
    dc->stride = g_screen.width;
    // The index of the DC's (0, 0) in the frame buffer: on a screen 640 wide, an origin of (10, 2)
    // gives 2 * 640 + 10 = 1290.
    dc->origin = static_cast<ptrdiff_t>(dc->org_y) * dc->stride + dc->org_x;
    // A borrowed pointer into the screen's vector; resizing that vector while the DC is live would
    // leave it dangling, and stride would be out of date too.
    dc->slots = g_screen.slots.empty() ? nullptr : g_screen.slots.data();
    dc->palette = stock_handle(DEFAULT_PALETTE);
    dc->brush = stock_handle(WHITE_BRUSH);
    dc->pen = stock_handle(BLACK_PEN);
    dc->font = stock_handle(SYSTEM_FONT);
    refresh_index_map(*dc);
    const HDC h = static_cast<HDC>(kDcBase + index);
    assign_handle(h, HandleKind::dc, dc);
    live_dcs.push_back(h);
    return h;
}

void free_dc(HDC hdc) {
    Dc* dc = dc_of(hdc);
    // A handle already given back is not live, so freeing it twice does nothing.
    if (!dc) return;
    *dc = Dc{};
    release_handle(hdc);
    live_dcs.erase(std::remove(live_dcs.begin(), live_dcs.end(), hdc), live_dcs.end());
}

INT ReleaseDC(HWND, HDC hdc) {
    if (!dc_of(hdc)) return 0;
    free_dc(hdc);
    return 1;
}

BOOL DeleteDC(HDC hdc) {
    return ReleaseDC(0, hdc) ? TRUE : FALSE;
}

INT GetDeviceCaps(HDC hdc, INT index) {
    if (!dc_of(hdc)) return 0;
    const DisplayKind k = g_screen.kind;
    switch (index) {
        case HORZRES:
            return static_cast<INT>(g_screen.width);
        case VERTRES:
            return static_cast<INT>(g_screen.height);
        case BITSPIXEL:
            // The whole depth is reported here, with PLANES at 1, so the product of the two is
            // right on every display.
            return k == DisplayKind::vga256 ? 8 : k == DisplayKind::truecolour ? 24 : 4;
        case PLANES:
            return 1;
        case NUMCOLORS:
            return k == DisplayKind::vga256 ? 20 : k == DisplayKind::truecolour ? -1 : 16;
        case RASTERCAPS:
            return k == DisplayKind::vga256 ? RC_PALETTE : 0;
        case SIZEPALETTE:
            return k == DisplayKind::vga256 ? 256 : 0;
        case NUMRESERVED:
            return k == DisplayKind::vga256 ? 20 : 0;
        case COLORRES:
            return k == DisplayKind::vga256 ? 18 : k == DisplayKind::truecolour ? 24 : 0;
        default:
            return 0;
    }
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palNumEntries < 1 || palette->palNumEntries > 256) return 0;
    ensure_display();
    auto* p = new Palette;
    // The entries are copied, so the caller may free its LOGPALETTE afterwards.
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    HPALETTE h = allocate_handle(HandleKind::palette, p);
    if (!h) delete p;
    return h;
}

// Changes only the DC; no hardware slot moves until RealizePalette. The old handle is returned so
// that the caller can put it back.
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
    Dc* dc = dc_of(hdc);
    if (!dc || !palette_of(palette)) return 0;
    HPALETTE old = dc->palette;
    dc->palette = palette;
    refresh_index_map(*dc);
    return old;
}

UINT RealizePalette(HDC hdc) {
    Dc* dc = dc_of(hdc);
    if (!dc || g_screen.kind != DisplayKind::vga256) return 0;
    Palette* p = palette_of(dc->palette);
    if (!p || dc->palette == stock_handle(DEFAULT_PALETTE)) return 0;
    // The palette takes slots 10 .. 9 + n in order; the static colours stay.
    const int n = std::min<int>(static_cast<int>(p->entries.size()), 236);
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        PALETTEENTRY& hw = g_screen.hw[10 + i];
        const PALETTEENTRY& e = p->entries[static_cast<size_t>(i)];
        // Only the colours are compared, since the slots are stored without flags. Realising the
        // same palette again thus leaves the version alone and causes no needless redraw.
        if (hw.peRed != e.peRed || hw.peGreen != e.peGreen || hw.peBlue != e.peBlue) {
            hw = PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, 0};
            changed = true;
        }
    }
    if (changed) ++g_screen.palette_version;
    g_screen.realized = dc->palette;
    g_screen.realized_count = n;
    // Counts the entries mapped, not those that changed. A palette of 200 fills slots 10 to 209,
    // and 210 to 245 keep whatever an earlier palette put there.
    return static_cast<UINT>(n);
}

// Only checks the handle: no realisation state needs resetting, because RealizePalette compares
// every slot afresh on each call.
BOOL UnrealizeObject(HGDIOBJ object) {
    return palette_of(object) || handle_object<Brush>(object, HandleKind::brush) ? TRUE : FALSE;
}

void AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    Palette* p = palette_of(palette);
    if (!p || !entries || palette == stock_handle(DEFAULT_PALETTE)) return;
    const size_t size = p->entries.size();
    // Also keeps size - start below from wrapping round. With 200 entries, start 190 and count 20,
    // n comes to 10.
    if (start >= size) return;
    const size_t n = std::min<size_t>(count, size - start);
    // Only entries made with PC_RESERVED may change; on vga256 the hardware
    // slots of the realised palette change with them, so every pixel showing
    // them changes colour at once.
    const bool live = g_screen.kind == DisplayKind::vga256 && palette == g_screen.realized;
    // Zero when the palette is not the realised one, so the hardware step below is skipped; the
    // logical entries still change and show at the next RealizePalette.
    const size_t live_end = live ? static_cast<size_t>(g_screen.realized_count) : 0;
    PALETTEENTRY* logical = p->entries.data() + start;
    // Field by field: an entry's four bytes read as one word would put red
    // in the low byte on one CPU and in the high one on another.
    for (size_t i = 0; i < n; ++i) {
        if (logical[i].peFlags & PC_RESERVED) {
            logical[i].peRed = entries[i].peRed;
            logical[i].peGreen = entries[i].peGreen;
            logical[i].peBlue = entries[i].peBlue;
        }
    }
    bool changed = false;
    if (start < live_end) {
        // The realised slots show the logical entries, without flags.
        const size_t shown = std::min(n, live_end - start);
        // A palette of 256 entries has 236 realised: with start 230 and count 20, all 20 logical
        // entries are considered but only 6 slots, 240 to 245, are written.
        PALETTEENTRY* hw = g_screen.hw + 10 + start;
        for (size_t i = 0; i < shown; ++i)
            hw[i] = PALETTEENTRY{logical[i].peRed, logical[i].peGreen, logical[i].peBlue, 0};
        changed = shown > 0;
    }
    if (changed) ++g_screen.palette_version;
}

UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* entries) {
    if (!dc_of(hdc)) return 0;
    const PALETTEENTRY* table;
    UINT size;
    switch (g_screen.kind) {
        case DisplayKind::vga256:
            table = g_screen.hw;
            size = 256;
            break;
        case DisplayKind::vga16:
            table = kVga16Colours;
            size = 16;
            break;
        default:
            return 0;
    }
    // Without a buffer the call answers the size of the table, whatever start and count say.
    if (!entries) return size;
    if (start >= size) return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(size - start));
    std::memcpy(entries, table + start, n * sizeof(PALETTEENTRY));
    return n;
}

BOOL DeleteObject(HGDIOBJ object) {
    // Stock objects are never freed, since every new DC starts out with them; the call still
    // reports success for one that exists.
    if (is_stock(object)) return g_handles[object].kind != HandleKind::none ? TRUE : FALSE;
    HandleEntry& e = g_handles[object];
    switch (e.kind) {
        case HandleKind::palette:
            // DCs that hold it fall back to the default palette; the hardware
            // slots keep the colours it left there.
            for (HDC h : live_dcs)
                if (Dc* dc = dc_of(h); dc && dc->palette == object) {
                    dc->palette = stock_handle(DEFAULT_PALETTE);
                    refresh_index_map(*dc);
                }
            if (g_screen.realized == object) {
                // Handles can be reused: if this one stayed, a new palette given the same number
                // would pass for the realised one and AnimatePalette would write to its slots.
                g_screen.realized = 0;
                g_screen.realized_count = 0;
            }
            delete_object<Palette>(e);
            return TRUE;
        case HandleKind::brush:
            delete_object<Brush>(e);
            return TRUE;
        case HandleKind::pen:
            delete_object<Pen>(e);
            return TRUE;
        case HandleKind::font:
            delete_object<Font>(e);
            return TRUE;
        // Device contexts end up here too; they go through DeleteDC or ReleaseDC.
        default:
            return FALSE;
    }
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    ensure_display();
    auto* b = new Brush{colour, false, false};
    HBRUSH h = allocate_handle(HandleKind::brush, b);
    if (!h) delete b;
    return h;
}

HGDIOBJ GetStockObject(INT index) {
    ensure_display();
    if (index < 0 || index > DEFAULT_PALETTE + 1) return 0;
    HANDLE h = stock_handle(index);
    // Some indices in the range have no object, such as 9, and answer 0.
    return g_handles[h].kind != HandleKind::none ? h : 0;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    Dc* dc = dc_of(hdc);
    if (!dc) return 0;
    HGDIOBJ old = 0;
    // The object's kind decides which field is swapped. The DC does not take ownership, so the
    // caller still has to delete what it created.
    switch (g_handles[object].kind) {
        case HandleKind::brush:
            old = dc->brush;
            dc->brush = object;
            break;
        case HandleKind::pen:
            old = dc->pen;
            dc->pen = object;
            break;
        case HandleKind::font:
            old = dc->font;
            dc->font = object;
            break;
        default:
            break;  // palettes go through SelectPalette
    }
    return old;
}

INT SetROP2(HDC hdc, INT mode) {
    Dc* dc = dc_of(hdc);
    // Modes start at 1, so a return of 0 can only mean failure.
    if (!dc || mode < 1 || mode > 16) return 0;
    INT old = dc->rop2;
    dc->rop2 = mode;
    return old;
}

}  // namespace w16
