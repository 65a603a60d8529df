/*
 * Checks what the preview screens share against the running UI script: the control table, the one
 * visible group, the project folder in the instruction, the description's placeholder and the
 * button commands. A test puts a project on a screen through EnterPreview, acts on controls by id,
 * then reads back captions, the project or the mode requested from the controller. Entering has to
 * come first, because the description helpers work on the controls of the screen then shown. The
 * fixture keeps the clothing project in mProject, and entering again replaces it, so a case does
 * not inherit the previous description.
 */
#include "app/screens/previews/JQUIPreviewPrj.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/screens/previews/JQUIPreviewClothingPrj.h"
#include "app/screens/previews/JQUIPreviewEyeColorPrj.h"
#include "app/screens/tests/program/JQPreviewTestSupport.h"
#include "ui/controls/VXWinTextEdit.h"

namespace nPendra::screenstest {
namespace {

constexpr uint32_t kWin = cIVXWin::kIID;
constexpr uint32_t kText = cIVXWinText::kIID;
constexpr uint32_t kEdit = cIVXWinTextEdit::kIID;
constexpr uint32_t kBtn = cIVXWinBtn::kIID;
constexpr uint32_t kBMP = cIVXWinBMP::kIID;
constexpr uint32_t kMessageOK = cConfirmationDialog::kYesOKButtonID;

// The control table in order, the placeholder-cleared flag left out: id and the interface it is held as.
struct tEntry {
    uint32_t id;
    uint32_t iid;
};
// Compared by position: a row moved here without the same move in the control table fails at the
// first index that differs.
const tEntry kTable[] = {
    {0x1500, kWin},  {0x1505, kText}, {0x1504, kEdit}, {0x1506, kBtn}, {0x1508, kBtn}, {0x1509, kBtn},
    {0x1507, kText}, {0x1600, kWin},  {0x1623, kBMP},  {0x1624, kBMP}, {0x1601, kBtn}, {0x1602, kBtn},
    {0x1603, kBtn},  {0x1604, kBtn},  {0x1605, kBtn},  {0x1606, kBtn}, {0x1610, kBtn}, {0x1611, kBtn},
    {0x1620, kBtn},  {0x1621, kBtn},  {0x1622, kBtn},  {0x1700, kWin}, {0x1710, kWin}, {0x1720, kWin},
    {0x1730, kBtn},  {0x1740, kBtn},  {0x1800, kWin},  {0x1810, kBMP}, {0x1811, kBMP}, {0x1A00, kWin},
    {0x1A11, kBMP},  {0x1A10, kBMP},  {0x1900, kWin},  {0x1910, kBMP}, {0x1911, kBMP}, {0x1B00, kWin},
    {0x1B10, kBMP},  {0x1B11, kBMP},  {0x1B20, kBtn},  {0x1B21, kBtn}, {0x1B22, kBtn}, {0x1B23, kBtn},
    {0x1B24, kBtn},  {0x1B25, kBtn},  {0x1C00, kWin},  {0x1C10, kBMP}, {0x1C11, kBMP}, {0x1D00, kWin},
    {0x1D10, kBtn},  {0x1D20, kBtn},  {0x1D11, kBtn},  {0x1D21, kBtn}, {0x1D12, kBtn}, {0x1D22, kBtn},
    {0x1D13, kBtn},  {0x1D23, kBtn},  {0x1D14, kBtn},  {0x1D24, kBtn}, {0x1D15, kBtn}, {0x1D25, kBtn},
};
// The test reads kTable with the control table's own index, so equal lengths, 60 rows here, keep
// that access in range.
static_assert(std::size(kTable) == cJQUIPreviewPrjScript::kEntryCount);

// Gives the address of the held T interface as void*, so that holders of different types can be
// compared with what QueryInterface returns. The step through T* matters, since one object's
// interfaces can lie at different addresses.
template <typename T> void* Raw(cKJAutoRefCount<T>& holder) {
    return static_cast<T*>(holder);
}

// The group windows, of which exactly one may be visible on a preview screen.
constexpr uint32_t kGroups[] = {0x1600, 0x1700, 0x1800, 0x1900, 0x1A00, 0x1B00, 0x1C00, 0x1D00};

class PreviewPrjTest : public PreviewHost {
protected:
    // The clothing preview of the sample's top, named and with a tooltip, entered without an export.
    cJQUIPreviewPrj* EnterClothing(const char* tooltip = nullptr) {
        // Kept in the member so that the project outlives this call and the test can read what the
        // screen stored in it.
        mProject = ClothingProject();
        if (mProject == nullptr) {
            return nullptr;
        }
        // The name also decides the project's folder, which the instruction test expects to end in
        // Shirt/.
        mProject->SetName("Shirt");
        if (tooltip != nullptr) {
            mProject->SetToolTipText(tooltip);
        }
        return EnterPreview(static_cast<cJQProjectSkin*>(mProject), cIJQUIController::kUIModePreviewClothing);
    }
    // Null when the control is missing or is not a text edit. The helpers below use the result
    // unchecked, so a screen must have been entered before they are called.
    cIVXWinTextEdit* Description() { return dynamic_cast<cIVXWinTextEdit*>(Control(0x1504)); }
    std::string DescriptionText() {
        // A std::string must not be built from a null pointer, so a box without text reads as
        // empty.
        return Description()->GetText() != nullptr ? Description()->GetText() : "";
    }
    void SetDescription(const std::string& text) {
        Description()->SetText(text.c_str(), uint32_t(text.size()), false);
    }
    // Focus elsewhere, then on the description box, as a click into it does.
    void FocusDescription() {
        // Moving the focus away first makes the next call a real change of focus, even when the
        // box already had it.
        manager->VXSetFocus(Control(0x1509));
        manager->VXSetFocus(Description()->AsIVXWin());
    }
    std::string Placeholder() { return Localized(5, 10); }

    cKJAutoRefCount<cJQProjectSkin> mProject;
};

TEST_F(PreviewPrjTest, TheTableHoldsEveryControlUnderItsInterfaceAndOnlyTheOwnGroupShows) {
    struct Case {
        const char* name;
        eUIModes mode;
        uint32_t ownGroup;
    };
    const auto eyes = EyeColorProject();
    ASSERT_NE(eyes, nullptr) << "the sample's item 59 is not in the catalog";
    ASSERT_NE(EnterClothing(), nullptr);
    const Case cases[] = {{"eye colour", cIJQUIController::kUIModePreviewEyeColor, 0x1900},
                          {"clothing", cIJQUIController::kUIModePreviewClothing, 0x1B00}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both branches are cast to the common interface because the two holders have unrelated
        // types; the inner cast takes the raw pointer out of the holder.
        cIJQProject* project = c.ownGroup == 0x1900
                                   ? static_cast<cIJQProject*>(static_cast<cJQProjectEyeColor*>(eyes))
                                   : static_cast<cIJQProject*>(static_cast<cJQProjectSkin*>(mProject));
        cJQUIPreviewPrj* screen = EnterPreview(project, c.mode);
        ASSERT_NE(screen, nullptr);
        cJQUIPreviewPrjScript* table = screen->GetControlTable();
        ASSERT_NE(table, nullptr);
        size_t held = 0;
        // The holder parameter is auto& because the entries hold different interface types. A
        // failed ASSERT in here leaves only the lambda for that entry, and the loop goes on, so
        // the count in held shows afterwards whether an entry was cut short.
        table->ForEachEntry([&](size_t index, uint32_t id, auto& holder) {
            SCOPED_TRACE(index);
            ASSERT_EQ(id, kTable[index].id);
            cIVXWin* window = Control(id);
            ASSERT_NE(window, nullptr) << std::hex << id << " is not in the script";
            void* expected = nullptr;
            ASSERT_TRUE(window->QueryInterface(kTable[index].iid, &expected));
            // Gives back the reference that QueryInterface took. After this, expected serves only
            // as an address to compare.
            window->Release();
            EXPECT_EQ(Raw(holder), expected) << std::hex << id;
            ++held;
        });
        EXPECT_EQ(held, std::size(kTable));
        EXPECT_FALSE(table->mPlaceholderCleared);
        EXPECT_TRUE(Control(0x1508)->IsEnabled());
        for (uint32_t group : kGroups) {
            // Compares visibility in both directions: the own group has to show and the other
            // seven have to be hidden.
            EXPECT_EQ(Control(group)->IsVisible(), group == c.ownGroup) << std::hex << group;
        }
        // A project without a name has to leave the caption empty.
        EXPECT_EQ(TextOf(Control(0x1507)), project->Name() != nullptr ? project->Name() : "");
    }
}

TEST_F(PreviewPrjTest, TheInstructionGetsTheProjectFolderAtItsFirstMarkerOrOnALineOfItsOwn) {
    cJQUIPreviewPrj* screen = EnterClothing();
    ASSERT_NE(screen, nullptr);
    const std::string folder = ProjectsFolder() + "Shirt/";
    // The script's own text, filled when the screen starts.
    EXPECT_EQ(TextOf(Control(0x1505)), "Put your files in the project folder: " + folder);
    struct Case {
        const char* caption;
        std::string shown;
    };
    // Only the first marker is replaced, so the second %D of the third case stays as text. Without
    // a marker the folder follows a line break, which for an empty caption gives a leading line
    // break and then the folder.
    const Case cases[] = {
        {"Edit the files in %D, then import.", "Edit the files in " + folder + ", then import."},
        {"Edit the files.", "Edit the files.\n" + folder},
        {"%D and %D", folder + " and %D"},
        {"", "\n" + folder},
    };
    cJQUIPreviewPrjScript* table = screen->GetControlTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // SetProjectPath works on the caption now in the control, so each case puts its own text
        // there first; the previous result has already had its marker replaced.
        table->mInstructionText->SetCaption(cKJString(c.caption));
        table->SetProjectPath(cKJString(folder.c_str()));
        EXPECT_EQ(TextOf(Control(0x1505)), c.shown);
    }
}

TEST_F(PreviewPrjTest, TheDescriptionLosesOnlyTheUntouchedPlaceholderAndOnlyOnItsFirstFocus) {
    ASSERT_NE(EnterClothing("Made by me"), nullptr);
    EXPECT_EQ(DescriptionText(), "Made by me");
    FocusDescription();
    EXPECT_EQ(DescriptionText(), "Made by me");
    // The check happened once: a placeholder typed afterwards stays.
    SetDescription(Placeholder());
    FocusDescription();
    EXPECT_EQ(DescriptionText(), Placeholder());

    // Entering again gives a screen whose first focus is still to come. A stored description equal
    // to the placeholder counts as untouched, so that focus empties it.
    ASSERT_NE(EnterClothing(Placeholder().c_str()), nullptr);
    EXPECT_EQ(DescriptionText(), Placeholder());
    FocusDescription();
    EXPECT_EQ(DescriptionText(), "");
    EXPECT_TRUE(Preview()->GetControlTable()->mPlaceholderCleared);
    // The same text put back after the clearing survives the next focus, so the flag decides here
    // and not the text alone.
    SetDescription(Placeholder());
    FocusDescription();
    EXPECT_EQ(DescriptionText(), Placeholder());

    // A project without a description shows what the UI script put in the box: the placeholder, which the
    // first focus takes away.
    ASSERT_NE(EnterClothing(), nullptr);
    // An empty placeholder would let the comparisons below pass without showing anything.
    EXPECT_FALSE(Placeholder().empty());
    EXPECT_EQ(DescriptionText(), Placeholder());
    FocusDescription();
    EXPECT_EQ(DescriptionText(), "");
}

TEST_F(PreviewPrjTest, ContinueStoresAnEditedDescriptionButNeverThePlaceholder) {
    struct Case {
        const char* name;
        std::string typed;
        std::string stored;
    };
    // The comparison takes the whole text: one space after the placeholder is enough to make it an
    // edit, and it is stored with the space. The untouched placeholder leaves the earlier
    // description, Before, in the project.
    const Case cases[] = {{"placeholder", Placeholder(), "Before"},
                          {"edited", "A summer shirt", "A summer shirt"},
                          {"placeholder with a space", Placeholder() + " ", Placeholder() + " "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(EnterClothing("Before"), nullptr);
        SetDescription(c.typed);
        ASSERT_TRUE(Press(0x1508));
        EXPECT_EQ(std::string(mProject->ToolTipText()), c.stored);
        // Continue goes on to the import in all three cases, also when no description was stored.
        EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeImportProject);
    }
}

TEST_F(PreviewPrjTest, BackTellsAndGoesToThePartsAndLeavingAskedNoStays) {
    ASSERT_NE(EnterClothing(), nullptr);
    {
        // The block ends the recorder's life before the later cases set up recorders with answers
        // of their own.
        DialogRecorder dialogs(kMessageOK);
        ASSERT_TRUE(Press(0x1509));
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{Localized(8, 1)});
    }
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeParts);

    struct Case {
        const char* name;
        uint32_t answer;
        eUIModes requested;
        bool toggled;
    };
    // kUIModeNone stands here for an unchanged request: the test then expects the mode read before
    // the command.
    const Case cases[] = {
        {"no", cConfirmationDialog::kNoButtonID, cIJQUIController::kUIModeNone, false},
        {"yes", cConfirmationDialog::kYesOKButtonID, cIJQUIController::kUIModeBuildKivo, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(EnterClothing(), nullptr);
        const eUIModes before = controller->RequestedMode();
        auto* build = dynamic_cast<cVXWinBtn*>(Control(0x502));
        ASSERT_NE(build, nullptr);
        // Puts the button in the on state before the command arrives, so that the answer no has
        // something to undo and yes has to leave it on.
        static_cast<cIVXWinBtn*>(build)->ToggleOn();
        DialogRecorder dialogs(c.answer);
        ASSERT_TRUE(Preview()->VXOnCommand(0x287259F6, 0x502));
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{Localized(8, 30)});
        EXPECT_EQ(static_cast<cIVXWinBtn*>(build)->IsOn(), c.toggled);
        EXPECT_EQ(controller->RequestedMode(),
                  c.requested == cIJQUIController::kUIModeNone ? before : c.requested);
    }
    // The parts toggle stays on; other commands and buttons are not the screen's.
    ASSERT_TRUE(Preview()->VXOnCommand(0x287259F6, 0x503));
    EXPECT_TRUE(dynamic_cast<cIVXWinBtn*>(Control(0x503))->IsOn());
    EXPECT_FALSE(Preview()->VXOnCommand(0x287259F6, 0x1601));
    // The id alone is not enough: 0x1508 is a button of this screen, but with a different first
    // number the command is not taken.
    EXPECT_FALSE(Preview()->VXOnCommand(0x287259F7, 0x1508));
}

TEST_F(PreviewPrjTest, AScreenWithoutACurrentProjectDoesNotStart) {
    controller->SetCurrentProject(nullptr);
    auto* screen = new cJQUIPreviewEyeColorPrj();
    // Holds a reference of the test's own, so the screen does not depend on the controller
    // accepting it.
    cKJAutoRefCount<cIVXWin> held(screen->AsIVXWin());
    EXPECT_FALSE(controller->ChildAdd(held));
}

} // namespace
} // namespace nPendra::screenstest
