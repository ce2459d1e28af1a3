// The drawing surface: a thin wrapper around a device context, through which
// a saver draws one step inside the saver window's paint cycle, and the solid
// brush the engine clears the screen with.
//
// One paint cycle: PaintSurface surface(hwnd) (BeginPaint) -> the saver's
// step (select_palette, its drawing, restore_objects) -> the surface goes out
// of scope (EndPaint). Per-pixel drawing bypasses the wrapper and calls
// SetPixel on hdc directly.
#pragma once

#include <cstdint>

#include "colour/colour_value.h"
#include "platform/win16.h"

class Palette;

class SolidBrush {
  public:
    // Palette-relative colours are kept only while `palette` (the one the
    // drawing uses, or none) is in use; otherwise the brush is made from the
    // plain RGB colour.
    SolidBrush(ColourValue colour, const Palette* palette);
    ~SolidBrush();
    SolidBrush(const SolidBrush&) = delete;
    SolidBrush& operator=(const SolidBrush&) = delete;

    w16::HBRUSH brush = 0;
    bool owned = false;
};

class DrawSurface {
  public:
    explicit DrawSurface(w16::HDC dc = 0) : hdc(dc) {}
    // Deletes the device context if the surface still holds one.
    virtual ~DrawSurface();
    DrawSurface(const DrawSurface&) = delete;
    DrawSurface& operator=(const DrawSurface&) = delete;

    // When the palette is in use: unrealise it, select it as a foreground
    // palette and realise it, so that palette indices name today's colours.
    // Otherwise no system call at all.
    void select_palette(const Palette& palette);
    void set_rop2(int16_t mode);
    void fill_rect(const w16::RECT& rect, const SolidBrush& brush);
    // The whole screen of `width` W and `height` H: (min(0, W), min(0, H))
    // to (max(1, W), max(1, H)).
    void fill_screen(const SolidBrush& brush, int16_t width, int16_t height);
    // Puts back what selections through the surface replaced (none here).
    virtual void restore_objects() {}

    w16::HDC hdc;
};

class PaintSurface : public DrawSurface {
  public:
    // BeginPaint on the window.
    explicit PaintSurface(w16::HWND window);
    // Font slot first, then the two object slots, then EndPaint.
    ~PaintSurface() override;

    // Selections whose replaced objects the surface puts back.
    void select_font(w16::HFONT font);
    void select_object_1(w16::HGDIOBJ object);
    void select_object_2(w16::HGDIOBJ object);

    // saved_object_1, then saved_object_2, then the font (deleting the font
    // it replaces); slots holding 0 are skipped, each is cleared.
    void restore_objects() override;

    w16::PAINTSTRUCT paint{};
    w16::HWND window;
    w16::HFONT saved_font = 0;
    w16::HGDIOBJ saved_object_1 = 0;
    w16::HGDIOBJ saved_object_2 = 0;

  private:
    void restore_font();
    void restore_object_slots();
};
