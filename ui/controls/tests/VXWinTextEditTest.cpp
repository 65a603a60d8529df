/*
 * Drives the text editor control through keys, character bytes, mouse messages and direct calls,
 * then checks its text, caret, selection, line starts, undo counts, sounds and notifications to
 * the parent. The fixture registers a clipboard manager as a system service and puts a focused
 * editor into a recording parent window. Most tests build an editor, feed it messages through the
 * window manager and compare its state, while the last few send input through the X server or the
 * host's event queue. Positions in the text are byte offsets, so a three-byte character moves the
 * caret by 3. Pixel positions are derived from the editor's own font and not written as constants.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "draw/VXFont.h"
#include "framework/VXFrameWork.h"
#include "framework/VXClipboardManager.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/controls/tests/VXControlsTestHost.h"

namespace {

using Edit = cIVXWinTextEdit;

// The editor with the sounds it asks for recorded.
class SoundingEdit : public cVXWinTextEdit {
public:
    // The keyboard comes from the same manager that later routes the test's messages, so editor
    // and manager work with one keyboard object.
    SoundingEdit(cIVXWinMgr* manager, int32_t style)
        : cVXWinTextEdit(manager, manager->GetKeyboard(), style) {}
    // Counts the press before the base class handles it, so the count does not depend on what the
    // base does with the message or returns. The tests with real input wait on this count.
    bool DoMessage(cVXMessage& message) override {
        if (message.mType == cIVXWin::kWinMsgMouseDownL) {
            ++leftPresses;
        }
        return cVXWinTextEdit::DoMessage(message);
    }
    // Records the index and still calls the base class, so the editor's behaviour stays that of
    // the class under test. The order of the calls is kept, and the tests compare it as a list.
    bool VXPlaySound(int32_t index) override {
        sounds.push_back(index);
        return cVXWinTextEdit::VXPlaySound(index);
    }
    std::vector<int32_t> sounds;
    // Never reset by the class; a test that counts from a certain moment sets it to 0 itself.
    int leftPresses = 0;
};

// One input: a key down (type 5) with its code and modifiers, or a character byte (type 4).
struct Input {
    // The message type is taken from the window message constants; code holds a key code for a key
    // down and one byte of UTF-8 for a character.
    uint32_t type;
    uint32_t code;
    uint32_t modifiers = 0;
};
// Modifier 1 is used below for shift and 2 for control: Key(39, 1) extends the selection to the
// right, Key(39, 2) moves by a word.
Input Key(uint32_t code, uint32_t modifiers = 0) {
    return {cIVXWin::kWinMsgKeyDown, code, modifiers};
}
// Makes one message per byte, not per character, so the euro sign becomes three inputs that the
// editor has to put together.
std::vector<Input> Chars(const std::string& bytes) {
    std::vector<Input> inputs;
    for (char byte : bytes) {
        // The step through unsigned char prevents sign extension where char is signed: byte 0xE2
        // must arrive as 0xE2 and not as 0xFFFFFFE2.
        inputs.push_back({cIVXWin::kWinMsgCharacter, uint32_t(static_cast<unsigned char>(byte))});
    }
    return inputs;
}
// Joins two input sequences in order. The first is taken by value, so the caller's vector is left
// as it was and the copy can be extended and returned.
std::vector<Input> operator+(std::vector<Input> first, const std::vector<Input>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A notification the parent received: its type and data word 2.
struct Note {
    uint32_t type;
    uintptr_t word2;
    // Needed so that whole vectors of notes can be compared with EXPECT_EQ.
    bool operator==(const Note&) const = default;
};

// The usual style of an editable field: typing, undo, clipboard and the insert key all work. Tests
// add flags to it, or leave it out to get a read-only or static control.
constexpr uint32_t kPlain = Edit::kEditable | Edit::kAllowUndo | Edit::kEnableClipboard | Edit::kAllowInsert;

// A focused editor on the real program, laid out with the factory's system font, in a parent window that
// records the editor's notifications, and the clipboard manager with its system clipboard as a service.
class TextEditTest : public vx::controlstest::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so it has to be
        // asked for here. Leaving early keeps mClipboard null, which TearDown checks for.
        if (HasFatalFailure()) {
            return;
        }
        mClipboard = new cVXClipboardManager();
        mClipboard->Init();
        // Registered before an editor exists, so copy, cut and paste find the service from the
        // first key on.
        KJGetFramework()->AddSystemService(mClipboard);
        parent = background;
    }
    // Undoes SetUp in reverse: the service is taken out of the framework before it is shut down,
    // so it cannot be looked up there in a shut-down state. The base class comes last because the
    // window objects belong to its part of the fixture.
    void TearDown() override {
        if (mClipboard != nullptr) {
            KJGetFramework()->RemoveSystemService(mClipboard);
            mClipboard->Shutdown();
            mClipboard = nullptr;
        }
        editor = nullptr;
        ControlsTest::TearDown();
    }

    // A new editor in place of the last one, at (left, top) of the parent, focused.
    SoundingEdit* MakeEditor(uint32_t style, const std::string& text, int32_t width = 300,
                             int32_t height = 100, int32_t left = 20, int32_t top = 20) {
        // The old editor leaves the parent first, so a test can call this repeatedly in a loop and
        // have one editor under the parent at a time. Its recorded sounds go with it, since the
        // new editor starts with an empty list.
        if (editor != nullptr) {
            parent->ChildRemove(editor);
        }
        editor = Own(new SoundingEdit(manager, int32_t(style)));
        // The area is given as left, top, right and bottom, so width and height are added to the
        // origin: the defaults give (20, 20, 320, 120).
        editor->SetArea(left, top, left + width, top + height);
        EXPECT_TRUE(parent->ChildAdd(editor));
        EXPECT_NE(editor->GetFont(), nullptr);
        // The false asks for no change notification. The text is set after the editor has its area
        // and its font, which are needed to lay out lines.
        editor->SetText(text.data(), uint32_t(text.size()), false);
        manager->VXSetFocus(editor);
        // Drops whatever the parent received during the setup, so Notes() reports what the test
        // itself causes. This has to stay the last step.
        parent->messages.clear();
        return editor;
    }
    // Goes through the window manager and not straight to the editor, so the messages reach
    // whichever window has the focus. MakeEditor must have run before.
    void Send(const std::vector<Input>& inputs) {
        for (const Input& input : inputs) {
            cVXMessage message{input.type, input.code, input.modifiers, 0};
            manager->ProcessKeyboardMessage(message);
        }
    }
    // Built from pointer and length, so the comparison covers exactly the number of bytes the
    // editor reports and does not stop at a zero byte.
    std::string Text() const { return std::string(editor->GetText(), editor->GetTextLength()); }
    // Picks the editor's notifications out of all messages the parent received, by the range of
    // type values from kMsgKeyPassedOn to kMsgFocusGained. A new notification outside this range
    // would be silently skipped here.
    std::vector<Note> Notes() const {
        std::vector<Note> notes;
        for (const cVXMessage& message : parent->messages) {
            if (message.mType >= Edit::kMsgKeyPassedOn && message.mType <= Edit::kMsgFocusGained) {
                // Data word 1 must be the address of the editor's Edit interface. The cast
                // matters: with several base classes that address can differ from the address of
                // the object itself.
                EXPECT_EQ(message.mData1, reinterpret_cast<uintptr_t>(static_cast<Edit*>(editor)));
                notes.push_back({message.mType, message.mData2});
            }
        }
        return notes;
    }
    // Measures with the editor's font, so the expected pixel positions follow the font in use. To
    // point between two characters, pass the text that stands before that place.
    int32_t Width(const std::string& bytes) {
        return editor->GetFont()->GetStringWidth(bytes.data(), uint32_t(bytes.size()));
    }
    // Reads the text back through the manager, the same service that the editor's clipboard keys
    // use.
    std::string Clipboard() {
        cKJString text;
        mClipboard->GetClipboardText(text, 0);
        return std::string(text.Data(), text.Strlen());
    }
    // A mouse message at a point of the editor, routed by the window manager.
    void Mouse(uint32_t type, int32_t x, int32_t y = 4) {
        // x and y count from the editor's top left corner and are moved by its position, since the
        // window manager has to find the window under the point.
        cVXMessage message{type, uintptr_t(editor->GetL() + x), uintptr_t(editor->GetT() + y), 0};
        manager->ProcessMouseMessage(message);
    }

    // Holds a reference for the length of the test; clearing it in TearDown releases that
    // reference.
    cKJAutoRefCount<cVXClipboardManager> mClipboard;
    // Points to the base fixture's background window, which records the messages it gets; set in
    // SetUp.
    vx::controlstest::RecordingWin* parent = nullptr;
    // The current editor, null until MakeEditor has run. Text, Notes, Width and Mouse use it
    // without a check.
    SoundingEdit* editor = nullptr;
};

// ---- Positions
// ---------------------------------------------------------------------------------------------

TEST_F(TextEditTest, AnEmptyTextHasNoLinesAndEveryConversionGivesZero) {
    MakeEditor(kPlain, "");
    EXPECT_EQ(editor->GetLineCount(), 0u);
    // The value 9 is a marker: a 0 afterwards shows that the call wrote its output and did not
    // just leave it alone.
    uint32_t line = 9, column = 9, index = 9;
    editor->GetLineAndColumnFromIndex(line, column, 5);
    EXPECT_EQ(line, 0u);
    EXPECT_EQ(column, 0u);
    // With no lines the conversion reports failure but still sets the index, so a caller that
    // ignores the result gets 0 and not a stale number.
    EXPECT_FALSE(editor->GetIndexFromLineAndColumn(3, 4, index));
    EXPECT_EQ(index, 0u);
    line = column = 9;
    editor->GetLineAndColumnFromPosition(line, column, 50, 50);
    EXPECT_EQ(line, 0u);
    EXPECT_EQ(column, 0u);
    index = 9;
    editor->GetIndexFromPosition(index, 50, 50);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(editor->GetCharacterCountOfLine(0), 0u);
    // Removing from an empty text changes nothing.
    EXPECT_FALSE(editor->RemoveChar(0, true, nullptr));
    EXPECT_EQ(editor->RemoveText(0, 5, nullptr), 0u);
    EXPECT_EQ(editor->GetTextLength(), 0u);
}

TEST_F(TextEditTest, LineStartsFollowNewlinesAndWrapping) {
    MakeEditor(kPlain, "ab\n");
    EXPECT_EQ(editor->GetLineStarts(), (std::vector<uint32_t>{0, 3}));
    EXPECT_EQ(editor->GetCharacterCountOfLine(0), 3u);
    EXPECT_EQ(editor->GetCharacterCountOfLine(1), 0u);
    uint32_t line = 0, column = 0, index = 0;
    editor->GetLineAndColumnFromIndex(line, column, 3);
    EXPECT_EQ(line, 1u);
    EXPECT_EQ(column, 0u);
    EXPECT_TRUE(editor->GetIndexFromLineAndColumn(0, 2, index));
    EXPECT_EQ(index, 2u);
    EXPECT_FALSE(editor->GetIndexFromLineAndColumn(1, 5, index));
    EXPECT_EQ(index, 3u);

    // Wrapped: words go whole to the next line, and a word wider than the visible width breaks between
    // characters; every line start lies on a character.
    const std::string word(40, 'm');
    MakeEditor(kPlain | Edit::kWrapped, "ab cd " + word, 120);
    const std::vector<uint32_t>& starts = editor->GetLineStarts();
    ASSERT_GE(starts.size(), 3u);
    // "ab cd " has 6 bytes, so the long word starts at offset 6 even though some of its characters
    // would have fitted behind it.
    EXPECT_EQ(starts[1], 6u);
    for (size_t k = 2; k < starts.size(); ++k) {
        EXPECT_GT(starts[k], starts[k - 1]);
        EXPECT_LE(Width(std::string(starts[k] - starts[k - 1], 'm')), int32_t(editor->GetVisibleWidth()));
    }
}

TEST_F(TextEditTest, LinesAfterEditsAreTheLinesOfAFreshLayout) {
    // Changing a text lays out only a part of its lines again. Both styles are tried, because with
    // wrapping an edit can move line starts that have no newline near them.
    for (uint32_t style : {kPlain, kPlain | Edit::kWrapped}) {
        SCOPED_TRACE(style);
        std::string text;
        for (int k = 0; k < 30; ++k) {
            text += "line " + std::to_string(k) + (k % 3 == 0 ? " with more words to wrap around\n" : "\n");
        }
        MakeEditor(style, text, 160);
        // Hides the alias Edit of the same name until the end of the loop body, so flags such as
        // Edit::kWrapped cannot be named below this point.
        struct Edit {
            uint32_t at;
            std::string inserted;
            uint32_t removed;
        };
        // The edits build on each other, so an offset refers to the text as the earlier ones left
        // it. They cover the very start, a newline added, one byte removed, text that can push
        // words on, a longer removal and several newlines at once.
        for (const Edit& e :
             {Edit{0, "x", 0}, Edit{40, "\n", 0}, Edit{41, "", 1}, Edit{100, "long words here ", 0},
              Edit{120, "", 30}, Edit{5, "a\nb\nc", 0}, Edit{uint32_t(text.size()) - 2, "", 1}}) {
            // An entry is either a removal or an insertion; a count above 0 decides.
            if (e.removed > 0) {
                editor->RemoveText(e.at, e.removed, nullptr);
            } else {
                editor->InsertText(e.inserted.data(), uint32_t(e.inserted.size()), e.at);
            }
            // A copy is needed here, since the next line makes the editor compute its line starts
            // anew. A reference would compare the new list with itself.
            const std::vector<uint32_t> edited = editor->GetLineStarts();
            // Giving the editor its own area again makes it lay out the whole text, and that
            // result is the reference for the partial one.
            editor->SetArea(editor->GetArea());
            EXPECT_EQ(edited, editor->GetLineStarts()) << e.at;
        }
        // Undo and Redo lay out only what they change, with the same result.
        editor->SetSelection(30, 90);
        // Replaces the 60 bytes from 30 to 90, so undoing it has to remove an insertion and
        // restore a removal, both of which shift line starts.
        editor->InsertTextHighLevel(cKJString("new words\nand a line"));
        // Undo, redo and undo again, so the same edit is laid out in both directions and once more
        // after a redo.
        for (bool undo : {true, false, true}) {
            EXPECT_TRUE(undo ? editor->Undo() : editor->Redo());
            const std::vector<uint32_t> edited = editor->GetLineStarts();
            editor->SetArea(editor->GetArea());
            EXPECT_EQ(edited, editor->GetLineStarts());
        }
    }
}

TEST_F(TextEditTest, SingleLineModeDropsNewlineAndTabFromSetAndInsertedText) {
    struct Case {
        uint32_t style;
        std::string expected;
        std::vector<int32_t> sounds;
    };
    // In single-line mode "a\tb\ncd" becomes "abcd", and the insertion of "X\nY" adds "XY". Sound
    // 0 comes once per call, not once per dropped character: the first call drops two. The plain
    // editor keeps everything and stays silent.
    for (const Case& c :
         {Case{kPlain | Edit::kSingleLine, "abcdXY", {0, 0}}, Case{kPlain, "a\tb\ncdX\nY", {}}}) {
        MakeEditor(c.style, "");
        // A length of 0 stands for a zero-terminated text here: the whole string is set, not an
        // empty one.
        editor->SetText("a\tb\ncd", 0, false);
        editor->SetInsertionIndex(0xFFFFFFFF);
        editor->InsertText("X\nY", 3, editor->GetTextLength());
        EXPECT_EQ(Text(), c.expected);
        EXPECT_EQ(editor->sounds, c.sounds);
    }
}

TEST_F(TextEditTest, AClickPastACharactersMiddlePutsTheCaretAfterIt) {
    MakeEditor(kPlain, "WiW");
    // left and right are the edges of the narrow 'i', column 1 to 2. Points before its middle
    // belong to column 1, points after it to column 2.
    const int32_t left = int32_t(editor->GetTextGutterX()) + Width("W");
    const int32_t right = int32_t(editor->GetTextGutterX()) + Width("Wi");
    const int32_t middle = (left + right) / 2;
    struct Case {
        int32_t x;
        uint32_t column;
    };
    // The last two points lie outside the text: -20 gives the line's first column and 1000 the
    // column behind its third character.
    for (const Case& c : {Case{left + 1, 1}, Case{middle - 1, 1}, Case{middle + 1, 2}, Case{right - 1, 2},
                          Case{-20, 0}, Case{1000, 3}}) {
        uint32_t line = 9, column = 9;
        editor->GetLineAndColumnFromPosition(line, column, c.x, 2);
        EXPECT_EQ(column, c.column) << c.x;
    }
    // In password mode the mask's characters are measured and the column is a byte count of the text.
    MakeEditor(kPlain | Edit::kPasswordMode, "\xC3\xBC\xC3\xBC\xC3\xBC");
    uint32_t line = 0, column = 0;
    editor->GetLineAndColumnFromPosition(line, column, int32_t(editor->GetTextGutterX()) + Width("**") + 1,
                                         2);
    EXPECT_EQ(column, 4u);
}

TEST_F(TextEditTest, WordStepsStopAtTheStartOfEachWord) {
    MakeEditor(kPlain, "ab  cd");
    std::vector<uint32_t> seen;
    uint32_t index = 0;
    for (int k = 0; k < 2; ++k) {
        // From 0 the first step skips "ab" and both spaces to 4, where "cd" starts. There is no
        // further word, so the second step ends at 6, the end of the text.
        editor->IncrementInsertionPositionByWord(1);
        editor->GetInsertionIndex(index);
        seen.push_back(index);
    }
    for (int k = 0; k < 2; ++k) {
        // Backwards the steps stop at word starts as well: from 6 to 4, and from 4 over the spaces
        // to 0.
        editor->IncrementInsertionPositionByWord(-1);
        editor->GetInsertionIndex(index);
        seen.push_back(index);
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{4, 6, 4, 0}));
}

// ---- Limits, filters and flags ---------------------------------------------------------------------------

TEST_F(TextEditTest, LimitsCutInsertedAndSetText) {
    MakeEditor(kPlain, "ab");
    // With 2 characters present and 3 allowed there is room for one, so inserting "xyz" reports 1
    // and adds just the 'x'.
    editor->SetMaximumGlyphsToAllow(3);
    editor->SetInsertionIndex(2);
    EXPECT_EQ(editor->InsertText("xyz", 3, 2), 1u);
    EXPECT_EQ(Text(), "abx");

    struct Case {
        std::string set;
        std::string kept;
    };
    // This limit counts bytes, and a character is not cut apart: "abc" plus a two-byte character
    // makes 5 bytes, and cutting at 4 would split it, so "abc" stays. "ab" plus the same character
    // is exactly 4 and fits.
    for (const Case& c :
         {Case{"abcdef", "abcd"}, Case{"abc\xC3\xBC", "abc"}, Case{"ab\xC3\xBC", "ab\xC3\xBC"}}) {
        MakeEditor(kPlain, "");
        editor->SetMaximumTextToAllow(4);
        editor->SetText(c.set.data(), uint32_t(c.set.size()), false);
        EXPECT_EQ(Text(), c.kept);
        // Sound 1 is expected exactly when something was cut off.
        EXPECT_EQ(editor->sounds, c.kept == c.set ? std::vector<int32_t>{} : std::vector<int32_t>{1});
    }
}

TEST_F(TextEditTest, ThaiMarksNeedABaseAndJoinItAsOneComposedCharacter) {
    const std::string koKai = "\xE0\xB8\x81"; // U+0E01
    const std::string maiEk = "\xE0\xB9\x88"; // U+0E48, tone mark
    const std::string saraI = "\xE0\xB8\xB4"; // U+0E34, upper vowel
    MakeEditor(kPlain, "a");
    editor->SetInsertionIndex(1);
    // The letter 'a' is no base for a Thai tone mark, so the mark is refused with sounds 0 and 1
    // and the text stays as it was.
    Send(Chars(maiEk));
    EXPECT_EQ(Text(), "a");
    EXPECT_EQ(editor->sounds, (std::vector<int32_t>{0, 1}));

    struct Case {
        std::vector<Input> keys;
        std::string text;
        uint32_t index;
    };
    // Consonant and vowel take 3 bytes each but move as one character: Right goes from 0 to 6, and
    // Delete at 0 removes all 6 bytes. Backspace takes off just the mark, so the consonant stays
    // and the caret ends at 3.
    for (const Case& c : {Case{{Key(39)}, koKai + saraI + "b", 6}, Case{{Key(46)}, "b", 0},
                          Case{{Key(39), Key(8)}, koKai + "b", 3}}) {
        MakeEditor(kPlain, "b");
        // A new editor has its caret at 0, so the typed characters land in front of the 'b'.
        Send(Chars(koKai + saraI));
        EXPECT_EQ(Text(), koKai + saraI + "b");
        editor->SetInsertionIndex(0);
        Send(c.keys);
        EXPECT_EQ(Text(), c.text);
        uint32_t index = 99;
        editor->GetInsertionIndex(index);
        EXPECT_EQ(index, c.index);
    }
}

TEST_F(TextEditTest, FlagsStayConsistent) {
    MakeEditor(0, "");
    editor->SetFlags(int32_t(Edit::kPasswordMode | Edit::kWrapped | Edit::kHScrollbar | Edit::kEditable));
    // Password mode forces a single line, and a single line rules out wrapping and the horizontal
    // scroll bar, so those two flags vanish while kSingleLine appears unasked.
    EXPECT_EQ(editor->GetFlags(), Edit::kPasswordMode | Edit::kSingleLine | Edit::kEditable);
    editor->SetFlags(int32_t(Edit::kWrapped | Edit::kHScrollbar));
    // Wrapped lines need no horizontal scrolling, so wrapping wins over the scroll bar flag.
    EXPECT_EQ(editor->GetFlags(), Edit::kWrapped);
    // A mask with one bit already set changes nothing; ClearFlag needs one bit set.
    EXPECT_FALSE(editor->SetFlag(int32_t(Edit::kWrapped | Edit::kOpaque)));
    EXPECT_EQ(editor->GetFlags(), Edit::kWrapped);
    EXPECT_TRUE(editor->SetFlag(int32_t(Edit::kOpaque)));
    EXPECT_FALSE(editor->ClearFlag(int32_t(Edit::kEditable)));
    // Enough that kOpaque is set; kEditable was clear before and stays clear.
    EXPECT_TRUE(editor->ClearFlag(int32_t(Edit::kOpaque | Edit::kEditable)));
    EXPECT_EQ(editor->GetFlags(), Edit::kWrapped);
}

// ---- Keys and typing --------------------------------------------------------------------------------------

struct KeyCase {
    // Shown by SCOPED_TRACE when a check of this row fails.
    const char* name;
    std::string start;
    uint32_t style;
    // The selection before the input. The caret goes to the second value, so a start above the end
    // makes a selection that runs backwards, as in the row with 3 and 1.
    uint32_t selectionStart;
    uint32_t selectionEnd;
    std::vector<Input> inputs;
    std::string text;
    // From here on the values are the expected ones after all inputs; index and column count
    // bytes.
    uint32_t index;
    uint32_t line;
    uint32_t column;
    uint32_t selLow;
    uint32_t selHigh;
    // Counts of steps, not of bytes: replacing a selection by typing is a single undo step.
    size_t undo;
    size_t redo;
    // Complete and in order, so an empty list also demands that no sound was asked for.
    std::vector<int32_t> sounds;
    std::vector<Note> notes;
};

TEST_F(TextEditTest, KeysAndCharactersEditTheText) {
    constexpr uint32_t kChange = Edit::kNotifyOnChange;
    const Note changed{Edit::kMsgTextChanged, 0};
    const std::string euro = "\xE2\x82\xAC";
    // Worked example: "abcd" with 1 to 2 selected in overwrite mode. Typing X replaces the 'b'
    // alone and gives "aXcd"; control Z brings back "abcd", the caret at 2 and the selection 1 to
    // 2, with 0 undo and 1 redo step left. In the row with a lead byte, the unfinished bytes E2 82
    // are dropped when a new E2 arrives, and the stray 82 after the euro sign is ignored without a
    // sound.
    const std::vector<KeyCase> cases = {
        {"three bytes typed insert one character after the third",
         "ab",
         kPlain,
         1,
         1,
         Chars(euro),
         "a" + euro + "b",
         4,
         0,
         4,
         4,
         4,
         1,
         0,
         {},
         {}},
        {"a lead byte restarts an unfinished character",
         "",
         kPlain,
         0,
         0,
         Chars("\xE2\x82") + Chars(euro) + Chars("\x82x"),
         euro + "x",
         4,
         0,
         4,
         4,
         4,
         2,
         0,
         {},
         {}},
        {"overwrite replaces the selection only, one undo restores",
         "abcd",
         kPlain | Edit::kOverwrite,
         1,
         2,
         Chars("X") + std::vector<Input>{Key(90, 2)},
         "abcd",
         2,
         0,
         2,
         1,
         2,
         0,
         1,
         {},
         {}},
        {"overwrite without a selection replaces the next character",
         "abcd",
         kPlain | Edit::kOverwrite,
         1,
         1,
         Chars("XY"),
         "aXYd",
         3,
         0,
         3,
         3,
         3,
         2,
         0,
         {},
         {}},
        {"undo of a replacement is one step and redo repeats it",
         "hello",
         kPlain,
         0,
         5,
         Chars("w") + std::vector<Input>{Key(90, 2)},
         "hello",
         5,
         0,
         5,
         0,
         5,
         0,
         1,
         {},
         {}},
        {"redo after undo",
         "hello",
         kPlain,
         0,
         5,
         Chars("w") + std::vector<Input>{Key(90, 2), Key(89, 2)},
         "w",
         1,
         0,
         1,
         1,
         1,
         1,
         0,
         {},
         {}},
        {"empty lists play sound 3",
         "ab",
         kPlain,
         0,
         0,
         {Key(89, 2), Key(90, 2)},
         "ab",
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         {3, 3},
         {}},
        {"backspace at the start plays sound 1",
         "ab",
         kPlain | kChange,
         0,
         0,
         {Key(8)},
         "ab",
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         {1},
         {changed}},
        {"backspace and delete remove and notify",
         "abc",
         kPlain | kChange,
         1,
         1,
         {Key(8), Key(46)},
         "c",
         0,
         0,
         0,
         0,
         0,
         2,
         0,
         {},
         {changed, changed}},
        {"delete at the end plays sound 1",
         "ab",
         kPlain,
         2,
         2,
         {Key(46)},
         "ab",
         2,
         0,
         2,
         2,
         2,
         0,
         0,
         {1},
         {}},
        {"delete removes a selection", "abcd", kPlain, 3, 1, {Key(46)}, "ad", 1, 0, 1, 1, 1, 1, 0, {}, {}},
        {"cut and paste notify",
         "abc",
         kPlain | kChange,
         0,
         1,
         {Key(88, 2), Key(86, 2)},
         "abc",
         1,
         0,
         1,
         1,
         1,
         2,
         0,
         {},
         {changed, changed}},
        {"typing notifies",
         "",
         kPlain | kChange,
         0,
         0,
         Chars("ab"),
         "ab",
         2,
         0,
         2,
         2,
         2,
         2,
         0,
         {},
         {changed, changed}},
        {"undo and redo notify",
         "",
         kPlain | kChange,
         0,
         0,
         Chars("a") + std::vector<Input>{Key(90, 2), Key(89, 2)},
         "a",
         1,
         0,
         1,
         1,
         1,
         1,
         0,
         {},
         {changed, changed, changed}},
        {"return is passed on with notifyonreturn",
         "ab",
         kPlain | Edit::kNotifyOnReturn,
         0,
         0,
         {Key(13)},
         "ab",
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         {},
         {{Edit::kMsgKeyPassedOn, 13}}},
        {"return types a newline",
         "ab",
         kPlain,
         1,
         1,
         std::vector<Input>{Key(13)} + Chars("\r"),
         "a\nb",
         2,
         1,
         0,
         2,
         2,
         1,
         0,
         {},
         {}},
        {"single-line up and down are passed on",
         "ab",
         kPlain | Edit::kSingleLine | kChange,
         0,
         0,
         {Key(38), Key(40)},
         "ab",
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         {},
         {{Edit::kMsgKeyPassedOn, 38}, {Edit::kMsgKeyPassedOn, 40}}},
        {"control home at column 0 of a later line does nothing",
         "ab\ncd",
         kPlain,
         3,
         3,
         {Key(36, 2)},
         "ab\ncd",
         3,
         1,
         0,
         3,
         3,
         0,
         0,
         {},
         {}},
        {"control end goes to the end",
         "ab\ncd",
         kPlain,
         0,
         0,
         {Key(35, 2)},
         "ab\ncd",
         5,
         1,
         2,
         5,
         5,
         0,
         0,
         {},
         {}},
        {"end stops before the newline",
         "ab\ncd",
         kPlain,
         0,
         0,
         {Key(35)},
         "ab\ncd",
         2,
         0,
         2,
         2,
         2,
         0,
         0,
         {},
         {}},
        {"shift right extends",
         "abc",
         kPlain,
         0,
         0,
         {Key(39, 1), Key(39, 1)},
         "abc",
         2,
         0,
         2,
         0,
         2,
         0,
         0,
         {},
         {}},
        {"control right moves by words",
         "ab  cd",
         kPlain,
         0,
         0,
         {Key(39, 2)},
         "ab  cd",
         4,
         0,
         4,
         4,
         4,
         0,
         0,
         {},
         {}},
        {"left at the start plays sound 2",
         "ab",
         kPlain,
         0,
         0,
         {Key(37)},
         "ab",
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         {2},
         {}},
        {"up on the first line plays sound 2",
         "ab\ncd",
         kPlain,
         1,
         1,
         {Key(38)},
         "ab\ncd",
         1,
         0,
         1,
         1,
         1,
         0,
         0,
         {2},
         {}},
        {"insert toggles overwrite",
         "abc",
         kPlain,
         0,
         0,
         std::vector<Input>{Key(45)} + Chars("X"),
         "Xbc",
         1,
         0,
         1,
         1,
         1,
         1,
         0,
         {},
         {}},
        {"read-only does not type, cut or delete",
         "abc",
         Edit::kEnableClipboard,
         0,
         2,
         Chars("X") + std::vector<Input>{Key(88, 2), Key(8), Key(46)},
         "abc",
         2,
         0,
         2,
         0,
         2,
         0,
         0,
         {},
         {}},
        {"control x with nothing selected removes nothing",
         "abc",
         kPlain,
         1,
         1,
         {Key(88, 2)},
         "abc",
         1,
         0,
         1,
         1,
         1,
         0,
         0,
         {},
         {}},
        {"control characters other than return are not typed",
         "abc",
         kPlain,
         0,
         2,
         Chars("\x01\t"),
         "abc",
         2,
         0,
         2,
         0,
         2,
         0,
         0,
         {},
         {}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new editor per row, so neither undo steps nor sounds, nor an overwrite mode switched
        // on by the insert key, carry over to the next.
        MakeEditor(c.style, c.start);
        editor->SetSelection(c.selectionStart, c.selectionEnd);
        Send(c.inputs);
        EXPECT_EQ(Text(), c.text);
        uint32_t index = 0, line = 0, column = 0, start = 0, end = 0;
        editor->GetInsertionIndex(index);
        editor->GetInsertionLineAndColumn(line, column);
        editor->GetSelection(start, end);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(column, c.column);
        // GetSelection can give its ends in either order, depending on the direction of the
        // selection, so they are sorted before comparing.
        EXPECT_EQ(std::min(start, end), c.selLow);
        EXPECT_EQ(std::max(start, end), c.selHigh);
        EXPECT_EQ(editor->GetUndoCount(), c.undo);
        EXPECT_EQ(editor->GetRedoCount(), c.redo);
        EXPECT_EQ(editor->sounds, c.sounds);
        EXPECT_EQ(Notes(), c.notes);
    }
}

TEST_F(TextEditTest, ARemovedSelectionWithNothingInsertedIsGivenBackByUndo) {
    MakeEditor(kPlain | Edit::kSingleLine, "abcd");
    editor->SetSelection(1, 3);
    // Single-line mode drops the tab, so nothing is left to insert, yet the selected "bc" has
    // already been removed.
    editor->InsertTextHighLevel(cKJString("\t"));
    EXPECT_EQ(Text(), "ad");
    EXPECT_EQ(editor->sounds, (std::vector<int32_t>{0, 1}));
    // The removal must have its own undo step even without an insertion, or the user's text would
    // be lost. Undo also selects the restored range 1 to 3 again.
    ASSERT_TRUE(editor->Undo());
    EXPECT_EQ(Text(), "abcd");
    uint32_t start = 0, end = 0;
    editor->GetSelection(start, end);
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 3u);
}

TEST_F(TextEditTest, TheUndoListDropsItsOldestQuarterWhenFull) {
    MakeEditor(kPlain, "");
    // The count of undo steps ends the loop; the bound on k merely keeps it finite if that count
    // stopped growing.
    for (uint32_t k = 0; k < Edit::kNotFound && editor->GetUndoCount() < 16384; ++k) {
        editor->InsertTextHighLevel(cKJString("a"));
    }
    ASSERT_EQ(editor->GetUndoCount(), 16384u);
    editor->InsertTextHighLevel(cKJString("b"));
    // A full list of 16384 drops a quarter, 4096, before the new step is added: 12288 + 1 = 12289.
    EXPECT_EQ(editor->GetUndoCount(), 12289u);
    // Undo records applied clamped: a text changed without records gives no out-of-range edit.
    editor->SetMaxUndoLevelCount(8);
    EXPECT_EQ(editor->GetMaxUndoLevelCount(), 8u);
    // Passing no record leaves the undo list unaware of this change. Of 16385 bytes 385 remain,
    // while the newest undo steps still name offsets near 16384.
    editor->RemoveText(0, 16000, nullptr);
    EXPECT_TRUE(editor->Undo());
    EXPECT_TRUE(editor->Undo());
}

TEST_F(TextEditTest, UpThenDownOverAShortLineKeepsThePixelColumn) {
    MakeEditor(kPlain, "abcdef\nab\nabcdef");
    editor->SetSelection(15, 15);
    uint32_t line = 0, column = 0;
    editor->GetInsertionLineAndColumn(line, column);
    ASSERT_EQ(line, 2u);
    ASSERT_EQ(column, 5u);
    Send({Key(38)});
    editor->GetInsertionLineAndColumn(line, column);
    EXPECT_EQ(line, 1u);
    EXPECT_EQ(column, 2u);
    Send({Key(40)});
    editor->GetInsertionLineAndColumn(line, column);
    EXPECT_EQ(line, 2u);
    EXPECT_EQ(column, 5u);
    // Any other move forgets the column: from column 4, Up and Down come back to 4.
    Send({Key(37), Key(38), Key(40)});
    editor->GetInsertionLineAndColumn(line, column);
    EXPECT_EQ(column, 4u);
}

// ---- Clipboard
// ---------------------------------------------------------------------------------------------

TEST_F(TextEditTest, ClipboardKeysGoThroughTheClipboardManager) {
    MakeEditor(kPlain, "hello world");
    editor->SetSelection(6, 11);
    // Key codes 67, 88, 86 and 90 with control are copy, cut, paste and undo.
    Send({Key(67, 2)});
    EXPECT_EQ(Clipboard(), "world");
    Send({Key(88, 2)});
    EXPECT_EQ(Text(), "hello ");
    editor->SetSelection(0, 0);
    Send({Key(86, 2)});
    EXPECT_EQ(Text(), "worldhello ");
    // Undoes the paste alone; the cut before it is a separate step and stays in effect.
    Send({Key(90, 2)});
    EXPECT_EQ(Text(), "hello ");

    // Password mode copies nothing and pastes.
    MakeEditor(kPlain | Edit::kPasswordMode, "secret");
    editor->SetSelection(0, 6);
    Send({Key(67, 2), Key(88, 2)});
    // Still the text from the editor before, which shows that neither copy nor cut touched the
    // clipboard.
    EXPECT_EQ(Clipboard(), "world");
    EXPECT_EQ(Text(), "secret");
    editor->SetSelection(6, 6);
    Send({Key(86, 2)});
    EXPECT_EQ(Text(), "secretworld");

    // Read-only with the clipboard: copies, but neither cuts nor pastes.
    MakeEditor(Edit::kEnableClipboard, "read only");
    editor->SetSelection(0, 4);
    Send({Key(67, 2)});
    EXPECT_EQ(Clipboard(), "read");
    Send({Key(88, 2), Key(86, 2)});
    EXPECT_EQ(Text(), "read only");
}

// ---- Mouse
// -------------------------------------------------------------------------------------------------

TEST_F(TextEditTest, MouseDragsSelectAndDoubleClicksSelectTheWord) {
    MakeEditor(kPlain, "one two three");
    const int32_t gutter = int32_t(editor->GetTextGutterX());
    // One pixel past the middle of the 'o' puts the anchor behind it, at offset 1.
    Mouse(cIVXWin::kWinMsgMouseDownL, gutter + Width("o") / 2 + 1);
    Mouse(cIVXWin::kWinMsgMouseMove, gutter + Width("one tw"));
    Mouse(cIVXWin::kWinMsgMouseUpL, gutter + Width("one tw"));
    uint32_t start = 0, end = 0;
    editor->GetSelection(start, end);
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 6u);

    // Clicks 2 and 3 make a pair (the first click above started the timer); click 4 starts a new pair.
    const int32_t inTwo = gutter + Width("one t");
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    for (int k = 0; k < 3; ++k) {
        Mouse(cIVXWin::kWinMsgMouseDownL, inTwo);
        Mouse(cIVXWin::kWinMsgMouseUpL, inTwo);
        editor->GetSelection(start, end);
        seen.push_back({start, end});
    }
    // The drag's press counts as the first of a pair, so the first click here completes it and
    // selects "two", offsets 4 to 7. The next click just places the caret at 5, and the one after
    // it completes a pair again. This relies on the presses following each other without a pause.
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{{4, 7}, {5, 5}, {4, 7}}));

    // An editor neither editable nor selectable reports its clicks.
    MakeEditor(0, "static");
    Mouse(cIVXWin::kWinMsgMouseDownL, 12);
    Mouse(cIVXWin::kWinMsgMouseDownR, 13);
    // Data word 2 carries the x coordinate relative to the editor: Mouse added the editor's left
    // edge, and the notification has it taken off again.
    EXPECT_EQ(Notes(), (std::vector<Note>{{Edit::kMsgLeftClick, 12}, {Edit::kMsgRightClick, 13}}));
}

// ---- Notifications and stored bytes
// --------------------------------------------------------------------------

TEST_F(TextEditTest, SetTextNotifiesWhenAskedWhateverTheFlags) {
    MakeEditor(0, "");
    editor->SetText("abc", 0, true);
    editor->SetText("abc", 0, false);
    // One note for two calls: the third argument alone decides, even though kNotifyOnChange is not
    // set and the second call sets the same text.
    EXPECT_EQ(Notes(), (std::vector<Note>{{Edit::kMsgTextChanged, 0}}));
}

TEST_F(TextEditTest, TypedUnicodeIsStoredAsItsUtf8Bytes) {
    // The literals are split because a hex escape takes in all hex digits that follow: without the
    // break, the 'e' or the '5' would become part of the escape before it. The texts cover two-
    // and three-byte characters, Thai marks on a base, and Hebrew.
    for (const std::string& text : {std::string("Gr\xC3\xBC\xC3\x9F"
                                                "e, \xE2\x82\xAC"
                                                "5"),
                                    std::string("\xE0\xB8\x81\xE0\xB8\xB4\xE0\xB9\x88\xE0\xB8\x99"),
                                    std::string("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D")}) {
        MakeEditor(kPlain, "");
        Send(Chars(text));
        EXPECT_EQ(Text(), text);
        EXPECT_TRUE(editor->sounds.empty());
    }
}

TEST_F(TextEditTest, TheInterfaceIsAnsweredByItsId) {
    MakeEditor(kPlain, "");
    void* out = nullptr;
    ASSERT_TRUE(editor->QueryInterface(Edit::kIID, &out));
    EXPECT_EQ(out, static_cast<Edit*>(editor));
    // A successful query hands out a reference, which has to be released. The void pointer is cast
    // back to the very interface that was asked for, since the address depends on it.
    static_cast<Edit*>(out)->Release();
    ASSERT_TRUE(editor->QueryInterface(cIVXWin::kIID, &out));
    static_cast<cIVXWin*>(out)->Release();
    // The way from one interface to the other must arrive at the same address as the direct cast.
    EXPECT_EQ(static_cast<Edit*>(editor)->AsIVXWin(), static_cast<cIVXWin*>(editor));
}

// ---- Real input through the X server ---------------------------------------------------------------------

TEST_F(TextEditTest, TextTypedOnTheKeyboardReachesTheFocusedEditor) {
    // Keys, characters and a Backspace from the X server, through the host queue and the window manager.
    const std::string text = "Hello, 5 worlds";
    MakeEditor(kPlain | Edit::kNotifyOnChange, "");
    // The types and the Backspace run as one command line in order; the final 's' is what the
    // Backspace removes.
    const bool typed =
        program->XInput(100, 60, "type --delay 40 \"" + text + "\"; xdotool key --window $w BackSpace",
                        [&] { return Text() == "Hello, 5 world"; });
    EXPECT_TRUE(typed);
    EXPECT_EQ(Text(), "Hello, 5 world");
    // 15 typed characters and one Backspace make 16 undo steps, so nothing was lost or merged on
    // the way.
    EXPECT_EQ(editor->GetUndoCount(), text.size() + 1);
    EXPECT_TRUE(editor->sounds.empty());
}

TEST_F(TextEditTest, UnicodeTypedThroughTheHostIsStoredAsItsUtf8Bytes) {
    // Characters the X keyboard map cannot type reach the program as the host's text input, which the
    // shell hands on as UTF-8 bytes; the editor assembles them whole.
    for (const std::string& text : {std::string("Gr\xC3\xBC\xC3\x9F"
                                                "e, \xE2\x82\xAC"
                                                "5"),
                                    std::string("\xE0\xB8\x81\xE0\xB8\xB4\xE0\xB9\x88\xE0\xB8\x99")}) {
        SCOPED_TRACE(text);
        MakeEditor(kPlain, "");
        nVXGraphic4::cICanvasW32* canvas = program->DeviceCanvas();
        ASSERT_NE(canvas, nullptr);
        vx::host::Event event;
        event.kind = vx::host::EventKind::kTextInput;
        // The event has to name the program's own window, so that it is routed to the window
        // manager that holds the focused editor.
        event.window = GetWindowRefFromHWND(canvas->Handle());
        // Strictly less, because the copy below includes the terminating zero byte.
        ASSERT_LT(text.size(), sizeof event.text);
        std::memcpy(event.text, text.c_str(), text.size() + 1);
        ASSERT_TRUE(vx::host::PushEventAsSDL(event));
        // The event is handled when the queue is pumped, so the loop pumps until the text is
        // there, at most 200 times with 5 ms between, about a second.
        for (int pass = 0; pass < 200 && Text() != text; ++pass) {
            vx::testing::WindowProgram::PumpHostQueue();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(Text(), text);
        EXPECT_TRUE(editor->sounds.empty());
    }
}

TEST_F(TextEditTest, TheMouseDragsASelectionAndDoubleClicksSelectAWord) {
    MakeEditor(kPlain, "one two three");
    // Unlike in the Mouse helper, the editor's position is added by hand here, because these
    // points go to the X server and not through the helper.
    const int32_t gutter = int32_t(editor->GetTextGutterX());
    const int32_t from = editor->GetL() + gutter + Width("o") / 2 + 1;
    const int32_t to = editor->GetL() + gutter + Width("one tw");
    const int32_t y = editor->GetT() + 6;
    uint32_t start = 0, end = 0;
    // The pauses keep press, move and release apart in time, so the drag is seen as separate
    // events.
    const std::string drag = "mousedown 1 sleep 0.1 mousemove --window $w " + std::to_string(to) + " " +
                             std::to_string(y) + " sleep 0.2 mouseup 1";
    // Waits for the released capture as well as for the selection, so the mouse up has been
    // handled before the next clicks start. The condition also fills start and end for the checks
    // that follow.
    EXPECT_TRUE(program->XInput(from, y, drag, [&] {
        editor->GetSelection(start, end);
        return end == 6 && !editor->VXAmCapturing();
    }));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 6u);

    // Two clicks within 500 ms select the word under them; a third starts a new pair and places the caret.
    const int32_t inTwo = editor->GetL() + gutter + Width("one t");
    // Longer than the 500 ms of a double click, so the drag's press cannot pair up with the next
    // click.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // The drag has already counted one press; from here 2 means the double click and 3 the single
    // click after it.
    editor->leftPresses = 0;
    EXPECT_TRUE(
        program->XInput(inTwo, y, "click --repeat 2 --delay 80 1", [&] { return editor->leftPresses >= 2; }));
    editor->GetSelection(start, end);
    EXPECT_EQ(editor->leftPresses, 2);
    EXPECT_EQ(std::min(start, end), 4u);
    EXPECT_EQ(std::max(start, end), 7u);
    EXPECT_TRUE(program->XInput(inTwo, y, "click 1", [&] { return editor->leftPresses >= 3; }));
    editor->GetSelection(start, end);
    // Equal ends mean that nothing is selected: the third click cleared the word selection.
    EXPECT_EQ(start, end);

    // Presses on an editor that is neither editable nor selectable are reported with their point.
    MakeEditor(0, "static", 300, 100, 20, 20);
    EXPECT_TRUE(program->XInput(40, 30, "click 1 sleep 0.1 click 3", [&] { return Notes().size() >= 2; }));
    // The point 40 in the window less the editor's left edge of 20 gives 20, for the left and the
    // right button alike.
    EXPECT_EQ(Notes(), (std::vector<Note>{{Edit::kMsgLeftClick, 20}, {Edit::kMsgRightClick, 20}}));
}

} // namespace
