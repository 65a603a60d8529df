#pragma once

#include "draw/VXBuffer.h"

// Changes `buffer`'s pixels in place to `colorType` (with its standard depth) through the rectangle
// blitters, keeping its colour key (carried as 8-bit red, green and blue). True at once when the buffer
// already has that type. False when the scratch buffer cannot be made (the buffer keeps its pixels but
// loses its key) or the buffer cannot be initialised again (it is then left without memory).
bool ConvertBufferFromFormatToFormat(cIVXBuffer* buffer, cVXBufferColorType::eColorType colorType);
