/*
 * Checks the hair picker: how the tone buttons, the age and the chosen hair decide what the strip
 * lists, what the mannequin wears and which project is started. A test sets up the preview first
 * and then enters the picker, which takes its starting tone from the preview's hair colour.
 * Thumbnails and the create button follow at paints, so a test paints before it reads them. The
 * controller of the host records camera moves, image requests and requested modes, and the tests
 * compare those records with what the picker should have asked for.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editor/JQHairTones.h"
#include "app/pickers/JQUISelectHairPrjItem.h"
#include "app/pickers/tests/JQPickerTestHost.h"
#include "app/projects/JQProjectHair.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "testing/VXPictureCheck.h"

namespace nPendra::pickerstest {
namespace {

// Grey (0x4616) stands before custom (0x4615). TonesOn and TonesEnabled collect in this order, so
// expected lists must name grey first, as in {kGrey, kCustom}.
constexpr uint32_t kToneButtons[6] = {0x4611, 0x4612, 0x4613, 0x4614, 0x4616, 0x4615};
constexpr uint32_t kGrey = 0x4616;
constexpr uint32_t kCustom = 0x4615;
constexpr uint32_t kCreate = 0x4E00;
constexpr uint32_t kCell = 0xF0000000;

// Builds the ID that the sample content uses for a numbered item: the character group in the first
// word and the number in the last.
cQVLID C(uint32_t number) {
    return cQVLID(nQVSampleGame::kCharacterGroup, 0, 0, number);
}

class HairTest : public PickerHost {
protected:
    // The picker over a preview of the age, gender and hair colour (the mannequin's starting point).
    cJQUISelectHairPrjItem* EnterPicker(uint32_t age = 8, uint32_t gender = 1, cQVLID hair = {}) {
        // The order matters: the age and gender call has to leave a preview to colour, and the
        // colour must be in place before the picker is built, because the tone button that starts
        // pressed is derived from it.
        SetPreviewAgeGender(age, gender);
        if (Preview() == nullptr) {
            return nullptr;
        }
        Preview()->SetHairColor(hair);
        return EnterAs<cJQUISelectHairPrjItem>(cIJQUIController::kUIModeSelectHair);
    }
    static std::vector<uint32_t> Listed(const cJQUISelectHairPrjItem& picker) {
        std::vector<uint32_t> instances;
        for (std::size_t position = 0; position < picker.GetEntryCount(); ++position) {
            instances.push_back(picker.EntryKey(position).instance);
        }
        return instances;
    }
    std::vector<uint32_t> TonesOn() {
        std::vector<uint32_t> on;
        for (uint32_t id : kToneButtons) {
            if (IsOn(id)) {
                on.push_back(id);
            }
        }
        return on;
    }
    std::vector<uint32_t> TonesEnabled() {
        std::vector<uint32_t> enabled;
        for (uint32_t id : kToneButtons) {
            if (IsEnabled(id)) {
                enabled.push_back(id);
            }
        }
        return enabled;
    }
    // Clicks the tone button as the window does and answers the picker's result.
    static bool ClickTone(cJQUISelectHairPrjItem& picker, uint32_t id) {
        return picker.VXOnCommand(cJQPickerFrame::kButtonCommand, id);
    }
    // Finds the window ID of the cell showing a hair. Entry positions are used directly as cell
    // indices, which holds while the strip is at its first page; a hair that is not listed or lies
    // beyond the cells gives 0.
    uint32_t CellOf(const cJQUISelectHairPrjItem& picker, uint32_t instance) {
        for (std::size_t position = 0; position < picker.GetEntryCount(); ++position) {
            if (picker.EntryKey(position).instance == instance &&
                position < picker.ThumbnailButtons().size()) {
                return picker.ThumbnailButtons()[position]->GetID();
            }
        }
        return 0;
    }
    // Visibility is read from the button's parent, the window of the whole cell. The caller must
    // pass an index below the number of thumbnail buttons.
    static bool CellShown(const cJQUISelectHairPrjItem& picker, std::size_t cell) {
        cIVXWin* button = picker.ThumbnailButtons()[cell];
        return button->GetParentWin() != nullptr && button->GetParentWin()->IsVisible();
    }
};

TEST_F(HairTest, TheToneButtonsFilterTheStripAndAnswerUnhandled) {
    cJQUISelectHairPrjItem* picker = EnterPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(Preview(), nullptr);
    EXPECT_EQ(Preview()->Age(), 8);
    EXPECT_EQ(Preview()->Gender(), 1);
    EXPECT_EQ(Preview()->ActiveCategory(), 1);
    EXPECT_EQ(Preview()->EyeColor().ToString(), "e43f3360-3a08-4755-8b83-a0d37a6c424b");
    // The button on follows the first word of the hair colour; none for 0, and then nothing is listed.
    const uint32_t button = HairToneButton(HairToneIndexOfColour(Preview()->HairColor()));
    EXPECT_EQ(TonesOn(), button == 0 ? std::vector<uint32_t>{} : std::vector<uint32_t>{button});
    if (button == 0) {
        EXPECT_TRUE(Listed(*picker).empty());
    }
    // 14 is of a custom tone.
    EXPECT_EQ(TonesEnabled(), (std::vector<uint32_t>{0x4611, 0x4612, 0x4613, 0x4614, kCustom}));
    EXPECT_TRUE(IsOn(0x4101));
    EXPECT_TRUE(IsOn(0x4213));
    EXPECT_FALSE(IsShown(0x4605));
    EXPECT_EQ(controller->lookats.back(), (tLookat{8, 1, 1}));

    const struct {
        uint32_t tone;
        std::vector<uint32_t> listed;
    } cases[] = {{0x4611, {13}}, {0x4612, {89}}, {0x4613, {}}, {kCustom, {14}}};
    // The tones are clicked in turn on one picker, so each list must replace the one before it.
    // Tone 0x4613 has no hair for this mannequin: its button still goes on and the strip becomes
    // empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.tone);
        // False here does not mean that the click was ignored, as the pressed button and the new
        // list below show.
        EXPECT_FALSE(ClickTone(*picker, c.tone));
        EXPECT_EQ(TonesOn(), std::vector<uint32_t>{c.tone});
        EXPECT_EQ(Listed(*picker), c.listed);
    }
}

TEST_F(HairTest, AnElderMannequinIsGreyAndListsTheGreyHairs) {
    cJQUISelectHairPrjItem* picker = EnterPicker();
    ASSERT_NE(picker, nullptr);
    // Hair 13 is chosen first so that the age change has a choice to drop.
    ClickTone(*picker, 0x4611);
    ASSERT_TRUE(Click(CellOf(*picker, 13)));
    ASSERT_NE(picker->Chosen(), nullptr);

    controller->SetAgeGender(16, 1, false);
    ASSERT_NE(Preview(), nullptr);
    EXPECT_EQ(Preview()->Age(), 16);
    // The first word of the hair colour carries the tone. It is 5 for the elder, which goes with
    // the grey button being on.
    EXPECT_EQ(Preview()->HairColor(), cQVLID(5, 0, 0, 0));
    EXPECT_EQ(TonesEnabled(), (std::vector<uint32_t>{kGrey, kCustom}));
    EXPECT_EQ(TonesOn(), std::vector<uint32_t>{kGrey});
    EXPECT_EQ(Listed(*picker), std::vector<uint32_t>{81});
    EXPECT_EQ(picker->Chosen(), nullptr);
    EXPECT_EQ(controller->lookats.back(), (tLookat{16, 1, 1}));
    // The create button takes its state at a paint, so reading it before this one could show the
    // state from before the age change.
    Paint();
    EXPECT_FALSE(IsEnabled(kCreate));
}

TEST_F(HairTest, ClickingAHairPutsItAloneOnTheMannequin) {
    cJQUISelectHairPrjItem* picker = EnterPicker();
    ASSERT_NE(picker, nullptr);
    ClickTone(*picker, 0x4611);
    ASSERT_EQ(Listed(*picker), std::vector<uint32_t>{13});
    // Requests made while the picker was being entered are dropped, so the count below covers the
    // two paints alone.
    controller->requests.clear();
    // The cell appears at the paint that serves it, the request asks for the hair camera.
    Paint();
    // The first paint leaves the cell hidden and the second shows it. One request is recorded over
    // both, so the second paint does not ask for the image again.
    EXPECT_FALSE(CellShown(*picker, 0));
    Paint();
    EXPECT_TRUE(CellShown(*picker, 0));
    ASSERT_EQ(controller->requests.size(), 1u);
    const cJQImageGenData& request = controller->requests[0];
    EXPECT_EQ(request.cameraSetting, 15);
    EXPECT_EQ(request.imageKind, 1);
    EXPECT_EQ(request.itemKey, picker->EntryKey(0));
    EXPECT_EQ(request.categoryFlags, Preview()->ActiveCategory());
    EXPECT_EQ(request.outfitPart, 1);
    EXPECT_EQ(request.age, 8);
    EXPECT_EQ(request.gender, 1);

    ASSERT_TRUE(Click(CellOf(*picker, 13)));
    ASSERT_NE(Preview(), nullptr);
    // Hair 13 was listed under the first tone, and wearing it sets the first word of the colour to
    // 1.
    EXPECT_EQ(Preview()->HairColor(), cQVLID(1, 0, 0, 0));
    const nQVMKRCore::tResourceKeyList* hair = Preview()->GetEntryList(1, 1);
    ASSERT_NE(hair, nullptr);
    // Comparing the whole list, not just looking for the key, proves that the hair worn before was
    // taken off.
    EXPECT_EQ(*hair, nQVMKRCore::tResourceKeyList{picker->EntryKey(0)});
    EXPECT_EQ(Preview()->ActiveCategory(), 1);
    EXPECT_EQ(CellStates(*picker)[0], true);
    // The click alone does not enable the button; the paint that follows does.
    EXPECT_FALSE(IsEnabled(kCreate));
    Paint();
    EXPECT_TRUE(IsEnabled(kCreate));
    // Another tone keeps the choice and the create button.
    ClickTone(*picker, 0x4612);
    ASSERT_NE(picker->Chosen(), nullptr);
    EXPECT_EQ(picker->Chosen()->AsIQVSkinEntryBase()->GetKey().instance, 13u);
    // Cell 0 now shows hair 89, so it is not marked although hair 13 is still the choice.
    EXPECT_EQ(CellStates(*picker)[0], false);
    Paint();
    EXPECT_TRUE(IsEnabled(kCreate));

    // Leaving the screen leaves the preview hair in the naked category only.
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> preview(Preview());
    cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                  nQVMKRCore::cQVSkinCatalog::kServiceID>
        skins;
    ASSERT_NE(skins, nullptr);
    const uint16_t naked = uint16_t(skins->GetNakedCategory());
    // The hair is put into the naked category too, so that Shutdown has one list to clear and
    // another to leave alone.
    preview->AddEntry(1, naked, picker->EntryKey(0));
    ASSERT_TRUE(picker->Shutdown());
    const nQVMKRCore::tResourceKeyList* casual = preview->GetEntryList(1, 1);
    // A missing list and an empty list both mean that no hair is worn.
    EXPECT_TRUE(casual == nullptr || casual->empty());
    const nQVMKRCore::tResourceKeyList* kept = preview->GetEntryList(1, naked);
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->empty());
}

TEST_F(HairTest, CreateStartsAHairProjectWithTheToneEntryOfTheHair) {
    // The hair-tone entries of the sample: 4 stands for tone 1, 6 for the custom tone C-06 of 14; tone 2
    // (89's) has none.
    const struct {
        uint32_t age;
        uint32_t tone;
        uint32_t hair;
        cQVLID family;
        cQVLID toneEntry;
    } cases[] = {{8, 0x4611, 13, C(13), cQVLID(1, 0, 0, 0)},
                 {8, kCustom, 14, C(13), C(6)},
                 {16, kGrey, 81, C(81), cQVLID(1, 0, 0, 0)},
                 {8, 0x4612, 89, C(89), cQVLID()}};
    // In the second case hair 14 is clicked but the project is expected to carry family C(13), so
    // the template family can differ from the clicked number. The last case has an empty tone
    // entry, which stands for a hair that starts no project.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hair);
        cJQUISelectHairPrjItem* picker = EnterPicker();
        ASSERT_NE(picker, nullptr);
        // EnterPicker starts at age 8, so the elder case reaches its hairs by an age change on the
        // open picker.
        if (c.age != 8) {
            controller->SetAgeGender(c.age, 1, false);
        }
        ClickTone(*picker, c.tone);
        ASSERT_TRUE(Click(CellOf(*picker, c.hair)));
        // Clears the project left by the previous case. Otherwise the null check for hair 89 would
        // find the project of hair 81.
        controller->SetCurrentProject(nullptr);
        ASSERT_TRUE(Click(kCreate));
        cIJQProject* project = controller->GetCurrentProject();
        if (c.toneEntry == cQVLID()) {
            EXPECT_EQ(project, nullptr);
            // With no project started, the picker must still be the current screen and no other
            // mode may have been requested.
            EXPECT_EQ(Screen(), static_cast<cIVXWin*>(picker));
            EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeSelectHair);
            continue;
        }
        ASSERT_NE(project, nullptr);
        cKJAutoRefCount<cIJQProjectHair> hair;
        ASSERT_TRUE(project->QueryInterface(cIJQProjectHair::kIID, hair.AsPPVoidParam()));
        EXPECT_EQ(hair->TemplateFamilyId(), c.family);
        ASSERT_NE(hair->TemplateTone(), nullptr);
        EXPECT_EQ(hair->TemplateTone()->FamilyId(), c.toneEntry);
        EXPECT_EQ(hair->Age(), c.age);
        EXPECT_EQ(hair->Gender(), 1u);
        EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeExportProject);
    }
}

TEST_F(HairTest, WithoutAPreviewAClickOnlyChoosesAndPaintsLeaveTheFaceAlone) {
    cJQUISelectHairPrjItem* picker = EnterPicker();
    ASSERT_NE(picker, nullptr);
    ClickTone(*picker, 0x4611);
    ASSERT_EQ(Listed(*picker), std::vector<uint32_t>{13});
    // Merging with null takes the preview away while the picker stays open.
    controller->MergeWithPreviewKivo(nullptr);
    ASSERT_EQ(Preview(), nullptr);
    controller->requests.clear();
    // Two paints are needed here as well: the cell is shown at the second.
    Paint(2);
    EXPECT_EQ(controller->requests.size(), 1u);
    EXPECT_TRUE(CellShown(*picker, 0));
    // A cell's button ID is kCell combined with the cell index, so this is the first cell. CellOf
    // would give the same ID for hair 13.
    ASSERT_TRUE(Click(kCell | 0));
    ASSERT_NE(picker->Chosen(), nullptr);
    EXPECT_EQ(picker->Chosen()->AsIQVSkinEntryBase()->GetKey(), picker->EntryKey(0));
    EXPECT_EQ(CellStates(*picker)[0], true);
    EXPECT_EQ(Preview(), nullptr);
    // Shutdown clears hair from the preview when there is one, and must also succeed when there is
    // none.
    EXPECT_TRUE(picker->Shutdown());
}

} // namespace
} // namespace nPendra::pickerstest
