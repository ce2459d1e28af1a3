/*
 * Wraps device contexts so that what is selected or created for drawing is undone when the wrapper
 * goes. PaintSurface remembers the first object replaced in each slot, and its destructor puts
 * those back before EndPaint gives up the context.
 */
#include "colour/surface.h"

#include <algorithm>

#include "colour/palette.h"

using namespace w16;

SolidBrush::SolidBrush(ColourValue colour, const Palette* palette) {
    COLORREF ref = colour.colour_ref;
    // Clearing the high byte turns PALETTERGB black, 0x02000000, into plain RGB 0.
    if (palette == nullptr || !palette->in_use) ref &= 0x00FFFFFFu;
    brush = CreateSolidBrush(ref);
    owned = true;
}

SolidBrush::~SolidBrush() {
    if (owned && brush != 0) DeleteObject(brush);
}

DrawSurface::~DrawSurface() {
    if (hdc != 0) DeleteDC(hdc);
}

void DrawSurface::select_palette(const Palette& palette) {
    if (!palette.in_use) return;
    // Unrealising makes the following RealizePalette map the entries afresh rather than reuse the
    // earlier mapping.
    UnrealizeObject(palette.handle);
    SelectPalette(hdc, palette.handle, FALSE);
    RealizePalette(hdc);
}

void DrawSurface::set_rop2(int16_t mode) {
    SetROP2(hdc, mode);
}

void DrawSurface::fill_rect(const RECT& rect, const SolidBrush& brush) {
    FillRect(hdc, &rect, brush.brush);
}

void DrawSurface::fill_screen(const SolidBrush& brush, int16_t width, int16_t height) {
    const RECT rect{std::min<INT>(0, width), std::min<INT>(0, height), std::max<INT>(1, width),
                    std::max<INT>(1, height)};
    fill_rect(rect, brush);
}

PaintSurface::PaintSurface(HWND hwnd) : window(hwnd) {
    hdc = BeginPaint(window, &paint);
}

PaintSurface::~PaintSurface() {
    restore_font();
    restore_object_slots();
    EndPaint(window, &paint);
    // The base destructor runs next and would call DeleteDC on a context that EndPaint has already
    // released.
    hdc = 0;
    window = 0;
}

void PaintSurface::select_font(HFONT font) {
    const HGDIOBJ old = SelectObject(hdc, font);
    // Only the first replaced font is kept, so a second selection cannot overwrite the original.
    if (saved_font == 0) saved_font = old;
}

void PaintSurface::select_object_1(HGDIOBJ object) {
    const HGDIOBJ old = SelectObject(hdc, object);
    if (saved_object_1 == 0) saved_object_1 = old;
}

void PaintSurface::select_object_2(HGDIOBJ object) {
    const HGDIOBJ old = SelectObject(hdc, object);
    if (saved_object_2 == 0) saved_object_2 = old;
}

void PaintSurface::restore_font() {
    if (saved_font == 0) return;
    // SelectObject returns the font being replaced, which can be deleted once it is out of the
    // context. The caller of select_font thus hands over the font selected last.
    DeleteObject(SelectObject(hdc, saved_font));
    saved_font = 0;
}

void PaintSurface::restore_object_slots() {
    if (saved_object_1 != 0) {
        SelectObject(hdc, saved_object_1);
        saved_object_1 = 0;
    }
    if (saved_object_2 != 0) {
        SelectObject(hdc, saved_object_2);
        saved_object_2 = 0;
    }
}

void PaintSurface::restore_objects() {
    restore_object_slots();
    restore_font();
}
