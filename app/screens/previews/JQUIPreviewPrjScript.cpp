/*
 * Gives the preview table its control ids and puts the project folder into the instruction text,
 * writing through the held control.
 */
#include "app/screens/previews/JQUIPreviewPrjScript.h"

#include <string>

namespace nPendra {

// The order must match the calls in `ForEachEntry`, which pairs id and holder by index alone:
// 0x1A11 stands before 0x1A10, and the last twelve alternate between the 0x1D1x and 0x1D2x rows.
const uint32_t cJQUIPreviewPrjScript::kEntryIDs[kEntryCount] = {
    0x1500, 0x1505, 0x1504, 0x1506, 0x1508, 0x1509, 0x1507, 0x1600, 0x1623, 0x1624, 0x1601, 0x1602,
    0x1603, 0x1604, 0x1605, 0x1606, 0x1610, 0x1611, 0x1620, 0x1621, 0x1622, 0x1700, 0x1710, 0x1720,
    0x1730, 0x1740, 0x1800, 0x1810, 0x1811, 0x1A00, 0x1A11, 0x1A10, 0x1900, 0x1910, 0x1911, 0x1B00,
    0x1B10, 0x1B11, 0x1B20, 0x1B21, 0x1B22, 0x1B23, 0x1B24, 0x1B25, 0x1C00, 0x1C10, 0x1C11, 0x1D00,
    0x1D10, 0x1D20, 0x1D11, 0x1D21, 0x1D12, 0x1D22, 0x1D13, 0x1D23, 0x1D14, 0x1D24, 0x1D15, 0x1D25,
};

void cJQUIPreviewPrjScript::SetProjectPath(const cKJString& path) {
    if (mInstructionText == nullptr) {
        return;
    }
    cIVXWin* window = mInstructionText->AsIVXWin();
    if (window == nullptr) {
        return;
    }
    const cIVXString& caption = window->GetCaption();
    std::string text(caption.Data(), caption.Strlen());
    const std::string folder(path.ToChar());
    // With the folder "Pets", "Look in %D." becomes "Look in Pets."
    if (const size_t marker = text.find("%D"); marker != std::string::npos) {
        text.replace(marker, 2, folder);
    } else {
        text += "\n" + folder;
    }
    mInstructionText->SetCaption(cKJString(text));
}

} // namespace nPendra
