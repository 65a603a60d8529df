/*
 * Maps an unshifted US-layout character to its shifted one by arithmetic for letters and by a
 * table for the rest.
 */
#include "host/internal/VXUSShift.h"

namespace vx::host {

char32_t USShifted(char32_t c) {
    // Small letters lie 0x20 above their capitals: 'a' is 0x61 and 'A' is 0x41.
    if (c >= 'a' && c <= 'z')
        return c - 0x20;
    switch (c) {
    case '1': return '!';
    case '2': return '@';
    case '3': return '#';
    case '4': return '$';
    case '5': return '%';
    case '6': return '^';
    case '7': return '&';
    case '8': return '*';
    case '9': return '(';
    case '0': return ')';
    case '-': return '_';
    case '=': return '+';
    case '[': return '{';
    case ']': return '}';
    case '\\': return '|';
    case ';': return ':';
    case '\'': return '"';
    case ',': return '<';
    case '.': return '>';
    case '/': return '?';
    case '`': return '~';
    // Space maps to itself, since 0 would mean no shifted character.
    case ' ': return ' ';
    default: return 0;
    }
}

} // namespace vx::host
