/*
 * Tests the asynchronous notifications of a stream socket, which reach it as messages to a window
 * of its own. The fixture installs the SDL display and window services, and RecordingTarget keeps
 * what the socket passes on. Network events are not waited for: the tests send the window message
 * themselves, with the event and error packed by EventWord, and then compare the record with the
 * socket's status and last error.
 */
#include "net/KJNetSocket.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "framework/KJMessage2Standard.h"
#include "framework/VXMessage2.h"
#include "host/VXHostDisplay.h"
#include "host/VXHostEvents.h"
#include "host/VXHostWindow.h"
#include "net/KJNetStreamSocket.h"
#include "shell/KRNHost.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32Window.h"

namespace {

// SDL's facilities on the X server of xvfb-run, made once for the run.
struct SDLFacilities {
    std::unique_ptr<vx::host::EventSource> source = vx::host::CreateSDLEventSource();
    std::unique_ptr<vx::host::DisplayServices> display = vx::host::CreateSDLDisplayServices();
    std::unique_ptr<vx::host::WindowFactory> windows = vx::host::CreateSDLWindowFactory();
};

// Made on the first call and never deleted, so no SDL teardown runs among the static destructors
// at exit.
SDLFacilities& SDL() {
    static auto* facilities = new SDLFacilities();
    return *facilities;
}

// Counts its references but never deletes itself, so a test can keep it on the stack and read the
// count after the socket is gone.
struct RecordingTarget : public cIVXMessageTarget2 {
    struct Seen {
        uint32_t type;
        void* socket;
        uintptr_t error;
    };
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++references; }
    uint32_t Release() override { return --references; }
    bool DoMessage(cIVXMessage2* message) override {
        auto* standard = static_cast<cKJMessage2Standard*>(message);
        seen.push_back(Seen{message->GetType(), standard->GetVoid1(), standard->GetData2()});
        return true;
    }
    uint32_t references = 0;
    std::vector<Seen> seen;
};

class SocketWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here skips the test body, but TearDown still runs.
        ASSERT_TRUE(SDL().source && SDL().display && SDL().windows)
            << "no display: run the tests under xvfb-run";
        KRN::SetDisplayServices(SDL().display.get());
        KRN::SetWindowFactory(SDL().windows.get());
    }
    void TearDown() override {
        KRN::SetWindowFactory(nullptr);
        KRN::SetDisplayServices(nullptr);
    }
};

// The low 16 bits hold the event and the high 16 bits the error: event 16 with error 10061 gives
// 0x274D0010.
LPARAM EventWord(uint32_t event, uint32_t error) {
    return static_cast<LPARAM>((error << 16) | event);
}

} // namespace

TEST_F(SocketWindow, TheRefusedSelectionLeavesTheWindowAndStopRemovesIt) {
    auto* stream = new cKJNetStreamSocket();
    stream->AddRef();
    stream->Init();
    ASSERT_TRUE(stream->CreateSocket());
    // The start fails with error value 23, yet the mask and the window stay. The mask 55 is 1 + 2
    // + 4 + 16 + 32, which leaves out the 8 that the accept notification sets.
    EXPECT_FALSE(stream->StartAsyncStandardNotification());
    EXPECT_EQ(stream->GetLastError(), 23);
    EXPECT_EQ(stream->GetAsyncEventMask(), 55u);
    HWND window = stream->GetAsyncWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindow(window));

    EXPECT_FALSE(stream->StartAsyncAcceptNotification());
    // The new mask replaces the old one; added to it, the result would be 63.
    EXPECT_EQ(stream->GetAsyncEventMask(), 8u);
    EXPECT_EQ(stream->GetAsyncWindow(), window) << "one window per socket";

    EXPECT_FALSE(stream->StopAsyncNotification());
    EXPECT_EQ(stream->GetAsyncEventMask(), 0u);
    EXPECT_EQ(stream->GetAsyncWindow(), nullptr);
    EXPECT_FALSE(IsWindow(window));
    stream->Release();
}

TEST_F(SocketWindow, TurnsTheWindowMessageIntoNotifications) {
    auto* stream = new cKJNetStreamSocket();
    stream->AddRef();
    stream->Init();
    ASSERT_TRUE(stream->CreateSocket());
    RecordingTarget target;
    stream->SetAsyncNotificationTarget(&target);
    EXPECT_EQ(target.references, 1u);
    stream->StartAsyncStandardNotification();
    HWND window = stream->GetAsyncWindow();
    ASSERT_NE(window, nullptr);
    // Set by hand so that the failed connect below has a status to bring down from 2 to 0.
    stream->SetConnectStatus(2);

    // Connect with "refused".
    EXPECT_EQ(SendMessageA(window, cKJNetSocket::kSocketNotificationMessage, stream->GetSocket(),
                           EventWord(16, 10061)),
              0);
    ASSERT_EQ(target.seen.size(), 1u);
    EXPECT_EQ(target.seen[0].type, kMsgSocketConnect);
    EXPECT_EQ(target.seen[0].socket, static_cast<cIVXNetSocket*>(stream));
    EXPECT_EQ(target.seen[0].error, 1u);
    EXPECT_EQ(stream->GetConnectStatus(), 0);
    EXPECT_EQ(stream->GetLastError(), 34);

    // A connect without error, then the close.
    SendMessageA(window, cKJNetSocket::kSocketNotificationMessage, stream->GetSocket(), EventWord(16, 0));
    EXPECT_EQ(stream->GetConnectStatus(), 2);
    SendMessageA(window, cKJNetSocket::kSocketNotificationMessage, stream->GetSocket(), EventWord(32, 0));
    EXPECT_EQ(stream->GetConnectStatus(), 0);
    ASSERT_EQ(target.seen.size(), 3u);
    EXPECT_EQ(target.seen[2].type, kMsgSocketClose);
    EXPECT_EQ(target.seen[2].error, 0u);
    EXPECT_EQ(stream->GetLastError(), 34) << "no error keeps the last one";

    // Another descriptor: no message, but the error is kept.
    EXPECT_FALSE(stream->Notification(stream->GetSocket() + 1, 1, 10054));
    SendMessageA(window, cKJNetSocket::kSocketNotificationMessage, stream->GetSocket() + 1,
                 EventWord(1, 10054));
    EXPECT_EQ(target.seen.size(), 3u);
    EXPECT_EQ(stream->GetLastError(), 27);

    // Shutdown removes the window and lets the target go.
    stream->Release();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(target.references, 0u);
}
