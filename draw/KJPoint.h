#pragma once

#include <cstdint>

// An integer point of the drawing code.
struct cKJPoint {
    int32_t x = 0;
    int32_t y = 0;

    friend bool operator==(const cKJPoint&, const cKJPoint&) = default;
};
