/*
 * Runs a poll loop on its own thread over two descriptors, an inotify one for the folder and an
 * eventfd that ends the loop. Start opens both and launches Run; Run drains the pending events and
 * calls the callback once per wake-up; Stop writes to the eventfd and joins. A joinable thread is
 * what marks the watch as running, so a failed Start leaves the object ready for another try.
 */
#include "resdb/internal/VXInotifyWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace {

constexpr uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                    IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr size_t kEventBufferSize = 16 * 1024;

// Resetting to -1 makes a second call do nothing, so a descriptor number the system has since
// reused is not closed by mistake.
void CloseIfOpen(int& descriptor) {
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
}

} // namespace

cVXInotifyWatch::~cVXInotifyWatch() {
    Stop();
}

bool cVXInotifyWatch::Start(const std::string& folder, Callback callback, void* context) {
    if (IsRunning() || callback == nullptr) {
        return false;
    }
    mInotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    mWake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Either descriptor may have opened before another step failed, so both go through
    // CloseIfOpen.
    if (mInotify < 0 || mWake < 0 ||
        ::inotify_add_watch(mInotify, folder.c_str(), kWatchedEvents | IN_ONLYDIR) < 0) {
        CloseIfOpen(mInotify);
        CloseIfOpen(mWake);
        return false;
    }
    // Must be set before the thread starts, since Run copies them at once.
    mCallback = callback;
    mContext = context;
    try {
        mThread = std::thread(&cVXInotifyWatch::Run, this);
    } catch (const std::system_error&) {
        CloseIfOpen(mInotify);
        CloseIfOpen(mWake);
        return false;
    }
    return true;
}

void cVXInotifyWatch::Stop() {
    if (!mThread.joinable()) {
        return;
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(mWake, &one, sizeof(one));
    if (mThread.get_id() == std::this_thread::get_id()) {
        // Called from the callback: the thread cannot wait for itself. It ends once the callback returns;
        // its two descriptors are left to the process.
        mThread.detach();
        mInotify = -1;
        mWake = -1;
        return;
    }
    mThread.join();
    CloseIfOpen(mInotify);
    CloseIfOpen(mWake);
}

void cVXInotifyWatch::Run() {
    // Copies, so that a detached thread never reads the object after its owner went on.
    const int inotify = mInotify;
    const int wake = mWake;
    const Callback callback = mCallback;
    void* const context = mContext;
    alignas(inotify_event) char buffer[kEventBufferSize];
    pollfd descriptors[2] = {{inotify, POLLIN, 0}, {wake, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(descriptors, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // Checked before the folder's events, so changes still pending when Stop is called are not
        // reported.
        if ((descriptors[1].revents & POLLIN) != 0) {
            break;
        }
        if ((descriptors[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            break;
        }
        if ((descriptors[0].revents & POLLIN) == 0) {
            continue;
        }
        // One call per batch: everything that is pending now is one change of the folder.
        bool any = false;
        for (;;) {
            // The descriptor is non-blocking: once the queue is empty read returns -1 and ends the
            // drain instead of hanging here.
            const ssize_t length = ::read(inotify, buffer, sizeof(buffer));
            if (length <= 0) {
                break;
            }
            any = true;
        }
        if (any) {
            callback(context);
        }
    }
}
