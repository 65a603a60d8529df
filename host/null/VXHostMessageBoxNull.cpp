/*
 * Answers an alert unseen with its default button, or 0 when out of range.
 */
#include "host/VXHostMessageBox.h"

namespace vx::host {

size_t NullAlertAnswer(const Alert& alert) {
    const size_t count = alert.buttons.empty() ? 1 : alert.buttons.size();
    return alert.defaultButton < count ? alert.defaultButton : 0;
}

} // namespace vx::host
