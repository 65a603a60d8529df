#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/VXHostClipboard.h"
#include "host/VXProcessLock.h"
#include "shell/Win32Clipboard.h"
#include "shell/tests/Win32MessageTestSupport.h"
#include "testing/VXCommandOutput.h"

namespace {

std::vector<uint8_t> BytesOf(HANDLE block) {
    const SIZE_T size = Win32Clipboard_GlobalSize(block);
    const auto* data = static_cast<const uint8_t*>(GlobalLock(block));
    std::vector<uint8_t> bytes(data, data + size);
    GlobalUnlock(block);
    return bytes;
}

// A block of the given bytes, sized, as a program hands it to SetClipboardData.
HANDLE BlockOf(const std::vector<uint8_t>& bytes) {
    HGLOBAL block = Win32Clipboard_GlobalAlloc(2, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return static_cast<HANDLE>(block);
}

const std::vector<uint8_t> kAbcText = {0x61, 0x62, 0x63, 0x00};
const std::vector<uint8_t> kAbcUnits = {0x61, 0x00, 0x62, 0x00, 0x63, 0x00, 0x00, 0x00};
// "café" as UTF-16 and as UTF-8.
const std::vector<uint8_t> kCafeUnits = {0x63, 0x00, 0x61, 0x00, 0x66, 0x00, 0xE9, 0x00, 0x00, 0x00};
const std::vector<uint8_t> kCafeText = {0x63, 0x61, 0x66, 0xC3, 0xA9, 0x00};

} // namespace

class Win32Clipboard : public vx::testing::MessageLoopTest {
protected:
    void SetUp() override {
        MessageLoopTest::SetUp();
        KRN::SetClipboardServices(&mHost);
        KRN::ResetClipboardForTesting();
    }
    void TearDown() override {
        KRN::ResetClipboardForTesting();
        KRN::SetClipboardServices(nullptr);
        MessageLoopTest::TearDown();
    }

    size_t Count(HWND hwnd, UINT message) const {
        size_t count = 0;
        for (const auto& call : sCalls)
            count += call.hwnd == hwnd && call.message == message;
        return count;
    }

    void Put(UINT format, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(OpenClipboard(nullptr));
        ASSERT_TRUE(EmptyClipboard());
        HANDLE block = BlockOf(bytes);
        ASSERT_EQ(SetClipboardData(format, block), block);
        ASSERT_TRUE(CloseClipboard());
    }

    vx::host::NullClipboardServices mHost;
};

// Text put in either format reaches the host as UTF-8 and reads back in both formats with the
// Part's bytes.
TEST_F(Win32Clipboard, TextCrossesInBothFormats) {
    struct Case {
        const char* name;
        UINT format;
        std::vector<uint8_t> put;
        std::string host;
        std::vector<uint8_t> text;
        std::vector<uint8_t> units;
    };
    const Case cases[] = {
        {"ascii as text", CF_TEXT, kAbcText, "abc", kAbcText, kAbcUnits},
        {"ascii as units", CF_UNICODETEXT, kAbcUnits, "abc", kAbcText, kAbcUnits},
        {"accented as units", CF_UNICODETEXT, kCafeUnits, "caf\xC3\xA9", kCafeText, kCafeUnits},
        {"accented as text", CF_TEXT, kCafeText, "caf\xC3\xA9", kCafeText, kCafeUnits},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.format, c.put);
        std::string host;
        ASSERT_TRUE(mHost.GetText(host));
        EXPECT_EQ(host, c.host);
        ASSERT_TRUE(OpenClipboard(nullptr));
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
        HANDLE text = GetClipboardData(CF_TEXT);
        HANDLE units = GetClipboardData(CF_UNICODETEXT);
        ASSERT_TRUE(text && units);
        EXPECT_EQ(BytesOf(text), c.text);
        EXPECT_EQ(BytesOf(units), c.units);
        EXPECT_TRUE(CloseClipboard());
    }
}

// Another program's text replaces what was read before.
TEST_F(Win32Clipboard, HostChangeReplacesTheData) {
    Put(CF_TEXT, kAbcText);
    mHost.SetTextFromOtherProgram("caf\xC3\xA9");
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE units = GetClipboardData(CF_UNICODETEXT);
    ASSERT_TRUE(units);
    EXPECT_EQ(BytesOf(units), kCafeUnits);
    CloseClipboard();
}

TEST_F(Win32Clipboard, RefusalsWhenClosedOrNotText) {
    mHost.SetTextFromOtherProgram("abc");
    HANDLE block = BlockOf(kAbcText);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr);
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_FALSE(IsClipboardFormatAvailable(2));
    EXPECT_EQ(GetClipboardData(2), nullptr);
    EXPECT_EQ(SetClipboardData(2, block), nullptr);
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
    // Bytes that are not UTF-8 are not text of the system code page.
    HANDLE bad = BlockOf({0x61, 0xFF, 0x00});
    EXPECT_EQ(SetClipboardData(CF_TEXT, bad), nullptr);
    EXPECT_TRUE(CloseClipboard());
    std::string host;
    mHost.GetText(host);
    EXPECT_EQ(host, "abc");
    Win32Clipboard_GlobalFree(block);
    Win32Clipboard_GlobalFree(bad);
}

// A block without a terminator is read within its size only.
TEST_F(Win32Clipboard, UnterminatedBlockIsReadWithinItsSize) {
    Put(CF_UNICODETEXT, {0x61, 0x00, 0x62, 0x00, 0x63});
    std::string host;
    mHost.GetText(host);
    EXPECT_EQ(host, "ab");
}

TEST_F(Win32Clipboard, EmptyingClearsTheHostAndAFailedWriteIsReported) {
    mHost.SetTextFromOtherProgram("abc");
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(mHost.HasText());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));

    mHost.RefuseWrites(true);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, BlockOf(kAbcText));
    EXPECT_FALSE(CloseClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

// The chain's head hears of every change: this program's own when the clipboard closes, another
// program's when the message loop next looks; a close without a change tells nobody.
TEST_F(Win32Clipboard, ViewerChainIsToldOfChanges) {
    HWND first = MakeWindow();
    HWND second = MakeWindow();
    EXPECT_EQ(SetClipboardViewer(first), nullptr);
    EXPECT_EQ(SetClipboardViewer(second), first);

    Put(CF_TEXT, kAbcText);
    EXPECT_EQ(Count(second, WM_DRAWCLIPBOARD), 1u);
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(Count(second, WM_DRAWCLIPBOARD), 1u);

    mHost.SetTextFromOtherProgram("other");
    tagMSG msg{};
    PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    EXPECT_EQ(Count(second, WM_DRAWCLIPBOARD), 2u);
    EXPECT_EQ(Count(first, WM_DRAWCLIPBOARD), 0u); // passing it on is the head's task

    // A window behind the head leaving: the head passes the news along.
    ChangeClipboardChain(first, nullptr);
    ASSERT_EQ(Count(second, WM_CHANGECBCHAIN), 1u);
    EXPECT_EQ(sCalls.back().wParam, reinterpret_cast<WPARAM>(first));
    // The head leaving: its next window becomes the head.
    ChangeClipboardChain(second, first);
    Put(CF_TEXT, kAbcText);
    EXPECT_EQ(Count(first, WM_DRAWCLIPBOARD), 1u);
}

namespace {

// A command's output while the host's queue keeps being pumped, so this process answers for the X
// clipboard.
std::string RunPumping(const std::string& command, vx::host::ClipboardServices& host) {
    return vx::testing::RunCommandPumping(command, [&host] { host.ChangeCount(); });
}

} // namespace

// The X server's clipboard under xvfb-run, read and written by xclip. Without a display or xclip
// this fails.
TEST_F(Win32Clipboard, XClipboardBothWays) {
    // Other test programs on the same X server take the clipboard too: one at a time.
    const char* display = std::getenv("DISPLAY");
    vx::host::ProcessLock lock(std::string("XClipboardTest") + (display ? display : ""));
    ASSERT_TRUE(lock.Acquire());
    static auto* sdl = vx::host::CreateSDLClipboardServices().release();
    ASSERT_NE(sdl, nullptr) << "no display: run the tests under xvfb-run";
    KRN::SetClipboardServices(sdl);
    KRN::ResetClipboardForTesting();
    HWND viewer = MakeWindow();
    SetClipboardViewer(viewer);

    Put(CF_UNICODETEXT, kCafeUnits);
    EXPECT_EQ(RunPumping("xclip -o -selection clipboard", *sdl), "caf\xC3\xA9");

    EXPECT_EQ(
        RunPumping("printf 'from xclip' | xclip -i -selection clipboard >/dev/null 2>&1 && echo set", *sdl),
        "set\n");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Count(viewer, WM_DRAWCLIPBOARD) < 2 && std::chrono::steady_clock::now() < deadline) {
        tagMSG msg{};
        PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(Count(viewer, WM_DRAWCLIPBOARD), 2u);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE text = GetClipboardData(CF_TEXT);
    ASSERT_TRUE(text);
    const std::vector<uint8_t> expected = {'f', 'r', 'o', 'm', ' ', 'x', 'c', 'l', 'i', 'p', 0};
    EXPECT_EQ(BytesOf(text), expected);
    CloseClipboard();
}
