#include "host/VXHostEvents.h"

namespace vx::host {

namespace {

// Both coordinates travel in one atomic word, so a reader on another thread never sees x of one
// event with y of another.
uint64_t PackPosition(int32_t x, int32_t y) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32) | static_cast<uint32_t>(x);
}

} // namespace

void EventSource::MousePosition(int32_t& x, int32_t& y) const {
    const uint64_t packed = mMousePosition.load(std::memory_order_relaxed);
    x = static_cast<int32_t>(static_cast<uint32_t>(packed));
    y = static_cast<int32_t>(static_cast<uint32_t>(packed >> 32));
}

void EventSource::NoteEvent(const Event& event) {
    switch (event.kind) {
    case EventKind::kMouseDown:
    case EventKind::kMouseUp:
    case EventKind::kMouseMoved:
    case EventKind::kMouseWheel:
        mMousePosition.store(PackPosition(event.x, event.y), std::memory_order_relaxed);
        break;
    default:
        break;
    }
}

} // namespace vx::host
