#include "shell/Win32Message.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>

#include "host/VXHostEvents.h"
#include "shell/KRNConvertTime.h"
#include "shell/Win32Clipboard.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Timer.h"

namespace {

constexpr uint16_t kUpdateEventMask = 0x0040;

struct MessageQueue {
    std::mutex lock;
    std::deque<tagMSG> messages; // first posted first
    // The number of queued messages, kept under the lock and read without it, so that the message
    // loop's look at an empty queue (once per host event) takes no lock.
    std::atomic<size_t> count{0};
    // The main thread is about to wait, or waits, on the event source; a post must wake it.
    bool mainThreadWaits = false;
};

// Never destroyed: another thread may still post while the process exits.
MessageQueue& Queue() {
    static auto* queue = new MessageQueue();
    return *queue;
}

bool InRange(UINT message, UINT min, UINT max) {
    return message >= min && message <= max;
}

bool Matches(const tagMSG& msg, UINT min, UINT max) {
    return msg.message == WM_QUIT || InRange(msg.message, min, max);
}

// The filter as PeekMessageA reads it: 0, 0 is everything but WM_NULL.
void NormaliseFilter(UINT& min, UINT& max) {
    if (min == 0 && max == 0)
        max = 0xFFFF;
    if (min == 0)
        min = 1;
}

bool TakeQueued(tagMSG* msg, UINT min, UINT max, bool remove) {
    MessageQueue& queue = Queue();
    // A post racing with this look is found by the next one, as if it had come a moment later.
    if (queue.count.load(std::memory_order_acquire) == 0)
        return false;
    std::lock_guard<std::mutex> lock(queue.lock);
    for (auto it = queue.messages.begin(); it != queue.messages.end(); ++it) {
        if (Matches(*it, min, max)) {
            *msg = *it;
            if (remove) {
                queue.messages.erase(it);
                queue.count.store(queue.messages.size(), std::memory_order_release);
            }
            return true;
        }
    }
    return false;
}

// Appends or coalesces under the queue's lock; true when a WM_MOUSEMOVE was appended.
bool QueueLocked(MessageQueue& queue, const tagMSG& msg, bool coalesce) {
    if (coalesce && (msg.message == WM_MOUSEMOVE || msg.message == WM_PAINT)) {
        for (tagMSG& queued : queue.messages) {
            if (queued.message == msg.message && queued.hwnd == msg.hwnd) {
                queued = msg;
                return false;
            }
        }
    }
    queue.messages.push_back(msg);
    queue.count.store(queue.messages.size(), std::memory_order_release);
    return msg.message == WM_MOUSEMOVE;
}

// Blocks on the event source until an event arrives, a message is posted, or (when the filter
// takes timers) the next timer is due. Returns at once when a matching message is already queued,
// which a handler of the last event may have put there.
void WaitForInput(UINT min, UINT max) {
    MessageQueue& queue = Queue();
    {
        std::lock_guard<std::mutex> lock(queue.lock);
        for (const tagMSG& queued : queue.messages) {
            if (Matches(queued, min, max))
                return;
        }
        // Set under the lock that posts take, so a post either is seen above or sees the flag and wakes.
        queue.mainThreadWaits = true;
    }
    const uint32_t timeout =
        InRange(WM_TIMER, min, max) ? KRN::TimeUntilNextTimer() : vx::host::EventSource::kWaitForever;
    if (timeout != 0)
        KRN::GetEventSource().WaitEvent(timeout);
    std::lock_guard<std::mutex> lock(queue.lock);
    queue.mainThreadWaits = false;
}

// Puts a message that one host event made back in the queue ahead of the messages the same event queued
// behind it (those at and after `position`), so that the event's messages keep their order.
void RequeueAt(const tagMSG& msg, size_t position) {
    MessageQueue& queue = Queue();
    std::lock_guard<std::mutex> lock(queue.lock);
    const size_t at = position < queue.messages.size() ? position : queue.messages.size();
    queue.messages.insert(queue.messages.begin() + static_cast<std::ptrdiff_t>(at), msg);
    queue.count.store(queue.messages.size(), std::memory_order_release);
}

} // namespace

void QueueMSG(const tagMSG* msg, bool coalesce) {
    if (!msg)
        return;
    MessageQueue& queue = Queue();
    bool wake;
    {
        std::lock_guard<std::mutex> lock(queue.lock);
        if (QueueLocked(queue, *msg, coalesce)) {
            tagMSG setCursor = *msg;
            setCursor.message = WM_SETCURSOR;
            setCursor.wParam = reinterpret_cast<WPARAM>(msg->hwnd);
            setCursor.lParam = HTCLIENT;
            QueueLocked(queue, setCursor, true);
        }
        wake = queue.mainThreadWaits;
    }
    if (wake)
        KRN::GetEventSource().Wake();
}

void PurgeMSGQueue(HWND_Mac* hwnd) {
    MessageQueue& queue = Queue();
    std::lock_guard<std::mutex> lock(queue.lock);
    if (!hwnd) {
        queue.messages.clear();
        queue.count.store(0, std::memory_order_release);
        return;
    }
    std::erase_if(queue.messages, [hwnd](const tagMSG& msg) { return msg.hwnd == hwnd; });
    queue.count.store(queue.messages.size(), std::memory_order_release);
}

BOOL PeekMessageA(LPMSG msg, HWND, UINT min, UINT max, UINT remove) {
    if (!msg)
        return FALSE;
    NormaliseFilter(min, max);
    // Removal is the PM_REMOVE bit, as in Win32; PM_NOYIELD alone does not take a message.
    const bool take = (remove & PM_REMOVE) != 0;
    if (TakeQueued(msg, min, max, take))
        return TRUE;

    // The switches follow the filter while one event is taken, so that the handlers and the
    // translator make no events that the caller cannot receive.
    const bool savedMouseMoved = KRN::mGenerateMouseMovedEvents;
    const bool savedModifierKeys = KRN::mGenerateModifierKeyEvents;
    const bool savedUpdates = KRN::mGenerateUpdateEvents;
    const uint16_t savedMask = KRN::mEventMask;
    KRN::mGenerateMouseMovedEvents = savedMouseMoved && InRange(WM_MOUSEMOVE, min, max);
    KRN::mGenerateModifierKeyEvents = savedModifierKeys && min <= WM_KEYUP && max >= WM_KEYDOWN;
    if (!InRange(WM_PAINT, min, max)) {
        KRN::mGenerateUpdateEvents = false;
        KRN::mEventMask = static_cast<uint16_t>(KRN::mEventMask & ~kUpdateEventMask);
    }

    Win32Clipboard_CheckHost();
    vx::host::Event event;
    const bool hasEvent = KRN::GetEventSource().PollEvent(event);
    const bool handled = !hasEvent || KRN::DispatchEvent(event);
    const size_t queuedBefore = Queue().count.load(std::memory_order_acquire);
    tagMSG made{};
    const bool translated = !handled && KRN::TranslateEvent(event, &made);

    KRN::mGenerateMouseMovedEvents = savedMouseMoved;
    KRN::mGenerateModifierKeyEvents = savedModifierKeys;
    KRN::mGenerateUpdateEvents = savedUpdates;
    KRN::mEventMask = savedMask;

    if (handled)
        return InRange(WM_TIMER, min, max) && PeekTimerQueue(msg, remove) ? TRUE : FALSE;
    if (!translated)
        return FALSE;
    const bool wanted = InRange(made.message, min, max);
    // A message outside the filter, or one only peeked at, waits in the queue for a later call, ahead of
    // the messages its event queued behind it (the rest of a typed text, an input-method sequence).
    if (!(take && wanted)) {
        if (Queue().count.load(std::memory_order_acquire) > queuedBefore)
            RequeueAt(made, queuedBefore);
        else
            QueueMSG(&made, true);
    }
    if (!wanted)
        return FALSE;
    *msg = made;
    return TRUE;
}

BOOL GetMessageA(LPMSG msg, HWND hWnd, UINT min, UINT max) {
    if (!msg)
        return FALSE;
    for (;;) {
        if (PeekMessageA(msg, hWnd, min, max, PM_REMOVE))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        UINT filterMin = min;
        UINT filterMax = max;
        NormaliseFilter(filterMin, filterMax);
        WaitForInput(filterMin, filterMax);
    }
}

BOOL WaitMessage() {
    tagMSG msg;
    for (;;) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
            return TRUE;
        UINT min = 0;
        UINT max = 0;
        NormaliseFilter(min, max);
        WaitForInput(min, max);
    }
}

BOOL PostMessageA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    tagMSG msg{hWnd, message, wParam, lParam, GetTickCount(), POINT{0, 0}, 0, 0};
    KRN::GetEventSource().MousePosition(msg.pt.x, msg.pt.y);
    QueueMSG(&msg, true);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    PostMessageA(nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<intptr_t>(exitCode)), 0);
}
