/*
 * Tests a single-line text input from its defaults to real keyboard input. The fixture puts a
 * recording parent window on the background, and Make places a focused line input inside it and
 * then empties the parent's log, so that later counts cover only the test's own actions. Keys and
 * mouse messages mostly go through the window manager; the result is read back as text, caret and
 * selection by Now, and as notifications from the parent's log by Commands. A recording sound
 * service is installed only where sounds matter. All offsets and limits count bytes, while edits
 * keep UTF-8 characters whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "restypes/KJCursor.h"
#include "restypes/KJCursorManager.h"
#include "testing/VXPictureCheck.h"
#include "testing/VXRecordingSoundService.h"
#include "ui/controls/VXWinControlsCOMDirector.h"
#include "ui/controls/VXWinLineInput.h"
#include "ui/controls/tests/VXControlsTestHost.h"

namespace {

using Input = cIVXWinLineInput;
using RecordingSounds = vx::testing::RecordingSoundService;
using vx::controlstest::RecordingWin;

// Comes back in the second word of each command message, which Commands checks.
constexpr uint32_t kInputID = 0x44;
constexpr uint32_t kChanged = cVXWinLineInput::kLineInputMsgChanged;
constexpr uint32_t kCompleted = cVXWinLineInput::kLineInputMsgCompleted;
constexpr uint32_t kShift = cIVXWin::kKeyFlagShift;
// Three different ids for the three sound slots, so the list of played ids tells which slot was
// used.
constexpr uint32_t kInvalidSound = 0x70;
constexpr uint32_t kLimitSound = 0x71;
constexpr uint32_t kThirdSound = 0x72;
constexpr uint32_t kBackspace = 8;
constexpr uint32_t kTab = 9;
constexpr uint32_t kReturn = 13;
constexpr uint32_t kEscape = 27;
constexpr uint32_t kEnd = 35;
constexpr uint32_t kHome = 36;
constexpr uint32_t kLeft = 37;
constexpr uint32_t kRight = 39;
constexpr uint32_t kDelete = 46;

// One input: a key down (type 5) with its code and modifiers, or a typed byte (type 4).
struct Stroke {
    uint32_t type;
    uint32_t code;
    uint32_t modifiers = 0;
};
using Strokes = std::vector<Stroke>;
Stroke Key(uint32_t code, uint32_t modifiers = 0) {
    return {cIVXWin::kWinMsgKeyDown, code, modifiers};
}
Strokes Chars(const std::string& bytes) {
    Strokes strokes;
    for (char byte : bytes) {
        // Goes through unsigned char because plain char may be signed: 0xC3 would otherwise widen
        // to 0xFFFFFFC3 instead of staying one byte value.
        strokes.push_back({cIVXWin::kWinMsgCharacter, uint32_t(static_cast<unsigned char>(byte))});
    }
    return strokes;
}
// Takes the first list by value, so it can be extended and returned without changing the caller's.
Strokes operator+(Strokes first, const Strokes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The parent: records what it is sent, answers keys with `answer`, may stand for a combo box, and runs
// `onCommand` for every command it receives.
class ParentWin : public RecordingWin {
public:
    explicit ParentWin(cIVXWinMgr* manager) : RecordingWin(manager, 0x405060) {}
    bool QueryInterface(uint32_t iid, void** out) override {
        // Answers for the combo box only while `combo` is set, and adds a reference because the
        // caller of QueryInterface has to release what it gets. Only the plain window pointer is
        // behind it.
        if (combo && iid == kComboIID && out != nullptr) {
            *out = static_cast<cIVXWin*>(this);
            AddRef();
            return true;
        }
        return RecordingWin::QueryInterface(iid, out);
    }
    bool VXOnKeyDown(uint32_t, uint32_t) override { return answer; }
    bool VXOnMouseDownL(int32_t, int32_t, uint32_t) override { return answer; }
    bool VXOnCommand(uintptr_t word1, uintptr_t) override {
        // The hook runs while the line input is still inside its own notification, so it can call
        // back into the control, as the reentry test does.
        if (onCommand) {
            onCommand(uint32_t(word1));
        }
        return true;
    }
    static constexpr uint32_t kComboIID = 0x412CE496;
    bool combo = false;
    bool answer = true;
    std::function<void(uint32_t)> onCommand;
};

// A line input whose own insert and delete a test may call.
class OpenLineInput : public cVXWinLineInput {
public:
    using cVXWinLineInput::cVXWinLineInput;
    using cVXWinLineInput::DeleteChar;
    using cVXWinLineInput::InsertChar;
};

// What an edit can change, compared as a whole. Caret and selection end differ during a mouse
// drag, so both are kept.
struct State {
    std::string text;
    uint32_t caret, anchor, end;
    bool operator==(const State&) const = default;
};
// Lets a failed comparison print the text and offsets in readable form.
std::ostream& operator<<(std::ostream& out, const State& state) {
    return out << '"' << state.text << "\" caret " << state.caret << " anchor " << state.anchor << " end "
               << state.end;
}

class LineInputTest : public vx::controlstest::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // asked for here before `background` is used.
        if (HasFatalFailure()) {
            return;
        }
        parent = Own(new ParentWin(manager));
        // At the origin, so the line input's position within the parent is also its position on
        // the background. Mouse relies on that.
        parent->SetArea(0, 0, 640, 480);
        ASSERT_TRUE(background->ChildAdd(parent));
    }
    void TearDown() override {
        // Only tests that called InstallSounds have a service to take out. It leaves the framework
        // before the base class tears the program down, and the caches are reset so that no later
        // lookup returns it.
        if (sounds != nullptr) {
            program->Program().Framework().RemoveSystemService(sounds);
            sounds = nullptr;
            KJ::ResetServiceCaches();
        }
        ControlsTest::TearDown();
    }
    void InstallSounds() {
        sounds = new RecordingSounds();
        program->Program().Framework().AddSystemService(sounds);
        // Has to follow the change of services: a lookup remembered from before would still say
        // that there is no sound service. The assertion proves that the new one is found.
        KJ::ResetServiceCaches();
        ASSERT_EQ(KJ::SS(), static_cast<cIVXSoundService*>(static_cast<RecordingSounds*>(sounds)));
    }
    // A line input made by the factory in the parent at (20, 20), `width` wide, focused, holding the text.
    cVXWinLineInput* Make(bool editable, const std::string& text, int32_t width = 300) {
        Input* made = factory->CreateLineInput(kInputID, editable);
        EXPECT_NE(made, nullptr);
        if (made == nullptr) {
            return nullptr;
        }
        // The fixture takes charge of the window before the reference from the factory is given
        // up, so the window is never left without a holder.
        OwnWin(made->AsIVXWin());
        made->Release();
        input = static_cast<cVXWinLineInput*>(made);
        EXPECT_TRUE(parent->ChildAdd(input));
        // The height is asked for after ChildAdd, when a line input is sure to have its font;
        // without one GetFontHeight says 1. A `width` of 0 is raised to the minimum, and tests
        // that need an exact width then call SetW.
        input->SetArea(20, 20, 20 + width, 20 + input->GetFontHeight() + 6);
        input->SetText(cKJString(text));
        input->SetSoundID(cVXWinLineInput::kLineInputSndInvalidChar, int32_t(kInvalidSound));
        input->SetSoundID(cVXWinLineInput::kLineInputSndLimit, int32_t(kLimitSound));
        input->SetSoundID(2, int32_t(kThirdSound));
        manager->VXSetFocus(input);
        // Comes last because SetText above has already notified the parent. Earlier line inputs
        // are not removed here: `input` just moves on to the newest, which also has the focus.
        parent->messages.clear();
        return input;
    }
    // Goes through the manager, so the strokes reach whichever window has the focus, as real keys
    // do.
    void Send(const Strokes& strokes) {
        for (const Stroke& stroke : strokes) {
            cVXMessage message{stroke.type, stroke.code, stroke.modifiers, 0};
            manager->ProcessKeyboardMessage(message);
        }
    }
    State Now() const {
        cKJString text;
        input->GetText(text);
        uint32_t caret = 0;
        input->GetCursorLoc(caret);
        return {std::string(text.Data(), text.Strlen()), caret, input->GetSelectionAnchor(),
                input->GetSelectionEnd()};
    }
    std::string Text() const { return Now().text; }
    // The command words the parent received from the line input.
    std::vector<uint32_t> Commands() const {
        std::vector<uint32_t> words;
        for (const cVXMessage& message : parent->Of(cIVXWin::kWinMsgCommand)) {
            // Every count of commands also checks that each one names this line input and leaves
            // the third word 0.
            EXPECT_EQ(message.mData2, kInputID);
            EXPECT_EQ(message.mData3, 0u);
            words.push_back(uint32_t(message.mData1));
        }
        return words;
    }
    size_t Count(uint32_t word) const {
        const std::vector<uint32_t> words = Commands();
        return size_t(std::count(words.begin(), words.end(), word));
    }
    int32_t Width(const std::string& bytes) const {
        return input->GetFont()->GetStringWidth(bytes.data(), uint32_t(bytes.size()));
    }
    // A mouse message at x of the line input (its window coordinates), routed by the window manager.
    void Mouse(uint32_t type, int32_t x, uint32_t flags = 0) {
        // The flags travel in the upper 16 bits of the last word, unlike in a direct call of
        // VXOnMouseDownL, which takes them unshifted. The y of 4 stays within the box.
        cVXMessage message{type, uintptr_t(input->GetL() + x), uintptr_t(input->GetT() + 4),
                           uintptr_t(flags) << 16};
        manager->ProcessMouseMessage(message);
    }
    // A font of DejaVu Sans whose character height is `height`, or null.
    static cKJAutoRefCount<cIVXFont> FontOfHeight(int32_t height) {
        // A point size does not say how tall the characters turn out, so sizes 4 to 47 are tried
        // and the first match is taken. Callers have to check for null, since a height may not
        // occur.
        for (uint32_t size = 4; size < 48; ++size) {
            cKJAutoRefCount<cIVXFont> font;
            *font.AsPPTypeParam() =
                KJ::FO()->FontAcquire(cKJString(vx::controlstest::kDejaVuSans), size, 0, false);
            if (font != nullptr && font->CharHeight(nullptr, 0) == height) {
                return font;
            }
        }
        return {};
    }

    // Borrowed pointers: the windows were handed to the fixture through Own and OwnWin.
    ParentWin* parent = nullptr;
    cVXWinLineInput* input = nullptr;
    // Null unless InstallSounds ran, which is how TearDown knows whether there is something to
    // remove.
    cKJAutoRefCount<RecordingSounds> sounds;
};

// ---- Making and settings ---------------------------------------------------------------------------------

TEST_F(LineInputTest, ConstructionInitAndTheFactoryGiveTheirDefaults) {
    // Constructed directly, without the factory or a parent, so the values up to ChildAdd are the
    // constructor's alone.
    auto* fresh = Own(new cVXWinLineInput(true));
    EXPECT_EQ(fresh->GetW(), 128);
    EXPECT_EQ(fresh->GetH(), 64);
    int8_t l = 0, t = 0, r = 0, b = 0;
    fresh->GetGutters(l, t, r, b);
    EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{2, 0, 2, 0}));
    // Starts with a value other than the one expected, so a getter that wrote nothing would be
    // noticed. The outline type below does the same.
    uint32_t value = 1;
    EXPECT_TRUE(fresh->GetCharacterLimit(value));
    EXPECT_EQ(value, 0xFFFFFFFFu);
    Input::tOutlineType type = Input::kLineInputOutlineNone;
    fresh->GetOutlineType(type);
    EXPECT_EQ(type, Input::kLineInputOutlineFlat);
    EXPECT_TRUE(fresh->IsFilled());
    EXPECT_EQ(fresh->GetFont(), nullptr);
    EXPECT_EQ(fresh->GetFontHeight(), 1);
    // Colours 1 and 2 start set; colour 2 cleared before Init takes the factory's.
    ASSERT_TRUE(fresh->GetFontColor(Input::kLineInputColorNormal, value));
    EXPECT_EQ(value, 0u);
    ASSERT_TRUE(fresh->ClearFontColor(Input::kLineInputColorSelected));
    EXPECT_FALSE(fresh->GetFontColor(Input::kLineInputColorSelected, value));

    // Joining a parent is what fills in the font and the colours still missing. Values already
    // set, like the disabled colour of 0, are kept.
    ASSERT_TRUE(parent->ChildAdd(fresh));
    EXPECT_EQ(fresh->GetFont(), factory->SystemFont(vx::controlstest::kSystemFontID));
    EXPECT_EQ(fresh->GetFontHeight(), fresh->GetFont()->CharHeight(nullptr, 0));
    ASSERT_TRUE(fresh->GetFontColor(Input::kLineInputColorDisabled, value));
    EXPECT_EQ(value, 0u);
    ASSERT_TRUE(fresh->GetFontColor(Input::kLineInputColorSelected, value));
    EXPECT_EQ(value, factory->DefaultColor(0x28963FBC));
    ASSERT_TRUE(fresh->GetHighlightFillColor(value));
    EXPECT_EQ(value, factory->DefaultColor(0x88963FB4));
    EXPECT_EQ(fresh->GetFillColor(), factory->DefaultColor(0xA8963FB2));

    // The factory's line input and preset, and the class table's.
    Make(false, "");
    // The factory goes further than the constructor: the outline is 3D instead of flat and its
    // colours are set.
    EXPECT_FALSE(input->IsEditable());
    EXPECT_EQ(input->GetID(), kInputID);
    input->GetOutlineType(type);
    EXPECT_EQ(type, Input::kLineInputOutline3D);
    ASSERT_TRUE(input->GetOutlineColor(Input::kLineInputOutlineColorTopLeft, value));
    EXPECT_EQ(value, factory->DefaultColor(0xA8963FAD));
    ASSERT_TRUE(input->GetOutlineColor(Input::kLineInputOutlineColorBottomRight, value));
    EXPECT_EQ(value, factory->DefaultColor(0x08963FAF));

    cKJAutoRefCount<Input> preset;
    ASSERT_TRUE(factory->CreateDefaultCtrl(0x48963E28, Input::kIID, preset.AsPPVoidParam()));
    OwnWin(preset->AsIVXWin());
    EXPECT_TRUE(preset->IsEditable());
    void* untouched = &value;
    // An interface the control does not have makes the call fail without writing to the out
    // pointer, which still holds the address put there.
    EXPECT_FALSE(factory->CreateDefaultCtrl(0x48963E28, 0x12345678, &untouched));
    EXPECT_EQ(untouched, &value);

    // The class table has to be registered before a line input can be made by its class id.
    KJGetCOMDllDirector()->AddDirector(GetVXWinControlsCOMDllDirector());
    cKJAutoRefCount<Input> made;
    ASSERT_TRUE(VXCOM()->GetClassObject(cVXWinLineInput::kCLSID, Input::kIID, made.AsPPVoidParam()));
    OwnWin(made->AsIVXWin());
    EXPECT_TRUE(made->IsEditable());
}

TEST_F(LineInputTest, SettersRefuseBadIndexesAndClampTheAlpha) {
    Make(true, "abc");
    // Refused getters must leave their argument alone, so this 7 has to survive all of them.
    uint32_t value = 7;
    // One past the last valid index in each table: font colours run from 0 to 2, outline colours
    // from 0 to 3 and sounds from 0 to 2.
    EXPECT_FALSE(input->SetFontColor(Input::tFontColorIdx(3), 1));
    EXPECT_FALSE(input->GetFontColor(Input::tFontColorIdx(3), value));
    EXPECT_FALSE(input->SetOutlineColor(Input::tOutlineColorIdx(4), 1));
    EXPECT_FALSE(input->GetOutlineColor(Input::tOutlineColorIdx(4), value));
    EXPECT_FALSE(input->SetSoundID(3, 5));
    EXPECT_FALSE(input->SetSoundID(-1, 5));
    EXPECT_EQ(value, 7u);
    EXPECT_TRUE(input->ClearFontColor(Input::kLineInputColorNormal));
    EXPECT_FALSE(input->GetFontColor(Input::kLineInputColorNormal, value));
    // The form without an index writes the normal colour, and also brings back a colour that was
    // cleared.
    EXPECT_TRUE(input->SetFontColor(0x123456));
    ASSERT_TRUE(input->GetFontColor(Input::kLineInputColorNormal, value));
    EXPECT_EQ(value, 0x123456u);

    struct Case {
        float given, stored;
    };
    for (const Case c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.5f, 0.5f}}) {
        SCOPED_TRACE(c.given);
        // Lies outside the range of 0 to 1, so it cannot pass for a stored value.
        float alpha = -1;
        input->SetHighlightFillAlpha(c.given);
        input->GetHighlightFillAlpha(alpha);
        EXPECT_EQ(alpha, c.stored);
    }

    Input::tOutlineType type = Input::kLineInputOutline3DEx;
    input->SetOutline(false);
    input->GetOutlineType(type);
    EXPECT_EQ(type, Input::kLineInputOutlineNone);
    // Switching the outline on again gives the flat one, not the 3D outline the factory had set;
    // the earlier type is not remembered.
    input->SetOutline(true);
    input->GetOutlineType(type);
    EXPECT_EQ(type, Input::kLineInputOutlineFlat);
}

TEST_F(LineInputTest, TheMinimumSizeFollowsOutlineGuttersAndFont) {
    cKJAutoRefCount<cIVXFont> twelve = FontOfHeight(12);
    ASSERT_NE(twelve, nullptr);
    Make(true, "");
    input->SetFont(twelve);
    input->SetGutters(2, 0, 2, 0);
    struct Case {
        Input::tOutlineType type;
        int32_t width, height;
    };
    // Each size is the gutters, the font and the outline on both sides. The gutters add 4 across
    // and nothing down. 3DEx takes 2 pixels a side: 4 + 4 = 8 wide and 12 + 4 = 16 high. 3D and
    // flat take 1 a side, giving 6 by 14, and no outline leaves 4 by 12.
    for (const Case c :
         {Case{Input::kLineInputOutline3DEx, 8, 16}, Case{Input::kLineInputOutline3D, 6, 14},
          Case{Input::kLineInputOutlineFlat, 6, 14}, Case{Input::kLineInputOutlineNone, 4, 12}}) {
        SCOPED_TRACE(c.type);
        input->SetOutlineType(c.type);
        cKJRect minMax;
        ASSERT_TRUE(input->GetMinMaxInfo(minMax));
        EXPECT_EQ(minMax, (cKJRect{c.width, c.height, 0x7FFFFFFF, 0x7FFFFFFF}));
        // Asks for less than or just the minimum, so the area has to grow to the size reported
        // above, with its top left corner kept.
        input->SetArea(0, 0, 4, 4);
        EXPECT_EQ(input->GetArea(), (cKJRect{0, 0, c.width, c.height}));
    }
    // Larger areas stay as asked; without a font the height counts as 1.
    input->SetArea(5, 6, 105, 56);
    EXPECT_EQ(input->GetArea(), (cKJRect{5, 6, 105, 56}));
    input->SetFont(nullptr);
    EXPECT_EQ(input->GetFontHeight(), 1);
}

TEST_F(LineInputTest, SoundsPlayInTheTextCategoryOnlyForSetIndexes) {
    Make(true, "");
    EXPECT_FALSE(input->VXPlaySound(2)) << "no sound service";
    InstallSounds();
    EXPECT_TRUE(input->VXPlaySound(2));
    EXPECT_FALSE(input->VXPlaySound(3));
    EXPECT_FALSE(input->VXPlaySound(-1));
    // A sound id of 0 means that the slot is not set, so nothing is asked of the service.
    input->SetSoundID(0, 0);
    EXPECT_FALSE(input->VXPlaySound(0));
    // The service still records the request but refuses it, which is why the limit sound is in the
    // list below although VXPlaySound returned false.
    sounds->refusePlay = true;
    EXPECT_FALSE(input->VXPlaySound(1));
    EXPECT_EQ(sounds->played,
              (std::vector<RecordingSounds::Sound>{{cIVXSoundService::kCategoryText, kThirdSound},
                                                   {cIVXSoundService::kCategoryText, kLimitSound}}));
    EXPECT_FALSE(sounds->badArguments);
    // Each sound event obtained has been released again, the refused one included.
    EXPECT_EQ(sounds->liveEvents, 0);
}

TEST_F(LineInputTest, AnEditableEnabledLineInputShowsTheTextCursor) {
    cIVXCursorManager* cursors = manager->GetCursorManager();
    ASSERT_NE(cursors, nullptr);
    cIVXCursor* text = cursors->GetCursor(3);
    cIVXCursor* arrow = cursors->GetCursor(cIVXCursor::kArrow);
    ASSERT_NE(text, nullptr);
    // If both were the same cursor, the checks below could not tell an editable line input from a
    // read-only one.
    ASSERT_NE(text, arrow);
    Make(true, "abc");
    input->UpdateCursor();
    EXPECT_EQ(cursors->GetCursor(), text);
    input->SetFlag(cIVXWin::kWinFlagEnabled, false);
    EXPECT_EQ(cursors->GetCursor(), arrow) << "disabling updates at once";
    input->SetFlag(cIVXWin::kWinFlagEnabled, true);
    // Enabling is followed by an explicit update here, while disabling, and SetEditable(false)
    // below, are expected to bring back the arrow by themselves.
    input->UpdateCursor();
    EXPECT_EQ(cursors->GetCursor(), text);
    input->SetEditable(false);
    EXPECT_EQ(cursors->GetCursor(), arrow);
    input->SetFlag(cIVXWin::kWinFlagEnabled, true);
    input->UpdateCursor();
    EXPECT_EQ(cursors->GetCursor(), arrow) << "a read-only line input keeps the arrow";
}

// ---- Text, limit and selection ---------------------------------------------------------------------------

TEST_F(LineInputTest, SetTextCutsToTheLimitInWholeCharactersResetsAndNotifiesOnce) {
    struct Case {
        const char* name;
        uint32_t limit;
        std::string given, kept;
    };
    // The limit counts bytes. In "abc" plus a three-byte character, a limit of 5 would keep two
    // bytes of the last character, so it goes entirely and "abc" remains; a limit of 6 holds all
    // of it. With a limit of 1, a leading two-byte character leaves nothing.
    const Case cases[] = {
        {"ten bytes, limit 4", 4, "0123456789", "0123"},
        {"no limit", 0xFFFFFFFF, "0123456789", "0123456789"},
        {"a character the limit would split goes", 5, "abc\xE2\x82\xAC", "abc"},
        {"a whole character at the limit stays", 6, "abc\xE2\x82\xAC", "abc\xE2\x82\xAC"},
        {"limit 1 before a two-byte character", 1, "\xC3\xA9", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(true, "vwxyz");
        // Gives the caret and selection non-zero offsets, so the zeros checked after SetText show
        // a real reset.
        input->SetSelection(1, 3);
        input->SetCharacterLimit(c.limit);
        ASSERT_TRUE(input->SetText(cKJString(c.given)));
        EXPECT_EQ(Now(), (State{c.kept, 0, 0, 0}));
        EXPECT_EQ(input->GetViewStart(), 0u);
        EXPECT_EQ(Commands(), (std::vector<uint32_t>{kChanged}));
    }
    // Null empties and notifies, in both forms.
    Make(true, "abc");
    // The casts choose between the overloads, as a bare nullptr would fit both.
    EXPECT_TRUE(input->SetText(static_cast<const cIVXString*>(nullptr)));
    EXPECT_TRUE(input->SetText(static_cast<char*>(nullptr)));
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(Commands(), (std::vector<uint32_t>{kChanged, kChanged}));
    // Setting the limit does not cut the text.
    Make(true, "abcdef");
    input->SetCharacterLimit(2);
    EXPECT_EQ(Text(), "abcdef");
}

TEST_F(LineInputTest, ASetTextByTheChangeReceiverDoesNotNotifyAgain) {
    Make(true, "abc");
    int calls = 0;
    parent->onCommand = [&](uint32_t word) {
        // Only the first notice answers with another SetText, so a control that did notify again
        // would raise `calls` to 2 instead of looping without end.
        if (word == kChanged && ++calls == 1) {
            uint32_t caret = 9;
            input->GetCursorLoc(caret);
            EXPECT_EQ(caret, 0u) << "the receiver sees offsets within the new text";
            input->SetText(cKJString("fixed"));
        }
    };
    // Offset 3 lies past the end of the new one-byte text, so the receiver would see a bad caret
    // if the notice went out before the reset.
    input->SetCursorLoc(3);
    input->SetText(cKJString("x"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Text(), "fixed");
    // A receiver that empties the text while a byte is typed leaves offsets within it.
    calls = 0;
    parent->onCommand = [&](uint32_t word) {
        if (word == kChanged && ++calls == 1) {
            input->SetText(cKJString(""));
        }
    };
    // The byte goes in after "fixed", and the caret belongs after it. By then the receiver has
    // emptied the text, so that offset would be past its end.
    input->SetCursorLoc(5);
    Send(Chars("q"));
    EXPECT_LE(Now().caret, Text().size());
    EXPECT_LE(Now().end, Text().size());
    // The hook refers to the local `calls`, and the parent outlives this function, so it must not
    // be left in place.
    parent->onCommand = nullptr;
}

TEST_F(LineInputTest, SetSelectionClampsStartAndEndInSixtyFourBits) {
    struct Case {
        const char* name;
        std::string text;
        uint32_t start, count;
        uint32_t anchor, end;
    };
    // The start is held to the last byte, not to the end: 7 in "abcde" becomes 4, and 4 + 2 = 6 is
    // then cut to 5. In 32 bits 1 + 0xFFFFFFFF would wrap to 0 and put the end before the start.
    // Empty text has no last byte, so both are 0.
    const Case cases[] = {
        {"start past the end", "abcde", 7, 2, 4, 5},
        {"count past the end", "abcde", 2, 10, 2, 5},
        {"count near 2^32 does not wrap", "abcde", 1, 0xFFFFFFFF, 1, 5},
        {"empty selection", "abcde", 3, 0, 3, 3},
        {"empty text", "", 3, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(true, c.text);
        ASSERT_TRUE(input->SetSelection(c.start, c.count));
        // SetSelection leaves the caret at the selection's end.
        EXPECT_EQ(Now(), (State{c.text, c.end, c.anchor, c.end}));
        uint32_t start = 0, count = 0;
        input->GetSelection(start, count);
        EXPECT_EQ(start, c.anchor);
        EXPECT_EQ(count, c.end - c.anchor);
    }
    Make(true, "abc");
    // Unlike a selection's start, the caret may stand behind the last byte, so 99 becomes 3.
    input->SetCursorLoc(99);
    EXPECT_EQ(Now(), (State{"abc", 3, 3, 3}));
}

TEST_F(LineInputTest, DeleteCharCutsItsCountToTheBytesLeft) {
    auto* open = Own(new OpenLineInput(true));
    ASSERT_TRUE(parent->ChildAdd(open));
    open->SetText(cKJString("abcde"));
    parent->messages.clear();
    // Positions count from 1 here: 0 and 6 lie outside five bytes, and a count of 0 is refused
    // too. From position 4 an oversized count takes just "de" and leaves "abc".
    EXPECT_FALSE(open->DeleteChar(0, 1));
    EXPECT_FALSE(open->DeleteChar(6, 1));
    EXPECT_FALSE(open->DeleteChar(2, 0));
    EXPECT_TRUE(open->DeleteChar(4, 0xFFFFFFFF));
    cKJString text;
    EXPECT_EQ(open->GetText(text), 3u);
    EXPECT_EQ(std::string(text.Data(), text.Strlen()), "abc");
    open->SetCharacterLimit(3);
    EXPECT_FALSE(open->InsertChar('x', 0));
    // Only the one delete that succeeded has notified; the refused calls, and the insert at the
    // limit, sent nothing.
    EXPECT_EQ(parent->Of(cIVXWin::kWinMsgCommand).size(), 1u);
}

// ---- Keys and typed bytes --------------------------------------------------------------------------------

struct EditCase {
    const char* name;
    std::string text;
    bool editable;
    // Set after the text, so it restrains only the strokes and never shortens what is there.
    uint32_t limit;
    // The selection before the strokes (SetSelection), or the caret alone when count is 0.
    uint32_t start, count;
    Strokes strokes;
    State after;
    // Replacing a selection counts two changes, the removal and the insertion. Typed characters
    // notify once for each byte, so a three-byte character counts three.
    size_t changes, completions;
    // The ids expected, in the order played; an empty list demands silence.
    std::vector<uint32_t> sounds;
};

// Some literals are split before "b" because b is a hex digit and would otherwise join the escape
// in front of it. For the lead byte that does not fit: "abc" with a limit of 4 has room for one
// byte, the character needs two, so its first byte is refused with one sound and the second is
// dropped silently. The "d" after it still fits and is the only change.
const EditCase kEditCases[] = {
    {"a control byte plays sound 0",
     "ab",
     true,
     0xFFFFFFFF,
     2,
     0,
     Chars("\x07"),
     {"ab", 2, 2, 2},
     0,
     0,
     {kInvalidSound}},
    {"the limit plays sound 1", "ab", true, 2, 2, 0, Chars("c"), {"ab", 2, 2, 2}, 0, 0, {kLimitSound}},
    {"typing replaces a selection", "abcd", true, 0xFFFFFFFF, 1, 2, Chars("x"), {"axd", 2, 2, 2}, 2, 0, {}},
    {"at the limit over a one-byte selection",
     "abcd",
     true,
     4,
     1,
     1,
     Chars("x"),
     {"axcd", 2, 2, 2},
     2,
     0,
     {}},
    {"bytes from 0x80 are text",
     "",
     true,
     0xFFFFFFFF,
     0,
     0,
     Chars("\xC3\xA9"),
     {"\xC3\xA9", 2, 2, 2},
     2,
     0,
     {}},
    {"a lead byte that does not fit goes with its continuation",
     "abc",
     true,
     4,
     3,
     0,
     Chars("\xC3\xA9") + Chars("d"),
     {"abcd", 4, 4, 4},
     1,
     0,
     {kLimitSound}},
    {"a three-byte character at the limit fits",
     "a",
     true,
     4,
     1,
     0,
     Chars("\xE2\x82\xAC"),
     {"a\xE2\x82\xAC", 4, 4, 4},
     3,
     0,
     {}},
    {"read-only refuses typing silently",
     "ab",
     false,
     0xFFFFFFFF,
     1,
     0,
     Chars("x\x07"),
     {"ab", 1, 1, 1},
     0,
     0,
     {}},
    {"backspace at 0", "abc", true, 0xFFFFFFFF, 0, 0, {Key(kBackspace)}, {"abc", 0, 0, 0}, 0, 0, {}},
    {"backspace at 2", "abc", true, 0xFFFFFFFF, 2, 0, {Key(kBackspace)}, {"ac", 1, 1, 1}, 1, 0, {}},
    {"backspace removes a whole character",
     "a\xE2\x82\xAC"
     "b",
     true,
     0xFFFFFFFF,
     4,
     0,
     {Key(kBackspace)},
     {"ab", 1, 1, 1},
     1,
     0,
     {}},
    {"backspace removes a leftward selection",
     "abcd",
     true,
     0xFFFFFFFF,
     3,
     0,
     {Key(kLeft, kShift), Key(kLeft, kShift), Key(kBackspace)},
     {"ad", 1, 1, 1},
     1,
     0,
     {}},
    {"read-only backspace collapses a selection",
     "abcd",
     false,
     0xFFFFFFFF,
     1,
     2,
     {Key(kBackspace)},
     {"abcd", 1, 1, 1},
     0,
     0,
     {}},
    {"read-only backspace", "abcd", false, 0xFFFFFFFF, 2, 0, {Key(kBackspace)}, {"abcd", 2, 2, 2}, 0, 0, {}},
    {"delete at the caret",
     "a\xE2\x82\xAC"
     "b",
     true,
     0xFFFFFFFF,
     1,
     0,
     {Key(kDelete)},
     {"ab", 1, 1, 1},
     1,
     0,
     {}},
    {"delete at the end", "ab", true, 0xFFFFFFFF, 2, 0, {Key(kDelete)}, {"ab", 2, 2, 2}, 0, 0, {}},
    {"delete removes a selection", "abcd", true, 0xFFFFFFFF, 1, 2, {Key(kDelete)}, {"ad", 1, 1, 1}, 1, 0, {}},
    {"return sends completed without a selection",
     "abc",
     true,
     0xFFFFFFFF,
     1,
     0,
     {Key(kReturn)},
     {"abc", 1, 1, 1},
     0,
     1,
     {}},
    {"return collapses a selection at the caret",
     "abcd",
     true,
     0xFFFFFFFF,
     1,
     2,
     {Key(kReturn)},
     {"abcd", 3, 3, 3},
     0,
     1,
     {}},
    {"return read-only sends nothing",
     "abc",
     false,
     0xFFFFFFFF,
     1,
     0,
     {Key(kReturn)},
     {"abc", 1, 1, 1},
     0,
     0,
     {}},
    {"shift left at 0", "abc", true, 0xFFFFFFFF, 0, 0, {Key(kLeft, kShift)}, {"abc", 0, 0, 0}, 0, 0, {}},
    {"shift right at the end",
     "abc",
     true,
     0xFFFFFFFF,
     3,
     0,
     {Key(kRight, kShift)},
     {"abc", 3, 3, 3},
     0,
     0,
     {}},
    {"shift right extends",
     "abc",
     true,
     0xFFFFFFFF,
     1,
     0,
     {Key(kRight, kShift), Key(kRight, kShift)},
     {"abc", 3, 1, 3},
     0,
     0,
     {}},
    {"end at the end keeps a selection",
     "abc",
     true,
     0xFFFFFFFF,
     0,
     3,
     {Key(kEnd)},
     {"abc", 3, 0, 3},
     0,
     0,
     {}},
    {"home at 0 keeps a selection",
     "abc",
     true,
     0xFFFFFFFF,
     3,
     0,
     {Key(kLeft, kShift), Key(kLeft, kShift), Key(kLeft, kShift), Key(kHome)},
     {"abc", 0, 3, 0},
     0,
     0,
     {}},
    {"home collapses", "abc", true, 0xFFFFFFFF, 1, 1, {Key(kHome)}, {"abc", 0, 0, 0}, 0, 0, {}},
    {"arrows step over whole characters",
     "a\xC3\xA9\xE2\x82\xAC"
     "b",
     true,
     0xFFFFFFFF,
     0,
     0,
     {Key(kRight), Key(kRight), Key(kRight), Key(kLeft)},
     {"a\xC3\xA9\xE2\x82\xAC"
      "b",
      3, 3, 3},
     0,
     0,
     {}},
    {"left collapses a selection before it",
     "abcd",
     true,
     0xFFFFFFFF,
     1,
     2,
     {Key(kLeft)},
     {"abcd", 2, 2, 2},
     0,
     0,
     {}},
    {"read-only arrows move the caret",
     "abc",
     false,
     0xFFFFFFFF,
     0,
     0,
     {Key(kRight), Key(kRight)},
     {"abc", 2, 2, 2},
     0,
     0,
     {}},
    {"other keys do nothing", "abc", true, 0xFFFFFFFF, 1, 0, {Key(33), Key(40)}, {"abc", 1, 1, 1}, 0, 0, {}},
};

TEST_F(LineInputTest, KeysAndTypedBytesEditAsTheirTableSays) {
    InstallSounds();
    for (const EditCase& c : kEditCases) {
        SCOPED_TRACE(c.name);
        Make(c.editable, c.text);
        input->SetCharacterLimit(c.limit);
        // SetSelection holds its start to the last byte, so it cannot place a caret at the end of
        // the text. SetCursorLoc can, and many cases start there.
        if (c.count != 0) {
            input->SetSelection(c.start, c.count);
        } else {
            input->SetCursorLoc(c.start);
        }
        // The recorder is shared by all cases, while the parent's log is already emptied by Make.
        sounds->played.clear();
        Send(c.strokes);
        EXPECT_EQ(Now(), c.after);
        EXPECT_EQ(Count(kChanged), c.changes);
        EXPECT_EQ(Count(kCompleted), c.completions);
        EXPECT_EQ(sounds->PlayedIds(), c.sounds);
        for (const RecordingSounds::Sound& sound : sounds->played) {
            EXPECT_EQ(sound.category, cIVXSoundService::kCategoryText);
        }
    }
}

TEST_F(LineInputTest, TabAndEscapeGoToTheTargetWhoseAnswerIsReturned) {
    Make(true, "abc");
    for (uint32_t key : {kTab, kEscape}) {
        for (bool answer : {true, false}) {
            SCOPED_TRACE(key);
            parent->answer = answer;
            parent->messages.clear();
            // Called directly, because the return value is what is being tested and Send does not
            // report it.
            EXPECT_EQ(input->VXOnKeyDown(key, kShift), answer);
            const std::vector<cVXMessage> keys = parent->Of(cIVXWin::kWinMsgKeyDown);
            ASSERT_EQ(keys.size(), 1u);
            EXPECT_EQ(keys[0].mData1, key);
            EXPECT_EQ(keys[0].mData2, kShift);
        }
    }
    // The parent's answer is still false from the last pass, so this true has to come from the
    // line input itself.
    EXPECT_TRUE(input->VXOnKeyDown(kLeft, 0)) << "every other key is answered true";
}

TEST_F(LineInputTest, TheViewFollowsTheCaretAndBackspaceStepsItBackOnCharacters) {
    // Box for 15 of the 30 'a's: End scrolls, Backspace at the view start shows 10 bytes before it again.
    Make(true, std::string(30, 'a'), 0);
    // Room for fifteen letters, the two gutters of 2 and one spare pixel.
    input->SetW(Width(std::string(15, 'a')) + 4 + 1);
    Send({Key(kEnd)});
    const uint32_t start = input->GetViewStart();
    EXPECT_EQ(start, 15u);
    // From 30, fourteen steps bring the caret to 16, still right of the view start at 15, so
    // nothing scrolls. Backspace then moves it to 15, onto the view start, and the view steps back
    // to 5.
    for (uint32_t k = 0; k < 14; ++k) {
        Send({Key(kLeft)});
    }
    EXPECT_EQ(input->GetViewStart(), start);
    Send({Key(kBackspace)});
    EXPECT_EQ(Now().caret, start);
    EXPECT_EQ(input->GetViewStart(), start - 10);
    // Home puts the view back at 0, and the step never goes below 0.
    Send({Key(kHome)});
    EXPECT_EQ(input->GetViewStart(), 0u);
    Make(true, std::string(30, 'a'), 0);
    input->SetW(Width(std::string(25, 'a')) + 4 + 1);
    Send({Key(kEnd)});
    ASSERT_EQ(input->GetViewStart(), 5u);
    // The caret goes from 30 to 6 and Backspace takes it to 5, the view start. Ten bytes back
    // would be -5, which has to become 0 and not wrap round as an unsigned value.
    for (uint32_t k = 0; k < 24; ++k) {
        Send({Key(kLeft)});
    }
    Send({Key(kBackspace)});
    EXPECT_EQ(input->GetViewStart(), 0u);

    // Three-byte characters: ten bytes back would split one, so the view start goes to its first byte.
    std::string euros;
    for (int k = 0; k < 30; ++k) {
        euros += "\xE2\x82\xAC";
    }
    Make(true, euros, 0);
    input->SetW(Width(euros.substr(0, 3 * 15)) + 4 + 1);
    Send({Key(kEnd)});
    const uint32_t euroStart = input->GetViewStart();
    // The text is 90 bytes and the box holds 15 characters, or 45 bytes. Fourteen steps left lead
    // to 48 and Backspace to 45. Ten bytes back is 35, inside the character that starts at 33, so
    // the view starts at 33, which is 12 back.
    ASSERT_EQ(euroStart, 45u);
    for (uint32_t k = 0; k < 14; ++k) {
        Send({Key(kLeft)});
    }
    Send({Key(kBackspace)});
    EXPECT_EQ(Now().caret, euroStart);
    EXPECT_EQ(input->GetViewStart(), euroStart - 12);
}

// ---- Mouse -----------------------------------------------------------------------------------------------

TEST_F(LineInputTest, ClicksFindTheNearestBoundaryAndDragsMoveTheEnd) {
    const std::string text = "abcdefgh";
    Make(true, text);
    const int32_t gutter = 2;
    // The x at which byte k begins, valid while the view starts at 0.
    auto boundary = [&](uint32_t k) { return gutter + Width(text.substr(0, k)); };
    EXPECT_EQ(input->FindTextIndexFromCursorLocation(0), 0u);
    EXPECT_EQ(input->FindTextIndexFromCursorLocation(gutter), 0u);
    EXPECT_EQ(input->FindTextIndexFromCursorLocation(boundary(8) + 30), 8u);
    EXPECT_EQ(input->FindTextIndexFromCursorLocation(boundary(1) + 1), 1u);
    EXPECT_EQ(input->FindTextIndexFromCursorLocation(boundary(2) - 1), 2u);
    bool tieSeen = false;
    for (uint32_t k = 0; k < 8; ++k) {
        // Only an even sum has a midpoint on a whole pixel. There the left boundary wins.
        // `tieSeen` makes sure that the font gave at least one such pair, as the check would
        // otherwise pass without having run.
        if ((boundary(k) + boundary(k + 1)) % 2 == 0) {
            EXPECT_EQ(input->FindTextIndexFromCursorLocation((boundary(k) + boundary(k + 1)) / 2), k) << k;
            tieSeen = true;
        }
    }
    EXPECT_TRUE(tieSeen);

    // A drag from 4 to 1: the end moves, the caret stays where the press was.
    Mouse(cIVXWin::kWinMsgMouseDownL, boundary(4));
    EXPECT_TRUE(input->VXAmCapturing());
    Mouse(cIVXWin::kWinMsgMouseMove, boundary(2));
    EXPECT_EQ(input->GetSelectionEnd(), 2u);
    // The release also moves the end, from 2 to 1, and gives up the mouse capture.
    Mouse(cIVXWin::kWinMsgMouseUpL, boundary(1));
    EXPECT_FALSE(input->VXAmCapturing());
    uint32_t start = 0, count = 0;
    input->GetSelection(start, count);
    EXPECT_EQ(start, 4u);
    // The count is end less anchor without a sign: 1 - 4 wraps to 0xFFFFFFFD. Code that reads a
    // selection has to expect this for one dragged to the left.
    EXPECT_EQ(count, 0xFFFFFFFDu);
    EXPECT_EQ(Now().caret, 4u);
    // Shift extends from the anchor; a plain click collapses.
    Mouse(cIVXWin::kWinMsgMouseDownL, boundary(6), kShift);
    Mouse(cIVXWin::kWinMsgMouseUpL, boundary(6), kShift);
    EXPECT_EQ(Now(), (State{text, 6, 4, 6}));
    Mouse(cIVXWin::kWinMsgMouseDownL, boundary(8) + 40);
    Mouse(cIVXWin::kWinMsgMouseUpL, boundary(8) + 40);
    EXPECT_EQ(Now(), (State{text, 8, 8, 8}));

    // Scrolled: left of the gutter is the view start.
    Make(true, std::string(40, 'w'), 0);
    input->SetW(Width("wwwww") + 5);
    Send({Key(kEnd)});
    // With the view at 0, a click left of the gutter would give 0 anyway and prove nothing about
    // scrolling.
    ASSERT_GT(input->GetViewStart(), 0u);
    Mouse(cIVXWin::kWinMsgMouseDownL, 1);
    Mouse(cIVXWin::kWinMsgMouseUpL, 1);
    EXPECT_EQ(Now().caret, input->GetViewStart());
}

TEST_F(LineInputTest, AReadOnlyLineInputPassesClicksOnOnlyInsideAComboBox) {
    Make(false, "abc");
    parent->answer = false;
    // The parent is no combo box yet, so the press has to be dropped: no capture, and no message
    // to the parent.
    Mouse(cIVXWin::kWinMsgMouseDownL, 20, kShift);
    EXPECT_FALSE(input->VXAmCapturing());
    EXPECT_TRUE(parent->Of(cIVXWin::kWinMsgMouseDownL).empty());

    parent->combo = true;
    // Called directly to see the answer, which has to be the parent's, first false and then true.
    // The message passed on keeps the line input's own coordinates and the flags unshifted.
    EXPECT_FALSE(input->VXOnMouseDownL(20, 4, kShift)) << "the combo box's answer";
    const std::vector<cVXMessage> passed = parent->Of(cIVXWin::kWinMsgMouseDownL);
    ASSERT_EQ(passed.size(), 1u);
    EXPECT_EQ(passed[0], (cVXMessage{cIVXWin::kWinMsgMouseDownL, 20, 4, kShift}));
    parent->answer = true;
    EXPECT_TRUE(input->VXOnMouseDownL(20, 4, 0));
    // Passing the clicks on has left caret and selection untouched.
    EXPECT_EQ(Now(), (State{"abc", 0, 0, 0}));
}

// ---- Pictures --------------------------------------------------------------------------------------------

TEST_F(LineInputTest, TheCaretIsTwoPixelsWideFromFontHeight24) {
    struct Case {
        int32_t fontHeight;
        int columns;
    };
    for (const Case c : {Case{24, 2}, Case{23, 1}, Case{13, 1}}) {
        SCOPED_TRACE(c.fontHeight);
        cKJAutoRefCount<cIVXFont> font = FontOfHeight(c.fontHeight);
        ASSERT_NE(font, nullptr);
        // Spaces leave the caret the only dark thing in the box.
        Make(true, "    ");
        input->SetFont(font);
        input->SetOutlineType(Input::kLineInputOutlineNone);
        // Ten pixels more than the font leave 5 above and below the text, so the row read further
        // down, 5 plus half the font height, runs through the middle of the caret.
        input->SetArea(20, 20, 220, 20 + c.fontHeight + 10);
        input->SetCursorLoc(2);
        const vx::testing::BackBufferPicture picture = Frame({20, 20, 220, 20 + c.fontHeight + 10});
        ASSERT_FALSE(picture.pixels.empty());
        // The caret stands after two spaces, behind the gutter of 2. It begins one pixel to the
        // left of that boundary, and a wide one begins one pixel earlier still. The check allows
        // one pixel either way.
        const int32_t x = 2 + Width("  ") - (c.fontHeight >= 24 ? 1 : 0) - 1;
        const uint32_t row = uint32_t(5 + c.fontHeight / 2);
        std::vector<int32_t> dark;
        for (int32_t column = 0; column < 200; ++column) {
            if ((picture.At(uint32_t(column), row) & 0xFFFFFF) == 0) {
                dark.push_back(column);
            }
        }
        // Fatal on a mismatch, because front() and back() below must not be called on an empty
        // list.
        ASSERT_EQ(int(dark.size()), c.columns);
        EXPECT_LE(std::abs(dark.front() - x), 1);
        // Together with the count, this shows that the dark columns lie next to each other.
        EXPECT_EQ(dark.back() - dark.front(), c.columns - 1);
    }
}

TEST_F(LineInputTest, OnlyAnOpaqueHighlightFillsTheSelection) {
    Make(true, "a      b");
    // Selects the six spaces. The pixel read lies after the third of them, where no letter can
    // cover the highlight or the fill.
    input->SetSelection(1, 6);
    const cKJRect area{20, 20, 320, 20 + input->GetFontHeight() + 6};
    const uint32_t x = uint32_t(2 + Width("a   "));
    const uint32_t y = uint32_t(input->GetFontHeight() / 2 + 3);
    input->SetHighlightFillAlpha(1.0f);
    EXPECT_EQ(Frame(area).At(x, y) & 0xFFFFFF, 0xC0C0C0u) << "the factory's highlight";
    input->SetHighlightFillAlpha(0.5f);
    EXPECT_EQ(Frame(area).At(x, y) & 0xFFFFFF, 0xFFFFFFu) << "the fill shows through";
    // Takes the focus away with the selection still set, and the alpha goes back to 1, so only the
    // missing focus can explain the white pixel.
    manager->VXSetFocus(nullptr);
    input->SetHighlightFillAlpha(1.0f);
    EXPECT_EQ(Frame(area).At(x, y) & 0xFFFFFF, 0xFFFFFFu) << "no selection shows without the focus";
}

TEST_F(LineInputTest, FocusedSelectionAndDisabledOutlinesMatchTheirPicture) {
    Make(true, "Kivos line", 150);
    input->SetFontColor(Input::kLineInputColorSelected, factory->DefaultColor(0x68963F8A));
    // Selects "line", so the picture shows normal and selected text side by side.
    input->SetSelection(6, 4);
    auto* disabled = static_cast<cVXWinLineInput*>(factory->CreateLineInput(0x45, true));
    ASSERT_NE(disabled, nullptr);
    OwnWin(disabled);
    // The same handover as in Make, done by hand because `input` has to stay on the first line
    // input.
    disabled->Release();
    ASSERT_TRUE(parent->ChildAdd(disabled));
    // Sits below the first one and inside the frame taken at the end, so a single picture covers
    // both.
    disabled->SetArea(20, 60, 170, 60 + disabled->GetFontHeight() + 6);
    disabled->SetText(cKJString("disabled"));
    disabled->SetOutlineType(Input::kLineInputOutline3DEx);
    disabled->SetOutlineColor(Input::kLineInputOutlineColorTopLeftInside, factory->DefaultColor(0xE8963F95));
    disabled->SetOutlineColor(Input::kLineInputOutlineColorBottomRightInside,
                              factory->DefaultColor(0xC8963FA2));
    disabled->SetFontColor(Input::kLineInputColorDisabled, factory->DefaultColor(0x08963FB9));
    disabled->SetFlag(cIVXWin::kWinFlagEnabled, false);
    vx::testing::ExpectPicture(Frame({10, 10, 180, 90}), "lineinput_selection_disabled");
}

// ---- Real input through the X server ---------------------------------------------------------------------

TEST_F(LineInputTest, TextTypedOnTheKeyboardReachesTheFocusedLineInput) {
    Make(true, "");
    // Home comes between the two texts, so the x lands in front of "kivo" and the caret stops at
    // 1.
    EXPECT_TRUE(program->XInput(
        100, 30, "type --delay 40 \"kivo\"; xdotool key --window $w Home; xdotool type --delay 40 x",
        [&] { return Text() == "xkivo"; }));
    EXPECT_EQ(Text(), "xkivo");
    EXPECT_EQ(Now().caret, 1u);
    // Four letters and the x make five changes; Home only moves the caret and sends none.
    EXPECT_EQ(Count(kChanged), 5u);

    // xdotool types these by remapping a spare key for each character; a program that lags behind it reads
    // a press with the next character's map and loses one, so a partial attempt starts again from empty.
    Make(true, "");
    const std::string typed = "\xC3\xA9\xE2\x82\xAC";
    // The last function empties the text before another attempt. Changes are not counted here,
    // since their number depends on how many attempts were needed.
    EXPECT_TRUE(program->XInput(
        100, 30, "type --delay 60 \"" + typed + "\"", [&] { return Text() == typed; },
        [&] { input->SetText(cKJString("")); }));
    EXPECT_EQ(Text(), typed);
    // One key press removes all three bytes of the last character, which leaves the two-byte one
    // with the caret behind it at 2.
    EXPECT_TRUE(program->XInput(100, 30, "key BackSpace", [&] { return Text() == "\xC3\xA9"; }));
    EXPECT_EQ(Now(), (State{"\xC3\xA9", 2, 2, 2}));
}

} // namespace
