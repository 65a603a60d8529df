/*
 * Finds a font file through fontconfig and reads its line metrics through FreeType.
 * HostFontFamilyFor maps a requested name to the family to look for, FindHostFont asks fontconfig
 * for that family and fills a FontFace, and MeasureHostFont opens the face's file to work out
 * whole-number metrics. The lookup and the measurement each hold FontLock from their first library
 * call to their last.
 */
#include "host/VXHostFont.h"

#include <cmath>
#include <mutex>
#include <strings.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace vx::host {
namespace {

struct StandIn {
    const char* name;
    const char* family;
};
constexpr StandIn kStandIns[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Monaco", "DejaVu Sans Mono"},
};

// fontconfig and FreeType are used under one lock: the program measures fonts on the main thread,
// but nothing here should break when a test or a tool does it elsewhere.
std::mutex& FontLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

std::string HostFontFamilyFor(const std::string& name) {
    // The whole name is compared without regard to case, so "ARIAL" gives "Liberation Sans"; a
    // name that is not in the table comes back unchanged.
    for (const StandIn& standIn : kStandIns) {
        if (strcasecmp(standIn.name, name.c_str()) == 0)
            return standIn.family;
    }
    return name;
}

bool FindHostFont(const std::string& name, bool bold, bool italic, FontFace* face) {
    if (name.empty())
        return false;
    const std::string family = HostFontFamilyFor(name);
    std::lock_guard<std::mutex> guard(FontLock());
    if (!FcInit())
        return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // FcFontMatch expects a pattern that has been through both substitutions, the configuration's
    // rules first and the defaults after them.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    bool found = false;
    FcChar8* matchedFamily = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    // fontconfig answers with the nearest font even when the family is not installed, so only a
    // match whose first family name equals the wanted one counts as found. Both strings point into
    // match and must be read before it is destroyed.
    if (FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        strcasecmp(reinterpret_cast<const char*>(matchedFamily), family.c_str()) == 0) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        if (face) {
            face->family = reinterpret_cast<const char*>(matchedFamily);
            face->file = reinterpret_cast<const char*>(file);
            face->faceIndex = index;
        }
        found = true;
    }
    FcPatternDestroy(match);
    return found;
}

bool MeasureHostFont(const FontFace& face, int32_t points, FontMetrics* metrics) {
    if (points <= 0 || face.file.empty())
        return false;
    std::lock_guard<std::mutex> guard(FontLock());
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face ftFace = nullptr;
    bool measured = false;
    if (FT_New_Face(library, face.file.c_str(), face.faceIndex, &ftFace) == 0) {
        if (FT_IS_SCALABLE(ftFace) && ftFace->units_per_EM > 0) {
            const double scale = static_cast<double>(points) / ftFace->units_per_EM;
            if (metrics) {
                // At 12 points, with 2048 units per em and an ascender of 1854, 10.86 rounds up to
                // 11. The 1e-9 keeps floating-point noise from lifting an exact whole number to
                // the next one.
                metrics->ascent = static_cast<int32_t>(std::ceil(ftFace->ascender * scale - 1e-9));
                metrics->descent = static_cast<int32_t>(std::ceil(-ftFace->descender * scale - 1e-9));
                // height is the distance between baselines and descender is negative below the
                // baseline, so this is what remains after ascent and descent; a negative rest
                // becomes 0.
                const double gap = (ftFace->height - ftFace->ascender + ftFace->descender) * scale;
                metrics->leading = gap > 0 ? static_cast<int32_t>(std::lround(gap)) : 0;
                metrics->widestAdvance = static_cast<int32_t>(std::lround(ftFace->max_advance_width * scale));
            }
            measured = true;
        }
        FT_Done_Face(ftFace);
    }
    FT_Done_FreeType(library);
    return measured;
}

} // namespace vx::host
