#include "system/KJStdMessageBox.h"

#include <atomic>

namespace {

std::atomic<tKJStdMessageBoxFunction> sMessageBoxFunction{nullptr};

int32_t DefaultMessageBox(const char* /*text*/, const char* /*caption*/, uint32_t style) {
    return KJStdDefaultMessageBoxAnswer(style);
}

} // namespace

int32_t KJStdDefaultMessageBoxAnswer(uint32_t style) {
    // Button ids per button set, in the order the box shows them.
    static constexpr int32_t kButtons[][3] = {
        {1, 0, 0}, // OK
        {1, 2, 0}, // OK, Cancel
        {3, 4, 5}, // Abort, Retry, Ignore
        {6, 7, 2}, // Yes, No, Cancel
        {6, 7, 0}, // Yes, No
        {4, 2, 0}, // Retry, Cancel
    };
    uint32_t set = style & 0xF;
    uint32_t button = (style >> 8) & 0xF;
    if (set >= sizeof(kButtons) / sizeof(kButtons[0])) {
        set = 0;
    }
    // A default button past the set falls back to the first one, as the Win32 box does.
    if (button > 2 || kButtons[set][button] == 0) {
        button = 0;
    }
    return kButtons[set][button];
}

int32_t KJStdMessageBox(const char* text, const char* caption, uint32_t style) {
    tKJStdMessageBoxFunction function = sMessageBoxFunction.load();
    return function != nullptr ? function(text, caption, style) : DefaultMessageBox(text, caption, style);
}

tKJStdMessageBoxFunction KJStdSetMessageBoxFunction(tKJStdMessageBoxFunction function) {
    return sMessageBoxFunction.exchange(function);
}
