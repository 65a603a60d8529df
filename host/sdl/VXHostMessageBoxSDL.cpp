#include "host/VXHostMessageBox.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include "host/VXHostSignals.h"

namespace vx::host {

namespace {

// SDL shows its box from a child process (its X11 box forks, so does its zenity box) and waits for that
// child without looking at anything else, so an end signal would leave the box up. Each child that the
// alert's thread forks while a box opens tells its id through a pipe as it starts, and a watcher thread
// ends it once the program is to end; SDL then returns as from a box that failed.
struct BoxFork {
    int pipe[2] = {-1, -1};
    pthread_t thread{};
    pid_t parent = 0;
    // Read in the forked child, in its copy of this memory; written only while no box opens.
    bool opening = false;
};
BoxFork sBoxFork;

// In the child of every fork of the process (pthread_atfork), where only async-signal-safe calls may be made.
void NoteBoxProcess() {
    if (!sBoxFork.opening || !pthread_equal(pthread_self(), sBoxFork.thread))
        return;
    sBoxFork.opening = false;
    // A box never outlives its program, whatever ends the program.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != sBoxFork.parent)
        _exit(1);
    const pid_t self = getpid();
    const ssize_t written = write(sBoxFork.pipe[1], &self, sizeof self);
    static_cast<void>(written);
}

// While it lives, the boxes the current thread opens close when the program is to end.
class BoxWatch {
public:
    BoxWatch() {
        static std::once_flag registered;
        std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, &NoteBoxProcess); });
        if (pipe2(sBoxFork.pipe, O_CLOEXEC) != 0)
            return;
        if (pipe2(mDone, O_CLOEXEC) != 0) {
            ClosePipe(sBoxFork.pipe);
            return;
        }
        sBoxFork.parent = getpid();
        sBoxFork.thread = pthread_self();
        sBoxFork.opening = true;
        mWatcher = std::thread([this] { Watch(); });
        // The box's process is forked only once the watcher waits in its loop, which takes no lock: a thread
        // still starting may hold one of the allocator's, and the forked child would then wait for it for
        // ever (the sanitizers' allocators are not made ready for a fork).
        mWaiting.wait(false);
    }
    ~BoxWatch() {
        sBoxFork.opening = false;
        if (!mWatcher.joinable())
            return;
        const char done = 0;
        const ssize_t written = write(mDone[1], &done, 1);
        static_cast<void>(written);
        mWatcher.join();
        ClosePipe(mDone);
        ClosePipe(sBoxFork.pipe);
    }
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;

private:
    static void ClosePipe(int (&ends)[2]) {
        for (int& end : ends) {
            if (end >= 0)
                close(end);
            end = -1;
        }
    }

    // A process descriptor rather than the id, so that a box that ended and was reaped meanwhile is never
    // mistaken for another process that took its id. (The calls by number: this C library's header of
    // them lacks C linkage.)
    void Watch() {
        constexpr int kLookMs = 20;
        int box = -1;
        mWaiting.store(true);
        mWaiting.notify_one();
        for (;;) {
            pollfd ends[2] = {{sBoxFork.pipe[0], POLLIN, 0}, {mDone[0], POLLIN, 0}};
            if (poll(ends, 2, kLookMs) < 0 && errno != EINTR)
                break;
            if (ends[1].revents != 0)
                break;
            pid_t child = 0;
            if ((ends[0].revents & POLLIN) && read(sBoxFork.pipe[0], &child, sizeof child) == sizeof child) {
                if (box >= 0)
                    close(box);
                box = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
            }
            if (box >= 0 && TerminationUnderWay()) {
                syscall(SYS_pidfd_send_signal, box, SIGKILL, nullptr, 0);
                close(box);
                box = -1;
            }
        }
        if (box >= 0)
            close(box);
    }

    int mDone[2] = {-1, -1};
    std::atomic<bool> mWaiting{false};
    std::thread mWatcher;
};

} // namespace

bool ShowSDLAlert(const Alert& alert, size_t* chosenButton) {
    std::vector<std::string> names = alert.buttons;
    if (names.empty())
        names.push_back("OK");
    const size_t defaultButton = alert.defaultButton < names.size() ? alert.defaultButton : 0;
    // The program is to end: the alert is answered as a dismissed one is, without waiting for anybody.
    if (TerminationUnderWay()) {
        if (chosenButton)
            *chosenButton = defaultButton;
        return false;
    }

    std::vector<SDL_MessageBoxButtonData> buttons;
    for (size_t i = 0; i < names.size(); ++i) {
        SDL_MessageBoxButtonData button{};
        button.buttonid = static_cast<int>(i);
        button.text = names[i].c_str();
        if (i == defaultButton)
            button.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        buttons.push_back(button);
    }
    std::string text = alert.message;
    if (!alert.explanation.empty())
        text += (text.empty() ? "" : "\n\n") + alert.explanation;

    SDL_MessageBoxData data{};
    switch (alert.kind) {
    case AlertKind::kStop:
        data.flags = SDL_MESSAGEBOX_ERROR;
        break;
    case AlertKind::kCaution:
        data.flags = SDL_MESSAGEBOX_WARNING;
        break;
    case AlertKind::kNote:
        data.flags = SDL_MESSAGEBOX_INFORMATION;
        break;
    }
    data.title = alert.title.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    // SDL's box opens a connection of its own to the X server, and an X server turns connections
    // away while it resets, which it does whenever its last client leaves (one without a session, such
    // as Xvfb): a box refused then was never seen, so it is tried again for a while before the alert
    // counts as one that cannot be shown. A box that was shown always comes back with an answer.
    constexpr int kAttempts = 10;
    constexpr auto kPause = std::chrono::milliseconds(250);
    int chosen = -1;
    bool shown = false;
    const BoxWatch watch;
    for (int attempt = 1;; ++attempt) {
        chosen = -1;
        shown = SDL_ShowMessageBox(&data, &chosen) == 0;
        // Closed by the watch (or about to be): as if dismissed. An answer the user gave first stands.
        if (!shown && TerminationUnderWay()) {
            if (chosenButton)
                *chosenButton = defaultButton;
            return false;
        }
        if (shown || attempt == kAttempts)
            break;
        std::fprintf(stderr, "the alert \"%s\" could not be shown (%s), trying again\n", data.title,
                     SDL_GetError());
        std::this_thread::sleep_for(kPause);
    }
    if (!shown)
        std::fprintf(stderr, "the alert \"%s\" could not be shown (%s)\n", data.title, SDL_GetError());
    if (chosenButton)
        *chosenButton = shown && chosen >= 0 && static_cast<size_t>(chosen) < names.size()
                            ? static_cast<size_t>(chosen)
                            : defaultButton;
    return shown;
}

} // namespace vx::host
