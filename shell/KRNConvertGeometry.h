#pragma once

#include <cstdint>

#include "shell/Win32Types.h"

// Rectangles and colours between their Win32 and Mac forms.

typedef DWORD COLORREF; // Red in bits 0-7, green in bits 8-15, blue in bits 16-23.

// The Mac rectangle: 16-bit coordinates, top and left first.
struct MacRect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// The Mac colour: 16 bits per component.
struct MacRGBColor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};

// Each coordinate goes to its counterpart, cut to 16 bits. Null arguments do nothing.
void Win2MacRect(const RECT* win, MacRect* mac);
// Each coordinate goes to its counterpart, sign-extended. Null arguments do nothing.
void Mac2WinRect(const MacRect* mac, RECT* win);
// Each 8-bit component c becomes c * 257, so 0xFF becomes 0xFFFF. A null colour does nothing.
void Win2MacColor(COLORREF color, MacRGBColor* mac);
