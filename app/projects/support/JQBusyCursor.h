#pragma once

#include <cstdint>

// The busy cursor the projects show while they build a preview or run a long step.
namespace nPendra::nSupport {

// Shows the wait cursor (15) through the window manager's cursor manager while it lives and the arrow (1)
// when it goes, however the scope is left. Each end looks the window manager up again; without a window
// manager or cursor manager that end does nothing. Main thread.
class cJQBusyCursor {
public:
    static constexpr uint32_t kBusyCursor = 15;
    static constexpr uint32_t kArrowCursor = 1;

    cJQBusyCursor();
    ~cJQBusyCursor();
    cJQBusyCursor(const cJQBusyCursor&) = delete;
    cJQBusyCursor& operator=(const cJQBusyCursor&) = delete;
};

// Asks the window manager's cursor manager to show the cursor of `id`; false when there is no window
// manager, no cursor manager or no cursor of that id.
bool SetProjectCursor(uint32_t id);

} // namespace nPendra::nSupport
