#pragma once

#include <string>
#include <vector>

namespace vx::host {

enum class AlertKind { kStop, kCaution, kNote };

// A modal alert with a message, an explanation under it and buttons (the first is the default).
struct Alert {
    AlertKind kind = AlertKind::kNote;
    std::string title;
    std::string message;
    std::string explanation;
    std::vector<std::string> buttons; // empty: one "OK"
    size_t defaultButton = 0;
};

// Shows the alert through SDL2's message box and waits for the user; `chosen` gets the index of
// the chosen button. False when the box cannot be shown (no display; an X server that turns the
// box's connection away is tried again for about two seconds first): `chosen` then gets the default
// button. Once the program is to end (host/VXHostSignals.h, TerminationUnderWay) the box is not shown,
// or closes within a few hundredths of a second if it was open, as if dismissed: false, and `chosen`
// gets the default button. Main thread.
bool ShowSDLAlert(const Alert& alert, size_t* chosen);
// The answer of a user who presses Return: the default button. Runs without a display use it.
size_t NullAlertAnswer(const Alert& alert);

} // namespace vx::host
