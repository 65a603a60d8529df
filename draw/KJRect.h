#pragma once

#include <cstdint>

// An integer rectangle of the drawing code: left and top inclusive, right and bottom exclusive.
struct cKJRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const cKJRect&, const cKJRect&) = default;
};
