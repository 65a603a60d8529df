/*
 * Keeps the clipboard as one string in memory. Only text set as another program raises the change
 * count; SetText leaves it alone.
 */
#include "host/VXHostClipboard.h"

namespace vx::host {

void NullClipboardServices::SetTextFromOtherProgram(const std::string& text) {
    mText = text;
    ++mChanges;
}

bool NullClipboardServices::GetText(std::string& text) {
    text = mText;
    return !mText.empty();
}

bool NullClipboardServices::SetText(const std::string& text) {
    if (mRefuse)
        return false;
    mText = text;
    return true;
}

} // namespace vx::host
