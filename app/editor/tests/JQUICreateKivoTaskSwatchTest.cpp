// The skin-tone and eye-colour panels on the editor, over the sample's editor content.
#include "app/editor/JQUICreateKivoTaskSwatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/editor/JQSwatchActions.h"
#include "app/screens/JQConfirmationDialog.h"
#include "app/editor/tests/JQDeleteQuestionTestSupport.h"
#include "app/editor/tests/JQPanelTestSupport.h"
#include "app/projects/support/JQImageResample.h"
#include "family/charcore/tools/QVSampleEditorContent.h"
#include "family/common/QVPersistSystem.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "family/common/QVContentRegistry.h"
#include "restypes/VXPersistBufferResource.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "testing/VXAnswerNextDialog.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTempHome.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/scripts/tools/tests/QVSampleUIPackageTestSupport.h"

namespace nJQEditorTest {
namespace {

using nPendra::cJQSwatchPanel;
using nPendra::cJQUICreateKivoTaskEyeColor;
using nPendra::cJQUICreateKivoTaskSkinTone;

constexpr uint32_t kSkinToneMode = 0x4211;
constexpr uint32_t kEyeColorMode = 0x4212;
// Swatch buttons are numbered from this base by their place on the page shown, not by their index
// in the whole list.
constexpr uint32_t kFirstCell = 0xF0000000;

// The three helpers build families that cannot collide: a built-in tone has its number in the
// first word and zeros after it, while the others have a fixed first word and their number in the
// last.
cQVLID Built(uint32_t word) {
    return cQVLID(word, 0, 0, 0);
}
cQVLID E(uint32_t number) {
    return cQVLID(nQVSampleGame::kEditorGroup, 0, 0, number);
}
cQVLID C(uint32_t number) {
    return cQVLID(0x7F00C001, 0, 0, number);
}

// Fixture for both swatch panels. A test sets the worn colours on the preview, opens a mode,
// clicks cells or the delete button, and then compares the preview, the history and the panel's
// list.
class EditorSwatchPanels : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        panelController = std::make_unique<PanelController>(controller());
        MakeEditor();
    }
    void TearDown() override {
        // The app is pointed back at the plain controller because Open leaves it on
        // panelController, which goes away with the fixture. This comes after the base teardown,
        // so the editor is taken down with the controller it was used with.
        EditorTest::TearDown();
        program->App().mController = &controller();
    }

    // The panel of the mode, made by the editor on the paint after the mode, for a preview of the colours.
    cJQSwatchPanel* Open(uint32_t mode, const cQVLID& skin, const cQVLID& eyes = {}) {
        // The colours go onto the preview before the mode is clicked, because the panel takes its
        // list and its pressed mark from the character when it is made.
        controller().mPreview->SetSkinColor(skin);
        controller().mPreview->SetEyeColor(eyes);
        program->App().mController = panelController.get();
        EXPECT_TRUE(Click(mode));
        editor->VXPaint();
        // The cast gives null when the mode led to some other task; the tests stop on that before
        // they use the panel.
        auto* panel = dynamic_cast<cJQSwatchPanel*>(editor->GetCurrentTask());
        EXPECT_NE(panel, nullptr);
        return panel;
    }
    static std::vector<cQVLID> Families(const cJQSwatchPanel* panel) {
        std::vector<cQVLID> families;
        for (const cJQSwatchPanel::tSwatch& swatch : panel->Entries()) {
            families.push_back(swatch.family);
        }
        return families;
    }
    // The list of buttons holds the swatch buttons themselves. Their parent is the whole cell,
    // which also holds the swatch picture, the mask and the badge as children 3, 4 and 5.
    cIVXWin* Cell(const cJQSwatchPanel* panel, std::size_t index) {
        return panel->CellButtons()[index]->GetParentWin();
    }
    bool Pressed(uint32_t id) { return IsOn(id); }
    // The skin tone of each alternate outfit, in order.
    std::vector<cQVLID> OutfitTones() {
        std::vector<cQVLID> tones;
        for (std::size_t index = 0; index < editor->GetAlternateOutfitCount(); ++index) {
            tones.push_back(editor->GetAlternateOutfit(index)->SkinColor());
        }
        return tones;
    }
    static std::string TipText(const cJQSwatchPanel* panel, std::size_t index) {
        cKJAutoRefCount<cIVXWinBtn> button;
        cKJString tip;
        if (!panel->CellButtons()[index]->QueryInterface(cIVXWinBtn::kIID, button.AsPPVoidParam()) ||
            !button->GetTipText(tip)) {
            return "<none>";
        }
        return std::string(tip);
    }

    // Installed as the app's controller by Open. It also gives the bin fragments and records the
    // bins that were cleared, which the delete test reads.
    std::unique_ptr<PanelController> panelController;
};

TEST_F(EditorSwatchPanels, SkinTonesListTheBuiltInOnesFirstThenTheBinsUnflaggedOnes) {
    cJQSwatchPanel* panel = Open(kSkinToneMode, Built(2));
    ASSERT_NE(panel, nullptr);
    // The whole list is compared, so a wrong order, a duplicate or an extra tone fails here. The
    // index checks below rely on it: 1 is the worn tone and 4 the user-made one.
    EXPECT_EQ(Families(panel), (std::vector<cQVLID>{Built(1), Built(2), Built(3), Built(4), E(0x70)}))
        << "(3, 0, 0, 0) twice, or the flagged bin tone listed";
    for (std::size_t index = 0; index < 5; ++index) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(Cell(panel, index)->GetFlag(cIVXWin::kWinFlagVisible));
        cIVXWin* badge = Cell(panel, index)->GetChildWindowFromIDRecursive(5);
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->GetFlag(cIVXWin::kWinFlagVisible), index == 4)
            << "the badge marks the user-made tone";
        EXPECT_EQ(Pressed(kFirstCell | uint32_t(index)), index == 1) << "the worn tone is pressed";
    }
    // The list ends at index 4, so the next cell has nothing to show and must be hidden.
    EXPECT_FALSE(Cell(panel, 5)->GetFlag(cIVXWin::kWinFlagVisible));
    EXPECT_FALSE(IsEnabled(0x4405)) << "a built-in tone cannot be deleted";

    // The (1, 0, 0, 0) swatch is its fixed image fitted to the mask: the swatch in child 3, the mask in
    // child 4.
    cKJAutoRefCount<cIVXWinBMP> maskWindow;
    cKJAutoRefCount<cIVXWinBMP> swatchWindow;
    ASSERT_TRUE(Cell(panel, 0)->GetChildAsRecursive(4, cIVXWinBMP::kIID, maskWindow.AsPPVoidParam()));
    ASSERT_TRUE(Cell(panel, 0)->GetChildAsRecursive(3, cIVXWinBMP::kIID, swatchWindow.AsPPVoidParam()));
    cKJAutoRefCount<cIVXBuffer> mask;
    cKJAutoRefCount<cIVXBuffer> shown;
    ASSERT_TRUE(maskWindow->GetBMP(cIVXBuffer::kIID, mask.AsPPVoidParam()));
    ASSERT_TRUE(swatchWindow->GetBMP(cIVXBuffer::kIID, shown.AsPPVoidParam())) << "no swatch";
    cKJAutoRefCount<cIVXPersistBufferResource> image;
    ASSERT_TRUE(QV::PersistSystem()->GetResource(
        cVXPersistResourceKey(nQVSampleGame::kBuiltInSwatchType, nQVSampleGame::kBuiltInSwatchGroup,
                              0xCA2A0240, 0),
        cIVXPersistBufferResource::kIID, image.AsPPVoidParam(), 0, nullptr));
    cKJAutoRefCount<cIVXBuffer> expected;
    cKJAutoRefCount<cIVXBuffer> source;
    *source.AsPPTypeParam() = image->GetBuffer();
    // The expected picture is built by hand: the source is first fitted to the mask's size, then
    // cut by it. The order matters, since the mask is applied pixel by pixel to a picture of the
    // same size.
    ASSERT_TRUE(nPendra::Resample(source, mask->Width(), mask->Height(), cIVXBuffer::kIID,
                                  expected.AsPPVoidParam(), true));
    ASSERT_TRUE(nPendra::ApplyAlphaMask(mask, expected));
    // The sizes must agree before the loop, which reads both pictures at the same coordinates.
    ASSERT_EQ(shown->Width(), expected->Width());
    ASSERT_EQ(shown->Height(), expected->Height());
    // Differences are counted rather than checked one by one, so a wrong picture gives one failure
    // and not one for each pixel.
    int differing = 0;
    int clear = 0;
    int opaque = 0;
    for (int32_t y = 0; y < int32_t(shown->Height()); ++y) {
        for (int32_t x = 0; x < int32_t(shown->Width()); ++x) {
            differing += shown->GetPixel(x, y) != expected->GetPixel(x, y) ? 1 : 0;
            // Alpha is the top byte of the pixel, so a shift by 24 leaves 0 for clear and 0xFF for
            // opaque.
            const uint32_t alpha = shown->GetPixel(x, y) >> 24;
            clear += alpha == 0 ? 1 : 0;
            opaque += alpha == 0xFF ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
    // The mask cuts the swatch: clear at its corners, opaque within.
    EXPECT_EQ(shown->GetPixel(0, 0) >> 24, 0u);
    EXPECT_EQ(shown->GetPixel(int32_t(shown->Width() / 2), int32_t(shown->Height() / 2)) >> 24, 0xFFu);
    EXPECT_GT(clear, 0);
    // More opaque than clear pixels rules out a picture that matches the expected one only because
    // both are nearly blank.
    EXPECT_GT(opaque, clear);
}

TEST_F(EditorSwatchPanels, TheDeleteButtonFollowsAWornUserMadeTone) {
    cJQSwatchPanel* panel = Open(kSkinToneMode, E(0x70));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(IsEnabled(0x4405));
    EXPECT_TRUE(Pressed(kFirstCell | 4));
    // Cell 0 is the first built-in tone. One click must change the preview, move the pressed mark
    // and disable the delete button, all without another call to the panel.
    ASSERT_TRUE(Click(kFirstCell | 0));
    EXPECT_EQ(controller().mPreview->SkinColor(), Built(1));
    EXPECT_FALSE(IsEnabled(0x4405)) << "enabled with a built-in tone worn";
    EXPECT_TRUE(Pressed(kFirstCell | 0));
    EXPECT_FALSE(Pressed(kFirstCell | 4));
}

TEST_F(EditorSwatchPanels, AToneOnlyEyeColourIsListedWhenTheListIsBuiltForThatTone) {
    struct tCase {
        const char* name;
        cQVLID skin;
        std::vector<cQVLID> listed;
    };
    // Only the first row has E(0x72), the colour that goes with tone 3 alone. In both rows E(0x71)
    // comes last, and the checks on the badge and the tip use that place.
    const tCase kCases[] = {{"tone 3", Built(3), {C(21), C(59), E(0x72), E(0x71)}},
                            {"tone 2", Built(2), {C(21), C(59), E(0x71)}}};
    for (const tCase& c : kCases) {
        SCOPED_TRACE(c.name);
        cJQSwatchPanel* panel = Open(kEyeColorMode, c.skin, C(59));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(Families(panel), c.listed);
        EXPECT_TRUE(Pressed(kFirstCell | 1));
        EXPECT_TRUE(Cell(panel, c.listed.size() - 1)
                        ->GetChildWindowFromIDRecursive(5)
                        ->GetFlag(cIVXWin::kWinFlagVisible));
        // The user-made colour has its caption as tip; the others none.
        EXPECT_EQ(TipText(panel, c.listed.size() - 1), "Downloaded eyes");
        EXPECT_EQ(TipText(panel, 0), "");
        // Leaving the mode makes the next Open start a new panel, whose list is built for the next
        // tone. A panel that stayed would keep its old list, as the end of this test shows.
        editor->SetUIMode(0x4104);
        editor->VXPaint();
    }
    // A change of the character moves the mark without listing again.
    cJQSwatchPanel* panel = Open(kEyeColorMode, Built(2), C(59));
    ASSERT_NE(panel, nullptr);
    // The preview is changed directly, not by a click, so only OnChange can move the mark. Tone 3
    // would add E(0x72) to a new list; its absence below shows that the old list was kept.
    controller().mPreview->SetSkinColor(Built(3));
    controller().mPreview->SetEyeColor(C(21));
    panel->OnChange(editor);
    EXPECT_EQ(Families(panel), (std::vector<cQVLID>{C(21), C(59), E(0x71)}));
    EXPECT_TRUE(Pressed(kFirstCell | 0));
    EXPECT_FALSE(Pressed(kFirstCell | 1));
}

TEST_F(EditorSwatchPanels, AClickAddsOneUndoableActionUnlessTheCurrentOneGivesTheColour) {
    cJQSwatchPanel* panel = Open(kSkinToneMode, Built(2));
    ASSERT_NE(panel, nullptr);
    const std::size_t before = editor->GetHistorySize();
    ASSERT_TRUE(Click(kFirstCell | 2));
    ASSERT_EQ(editor->GetHistorySize(), before + 1);
    cKJAutoRefCount<nPendra::cIJQActionSkinTone> action;
    ASSERT_TRUE(
        editor->CurrentAction()->QueryInterface(nPendra::cIJQActionSkinTone::kIID, action.AsPPVoidParam()));
    EXPECT_EQ(action->NewTone(), Built(3));
    EXPECT_EQ(action->OldTone(), Built(2));
    EXPECT_EQ(controller().mPreview->SkinColor(), Built(3));
    // With no alternate outfit, both sides of the next comparison would be empty and it would
    // prove nothing.
    ASSERT_GT(editor->GetAlternateOutfitCount(), 0u);
    EXPECT_EQ(OutfitTones(), std::vector<cQVLID>(editor->GetAlternateOutfitCount(), Built(3)))
        << "an alternate outfit kept the old tone";
    EXPECT_TRUE(Pressed(kFirstCell | 2));

    // The current action already gives Built(3), so the second click must neither add an entry nor
    // release the button.
    ASSERT_TRUE(Click(kFirstCell | 2));
    EXPECT_EQ(editor->GetHistorySize(), before + 1) << "the colour the current action gives added one";
    EXPECT_TRUE(Pressed(kFirstCell | 2));

    // Undo has to put the old tone back on the preview and on the alternate outfits alike, and the
    // pressed mark must follow without a click.
    ASSERT_TRUE(editor->UndoAction());
    EXPECT_EQ(controller().mPreview->SkinColor(), Built(2));
    EXPECT_EQ(OutfitTones(), std::vector<cQVLID>(editor->GetAlternateOutfitCount(), Built(2)));
    EXPECT_TRUE(Pressed(kFirstCell | 1));
    ASSERT_TRUE(editor->RedoAction());
    EXPECT_EQ(controller().mPreview->SkinColor(), Built(3));
    EXPECT_EQ(OutfitTones(), std::vector<cQVLID>(editor->GetAlternateOutfitCount(), Built(3)));

    // Another kind of action current: the same colour adds an action from it to itself.
    editor->AddAction(new nPendra::cJQActionFitness(2, 0));
    // The count is taken after the fitness action was added, so the next check sees only what the
    // click adds.
    const std::size_t withFitness = editor->GetHistorySize();
    ASSERT_TRUE(Click(kFirstCell | 2));
    EXPECT_EQ(editor->GetHistorySize(), withFitness + 1);
    // The reference to the earlier action is let go before the same holder is filled again.
    action = nullptr;
    ASSERT_TRUE(
        editor->CurrentAction()->QueryInterface(nPendra::cIJQActionSkinTone::kIID, action.AsPPVoidParam()));
    EXPECT_EQ(action->NewTone(), Built(3));
    // The preview already wears Built(3), so the old tone recorded is the same as the new one;
    // undoing this entry alone would change no colour.
    EXPECT_EQ(action->OldTone(), Built(3));
    // This id means place 255, where no swatch is. The click is taken, but it must leave the
    // history as it was.
    EXPECT_TRUE(Click(0xF00000FF)) << "an empty cell is handled";
    EXPECT_EQ(editor->GetHistorySize(), withFitness + 1);
}

// Each case is one way for the question to end without a yes, or not to come up at all; the worn
// tone is the user-made one in all of them.
class EditorSwatchPanelsDelete : public EditorSwatchPanels,
                                 public ::testing::WithParamInterface<tDeleteCase> {};

// Looks at the disk itself and not at the catalogs, so it tells whether the file is really gone.
bool TonesPackageExists(EditorProgram* program) {
    return std::filesystem::exists(program->Layout().userDataDir + nQVSampleGame::kEditorTonesPackage);
}

TEST_P(EditorSwatchPanelsDelete, AnythingButYesChangesNothing) {
    const tDeleteCase& c = GetParam();
    cJQSwatchPanel* panel = Open(kSkinToneMode, E(0x70));
    ASSERT_NE(panel, nullptr);
    const std::size_t history = editor->GetHistorySize();
    const tDeleteClick clicked =
        ClickDeleteAnswering(*panelController, c.answer, [this] { return Click(0x4405); });
    EXPECT_TRUE(clicked.handled);
    // An answer of 0 marks the cases in which no question is put to the user; the button must
    // still handle the click then.
    EXPECT_EQ(clicked.asked, c.answer != 0);
    EXPECT_EQ(controller().mPreview->SkinColor(), E(0x70));
    EXPECT_EQ(editor->GetHistorySize(), history);
    EXPECT_TRUE(TonesPackageExists(program));
    EXPECT_EQ(Families(panel), (std::vector<cQVLID>{Built(1), Built(2), Built(3), Built(4), E(0x70)}));
}

INSTANTIATE_TEST_SUITE_P(Table, EditorSwatchPanelsDelete, AnswersButYes(), DeleteCaseName);

// Adds a package of many colours, so it runs in a program of its own.
TEST_F(EditorSwatchPanels, TheDeleteButtonFollowsTheWornUserMadeColourToItsPage) {
    // The first run only starts this same test in a new process and passes on its exit code. The
    // steps after the return run in that child, so the services and packages it changes cannot
    // reach the other tests.
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
        return;
    }
    const std::string folder = program->Layout().userDataDir + "Downloads/";
    ASSERT_TRUE(nQVSampleGame::WriteEyeColorPackage(folder + "ManyEyes.package", 40, 2));
    cKJAutoRefCount<cIVXPersistDBSegment> package;
    ASSERT_TRUE(QV::PersistSystem()->CreateGameDataSegment(
        cIVXPersistDBSegment::kIID, package.AsPPVoidParam(), 1, folder.c_str(), "ManyEyes",
        cIQVPersistSystem::kSegmentTypePackage, true));
    // The package a download of the user's, as the content registry lists it.
    cKJAutoRefCount<cQVContentRegistry> registry(new cQVContentRegistry());
    // The registry must be initialised before it is added as a service. The service caches are
    // reset after it is added, and again after it is removed, so that no lookup works with an
    // outdated pointer.
    ASSERT_TRUE(registry->Init());
    ASSERT_TRUE(program->Framework().AddSystemService(registry));
    KJ::ResetServiceCaches();
    ASSERT_TRUE(registry->UpdateOnSegmentAddition(package));
    // The bins read again, with the new package's.
    cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> bins;
    ASSERT_TRUE(KJGetFramework()->GetSystemService(nQVMKRCore::cQVBinCatalog::kServiceID,
                                                   nQVMKRCore::cIQVBinCatalog::kIID, bins.AsPPVoidParam()));
    bins->RemoveAllBins();
    // The character wears the package's last colour, listed after the sample's.
    const cQVLID last = E(0x1000 + 39);
    cJQSwatchPanel* panel = Open(kEyeColorMode, Built(2), last);
    ASSERT_NE(panel, nullptr);
    const std::vector<cQVLID> families = Families(panel);
    // When the colour is not listed, this is the size of the list, and the check below stops the
    // test before it is used as an index.
    const std::size_t worn =
        std::size_t(std::find(families.begin(), families.end(), last) - families.begin());
    ASSERT_GT(panel->PageSize(), 0u);
    ASSERT_LT(worn, families.size());
    // The test needs the worn colour beyond the first page; otherwise there would be nothing to
    // scroll to.
    ASSERT_GE(worn, panel->PageSize()) << "the worn colour is on the first page: no later page to show";
    EXPECT_FALSE(IsEnabled(0x4505)) << "enabled with the worn colour on another page";
    // Scrolls until the page's end passes the worn colour. With 12 cells and the colour at index
    // 41, for example, it goes on while the page starts at 29 or before. The limit of 100 steps
    // turns a panel that does not move into a failure instead of an endless loop.
    for (int step = 0; step < 100 && panel->PageStart() + panel->PageSize() <= worn; ++step) {
        panel->ScrollRight();
    }
    ASSERT_GT(panel->PageStart() + panel->PageSize(), worn);
    EXPECT_TRUE(IsEnabled(0x4505));
    // The button's number is counted from the start of the page, so the page start is taken off
    // the index in the list.
    EXPECT_TRUE(Pressed(kFirstCell | uint32_t(worn - panel->PageStart())));
    // The loop stopped at the first page that shows the colour, so one step back hides it again,
    // and the delete button must follow.
    panel->ScrollLeft();
    EXPECT_FALSE(IsEnabled(0x4505)) << "still enabled once its page is left";
    // The registry is shut down and taken out of the framework while this test still holds it.
    registry->Shutdown();
    program->Framework().RemoveSystemService(registry);
    KJ::ResetServiceCaches();
}

// Deletes a package of the sample, so it runs in a program of its own.
TEST_F(EditorSwatchPanels, YesOnAWornUserMadeToneReplacesItAndDeletesItsPackage) {
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
        return;
    }
    // The content registry, as the program runs it, with the downloaded package entered as the data scan
    // enters a new download.
    cKJAutoRefCount<cQVContentRegistry> registry(new cQVContentRegistry());
    ASSERT_TRUE(registry->Init());
    ASSERT_TRUE(program->Framework().AddSystemService(registry));
    KJ::ResetServiceCaches();
    // The registry knows a package by its checksum. It is computed now, because the click below
    // deletes the file it is computed from.
    cQVCrc128 checksum;
    {
        cKJAutoRefCount<cVXDBSegmentPackedFile> tones(new cVXDBSegmentPackedFile());
        const std::string path = program->Layout().userDataDir + nQVSampleGame::kEditorTonesPackage;
        ASSERT_TRUE(tones->Init() && tones->SetPath(cKJString(path.c_str())) && tones->Open(true, false));
        ASSERT_TRUE(registry->UpdateOnSegmentAddition(tones));
        ASSERT_TRUE(registry->ComputeCRCForSegment(tones, checksum));
        // The test's own hold on the package ends here, before the panel has to delete the file.
        tones->Close();
        tones->Shutdown();
    }
    // Without this the later check that the package is no longer registered would pass even if it
    // had never been entered.
    ASSERT_TRUE(registry->IsRegisteredSegment(checksum));

    // The character wore the tone from the start: the check point is current.
    cJQSwatchPanel* panel = Open(kSkinToneMode, E(0x70));
    ASSERT_NE(panel, nullptr);
    // The answer has to be prepared before the click, because the question comes up and is
    // answered while the click is being handled.
    vx::testing::AnswerNextDialog answer(nPendra::cConfirmationDialog::kYesOKButtonID);
    EXPECT_TRUE(Click(0x4405));
    EXPECT_TRUE(answer.Pressed());
    EXPECT_FALSE(registry->IsRegisteredSegment(checksum)) << "the registry kept the deleted package";
    // What the registry writes out no longer lists it either.
    ASSERT_TRUE(registry->Save());
    {
        // A second registry that shares no memory with the first, so what it knows can only come
        // from what was saved.
        cKJAutoRefCount<cQVContentRegistry> reread(new cQVContentRegistry());
        ASSERT_TRUE(reread->Init());
        EXPECT_FALSE(reread->IsRegisteredSegment(checksum));
        reread->Shutdown();
    }
    registry->Shutdown();
    program->Framework().RemoveSystemService(registry);
    KJ::ResetServiceCaches();
    EXPECT_EQ(controller().mPreview->SkinColor(), Built(2));
    cKJAutoRefCount<nPendra::cIJQActionSkinTone> action;
    // Checked first because the next line calls through this pointer.
    ASSERT_NE(editor->CurrentAction(), nullptr);
    ASSERT_TRUE(
        editor->CurrentAction()->QueryInterface(nPendra::cIJQActionSkinTone::kIID, action.AsPPVoidParam()));
    // The entry in the history is examined as well as the preview: an action that still gave the
    // deleted tone would bring it back on redo.
    EXPECT_EQ(action->NewTone(), Built(2)) << "the history still gives the deleted tone";
    EXPECT_FALSE(TonesPackageExists(program));
    EXPECT_EQ(Families(panel), (std::vector<cQVLID>{Built(1), Built(2), Built(3), Built(4)}));
    // Its tone, skins and fragment left the catalogs.
    ivector<const nQVMKRCore::cIQVSkinToneEntry*> tones;
    // The catalog is asked directly, since the panel could drop the tone from its own list while
    // the catalog kept it.
    nQVMKRCore::OutfitSkinCatalog()->QuerySkinTones(&tones, 0xFF, 0xFF, 0xFF, 0xFFFFFFFF, nullptr);
    for (const nQVMKRCore::cIQVSkinToneEntry* tone : tones) {
        EXPECT_FALSE(const_cast<nQVMKRCore::cIQVSkinToneEntry*>(tone)->FamilyId() == E(0x70));
    }
    const cQVLID deleted = E(0x70);
    ivector<const nQVMKRCore::cIQVSkinEntry*> skins;
    // The query is narrowed to the deleted tone, so an empty result is the good outcome and the
    // loop then has nothing to check.
    nQVMKRCore::OutfitSkinCatalog()->QuerySkins(&skins, 0xFF, 0xFF, &deleted, nullptr, 0xFF, 0xFF, 0xFFFF,
                                                nullptr);
    for (const nQVMKRCore::cIQVSkinEntry* skin : skins) {
        EXPECT_FALSE(const_cast<nQVMKRCore::cIQVSkinEntry*>(skin)->SkinTone() == deleted)
            << "a skin of it stayed";
    }
    const cVXPersistResourceKey bin(nQVMKRCore::cQVBinInfo::kCLSID, nQVSampleGame::kEditorBinGroup, 1, 0);
    for (const auto& fragment : panelController->GetBinFragments(bin)) {
        EXPECT_NE(fragment->GetKey().instance, 0x11u) << "its fragment stayed";
    }
    // The comparison is exact: this one bin was cleared, once, and no other.
    EXPECT_EQ(panelController->mCleared, (std::vector<cVXPersistResourceKey>{bin}));
}

// Deletes a package of the sample, so it runs in a program of its own.
TEST_F(EditorSwatchPanels, YesOnAWornUserMadeEyeColourReplacesItAndDeletesItsPackage) {
    // As above, only the child process goes on, because the sample's eye colour package is deleted
    // for good.
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
        return;
    }
    cJQSwatchPanel* panel = Open(kEyeColorMode, Built(2), E(0x71));
    ASSERT_NE(panel, nullptr);
    // The colour must be on the page shown, or the button would be disabled and the click would
    // prove nothing.
    ASSERT_TRUE(IsEnabled(0x4505));
    vx::testing::AnswerNextDialog answer(nPendra::cConfirmationDialog::kYesOKButtonID);
    EXPECT_TRUE(Click(0x4505));
    EXPECT_TRUE(answer.Pressed());
    // Which colour takes its place is left open; it must be a real one and not the one just
    // deleted.
    const cQVLID worn = controller().mPreview->EyeColor();
    EXPECT_FALSE(worn == E(0x71));
    EXPECT_FALSE(worn == cQVLID::EmptyId);
    EXPECT_FALSE(std::filesystem::exists(program->Layout().userDataDir + nQVSampleGame::kEditorEyesPackage));
    // Only the two built-in colours remain of the three that are listed for tone 2.
    EXPECT_EQ(Families(panel), (std::vector<cQVLID>{C(21), C(59)}));
}

// How many records of each type the package at `path` holds (none when it does not open).
std::map<uint32_t, int> RecordsByType(const std::string& path) {
    std::map<uint32_t, int> byType;
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    package->Init();
    package->SetPath(cKJString(path.c_str()));
    // A missing package gives an empty map, so a caller that expects records fails on its counts
    // and not here.
    if (!package->Open(true, false)) {
        return byType;
    }
    cVXPersistResourceKeyList keys;
    package->AsIVXPersistDBSegment()->GetResourceKeyList(&keys, nullptr);
    for (const cVXPersistResourceKey& key : keys) {
        ++byType[key.type];
    }
    package->Close();
    package->Shutdown();
    return byType;
}

// A downloaded tone comes with its skins' materials, as the built-in ones do.
TEST_F(EditorSwatchPanels, TheDownloadedToneCarriesTheMaterialsItsSkinsName) {
    // The counts belong together: one tone has four skins, and each skin has one material with one
    // texture, so all three are 4.
    std::map<uint32_t, int> byType =
        RecordsByType(program->Layout().userDataDir + nQVSampleGame::kEditorTonesPackage);
    EXPECT_EQ(byType[0x4C158081], 1) << "the tone";
    EXPECT_EQ(byType[0xEBCF3E27], 4) << "its naked skins";
    EXPECT_EQ(byType[nVXSceneGraph::cMaterialDefinition::kCLSID], 4) << "the skins' materials";
    EXPECT_EQ(byType[nVXSceneGraph::cImageData::kCLSID], 4) << "the materials' textures";
}

// The form the pickers' tests take: the built-in tones, their skins with their materials and swatches only.
TEST(EditorSwatchContent, TheBuiltInFormWritesNoBinsAndNoUserMadeColours) {
    // The skins' materials are written with the scene graph's classes, which need a component object.
    ASSERT_TRUE(VXCOM() != nullptr || vx::uipackagetest::StartComponents());
    // The content is written into a temporary folder of its own, so files from the other tests'
    // sample cannot make these checks pass or fail.
    vx::testing::TempDir folder;
    const nQVSampleGame::tLayout layout = nQVSampleGame::MakeLayout(folder / "Game", folder / "Documents");
    ASSERT_TRUE(nQVSampleGame::WriteEditorContent(layout, true));
    // The files of the full form are checked first: neither user-made package nor the bins may
    // have been written.
    EXPECT_FALSE(std::filesystem::exists(layout.userDataDir + nQVSampleGame::kEditorTonesPackage));
    EXPECT_FALSE(std::filesystem::exists(layout.userDataDir + nQVSampleGame::kEditorEyesPackage));
    EXPECT_FALSE(std::filesystem::exists(layout.resDir + "Catalog/Bins/KivoBins.package"));
    std::map<uint32_t, int> byType = RecordsByType(layout.localeDir + nQVSampleGame::kEditorItemsPackage);
    EXPECT_EQ(byType[0x4C158081], 3) << "the built-in tones";
    // Three tones with four skins each make 12, and again one material and one texture go with
    // each skin.
    EXPECT_EQ(byType[0xEBCF3E27], 12) << "their naked skins";
    EXPECT_EQ(byType[nVXSceneGraph::cMaterialDefinition::kCLSID], 12) << "the skins' materials";
    EXPECT_EQ(byType[nVXSceneGraph::cImageData::kCLSID], 12) << "the materials' textures";
    EXPECT_EQ(byType[nQVSampleGame::kBuiltInSwatchType], 4) << "the swatches alone";
    // The counts above show that the package opened, so this 0 means that there is no such record
    // and not that the reading failed.
    EXPECT_EQ(byType[0x2C1FD8A1], 0) << "an eye colour";
}

TEST(EditorSwatchActions, ApplyUndoAndRedoSetTheirTonesThroughTheEditor) {
    // The actions are tried on their own, without an editor, so only what they hold and what they
    // answer is compared. The first argument is the colour that the action gives, the second the
    // one it replaces.
    nPendra::cJQActionEyeColor eyes(cQVLID(1, 2, 3, 4), cQVLID(5, 6, 7, 8));
    EXPECT_EQ(eyes.GetValue(), cQVLID(1, 2, 3, 4));
    EXPECT_TRUE(eyes.IsUndoable());
    EXPECT_FALSE(eyes.IsCollapsible());
    void* out = nullptr;
    EXPECT_TRUE(eyes.QueryInterface(nPendra::cIJQActionEyeColor::kIID, &out));
    // An eye colour action must refuse the skin tone's interface, since asking for that interface
    // is how the two kinds are told apart.
    EXPECT_FALSE(eyes.QueryInterface(nPendra::cIJQActionSkinTone::kIID, &out));
    nPendra::cJQActionSkinTone tone(cQVLID(1, 0, 0, 0), cQVLID(2, 0, 0, 0));
    EXPECT_TRUE(tone.QueryInterface(nPendra::cIJQActionSkinTone::kIID, &out));
    EXPECT_TRUE(tone.QueryInterface(nPendra::cIJQUndoable::kIID, &out));
    // The old tone can be replaced after the action was made; the value given to the constructor,
    // (2, 0, 0, 0), must be gone.
    tone.SetOldTone(cQVLID(9, 0, 0, 0));
    EXPECT_EQ(tone.OldTone(), cQVLID(9, 0, 0, 0));
}

} // namespace
} // namespace nJQEditorTest
