#pragma once

#include <cstdint>
#include <string>

namespace vx::host {

// An installed font, found by family name through fontconfig and measured with FreeType.
//
// The Mac font names the program asks for stand for Debian's fonts of the same metrics or kind:
// "Arial" for "Liberation Sans" and "Monaco" for "DejaVu Sans Mono"; any other name is looked up as
// it is. A family counts as found only when fontconfig's match carries that family (or its
// stand-in), never when fontconfig falls back to some other font.
struct FontFace {
    std::string family; // the family of the installed font, as fontconfig names it
    std::string file;   // its file
    int32_t faceIndex = 0;
};

// The face's measures at a size in points on a 72-dpi device (one point is one pixel), from its
// design units: ascent and descent rounded up, the widest advance and the leading rounded to the
// nearest pixel.
struct FontMetrics {
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t leading = 0;
    int32_t widestAdvance = 0;
};

// The installed family a name of the program stands for ("Arial" → "Liberation Sans"); the name
// itself when it has no stand-in.
std::string HostFontFamilyFor(const std::string& name);
// The installed font for a family name, in the given weight and slant; false when none is installed.
bool FindHostFont(const std::string& name, bool bold, bool italic, FontFace* face);
// The measures of a found font; false when FreeType cannot open it or `points` is not positive.
bool MeasureHostFont(const FontFace& face, int32_t points, FontMetrics* metrics);

} // namespace vx::host
