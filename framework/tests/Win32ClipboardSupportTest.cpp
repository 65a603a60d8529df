/*
 * Checks the bridge between clipboard 0 of the clipboard manager and the Win32 clipboard, in both
 * directions. Most tests put an in-process host behind the bridge's function table, then compare
 * its stored bytes and its call log with what the bridge should have done. The table has to be
 * installed before the manager's Init, which makes the bridge, and must stay until the manager is
 * released, because the bridge leaves the viewer chain through it. The last fixture uses the
 * default table on a real X clipboard, with xclip as the other program.
 */
#include "framework/Win32ClipboardSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/VXClipboardManager.h"
#include "framework/VXClipboardManagerClipboard.h"
#include "framework/tests/VXClipboardTestSupport.h"
#include "host/VXHostClipboard.h"
#include "host/VXProcessLock.h"
#include "shell/Win32Clipboard.h"
#include "shell/Win32Message.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32Window.h"
#include "text/KJString.h"
#include "testing/VXCommandOutput.h"

namespace {

// An in-process Win32 clipboard behind the bridge's function table: blocks of its own heap (with sizes,
// which the emulated heap does not keep), formats by number, a log of the calls, and switches that make
// the open, the allocation or the lock fail.
struct HostClipboard {
    // Keyed by handle. A handle is the address of a one-byte allocation that serves as a unique
    // value; the contents are in the vector.
    std::map<void*, std::vector<uint8_t>> blocks;
    std::map<UINT, void*> formats;
    std::vector<std::string> calls;
    bool isOpen = false;
    bool openFails = false;
    bool allocFails = false;
    bool lockFails = false;
    HWND viewer = nullptr;
    HWND previousViewer = nullptr;
    // When set, handing a block over tells this window that the clipboard changed, as a host would.
    HWND notifyOnSet = nullptr;

    void Put(UINT format, const void* bytes, size_t size) {
        // The caller's bytes are copied, so they need not outlive the call. The block is not
        // logged, as it stands for data from another program.
        auto* block = new uint8_t;
        blocks[block].assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
        formats[format] = block;
    }
    std::vector<uint8_t> Bytes(UINT format) const {
        auto found = formats.find(format);
        // A format whose block was already freed makes `at` throw, so a block freed after being
        // handed over does not pass unnoticed.
        return found == formats.end() ? std::vector<uint8_t>{} : blocks.at(found->second);
    }
    // Frees the handles first, since the map does not own them, then puts the log, the switches
    // and the viewers back to their defaults.
    void Reset() {
        for (auto& [block, bytes] : blocks)
            delete static_cast<uint8_t*>(block);
        *this = HostClipboard{};
    }
};

// Global because the table holds plain function pointers, which have no object to carry state.
HostClipboard sHost;

// The entries are matched to the table's members by position, so their order must follow the
// struct. Reading a format, unlocking, asking a size and joining the viewer chain are not logged,
// which is why the expected call lists lack them.
const cWin32ClipboardFunctions kHostFunctions = {
    [](HWND) -> BOOL {
        sHost.calls.push_back("open");
        if (sHost.openFails)
            return FALSE;
        sHost.isOpen = true;
        return TRUE;
    },
    []() -> BOOL {
        sHost.calls.push_back("close");
        sHost.isOpen = false;
        return TRUE;
    },
    []() -> BOOL {
        sHost.calls.push_back("empty");
        // Drops the formats but keeps the blocks in `blocks`, where Reset finds them.
        sHost.formats.clear();
        return sHost.isOpen;
    },
    [](UINT format) -> BOOL {
        sHost.calls.push_back("available " + std::to_string(format));
        return sHost.formats.count(format) != 0;
    },
    [](UINT format) -> HANDLE {
        auto found = sHost.formats.find(format);
        return found == sHost.formats.end() ? nullptr : static_cast<HANDLE>(found->second);
    },
    [](UINT format, HANDLE block) -> HANDLE {
        sHost.calls.push_back("set " + std::to_string(format));
        // A null result means the host did not take the block, so it still belongs to the caller,
        // who must free it.
        if (!sHost.isOpen)
            return nullptr;
        sHost.formats[format] = block;
        // Sent from within the call, so the bridge receives the notice while its own write is
        // still under way.
        if (sHost.notifyOnSet)
            SendMessageA(sHost.notifyOnSet, cWin32ClipboardSupport::kDrawClipboard, 0, 0);
        return block;
    },
    [](HWND viewer) -> HWND {
        sHost.viewer = viewer;
        // As with SetClipboardViewer, the caller learns which window follows it in the chain.
        return sHost.previousViewer;
    },
    [](HWND leaving, HWND next) -> BOOL {
        sHost.calls.push_back("leave");
        // The head of the chain changes only when the head itself leaves.
        if (sHost.viewer == leaving)
            sHost.viewer = next;
        return TRUE;
    },
    [](UINT, SIZE_T size) -> HGLOBAL {
        sHost.calls.push_back("alloc " + std::to_string(size));
        if (sHost.allocFails)
            return nullptr;
        auto* block = new uint8_t;
        // The filler is not zero, so a terminator the bridge forgot to write would show in the
        // compared bytes.
        sHost.blocks[block].assign(size, 0xCD);
        return block;
    },
    [](HGLOBAL block) -> LPVOID {
        sHost.calls.push_back("lock");
        return sHost.lockFails ? nullptr : sHost.blocks.at(block).data();
    },
    [](HGLOBAL) -> BOOL { return FALSE; },
    [](HGLOBAL block) -> SIZE_T { return sHost.blocks.at(block).size(); },
    [](HGLOBAL block) -> HGLOBAL {
        sHost.calls.push_back("free");
        sHost.blocks.erase(block);
        delete static_cast<uint8_t*>(block);
        return nullptr;
    },
};

// Records what a window in the viewer chain after the bridge is passed on.
std::vector<UINT> sPassedOn;
LRESULT NextViewerProcedure(HWND, UINT message, WPARAM, LPARAM) {
    sPassedOn.push_back(message);
    return 0;
}

// Compares whole entries, so "set 1" does not also count "set 13".
int Count(const std::string& call) {
    int count = 0;
    for (const std::string& made : sHost.calls)
        count += made == call;
    return count;
}

std::string Text(const cIVXString& text) {
    return std::string(text.Data(), text.Strlen());
}

// The manager with its system clipboard over the in-process host clipboard.
class Win32ClipboardSupport : public vx::testing::ClipboardTest {
protected:
    void SetUp() override {
        ClipboardTest::SetUp();
        sHost.Reset();
        sPassedOn.clear();
        mNextViewer = new HWND_Mac(nullptr, &NextViewerProcedure, 0, true);
        // Set before the manager starts, because the bridge asks for the next viewer when it joins
        // the chain.
        sHost.previousViewer = mNextViewer->Handle();
        SetWin32ClipboardFunctions(&kHostFunctions);
        mManager = new cVXClipboardManager;
        mManager->AddRef();
        mManager->Init();
        mSystem = static_cast<cVXClipboardManagerClipboard*>(mManager->GetClipboard(0));
        ASSERT_NE(mSystem->Bridge(), nullptr);
        // Forgets the calls of the setup, so that a test can compare the log with its own calls
        // alone.
        sHost.calls.clear();
    }
    void TearDown() override {
        // Released while the host's table is still installed, as the bridge calls it when it goes.
        // The pointer is null when a test has already released the manager.
        if (mManager)
            mManager->Release();
        SetWin32ClipboardFunctions(nullptr);
        DestroyWindow(mNextViewer->Handle());
        sHost.Reset();
        ClipboardTest::TearDown();
    }

    cWin32ClipboardSupport* Bridge() { return mSystem->Bridge(); }

    cVXClipboardManager* mManager = nullptr;
    cVXClipboardManagerClipboard* mSystem = nullptr;
    HWND_Mac* mNextViewer = nullptr;
};

TEST_F(Win32ClipboardSupport, TextOnTheSystemClipboardReachesTheHostInBothFormats) {
    ASSERT_TRUE(mManager->SetClipboardText(cKJString("abc"), true, 0));
    EXPECT_EQ(sHost.Bytes(1), (std::vector<uint8_t>{0x61, 0x62, 0x63, 0x00}));
    EXPECT_EQ(sHost.Bytes(13), (std::vector<uint8_t>{0x61, 0, 0x62, 0, 0x63, 0, 0, 0}));
    // Each size includes the terminator: three characters and one make 4 bytes in format 1 and 4
    // units of 2 bytes, so 8, in format 13.
    EXPECT_EQ(sHost.calls, (std::vector<std::string>{"open", "empty", "alloc 4", "lock", "set 1", "alloc 8",
                                                     "lock", "set 13", "close"}));
    EXPECT_FALSE(sHost.isOpen);

    // Only the system clipboard, and only text, reaches the host.
    sHost.calls.clear();
    auto* other = new cVXClipboardManagerClipboard;
    other->SetID(3);
    mManager->AddClipboard(other);
    mManager->SetClipboardText(cKJString("elsewhere"), true, 3);
    // Clipboard 0 this time, but data of type 5 rather than text, so the bridge stays idle.
    mSystem->SetClipboardData(new cVXClipboardManagerClipboardData(5, nullptr), false);
    EXPECT_TRUE(sHost.calls.empty());
}

TEST_F(Win32ClipboardSupport, TheHiddenWindowNeverBecomesTheMainWindow) {
    ASSERT_NE(Bridge()->Window(), nullptr);
    // The bridge's window exists first, so a rule that simply took the first window as the main
    // one would fail here.
    EXPECT_NE(HWND_Mac::GetMainHWND(), Bridge()->Window());
    // The game display's window, made after the bridge, is the main one.
    tagWNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &DefWindowProcA;
    windowClass.lpszClassName = "ClipboardTestGame";
    RegisterClassA(&windowClass);
    const HWND game = CreateWindowExA(0, "ClipboardTestGame", "Game", 0, 0, 0, 64, 48, nullptr, nullptr, nullptr,
                                      nullptr);
    EXPECT_EQ(HWND_Mac::GetMainHWND(), game);
    DestroyWindow(game);
}

TEST_F(Win32ClipboardSupport, NonAsciiTextIsConvertedPerFormat) {
    ASSERT_TRUE(Bridge()->WriteTextToWin32Clipboard(cKJString("caf\xC3\xA9")));
    // The last character is U+00E9: the single unit E9 00 in UTF-16, but the two bytes C3 A9 in
    // UTF-8.
    EXPECT_EQ(sHost.Bytes(13), (std::vector<uint8_t>{0x63, 0, 0x61, 0, 0x66, 0, 0xE9, 0, 0, 0}));
    // The system code page of this host is UTF-8.
    EXPECT_EQ(sHost.Bytes(1), (std::vector<uint8_t>{0x63, 0x61, 0x66, 0xC3, 0xA9, 0}));
}

TEST_F(Win32ClipboardSupport, ReadingPrefersUtf16AndStopsAtTheTerminator) {
    const char16_t units[] = {0x0063, 0x0061, 0x0066, 0x00E9, 0, 0x0078};
    // The whole array goes in, including the x after the terminator, which must not turn up in the
    // text.
    sHost.Put(13, units, sizeof units);
    sHost.Put(1, "latin", 6);
    cKJString text;
    ASSERT_TRUE(Bridge()->ReadTextFromWin32Clipboard(text));
    EXPECT_EQ(Text(text), "caf\xC3\xA9");
    // Format 13 was there, so format 1 is not even asked for.
    EXPECT_EQ(Count("available 1"), 0);
    EXPECT_FALSE(sHost.isOpen);

    sHost.formats.erase(13);
    ASSERT_TRUE(Bridge()->ReadTextFromWin32Clipboard(text));
    EXPECT_EQ(Text(text), "latin");

    // A block without a terminator is read within its size.
    sHost.Put(1, "xyz", 3);
    ASSERT_TRUE(Bridge()->ReadTextFromWin32Clipboard(text));
    EXPECT_EQ(Text(text), "xyz");

    cKJString untouched("keep");
    // Just a terminator. Format 1 still holds "xyz", so the false result shows that an empty
    // UTF-16 text does not fall back to the other format.
    sHost.Put(13, u"", 2);
    EXPECT_FALSE(Bridge()->ReadTextFromWin32Clipboard(untouched));
    sHost.formats.clear();
    EXPECT_FALSE(Bridge()->ReadTextFromWin32Clipboard(untouched));
    // Both failed reads left the caller's string as it was.
    EXPECT_EQ(Text(untouched), "keep");
}

TEST_F(Win32ClipboardSupport, HostChangeArrivesOnClipboardZeroWithoutAnEcho) {
    mSystem->SetChangeNotificationEnabled(true);
    // Nine characters and the terminator, at two bytes each, make 20.
    sHost.Put(13, u"from host", 20);
    sHost.calls.clear();
    EXPECT_EQ(SendMessageA(Bridge()->Window(), cWin32ClipboardSupport::kDrawClipboard, 0, 0), 0);
    cKJString text;
    ASSERT_TRUE(mManager->GetClipboardText(text, 0));
    EXPECT_EQ(Text(text), "from host");
    // Writing the text back would make this program the clipboard's owner and cause a new change
    // notice, which could go round without end.
    EXPECT_EQ(Count("set 1") + Count("set 13") + Count("empty"), 0) << "the read text was written back";
    // The notice still goes to the next viewer, which depends on it being passed down the chain.
    EXPECT_EQ(sPassedOn, std::vector<UINT>{cWin32ClipboardSupport::kDrawClipboard});
    Deliver();
    ASSERT_EQ(mRecorder.mMessages.size(), 1u);
    EXPECT_EQ(mRecorder.mMessages[0].mData3, cIVXClipboardManager::kTextDataType);
}

TEST_F(Win32ClipboardSupport, ChangeNoticeDuringAWriteDoesNotRead) {
    sHost.notifyOnSet = Bridge()->Window();
    ASSERT_TRUE(mManager->SetClipboardText(cKJString("mine"), true, 0));
    // The notices came while the bridge was writing. Reading then would have asked for formats and
    // opened the clipboard a second time.
    EXPECT_EQ(Count("available 13") + Count("available 1"), 0);
    EXPECT_EQ(Count("open"), 1);
    cKJString text;
    ASSERT_TRUE(mManager->GetClipboardText(text, 0));
    EXPECT_EQ(Text(text), "mine");
}

TEST_F(Win32ClipboardSupport, FailedAllocationOrLockWritesNoBlock) {
    struct Case {
        const char* name;
        bool allocFails;
        bool lockFails;
        int frees;
    };
    // A failed allocation leaves nothing to free. A failed lock leaves a block that was allocated,
    // and the count of 2 shows that the second format is tried although the first one failed.
    const Case cases[] = {
        {"allocation", true, false, 0},
        {"lock", false, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sHost.calls.clear();
        sHost.formats.clear();
        sHost.allocFails = c.allocFails;
        sHost.lockFails = c.lockFails;
        EXPECT_FALSE(Bridge()->WriteTextToWin32Clipboard(cKJString("abc")));
        EXPECT_EQ(Count("set 1") + Count("set 13"), 0);
        EXPECT_EQ(Count("free"), c.frees);
        EXPECT_TRUE(sHost.formats.empty());
        // The clipboard is closed on failure too; left open, it would be blocked for other
        // programs.
        EXPECT_FALSE(sHost.isOpen);
    }
    // The system clipboard keeps its text whatever the host did.
    sHost.allocFails = true;
    // The result is not checked, since the point is the manager's own copy, which must survive a
    // failed write to the host.
    mManager->SetClipboardText(cKJString("still here"), true, 0);
    cKJString text;
    ASSERT_TRUE(mManager->GetClipboardText(text, 0));
    EXPECT_EQ(Text(text), "still here");
}

TEST_F(Win32ClipboardSupport, RefusedBlockIsFreed) {
    // Closed behind the bridge's back, the host refuses the blocks.
    static const cWin32ClipboardFunctions closing = [] {
        // A copy of the usual table with one entry replaced. It is static because its address is
        // installed and still used when TearDown releases the manager.
        cWin32ClipboardFunctions functions = kHostFunctions;
        functions.emptyClipboard = []() -> BOOL {
            // From here on the set function returns null for both formats.
            sHost.isOpen = false;
            return TRUE;
        };
        return functions;
    }();
    SetWin32ClipboardFunctions(&closing);
    Bridge()->WriteTextToWin32Clipboard(cKJString("abc"));
    EXPECT_EQ(Count("free"), 2);
    EXPECT_TRUE(sHost.formats.empty());
    // The freed blocks are gone from the heap map as well, so neither of the two leaked.
    EXPECT_EQ(sHost.blocks.size(), 0u);
}

TEST_F(Win32ClipboardSupport, ViewerChainFollowsLeavingWindows) {
    EXPECT_EQ(sHost.viewer, Bridge()->Window());
    EXPECT_EQ(Bridge()->NextViewer(), mNextViewer->Handle());
    HWND_Mac other(nullptr, &NextViewerProcedure, 0, true);
    // Another window leaving is passed on down the chain.
    SendMessageA(Bridge()->Window(), cWin32ClipboardSupport::kChangeClipboardChain,
                 reinterpret_cast<WPARAM>(other.Handle()), 0);
    EXPECT_EQ(sPassedOn, std::vector<UINT>{cWin32ClipboardSupport::kChangeClipboardChain});
    EXPECT_EQ(Bridge()->NextViewer(), mNextViewer->Handle());
    // The next viewer leaving hands the bridge the window after it.
    SendMessageA(Bridge()->Window(), cWin32ClipboardSupport::kChangeClipboardChain,
                 reinterpret_cast<WPARAM>(mNextViewer->Handle()), reinterpret_cast<LPARAM>(other.Handle()));
    // The first parameter names the leaving window and the second the one after it. As the leaving
    // window was the bridge's own next viewer, the bridge relinks instead of passing the message
    // on, so the count stays at 1.
    EXPECT_EQ(Bridge()->NextViewer(), other.Handle());
    EXPECT_EQ(sPassedOn.size(), 1u);

    // Shutting down leaves the chain and destroys the window.
    HWND window = Bridge()->Window();
    mManager->Release();
    // Keeps TearDown from releasing the manager a second time.
    mManager = nullptr;
    EXPECT_EQ(Count("leave"), 1);
    // The bridge named its current next viewer on leaving, so the chain closes over the gap and
    // starts at `other`.
    EXPECT_EQ(sHost.viewer, other.Handle());
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(Win32ClipboardSupport, TheBridgeFollowsTheSystemClipboardsId) {
    mSystem->SetID(6);
    // The bridge belongs to id 0: it goes when the clipboard takes another id and is made again
    // when 0 returns.
    EXPECT_EQ(mSystem->Bridge(), nullptr);
    mSystem->SetID(0);
    EXPECT_NE(mSystem->Bridge(), nullptr);
}

namespace {

// A command's output while the message loop keeps answering for the X clipboard.
std::string RunPumping(const std::string& command) {
    // Under X the owner of a selection supplies its contents on request. If this thread merely
    // waited for xclip while owning the clipboard, xclip would wait for an answer in turn.
    return vx::testing::RunCommandPumping(command, [] { KRN::GetClipboardServices().ChangeCount(); });
}

} // namespace

// The default table: the emulation's clipboard on the X server's under xvfb-run, read and written
// by xclip. Without a display or xclip this fails.
class Win32ClipboardSupportOnX : public vx::testing::ClipboardTest {
protected:
    void SetUp() override {
        ClipboardTest::SetUp();
        // Other test programs on the same X server take the clipboard too: one at a time.
        ASSERT_TRUE(mLock.Acquire());
        // Made once for the process and never freed, so later tests of this fixture reuse the same
        // services.
        static auto* sdl = vx::host::CreateSDLClipboardServices().release();
        ASSERT_NE(sdl, nullptr) << "no display: run the tests under xvfb-run";
        // Null selects the default table, in place of one a test of the other fixture may have
        // installed.
        SetWin32ClipboardFunctions(nullptr);
        KRN::SetClipboardServices(sdl);
        KRN::ResetClipboardForTesting();
        mManager = new cVXClipboardManager;
        mManager->AddRef();
        mManager->Init();
    }
    void TearDown() override {
        // The manager goes first, while the clipboard services it may still use are in place.
        if (mManager)
            mManager->Release();
        KRN::ResetClipboardForTesting();
        KRN::SetClipboardServices(nullptr);
        ClipboardTest::TearDown();
    }

    // The display is part of the name, so programs on different X servers do not wait for each
    // other.
    static std::string LockName() {
        const char* display = std::getenv("DISPLAY");
        return std::string("XClipboardTest") + (display ? display : "");
    }

    // A member, so the lock is held through TearDown and given up when the fixture is destroyed.
    vx::host::ProcessLock mLock{LockName()};
    cVXClipboardManager* mManager = nullptr;
};

TEST_F(Win32ClipboardSupportOnX, TextCrossesBothWays) {
    ASSERT_TRUE(mManager->SetClipboardText(cKJString("abc"), true, 0));
    EXPECT_EQ(RunPumping("xclip -o -selection clipboard"), "abc");
    cKJString text;
    // The second id names no particular clipboard and has to find the same text.
    for (uint32_t id : {0u, cIVXClipboardManager::kAnyClipboard}) {
        ASSERT_TRUE(mManager->GetClipboardText(text, id));
        EXPECT_EQ(Text(text), "abc");
    }

    // The octal escapes are the bytes C3 A9. With -i, xclip stays in the background to serve the
    // selection; its output is redirected because it would otherwise hold the pipe open and the
    // command would seem never to end.
    EXPECT_EQ(
        RunPumping("printf 'caf\\303\\251' | xclip -i -selection clipboard >/dev/null 2>&1 && echo set"),
        "set\n");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        tagMSG msg{};
        // The change arrives through the message loop, so the wait has to pump messages and not
        // merely sleep.
        PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        // Until the change is noticed, the manager still answers "abc". If the deadline passes
        // first, the loop ends with that text and the comparison below fails.
        if (mManager->GetClipboardText(text, 0) && Text(text) != "abc")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(Text(text), "caf\xC3\xA9");
    // Text read from the host is not written back to it.
    EXPECT_EQ(RunPumping("xclip -o -selection clipboard"), "caf\xC3\xA9");
}

} // namespace
