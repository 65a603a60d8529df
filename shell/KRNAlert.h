#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "host/VXHostMessageBox.h"

// The shell's alerts: error alerts made of two string-file texts (the key followed by "_err",
// formatted with the caller's arguments, and followed by "_explain"), and the message box behind
// the framework's KJStdMessageBox. Every alert goes through one answer hook: by default SDL's
// message box, which waits for the user; tests and unattended runs install a hook that answers at
// once. Main thread.

namespace KRN {

// Answers an alert: the index of the chosen button.
typedef size_t (*AlertAnswerHook)(const vx::host::Alert& alert);
// Installs `hook` (null: SDL's message box) and returns the one it replaces.
AlertAnswerHook SetAlertAnswerHook(AlertAnswerHook hook);
// Shows an alert through the hook, with the game display suspended and the cursor shown.
size_t RunAlert(const vx::host::Alert& alert);

enum class ErrorAlertType { kStop, kCaution };

// The exit status of ErrorDie: the process failed.
constexpr int kErrorDieStatus = 1;

// Formats the "_err" text of `key` with the arguments (printf conversions; %@ takes a text as %s
// does), replaces the game name in both texts and shows them.
void RunErrorAlert(ErrorAlertType type, const char* key, va_list arguments);
// A caution alert, then returns.
void ErrorAlert(const char* key, ...);
// A stop alert, then ends the process with kErrorDieStatus.
[[noreturn]] void ErrorDie(const char* key, ...);

// A Win32 message box (MessageBoxA's style and answer ids) through the answer hook; the shape of
// KJStdSetMessageBoxFunction's function, which the program entry installs.
int32_t StandardMessageBox(const char* text, const char* caption, uint32_t style);

} // namespace KRN
