#pragma once

#include <cstdint>

#include "app/core/JQUIController.h"
#include "text/KJString.h"

class cIVXMessageTarget;
struct cVXMessage;
class cIVXWin;
class cIVXWinTextEdit;

namespace nPendra {

class cIJQProject;

// What the project screens share: the controller look-up, their scripts, texts, dialogs, cursors, the
// project-kind table and the progress display. Main thread only.
namespace nProjectScreens {

using eUIModes = cIJQUIController::eUIModes;

// The button press command of the window controls; the button id is the command's second value.
inline constexpr uintptr_t kCmdButtonPressed = 0x287259F6;
// The common frame script, loaded into every screen, and its window that takes the screen's own script.
inline constexpr uint32_t kFrameScript = 0xEECA0005;
inline constexpr uint32_t kScreenAreaID = 0x100;
// The frame's build button and its parts toggle, which the project screens keep pressed.
inline constexpr uint32_t kBuildButtonID = 0x502;
inline constexpr uint32_t kPartsButtonID = 0x503;
// The dialog scripts: one OK button, and Yes and No.
inline constexpr uint32_t kMessageDialogScript = 0xEECA0020;
inline constexpr uint32_t kQuestionDialogScript = 0xEECA0021;
// The application's texts.
inline constexpr uint32_t kTextGroup = 0x7F8760BB;
inline constexpr uint32_t kArrowCursor = 1;
inline constexpr uint32_t kBusyCursor = 15;

// The application's UI controller (the framework's application asked for cIJQAppFW), borrowed; null
// without an application or controller.
cIJQUIController* FindUIController();
// The frame script into the screen, then `panelScript` into its window 0x100 (searched below the screen),
// each in the variant of the screen size with no window procedure; true when either made its windows.
bool LoadScreenScripts(cIVXWin* screen, uint32_t panelScript);

// The localized string of the application's texts (or of `group`); empty when it is missing.
cKJString LocalizedText(int16_t set, int16_t index, uint32_t group = kTextGroup);
// Shows a message dialog (script 0xEECA0020, or `script`) with the localized string, centred over
// `parent`, and returns its result; an empty message when the string is missing.
int32_t ShowMessage(cIVXWin* parent, int16_t set, int16_t index, uint32_t group = kTextGroup,
                    uint32_t script = kMessageDialogScript);
// Shows a message dialog (script 0xEECA0020) with the text, centred over `parent`; its result.
int32_t ShowTextMessage(cIVXWin* parent, const cKJString& text);
// The controller's window, else the screen: what the screens' dialogs are centred over.
cIVXWin* DialogParent(cIJQUIController* controller, cIVXWin* screen);

// Posts a first-generation message with zero data words to the target; nothing without a message server.
void PostToSelf(uint32_t type, cIVXMessageTarget* target);
// Drops whatever is still posted to the target (a screen going away).
void CancelPosts(cIVXMessageTarget* target);
void SetCursor(uint32_t cursorId);
// The key of a key-down as a dialog's key filter sees it, or false for any other message.
bool KeyDown(const cVXMessage& message, uint32_t& key);
void ShowCursor();
// A login dialog's password field at its first focus: emptied without a notice, given the password font
// `fontId` when the window controls have it, and, with or without the font, never letting its text be
// copied out.
void ClearPasswordField(cIVXWinTextEdit* edit, uint32_t fontId);

// "Projects/<name>/" under the user-data root (registered directory 0x2BCFCE83); false without a root.
bool ProjectFolderPath(const char* name, cKJString& path);

// The kinds of project the screens know, by project type: the record type the export saves it as, the
// picker it came from and the preview it goes on to. Every other type is a plain project of the parts
// menu (mode 5).
struct tProjectKind {
    uint32_t projectType;
    uint32_t resourceType;
    eUIModes pickerMode;
    eUIModes previewMode;
};
// The row of the type; the plain row for any other.
tProjectKind KindOf(uint32_t projectType);
// The record type for the project: as KindOf, except that a facial-hair project is a texture overlay when
// it answers the texture-overlay interface 0x8CC631DF, else a mesh overlay.
uint32_t ResourceTypeOf(cIJQProject& project);

// A step's progress for display: f = result / 100 in single precision; the bar's width is the full width
// times f in single precision, truncated toward zero; the text shows 100 times f.
struct tProgress {
    int32_t barWidth;
    double percent;
};
tProgress ProgressOf(int32_t fullWidth, int32_t result);
// True when the format holds exactly one floating-point conversion (flags, width and precision allowed,
// no '*') and no other conversion but "%%".
bool IsPercentFormat(const char* format);
// The progress text: the format with the percentage when it passes IsPercentFormat, else the text as
// stored, a space and the percentage printed with "%.0f".
cKJString ProgressText(const cKJString& format, double percent);

} // namespace nProjectScreens
} // namespace nPendra
