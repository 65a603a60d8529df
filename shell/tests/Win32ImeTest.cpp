/*
 * Feeds host text events to a window and checks both the input-method messages it receives and
 * what the Imm functions then report. An event is pushed into the fake event source, translated
 * into queued messages and dispatched to the window, which records its calls in sCalls. The text,
 * attributes and cursor are afterwards read through an input context. The composition and its
 * source are shared by the whole process, so the fixture resets both around each test.
 */
#include "shell/Win32Ime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/KRNEventTranslation.h"
#include "shell/tests/Win32WindowTestSupport.h"

using vx::host::Event;
using vx::host::EventKind;
using vx::testing::WindowCall;

namespace {

// These are the lParam flags of an update to unfinished text. GCS_RESULTSTR is not among them,
// which is how a commit is told apart.
constexpr LPARAM kCompositionParts = GCS_COMPSTR | GCS_COMPATTR | GCS_CURSORPOS;

// The host's composition read back through the functions, as a bridge reads it.
struct Reading {
    std::vector<uint16_t> composition;
    std::vector<uint8_t> attributes;
    LONG cursor = 0;
    std::vector<uint16_t> result;
};

// Keeps code units as they are, so a surrogate pair stays two entries, as the Imm functions count
// it.
std::vector<uint16_t> Units(const std::u16string& text) {
    return std::vector<uint16_t>(text.begin(), text.end());
}

class Win32Ime : public vx::testing::HostWindowTest {
protected:
    void SetUp() override {
        HostWindowTest::SetUp();
        // A composition left over from an earlier test would make the first edit continue it, and
        // the expected start message would not come.
        KRN::GetHostImeComposition().Reset();
        KRN::InstallEventTranslation();
        mWindow = Create(100, 50, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        // Text events go to the window with the focus, so without this the recorded calls would
        // not be for mWindow.
        SetFocus(mWindow);
    }
    void TearDown() override {
        KRN::GetHostImeComposition().Reset();
        // Null brings back the host's own source, so a source local to a test does not stay
        // installed after it.
        KRN::SetImeCompositionSource(nullptr);
        HostWindowTest::TearDown();
    }

    // Pushes the event and takes every message it makes, dispatched.
    std::vector<WindowCall> Take(const Event& event) {
        // The event is pushed first and the record cleared next, so the result holds only what is
        // dispatched in the loop below.
        mSource.Push(event);
        sCalls.clear();
        tagMSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        // Returned as a copy, so the next event, which clears sCalls, leaves earlier results
        // alone.
        return sCalls;
    }
    // The text is UTF-8, but cursor and selection count characters: the three bytes of one kana
    // with the cursor behind it are given as 1.
    std::vector<WindowCall> Edit(const char* text, int32_t cursor, int32_t selection = 0) {
        Event event;
        event.kind = EventKind::kTextEditing;
        std::strcpy(event.text, text);
        event.editCursor = cursor;
        event.editSelection = selection;
        return Take(event);
    }
    std::vector<WindowCall> Type(const char* text) {
        Event event;
        event.kind = EventKind::kTextInput;
        std::strcpy(event.text, text);
        return Take(event);
    }
    static std::vector<UINT> Numbers(const std::vector<WindowCall>& calls) {
        std::vector<UINT> numbers;
        for (const WindowCall& call : calls)
            numbers.push_back(call.message);
        return numbers;
    }
    Reading Read() {
        Reading reading;
        HIMC context = ImmGetContext(mWindow);
        EXPECT_NE(context, nullptr);
        const auto units = [&](DWORD part) {
            // A null buffer asks for the size in bytes, and a second call fetches the data. Text
            // of two code units reports 4, hence the halving. A negative size is an error code and
            // reads as no text.
            const LONG size = ImmGetCompositionStringW(context, part, nullptr, 0);
            std::vector<uint16_t> read(size > 0 ? size_t(size) / 2 : 0);
            EXPECT_EQ(ImmGetCompositionStringW(context, part, read.data(), DWORD(read.size() * 2)), size);
            return read;
        };
        reading.composition = units(GCS_COMPSTR);
        // Attributes take one byte for each code unit, so this size is used without halving.
        const LONG attributes = ImmGetCompositionStringW(context, GCS_COMPATTR, nullptr, 0);
        reading.attributes.resize(attributes > 0 ? size_t(attributes) : 0);
        ImmGetCompositionStringW(context, GCS_COMPATTR, reading.attributes.data(),
                                 DWORD(reading.attributes.size()));
        // For the cursor the return value is the position itself and not a size.
        reading.cursor = ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0);
        reading.result = units(GCS_RESULTSTR);
        EXPECT_TRUE(ImmReleaseContext(mWindow, context));
        return reading;
    }

    HWND mWindow = nullptr;
};

TEST_F(Win32Ime, TextEditsRunAsACompositionOfTheKeyWindow) {
    // か, then かな with the input method converting both, then the result 仮名.
    std::vector<WindowCall> calls = Edit("\xE3\x81\x8B", 1);
    EXPECT_EQ(Numbers(calls), (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION}));
    // Stops the test before calls[0] and calls[1] are read from a vector that may be too short.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].hwnd, mWindow);
    EXPECT_EQ(calls[1].lParam, kCompositionParts);
    Reading reading = Read();
    EXPECT_EQ(reading.composition, Units(u"\u304B"));
    EXPECT_EQ(reading.attributes, (std::vector<uint8_t>{ATTR_INPUT}));
    EXPECT_EQ(reading.cursor, 1);

    // The selection of 2 from cursor 0 marks both characters as the clause being converted. The
    // composition is already running, so no second start message comes.
    calls = Edit("\xE3\x81\x8B\xE3\x81\xAA", 0, 2);
    EXPECT_EQ(Numbers(calls), (std::vector<UINT>{WM_IME_COMPOSITION}));
    reading = Read();
    EXPECT_EQ(reading.composition, Units(u"\u304B\u306A"));
    EXPECT_EQ(reading.attributes, (std::vector<uint8_t>{ATTR_TARGET_CONVERTED, ATTR_TARGET_CONVERTED}));
    EXPECT_EQ(reading.cursor, 0);

    calls = Type("\xE4\xBB\xAE\xE5\x90\x8D");
    EXPECT_EQ(Numbers(calls), (std::vector<UINT>{WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION}));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NE(calls[0].lParam & LPARAM(GCS_RESULTSTR), 0);
    // The result can still be read after the end message, while the composition string is already
    // empty.
    reading = Read();
    EXPECT_EQ(reading.result, Units(u"\u4EEE\u540D"));
    EXPECT_TRUE(reading.composition.empty());
    EXPECT_FALSE(KRN::GetHostImeComposition().IsActive());

    // An empty edit ends a composition with nothing typed, and means nothing without one.
    Edit("a", 1);
    EXPECT_TRUE(Read().result.empty()) << "a new composition forgets the old result";
    EXPECT_EQ(Numbers(Edit("", 0)), (std::vector<UINT>{WM_IME_ENDCOMPOSITION}));
    EXPECT_TRUE(Edit("", 0).empty());
    EXPECT_TRUE(Read().composition.empty());
}

TEST_F(Win32Ime, AnEventsMessagesKeepTheirOrderWhenTheLoopOnlyPeeks) {
    // The framework's loop waits with a peek that leaves the message in the queue; the event's first message
    // must stay ahead of the ones queued behind it.
    Event edit;
    edit.kind = EventKind::kTextEditing;
    std::strcpy(edit.text, "\xE3\x81\x8B");
    edit.editCursor = 1;
    Event text;
    text.kind = EventKind::kTextInput;
    std::strcpy(text.text, "\xC3\xA9");
    struct Case {
        const char* name;
        Event event;
        std::vector<UINT> messages;
        std::vector<WPARAM> words;
    };
    // The letter é is the bytes C3 A9, and each arrives as a sign-extended char: 0xC3 is 195 - 256
    // = -0x3D and 0xA9 is 169 - 256 = -0x57.
    const Case cases[] = {
        {"composition", edit, {WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION}, {0, 0}},
        {"typed bytes", text, {WM_CHAR, WM_CHAR}, {WPARAM(intptr_t(-0x3D)), WPARAM(intptr_t(-0x57))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves its composition open. Without the reset, the typed text of the
        // second would commit it and not arrive as plain characters.
        KRN::GetHostImeComposition().Reset();
        mSource.Push(c.event);
        // This is the waiting peek, and it runs before the queue is drained so that the first
        // message has been looked at once without being removed.
        EXPECT_TRUE(WaitMessage());
        std::vector<UINT> messages;
        std::vector<WPARAM> words;
        for (const tagMSG& msg : DrainQueue()) {
            messages.push_back(msg.message);
            words.push_back(msg.wParam);
        }
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(words, c.words);
    }
}

TEST_F(Win32Ime, CursorAndSelectionCountCharactersAsCodeUnits) {
    // SDL counts characters; a character beyond the Basic Multilingual Plane takes two code units.
    struct Case {
        const char* name;
        const char* text;
        int32_t cursor;
        int32_t selection;
        std::vector<uint8_t> attributes;
        LONG cursorUnits;
    };
    // In the second case the emoji takes two units, so cursor 1 becomes unit 2 and the mark falls
    // on the third unit. A cursor of 9 in two characters stops at 2 with nothing left to mark. A
    // cursor of -3 becomes 0 before the selection is counted, so one unit is still marked.
    const Case cases[] = {
        {"middle clause", "\xE3\x81\x8B\xE3\x81\xAAx", 1, 1, {0, 1, 0}, 1},
        {"after a surrogate pair", "\xF0\x9F\x98\x80\xE3\x81\x8B", 1, 1, {0, 0, 1}, 2},
        {"cursor past the end", "ab", 9, 4, {0, 0}, 2},
        {"negative cursor", "ab", -3, 1, {1, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No reset is needed between cases, since an edit replaces the whole text of the running
        // composition.
        Edit(c.text, c.cursor, c.selection);
        const Reading reading = Read();
        EXPECT_EQ(reading.attributes, c.attributes);
        EXPECT_EQ(reading.cursor, c.cursorUnits);
        EXPECT_EQ(reading.attributes.size(), reading.composition.size());
    }
}

TEST_F(Win32Ime, TextBeyondLatin1WithoutACompositionIsAOneShotComposition) {
    // Alpha, U+03B1, lies beyond Latin-1, so this single text event has to open, deliver and close
    // a composition by itself.
    std::vector<WindowCall> calls = Type("\xCE\xB1");
    EXPECT_EQ(Numbers(calls),
              (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION}));
    EXPECT_EQ(Read().result, Units(u"\u03B1"));
    EXPECT_FALSE(KRN::GetHostImeComposition().IsActive());
    // Latin-1 goes as plain characters, as before.
    calls = Type("\xC3\xA9");
    EXPECT_EQ(Numbers(calls), (std::vector<UINT>{WM_CHAR, WM_CHAR}));
}

TEST_F(Win32Ime, TheDefaultProcedureTypesAnUnhandledResult) {
    // A window that leaves the input-method messages to the default procedure still gets every byte.
    static std::vector<WPARAM> sCharacters;
    sCharacters.clear();
    // The procedure captures nothing, so it can reach only the static vector, which is cleared
    // above in case the test runs more than once.
    const HWND plain = MakeWindow([](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_CHAR) {
            // Masking keeps the byte itself, even if it arrives sign-extended as in the
            // typed-bytes case above.
            sCharacters.push_back(wParam & 0xFF);
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    });
    SetFocus(plain);
    // Alpha is two UTF-8 bytes and the emoji four, so six characters are expected, in byte order.
    Type("\xCE\xB1\xF0\x9F\x98\x80");
    EXPECT_EQ(sCharacters, (std::vector<WPARAM>{0xCE, 0xB1, 0xF0, 0x9F, 0x98, 0x80}));
    // The flags lack GCS_RESULTSTR, so the default procedure types nothing and the count stays at
    // 6.
    EXPECT_EQ(DefWindowProcA(plain, WM_IME_COMPOSITION, 0, kCompositionParts), 0);
    EXPECT_EQ(sCharacters.size(), 6u) << "only a result is typed";
}

TEST_F(Win32Ime, TheFunctionsNeedAContextAndOnlyCancelDoesSomething) {
    EXPECT_EQ(ImmGetContext(nullptr), nullptr);
    EXPECT_EQ(ImmGetCompositionStringW(nullptr, GCS_COMPSTR, nullptr, 0), IMM_ERROR_GENERAL);
    EXPECT_EQ(ImmGetCandidateListW(nullptr, 0, nullptr, 0), 0u);
    EXPECT_FALSE(ImmNotifyIME(nullptr, NI_COMPOSITIONSTR, CPS_CANCEL, 0));

    Edit("\xE3\x81\x8B\xE3\x81\xAA", 2);
    HIMC context = ImmGetContext(mWindow);
    ASSERT_NE(context, nullptr);
    EXPECT_FALSE(ImmReleaseContext(nullptr, context));
    // A buffer too small takes what fits.
    uint16_t one[2] = {0, 0};
    // The text holds 4 bytes but the buffer is given as 2, so one unit is copied and the return
    // value is the bytes written. The second element shows that nothing went past the stated size.
    EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPSTR, one, 2), 2);
    EXPECT_EQ(one[0], 0x304B);
    EXPECT_EQ(one[1], 0);
    // A valid context with an unknown part answers IMM_ERROR_NODATA, while a missing context
    // answers IMM_ERROR_GENERAL.
    EXPECT_EQ(ImmGetCompositionStringW(context, 0x4000, nullptr, 0), IMM_ERROR_NODATA);
    uint16_t text[] = {'x'};
    EXPECT_FALSE(ImmSetCompositionStringW(context, SCS_SETSTR, text, 2, nullptr, 0));
    EXPECT_EQ(ImmGetCandidateListW(context, 0, nullptr, 0), 0u) << "SDL offers no candidates";
    EXPECT_FALSE(ImmNotifyIME(context, NI_OPENCANDIDATE, 0, 0));

    // Cancelling tells the window at once and ends the composition.
    sCalls.clear();
    // No message loop runs between this call and the next check, so the end message must reach the
    // window before the call returns.
    EXPECT_TRUE(ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0));
    EXPECT_EQ(Numbers(sCalls), (std::vector<UINT>{WM_IME_ENDCOMPOSITION}));
    EXPECT_FALSE(KRN::GetHostImeComposition().IsActive());
    // With the context still valid, a cancelled composition reads as empty text of size 0 and not
    // as an error.
    EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0), 0);
    EXPECT_TRUE(Edit("", 0).empty()) << "the host's late empty edit ends nothing more";

    DestroyWindow(mWindow);
    EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0), IMM_ERROR_GENERAL)
        << "the context goes with its window";
    // The window is already destroyed, so its handle is dropped from the fixture's list before
    // TearDown.
    mCreated.clear();
}

TEST_F(Win32Ime, TheFunctionsReadAReplacedSource) {
    // Each answer depends on an argument or is an odd value such as -7, so a match shows that the
    // call reached this source with its arguments intact.
    class Scripted : public KRN::ImeCompositionSource {
    public:
        LONG CompositionString(DWORD part, void*, DWORD) override {
            parts.push_back(part);
            return -7;
        }
        BOOL SetCompositionString(DWORD, const void*, DWORD size) override { return size == 4; }
        DWORD CandidateList(DWORD index, void*, DWORD) override { return 100 + index; }
        BOOL Notify(DWORD action, DWORD, DWORD) override { return action == NI_OPENCANDIDATE; }
        std::vector<DWORD> parts;
    } scripted;
    // The source is installed by address and lives on this test's stack, so it must be taken out
    // again before the test returns.
    KRN::SetImeCompositionSource(&scripted);
    HIMC context = ImmGetContext(mWindow);
    EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPATTR, nullptr, 0), -7);
    EXPECT_EQ(scripted.parts, (std::vector<DWORD>{GCS_COMPATTR}));
    uint16_t text[] = {'a', 'b'};
    // Two code units are 4 bytes, and the scripted source accepts only a size of 4, so this shows
    // that sizes are passed on in bytes.
    EXPECT_TRUE(ImmSetCompositionStringW(context, SCS_SETSTR, text, 4, nullptr, 0));
    EXPECT_EQ(ImmGetCandidateListW(context, 3, nullptr, 0), 103u);
    EXPECT_TRUE(ImmNotifyIME(context, NI_OPENCANDIDATE, 0, 0));
    KRN::SetImeCompositionSource(nullptr);
    // The same question that gave 103 now gives 0, so the host's source is answering again.
    EXPECT_EQ(ImmGetCandidateListW(context, 3, nullptr, 0), 0u);
}

} // namespace
