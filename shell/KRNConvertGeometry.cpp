/*
 * Copies rectangles field by field, since the two layouts order their members differently, and
 * widens colour components.
 */
#include "shell/KRNConvertGeometry.h"

void Win2MacRect(const RECT* win, MacRect* mac) {
    if (!win || !mac)
        return;
    // Values outside the 16-bit range keep their low 16 bits: 40000 becomes -25536.
    mac->top = static_cast<int16_t>(win->top);
    mac->left = static_cast<int16_t>(win->left);
    mac->bottom = static_cast<int16_t>(win->bottom);
    mac->right = static_cast<int16_t>(win->right);
}

void Mac2WinRect(const MacRect* mac, RECT* win) {
    if (!mac || !win)
        return;
    win->left = mac->left;
    win->top = mac->top;
    win->right = mac->right;
    win->bottom = mac->bottom;
}

void Win2MacColor(COLORREF color, MacRGBColor* mac) {
    if (!mac)
        return;
    // 257 is 0x101, so the byte is repeated in both halves: 0x80 becomes 0x8080.
    mac->red = static_cast<uint16_t>((color & 0xFF) * 257);
    mac->green = static_cast<uint16_t>(((color >> 8) & 0xFF) * 257);
    mac->blue = static_cast<uint16_t>(((color >> 16) & 0xFF) * 257);
}
