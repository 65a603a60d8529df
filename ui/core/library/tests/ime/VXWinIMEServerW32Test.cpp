/*
 * Drives the Win32 input-method bridge in three ways: host events pushed through SDL's queue,
 * messages handed straight to its window procedure, and messages sent to the canvas window. A
 * recorder listening on both message servers keeps what comes out in one sequence, so the tests
 * can compare order as well as content. Where a test needs exact or malformed host data, a
 * scripted source takes the place of the host's composition. The recorder is registered before a
 * test starts the bridge, and teardown unregisters it and removes the source before the services
 * stop, because both are reached through global getters.
 */
#include "ui/core/library/VXWinIMEServerW32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "draw/draw2d/VXCanvas.h"
#include "framework/VXMessageServer2.h"
#include "host/VXHostKeyboard.h"
#include "shell/KRNEventTranslation.h"
#include "shell/Win32Ime.h"
#include "ui/core/library/tests/ime/VXWinIMETestSupport.h"

namespace {

using vx::imetest::Units;

// What reached the recorder, in order: input-method messages and character messages alike.
struct Heard {
    uint32_t type;
    // Compared as a raw word, so Message(type) with its default of 0 also demands that the message
    // carried no second word. The start message carries a pointer here, which is why the tests
    // look at its type and what it points to instead of comparing the whole entry.
    uintptr_t data2 = 0;   // input-method messages
    int32_t eventType = 0; // character messages
    uint32_t key = 0;
    uint32_t keyFlags = 0;
    bool operator==(const Heard&) const = default;
};

constexpr uint32_t kKeyType = cVXWinIMEKeyMessage::kType;
constexpr uint32_t kIMETypes[] = {kMsgIMECompositionStart,   kMsgIMECompositionEnd,
                                  kMsgIMECompositionString,  kMsgIMECompositionCaret,
                                  kMsgIMECompositionResult,  kMsgIMECandidateListOpen,
                                  kMsgIMECandidateListClose, kMsgIMECandidateListChange};

// Listens to the input-method messages and to the character messages of the second-generation server.
class Recorder : public cKJUnknown, public cIVXMessageTarget, public cIVXMessageTarget2 {
public:
    // One set of overrides serves all three bases, so a reference taken through either target
    // interface counts on the same cKJUnknown.
    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool DoMessage(cVXMessage& message) override {
        heard.push_back({message.mType, message.mData2});
        return true;
    }
    bool DoMessage(cIVXMessage2* message) override {
        // Holds the reference that QueryInterface hands out and drops it at the end of the call.
        // Messages without the key interface and key events other than characters are passed over,
        // so they cannot disturb the expected sequences.
        cKJAutoRefCount<cIVXKeyMessage> key;
        if (message->QueryInterface(cIVXKeyMessage::kIID, key.AsPPVoidParam()) &&
            key->EventType() == cIVXKeyMessage::kKeyCharacter) {
            heard.push_back({kKeyType, 0, key->EventType(), key->Key(), key->KeyFlags()});
        }
        return true;
    }
    std::vector<Heard> heard;
};

Heard Message(uint32_t type, uintptr_t data2 = 0) {
    return {type, data2};
}

// Makes one entry per byte, because the bridge sends text as UTF-8 with a message for each byte:
// U+00E9 is expected as two entries, 0xC3 and 0xA9.
std::vector<Heard> Characters(const std::vector<uint8_t>& bytes, uint32_t keyFlags = 0) {
    std::vector<Heard> characters;
    for (const uint8_t byte : bytes) {
        characters.push_back({kKeyType, 0, cIVXKeyMessage::kKeyCharacter, byte, keyFlags});
    }
    return characters;
}

std::vector<Heard> Join(std::initializer_list<std::vector<Heard>> parts) {
    std::vector<Heard> joined;
    for (const std::vector<Heard>& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

// A host composition that the tests write raw: the parts, sizes reported in place of the true ones,
// candidate lists as CANDIDATELIST bytes and the answers of the calls.
class ScriptedSource : public KRN::ImeCompositionSource {
public:
    // Follows the two-step protocol of ImmGetCompositionString: a call without a buffer asks for
    // the size in bytes, a call with one copies and returns the bytes copied.
    LONG CompositionString(DWORD part, void* buffer, DWORD size) override {
        const std::vector<uint8_t> bytes = Bytes(part);
        // The cursor is the return value itself and needs no buffer, so it is answered before the
        // size logic and leaves no entry in reads.
        if (part == GCS_CURSORPOS) {
            return cursor;
        }
        if (buffer == nullptr || size == 0) {
            // A forced size changes only this answer; the copy below still goes by the true bytes.
            // With reads logging copies alone, a test can tell a caller that rejected the size
            // from one that went on to fetch the data.
            const auto forced = sizes.find(part);
            return forced != sizes.end() ? forced->second : LONG(bytes.size());
        }
        reads.push_back(part);
        const size_t copied = std::min<size_t>(size, bytes.size());
        std::memcpy(buffer, bytes.data(), copied);
        return LONG(copied);
    }
    // Gives the scripted answer and leaves composition as it is, so text that shows up in the
    // bridge's record after an accepted call was put there by the bridge.
    BOOL SetCompositionString(DWORD, const void*, DWORD) override { return acceptString; }
    DWORD CandidateList(DWORD index, void* list, DWORD size) override {
        if (index >= lists.size() || lists[index].empty()) {
            return 0;
        }
        const std::vector<uint8_t>& bytes = lists[index];
        if (list == nullptr || size == 0) {
            // Reports the length of the stored bytes, not the size word inside them, so a list
            // whose header contradicts its length reaches the bridge unchanged.
            return DWORD(bytes.size());
        }
        std::memcpy(list, bytes.data(), std::min<size_t>(size, bytes.size()));
        return DWORD(std::min<size_t>(size, bytes.size()));
    }
    BOOL Notify(DWORD action, DWORD index, DWORD value) override {
        // Logged before the answer is given, so refused requests appear in notified as well.
        notified.push_back({action, index, value});
        return notifyAnswer;
    }

    std::vector<uint16_t> composition;
    std::vector<uint8_t> attributes;
    std::vector<uint16_t> result;
    LONG cursor = 0;
    std::map<DWORD, LONG> sizes;
    // The position is the list index that a candidate notification names by bit: lParam 0x2 stands
    // for lists[1].
    std::vector<std::vector<uint8_t>> lists;
    std::vector<DWORD> reads;
    BOOL acceptString = FALSE;
    BOOL notifyAnswer = TRUE;
    std::vector<std::vector<DWORD>> notified;

private:
    std::vector<uint8_t> Bytes(DWORD part) const {
        const auto of = [](const std::vector<uint16_t>& units) {
            // Sizes are in bytes, two for each UTF-16 unit, while attributes take one byte per
            // unit: "abc" reports 6 for the text and 3 for its attributes.
            std::vector<uint8_t> bytes(units.size() * 2);
            std::memcpy(bytes.data(), units.data(), bytes.size());
            return bytes;
        };
        switch (part) {
        case GCS_COMPSTR:
            return of(composition);
        case GCS_RESULTSTR:
            return of(result);
        case GCS_COMPATTR:
            return attributes;
        default:
            return {};
        }
    }
};

// A CANDIDATELIST of the strings (zero-terminated, behind the offset table).
std::vector<uint8_t> CandidateBytes(DWORD style, DWORD selection,
                                    const std::vector<std::u16string>& strings) {
    // Six 4-byte header words, then one 4-byte offset per string. Two strings give 24 + 8 = 32, so
    // the first string starts at byte 32.
    const size_t header = 24 + 4 * strings.size();
    std::vector<uint8_t> bytes(header, 0);
    std::vector<DWORD> offsets;
    for (const std::u16string& text : strings) {
        // Offsets count from the start of the list, so each is taken just before its string is
        // appended.
        offsets.push_back(DWORD(bytes.size()));
        for (const char16_t unit : text) {
            bytes.push_back(uint8_t(unit & 0xFF));
            bytes.push_back(uint8_t(unit >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);
    }
    // Built last because the first word is the total size, known only once the strings are in. For
    // the single string "ab" that is 28 bytes of header and table plus 6 of text, 34 in all.
    const DWORD words[6] = {DWORD(bytes.size()), style, DWORD(strings.size()),
                            selection,           0,     DWORD(strings.size())};
    std::memcpy(bytes.data(), words, sizeof words);
    std::memcpy(bytes.data() + 24, offsets.data(), offsets.size() * 4);
    return bytes;
}

// Overwrites one word of a finished list in order to break it. Offset 8 is the string count and 24
// the first entry of the offset table; the four bytes must lie inside the list.
void PutWord(std::vector<uint8_t>& bytes, size_t offset, DWORD word) {
    std::memcpy(bytes.data() + offset, &word, sizeof word);
}

std::vector<std::vector<uint16_t>> Strings(const cVXIMECandidateListData* record) {
    std::vector<std::vector<uint16_t>> strings;
    for (uint32_t i = 0; i < record->mCount; ++i) {
        std::vector<uint16_t> text;
        // Reads up to the zero unit, so it depends on the record ending each string with one, even
        // where the host's list did not.
        for (const uint16_t* unit = record->mList[i]; *unit != 0; ++unit) {
            text.push_back(*unit);
        }
        strings.push_back(text);
    }
    return strings;
}

class VXWinIMEServerW32 : public vx::imetest::IMETest {
protected:
    void SetUp() override {
        IMETest::SetUp();
        // A fatal assertion in the base setup only returns from that function, so it has to be
        // checked here before messages is used.
        if (HasFatalFailure()) {
            return;
        }
        KRN::GetHostImeComposition().Reset();
        recorder = new Recorder();
        for (const uint32_t type : kIMETypes) {
            messages->AddNotification(recorder, type);
        }
        KJ::MS2()->AddNotification(recorder, kKeyType);
    }
    void TearDown() override {
        // The recorder is still null when setup stopped early, and then there is nothing to
        // unregister.
        if (recorder != nullptr) {
            for (const uint32_t type : kIMETypes) {
                messages->RemoveNotification(recorder, type);
            }
            KJ::MS2()->RemoveNotification(recorder, kKeyType);
            recorder = nullptr;
        }
        // Scripted sources are locals of the test bodies and are gone by now, so the global
        // pointer is cleared before the base teardown ends compositions and shuts the services
        // down.
        KRN::SetImeCompositionSource(nullptr);
        KRN::GetHostImeComposition().Reset();
        // Drops only this fixture's reference; the base's server member holds the same object
        // until StopServices has shut it down.
        bridge = nullptr;
        IMETest::TearDown();
    }

    void StartBridge() {
        bridge = new cVXWinIMEServerW32();
        // The base fixture initialises the bridge as its server and then the proxy, so bridge and
        // server are one object from here on.
        StartServices(bridge);
        ASSERT_NE(bridge->HostWindow(), nullptr) << "the bridge is connected to the canvas";
    }
    cVXIMECompositionStringData* Record() { return bridge->GetCompositionStringData(); }
    std::vector<uint16_t> Text() {
        const cVXIMECompositionStringData* record = Record();
        return std::vector<uint16_t>(record->mText, record->mText + record->mLength);
    }
    // Takes as many attributes as there are text units, which relies on the bridge padding a short
    // attribute list to the text's length.
    std::vector<uint8_t> Attributes() {
        const cVXIMECompositionStringData* record = Record();
        return std::vector<uint8_t>(record->mAttributes, record->mAttributes + record->mLength);
    }
    // Calls the window procedure directly, so the messages it causes are recorded by the time it
    // returns and no queue needs pumping. lParam carries the GCS_ parts of a composition message
    // or the list bits of a candidate notification.
    LRESULT Deliver(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        bool handled = false;
        const LRESULT result = bridge->WindowProcW32(bridge->HostWindow(), message, wParam, lParam, handled);
        EXPECT_TRUE(handled);
        return result;
    }

    // Pushes the event into SDL's queue for the canvas window and reads the host queue until `done`.
    bool Push(vx::host::Event event, const std::function<bool()>& done) {
        nVXGraphic4::cICanvasW32* canvas = program->DeviceCanvas();
        if (canvas == nullptr) {
            return false;
        }
        // Addresses the event to the canvas's own window.
        event.window = GetWindowRefFromHWND(canvas->Handle());
        if (!vx::host::PushEventAsSDL(event)) {
            return false;
        }
        // Waits at most 400 passes of at least 2 ms each, so an event that never takes effect
        // fails the test after about a second instead of hanging it.
        for (int pass = 0; pass < 400 && !done(); ++pass) {
            vx::controlstest::ControlsProgram::PumpHostQueue();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // One more pump lets messages queued behind the awaited one arrive before the caller
        // compares the sequence; done is then asked again for the final answer.
        vx::controlstest::ControlsProgram::PumpHostQueue();
        return done();
    }
    // Cursor and selection count characters, not bytes: U+304B takes three bytes in text but moves
    // the cursor by 1.
    bool Edit(const char* text, int32_t cursor, int32_t selection, const std::function<bool()>& done) {
        vx::host::Event event;
        event.kind = vx::host::EventKind::kTextEditing;
        std::strcpy(event.text, text);
        event.editCursor = cursor;
        event.editSelection = selection;
        return Push(event, done);
    }
    bool Type(const char* text, const std::function<bool()>& done) {
        vx::host::Event event;
        event.kind = vx::host::EventKind::kTextInput;
        std::strcpy(event.text, text);
        return Push(event, done);
    }
    // Looks at everything since the last clear, so a test must clear heard before it waits for a
    // type that has already come once.
    bool Got(uint32_t type) {
        for (const ::Heard& heard : recorder->heard) {
            if (heard.type == type) {
                return true;
            }
        }
        return false;
    }

    cKJAutoRefCount<cVXWinIMEServerW32> bridge;
    cKJAutoRefCount<Recorder> recorder;
};

TEST_F(VXWinIMEServerW32, TextEditedThroughSDLIsComposedAndTypedIntoTheFocusedEdit) {
    StartBridge();
    cVXWinTextEdit* edit = FocusedEdit(cKJRect{100, 200, 400, 240});

    ASSERT_TRUE(Edit("\xE3\x81\x8B", 1, 0, [&] { return Got(kMsgIMECompositionCaret); }));
    ASSERT_GE(recorder->heard.size(), 2u);
    EXPECT_EQ(recorder->heard[0].type, kMsgIMECompositionStart) << "start, then the string";
    // The second word is a pointer that is followed only now, after the send, so what it points to
    // must outlive the message.
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(recorder->heard[0].data2), 1u);
    EXPECT_EQ(recorder->heard[1].type, kMsgIMECompositionString);
    EXPECT_EQ(Text(), Units(u"\u304B"));
    EXPECT_EQ(Attributes(), (std::vector<uint8_t>{kIMEAttrInput}));
    EXPECT_EQ(Record()->mCaret, 1u);
    ASSERT_NE(Composition(), nullptr) << "the composition window opened";
    EXPECT_EQ(Composition()->GetFocusWindow(), static_cast<cIVXWin*>(edit));
    const cKJRect area = Composition()->AsIVXWin()->GetArea();
    EXPECT_TRUE(area.left >= 100 && area.left < 400 && area.top >= 200 && area.top < 240)
        << "over the text edit";

    recorder->heard.clear();
    // The selection starts at 0 and spans both characters, so both become the converted target and
    // the caret stays at 0.
    ASSERT_TRUE(Edit("\xE3\x81\x8B\xE3\x81\xAA", 0, 2, [&] { return Got(kMsgIMECompositionCaret); }));
    EXPECT_EQ(Text(), Units(u"\u304B\u306A"));
    EXPECT_EQ(Attributes(), (std::vector<uint8_t>{kIMEAttrTargetConverted, kIMEAttrTargetConverted}));
    EXPECT_EQ(Record()->mCaret, 0u);

    recorder->heard.clear();
    ASSERT_TRUE(Type("\xE4\xBB\xAE\xE5\x90\x8D", [&] { return Got(kMsgIMECompositionEnd); }));
    // Two characters of three bytes each make six character messages, placed between the emptied
    // string change and the result.
    EXPECT_EQ(recorder->heard,
              Join({{Message(kMsgIMECompositionString)},
                    Characters({0xE4, 0xBB, 0xAE, 0xE5, 0x90, 0x8D}),
                    {Message(kMsgIMECompositionResult), Message(kMsgIMECompositionEnd, 0)}}));
    EXPECT_EQ(std::string(edit->GetText()), "\xE4\xBB\xAE\xE5\x90\x8D");
    EXPECT_EQ(Composition(), nullptr) << "the window closed";
    EXPECT_FALSE(bridge->GetCompositionActive());
}

TEST_F(VXWinIMEServerW32, ACompositionEndsEmptyOrCancelledWithNothingTyped) {
    StartBridge();
    cVXWinTextEdit* edit = FocusedEdit(cKJRect{100, 200, 400, 240}, "x");
    ASSERT_TRUE(Edit("\xE3\x81\x8B", 1, 0, [&] { return Composition() != nullptr; }));
    ASSERT_TRUE(Edit("", 0, 0, [&] { return Got(kMsgIMECompositionEnd); }));
    EXPECT_EQ(Composition(), nullptr);
    EXPECT_EQ(Record()->mLength, 0u);

    // The program cancels: the host composition ends at once and a late empty edit changes nothing.
    recorder->heard.clear();
    ASSERT_TRUE(Edit("\xE3\x81\xAA", 1, 0, [&] { return Composition() != nullptr; }));
    EXPECT_TRUE(bridge->SetCompositionActive(false));
    EXPECT_EQ(Composition(), nullptr);
    EXPECT_FALSE(bridge->GetCompositionActive());
    EXPECT_EQ(recorder->heard.back(), Message(kMsgIMECompositionEnd, 0));
    EXPECT_TRUE(bridge->SetCompositionActive(false)) << "nothing to cancel";
    EXPECT_EQ(std::string(edit->GetText()), "x");
    // The recorder was cleared after the first composition, so this loop covers the cancelled one
    // only; the edit still holding "x" speaks for both.
    for (const ::Heard& heard : recorder->heard) {
        EXPECT_NE(heard.type, kKeyType) << "nothing was typed";
    }
}

TEST_F(VXWinIMEServerW32, TypingWithoutACompositionReachesTheFocusedEditWithTheBridgeOnOrOff) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "bridge" : "no bridge");
        if (on) {
            StartBridge();
        }
        cVXWinTextEdit* edit = FocusedEdit(cKJRect{100, 200, 400, 240});
        recorder->heard.clear();
        // GetTextLength counts bytes: two for "ab" and two for U+00E9. The Greek letter below lies
        // outside Latin-1 and adds two more, making 6.
        ASSERT_TRUE(Type("ab\xC3\xA9", [&] { return edit->GetTextLength() == 4; }));
        EXPECT_FALSE(Got(kMsgIMECompositionStart)) << "Latin-1 goes as plain characters";
        ASSERT_TRUE(Type("\xCE\xB1", [&] { return edit->GetTextLength() == 6; }));
        EXPECT_EQ(std::string(edit->GetText()), "ab\xC3\xA9\xCE\xB1");
        if (on) {
            // The last five entries are the Greek letter's: one string change, two bytes, the
            // result and the end.
            EXPECT_EQ(std::vector<::Heard>(recorder->heard.end() - 5, recorder->heard.end()),
                      Join({{Message(kMsgIMECompositionString)},
                            Characters({0xCE, 0xB1}),
                            {Message(kMsgIMECompositionResult), Message(kMsgIMECompositionEnd, 0)}}));
        }
        // Stops the services inside the loop so that the second pass runs without a bridge. The
        // base teardown calls this again, which does nothing once proxy and server are null.
        StopServices();
        bridge = nullptr;
    }
}

TEST_F(VXWinIMEServerW32, HostAttributesMapPadAndTheCaretStaysInTheText) {
    StartBridge();
    ScriptedSource source;
    KRN::SetImeCompositionSource(&source);
    struct Case {
        const char* name;
        std::vector<uint16_t> text;
        std::vector<uint8_t> attributes;
        LONG cursor;
        std::vector<uint8_t> expected;
        uint32_t caret;
    };
    // The first row fixes the mapping: host attributes 0, 1 and 4 become 1, 2 and 3, while 2, 3
    // and 5 become 0. Three attributes for five units gain two zeros, cursor 9 over four units
    // becomes 4, and -1 becomes 0.
    const Case cases[] = {
        {"each attribute", Units(u"abcdef"), {0, 1, 2, 3, 4, 5}, 2, {1, 2, 0, 0, 3, 0}, 2},
        {"padded", Units(u"abcde"), {0, 0, 1}, 5, {1, 1, 2, 0, 0}, 5},
        {"caret limited", Units(u"abcd"), {0, 0, 0, 0}, 9, {1, 1, 1, 1}, 4},
        {"negative cursor", Units(u"ab"), {1, 1}, -1, {2, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source.composition = c.text;
        source.attributes = c.attributes;
        source.cursor = c.cursor;
        EXPECT_EQ(Deliver(WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_COMPATTR | GCS_CURSORPOS), 1);
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(Attributes(), c.expected);
        EXPECT_EQ(Record()->mCaret, c.caret);
    }
    // Only the parts named are read.
    source.reads.clear();
    source.composition = Units(u"zz");
    Deliver(WM_IME_COMPOSITION, 0, GCS_CURSORPOS);
    EXPECT_TRUE(source.reads.empty());
    // The text is still that of the last row, because the message did not name GCS_COMPSTR even
    // though the source now holds "zz".
    EXPECT_EQ(Text(), Units(u"ab"));
}

TEST_F(VXWinIMEServerW32, SizesThatAreErrorsOrBeyondAnyCompositionReadNothing) {
    StartBridge();
    ScriptedSource source;
    KRN::SetImeCompositionSource(&source);
    source.composition = Units(u"abc");
    source.attributes = {0, 0, 0};
    Deliver(WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_COMPATTR);
    ASSERT_EQ(Text(), Units(u"abc"));
    // Two negative answers and two oversized ones, the smaller being 65537 bytes. The record holds
    // "abc" at the start of each pass, so the zero length below shows that it was emptied.
    for (const LONG size : {LONG(IMM_ERROR_GENERAL), LONG(-100000), LONG(0x10001), LONG(0x7FFFFFFF)}) {
        SCOPED_TRACE(size);
        source.reads.clear();
        source.sizes = {{GCS_COMPSTR, size}, {GCS_COMPATTR, size}};
        Deliver(WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_COMPATTR);
        EXPECT_TRUE(source.reads.empty()) << "no storage was sized from the answer";
        EXPECT_EQ(Record()->mLength, 0u);
        source.sizes.clear();
        Deliver(WM_IME_COMPOSITION, 0, GCS_COMPSTR);
        // The source does hold attributes, but host value 0 would have been mapped to 1, so zeros
        // can only come from padding.
        EXPECT_EQ(Attributes(), (std::vector<uint8_t>{0, 0, 0})) << "missing attributes are padded";
    }
}

TEST_F(VXWinIMEServerW32, AResultGoesAsUTF8CharactersBeforeTheResultMessage) {
    StartBridge();
    ScriptedSource source;
    KRN::SetImeCompositionSource(&source);
    struct Case {
        const char* name;
        std::vector<uint16_t> result;
        std::vector<uint8_t> bytes;
    };
    // The pair 0xD83D, 0xDE00 joins to 0x10000 + (0x3D << 10) + 0x200 = U+1F600, four bytes in
    // UTF-8. A surrogate without its partner becomes U+FFFD (EF BF BD), and the unit after it is
    // kept, as the 0x41 shows.
    const Case cases[] = {
        {"Latin", {0x0061, 0x00E9}, {0x61, 0xC3, 0xA9}},
        {"surrogate pair", {0xD83D, 0xDE00}, {0xF0, 0x9F, 0x98, 0x80}},
        {"lone high surrogate", {0xD83D, 0x0041}, {0xEF, 0xBF, 0xBD, 0x41}},
        {"lone low surrogate", {0xDE00}, {0xEF, 0xBF, 0xBD}},
        {"high surrogate at the end", {0x0041, 0xD83D}, {0x41, 0xEF, 0xBF, 0xBD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Deliver(WM_IME_STARTCOMPOSITION);
        source.result = c.result;
        // Cleared after the start message, and the end is delivered only after the comparison, so
        // the sequence holds just what the result caused.
        recorder->heard.clear();
        Deliver(WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
        EXPECT_EQ(recorder->heard, Join({{Message(kMsgIMECompositionString)},
                                         Characters(c.bytes),
                                         {Message(kMsgIMECompositionResult)}}));
        EXPECT_FALSE(bridge->CompositionRecord().mResultReady);
        Deliver(WM_IME_ENDCOMPOSITION);
    }
    // The caller's pass-through flag comes along.
    recorder->heard.clear();
    // Of the two flag bits passed in, 0x40000000 must arrive and 0x1 must not; the 3 still gives a
    // single message.
    bridge->OnUnicodeChar(bridge->HostWindow(), 0x7A, 3, 0x40000000 | 0x1);
    ASSERT_EQ(recorder->heard.size(), 1u);
    EXPECT_EQ(recorder->heard[0].key, 0x7Au);
    EXPECT_EQ(recorder->heard[0].keyFlags & 0x40000001u, 0x40000000u);
}

TEST_F(VXWinIMEServerW32, CandidateListsAreReadByBitOnceTheyHoldTogether) {
    StartBridge();
    ScriptedSource source;
    KRN::SetImeCompositionSource(&source);
    source.lists.resize(3);
    source.lists[1] = CandidateBytes(1, 1, {u"\u4EEE\u540D", u"\u304B\u306A"});
    EXPECT_EQ(Deliver(WM_IME_NOTIFY, IMN_OPENCANDIDATE, 0x2), 1);
    EXPECT_EQ(recorder->heard,
              (std::vector<Heard>{Message(kMsgIMECandidateListOpen), Message(kMsgIMECandidateListChange)}));
    EXPECT_EQ(Strings(bridge->GetCandidateListData()),
              (std::vector<std::vector<uint16_t>>{Units(u"\u4EEE\u540D"), Units(u"\u304B\u306A")}));
    EXPECT_EQ(bridge->GetCandidateListData()->mSelection, 1u);
    EXPECT_NE(CandidateList(), nullptr);

    // A code list of one is the character code itself; a later list replaces an earlier one.
    std::vector<uint8_t> code = CandidateBytes(IME_CAND_CODE, 0, {u""});
    // Puts the code where the string's offset would be. Only its low 16 bits survive: 0x00015678
    // is read as 0x5678.
    PutWord(code, 24, 0x00015678);
    source.lists[2] = code;
    // Bits 1 and 2 are both set, so lists[1] is read again and then replaced by lists[2].
    Deliver(WM_IME_NOTIFY, IMN_CHANGECANDIDATE, 0x6);
    EXPECT_EQ(Strings(bridge->GetCandidateListData()), (std::vector<std::vector<uint16_t>>{{0x5678}}));

    // Lists that do not hold together are skipped and leave the candidates as they were.
    const std::vector<uint8_t> good = CandidateBytes(1, 0, {u"ab"});
    std::vector<uint8_t> tableTooLong = good;
    // Ten offsets would need 24 + 40 = 64 bytes, but the list has 34.
    PutWord(tableTooLong, 8, 10);
    std::vector<uint8_t> hugeCount = good;
    // In 32-bit arithmetic 4 * 0xFFFFFFFF + 24 wraps round to 20, which would seem to fit into 34
    // bytes, so the count has to be checked without such a product.
    PutWord(hugeCount, 8, 0xFFFFFFFF);
    std::vector<uint8_t> offsetOutside = good;
    // Offset 34 is the first byte behind the list, the smallest one that must be refused.
    PutWord(offsetOutside, 24, DWORD(good.size()));
    const std::vector<uint8_t> shorterThanTheHeader(good.begin(), good.begin() + 20);
    for (const auto& [name, bytes] : std::vector<std::pair<const char*, std::vector<uint8_t>>>{
             {"table too long", tableTooLong},
             {"huge count", hugeCount},
             {"offset outside", offsetOutside},
             {"shorter than the header", shorterThanTheHeader}}) {
        SCOPED_TRACE(name);
        source.lists[0] = bytes;
        Deliver(WM_IME_NOTIFY, IMN_CHANGECANDIDATE, 0x1);
        EXPECT_EQ(Strings(bridge->GetCandidateListData()), (std::vector<std::vector<uint16_t>>{{0x5678}}));
    }
    // A string without its zero ends at the list's end.
    std::vector<uint8_t> unterminated = good;
    // Leaves 32 bytes ending right after "ab", while the size word in the header still says 34, so
    // the end must be taken from the bytes received.
    unterminated.resize(unterminated.size() - 2);
    source.lists[0] = unterminated;
    Deliver(WM_IME_NOTIFY, IMN_CHANGECANDIDATE, 0x1);
    EXPECT_EQ(Strings(bridge->GetCandidateListData()), (std::vector<std::vector<uint16_t>>{Units(u"ab")}));

    recorder->heard.clear();
    Deliver(WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 0);
    EXPECT_EQ(recorder->heard, (std::vector<Heard>{Message(kMsgIMECandidateListClose)}));
    EXPECT_EQ(bridge->GetCandidateListData()->mCount, 0u);
    EXPECT_EQ(CandidateList(), nullptr);
}

TEST_F(VXWinIMEServerW32, ASecondStartKeepsTheRecordAndSendsNoSecondStart) {
    StartBridge();
    ScriptedSource source;
    KRN::SetImeCompositionSource(&source);
    EXPECT_EQ(Deliver(WM_IME_STARTCOMPOSITION), 1);
    source.composition = Units(u"xy");
    Deliver(WM_IME_COMPOSITION, 0, GCS_COMPSTR);
    EXPECT_EQ(Deliver(WM_IME_STARTCOMPOSITION), 1);
    EXPECT_EQ(Text(), Units(u"xy"));
    size_t starts = 0;
    for (const ::Heard& heard : recorder->heard) {
        // The comparison adds 1 for a start message and 0 for others.
        starts += heard.type == kMsgIMECompositionStart;
    }
    EXPECT_EQ(starts, 1u);
    EXPECT_EQ(Deliver(WM_IME_ENDCOMPOSITION), 1);
    EXPECT_EQ(recorder->heard.back(), Message(kMsgIMECompositionEnd, 0));
    EXPECT_EQ(Record()->mLength, 0u);
}

TEST_F(VXWinIMEServerW32, TheCanvasWindowsMessagesReachTheBridgeWhileItIsEnabled) {
    StartBridge();
    const HWND window = bridge->HostWindow();
    EXPECT_EQ(SendMessageA(window, WM_IME_STARTCOMPOSITION, 0, 0), 1);
    EXPECT_TRUE(bridge->GetCompositionActive());
    EXPECT_EQ(SendMessageA(window, WM_IME_ENDCOMPOSITION, 0, 0), 1);
    EXPECT_EQ(SendMessageA(window, WM_IME_CHAR, 'a', 0), 1);
    EXPECT_EQ(SendMessageA(window, WM_IME_COMPOSITIONFULL, 0, 0), 1);
    // Starts as true so that the false below proves the bridge writes the flag itself for a
    // message it leaves to others.
    bool handled = true;
    EXPECT_EQ(bridge->WindowProcW32(window, WM_INPUTLANGCHANGE, 0, 0x0409, handled), 0);
    EXPECT_FALSE(handled);
    EXPECT_EQ(bridge->WindowProcW32(window, WM_KEYDOWN, 0x41, 0, handled), 0);
    EXPECT_FALSE(handled);
    EXPECT_EQ(bridge->WindowProcW32(window, WM_IME_SETCONTEXT, 1, ISC_SHOWUICOMPOSITIONWINDOW | 0xF, handled),
              1);
    EXPECT_TRUE(handled);

    // Disabled, the filter is gone from the canvas and the window forgotten.
    ASSERT_TRUE(bridge->SetEnabled(false));
    // The handle was kept in window beforehand, since the bridge no longer gives it out while
    // disabled.
    EXPECT_EQ(bridge->HostWindow(), nullptr);
    recorder->heard.clear();
    SendMessageA(window, WM_IME_STARTCOMPOSITION, 0, 0);
    EXPECT_TRUE(recorder->heard.empty());
    ASSERT_TRUE(bridge->SetEnabled(true));
    EXPECT_EQ(bridge->HostWindow(), window);
}

TEST_F(VXWinIMEServerW32, TheOperationsAnswerForTheHost) {
    StartBridge();
    EXPECT_TRUE(bridge->IsIMEAvailable());
    EXPECT_FALSE(bridge->GetCompositionEnabled());
    EXPECT_TRUE(bridge->SetCompositionEnabled(false));
    EXPECT_FALSE(bridge->SetCompositionEnabled(true));
    void* out = nullptr;
    ASSERT_TRUE(bridge->QueryInterface(0xCAD6CBF0, &out));
    // The filter is one of several bases and may sit at another address than the object, so the
    // cast pointer is what must match. The Release below gives back the reference that
    // QueryInterface took.
    EXPECT_EQ(out, static_cast<cIVXWinProcFilterW32*>(bridge.operator->()));
    bridge->Release();
    ASSERT_TRUE(bridge->QueryInterface(cIVXWinIMEServer::kIID, &out));
    bridge->Release();

    // This host refuses a composition string and has no candidate list to open.
    const std::vector<uint16_t> text = Units(u"ab");
    EXPECT_FALSE(bridge->SetCompositionString(text.data(), 2));
    EXPECT_EQ(Record()->mLength, 0u);
    EXPECT_FALSE(bridge->SetCandidateListActive(true));
    EXPECT_TRUE(bridge->SetCandidateListActive(false)) << "already closed";

    ScriptedSource source;
    KRN::SetImeCompositionSource(&source);
    source.acceptString = TRUE;
    EXPECT_TRUE(bridge->SetCompositionString(text.data(), 2));
    EXPECT_EQ(Text(), text);
    source.lists = {CandidateBytes(1, 0, {u"a", u"b"})};
    Deliver(WM_IME_NOTIFY, IMN_CHANGECANDIDATE, 0x1);
    // With two candidates, index 2 is out of range and is refused without asking the host:
    // notified later holds only the requests for 1 and 0.
    EXPECT_FALSE(bridge->SetCandidateListSelection(2));
    EXPECT_TRUE(bridge->SetCandidateListSelection(1));
    source.notifyAnswer = FALSE;
    EXPECT_FALSE(bridge->SetCandidateListSelection(0)) << "the host's refusal";
    EXPECT_EQ(source.notified, (std::vector<std::vector<DWORD>>{{NI_SELECTCANDIDATESTR, 0, 1},
                                                                {NI_SELECTCANDIDATESTR, 0, 0}}));

    // Cancelling a composition asks the host with CPS_CANCEL and answers what the host did.
    source.notified.clear();
    Deliver(WM_IME_STARTCOMPOSITION);
    EXPECT_TRUE(bridge->SetCompositionActive(true)) << "nothing to do";
    // After a refusal the composition stays active, so the next call asks again. That makes two
    // cancel entries below, and none from the call with true.
    EXPECT_FALSE(bridge->SetCompositionActive(false)) << "the host's refusal";
    source.notifyAnswer = TRUE;
    EXPECT_TRUE(bridge->SetCompositionActive(false));
    EXPECT_EQ(source.notified, (std::vector<std::vector<DWORD>>{{NI_COMPOSITIONSTR, CPS_CANCEL, 0},
                                                                {NI_COMPOSITIONSTR, CPS_CANCEL, 0}}));
}

TEST(VXWinIMEKeyMessage, StartsWithoutAnEventAndMakesNoOther) {
    cKJAutoRefCount<cVXWinIMEKeyMessage> message(new cVXWinIMEKeyMessage());
    EXPECT_EQ(message->GetType(), 0x7A104750u);
    // Before Initialize the event type is all ones, which is no character event, so the recorder
    // would pass over such a message.
    EXPECT_EQ(uint32_t(message->EventType()), 0xFFFFFFFFu);
    EXPECT_EQ(message->Key(), 0u);
    void* out = nullptr;
    EXPECT_FALSE(message->Create(cIVXKeyMessage::kIID, &out));
    EXPECT_EQ(out, nullptr);
    // Each accepted id hands out a reference that is released at once, leaving message as the only
    // owner.
    for (const uint32_t iid : {1u, 0x1A104742u, 0xA52294B4u}) {
        SCOPED_TRACE(iid);
        ASSERT_TRUE(message->QueryInterface(iid, &out));
        message->Release();
    }
    EXPECT_FALSE(message->QueryInterface(0x12345678, &out));
    message->Initialize(cIVXKeyMessage::kKeyCharacter, 0xC3, 0x2, 1);
    EXPECT_EQ(message->EventType(), 4);
    EXPECT_EQ(message->KeyFlags(), 0x2u);
    EXPECT_EQ(message->RepeatCount(), 1u);
}

} // namespace
