/*
 * Shows a Win32 message box as a shell alert and formats text into a bounded buffer. MessageBoxA
 * releases the game's hold on the mouse, runs the alert, and then takes the mouse back and
 * restores the cursor level, so any new return path between these steps must restore them too.
 */
#include "shell/Win32MessageBox.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "shell/KRNAlert.h"
#include "shell/KRNBundleInfo.h"
#include "shell/KRNStringFile.h"
#include "shell/Win32Cursor.h"

namespace {

// A button's name from the string tables, else the name itself.
std::string ButtonName(const char* key) {
    const std::string localized = KRN::GetResString(key);
    return localized.empty() ? key : localized;
}

} // namespace

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    DInputMacMouse_ReleaseCursor(nullptr);
    DInputMacMouse_ReleaseMouseClicks(nullptr);
    const int32_t cursorLevel = MacForceWin32CursorLevel(0);
    static_cast<HCURSOR_Mac*>(LoadCursorA(nullptr, IDC_ARROW))->Set();

    vx::host::Alert alert;
    alert.kind = vx::host::AlertKind::kStop;
    // A null caption is treated like an empty one; both fall back to the bundle name.
    std::string message = caption ? caption : "";
    if (message.empty())
        KRN::GetBundleInfoValue("CFBundleName", &message);
    alert.title = message;
    alert.message = message;
    alert.explanation = text ? text : "";
    const UINT buttons = type & 0xF;
    if (buttons == MB_OKCANCEL) {
        alert.buttons = {"OK", "Cancel"};
    } else if (buttons == MB_YESNO) {
        alert.buttons = {ButtonName("Yes"), ButtonName("No")};
    } else {
        alert.buttons = {"OK"};
    }
    alert.defaultButton = 0;
    size_t chosen = KRN::RunAlert(alert);
    // An answer that names no button is the default button's.
    if (chosen >= alert.buttons.size())
        chosen = alert.defaultButton;

    DInputMacMouse_CaptureCursor(nullptr);
    DInputMacMouse_CaptureMouseClicks(nullptr);
    MacForceWin32CursorLevel(cursorLevel);
    // Button index 0 or 1 becomes IDOK (1) or IDCANCEL (2); for Yes and No the extra 5 gives IDYES
    // (6) or IDNO (7). The order of `buttons` above must therefore stay.
    const int result = static_cast<int>(chosen) + 1;
    return buttons == MB_YESNO ? result + 5 : result;
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    if (!buffer || !format)
        return 0;
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, kWsprintfBufferSize, format, arguments);
    va_end(arguments);
    if (length < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // vsnprintf returns the length the whole text would have had: for 1500 characters, 1023 were
    // written and 1023 is returned.
    return length < static_cast<int>(kWsprintfBufferSize) ? length : static_cast<int>(kWsprintfBufferSize) - 1;
}
