/*
 * Holds the one process-wide pointer to the screen's colour conversions, null until the owner
 * installs a set.
 */
#include "draw/fonts/VXFontScreenColors.h"

namespace {

const sVXScreenColorConversions* sConversions = nullptr;

} // namespace

void VXFontSetScreenColorConversions(const sVXScreenColorConversions* conversions) {
    sConversions = conversions;
}

const sVXScreenColorConversions* VXFontGetScreenColorConversions() {
    return sConversions;
}
