// The UI controller's preview character over the sample game: the saved adult female merged into the
// preview, its rebuilds, its age, gender and fitness, and the current screen's buttons.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "anim/resources/VXChoreoQueue.h"
#include "app/core/application/tests/images/JQUIControllerPreviewSupport.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "scenegraph/util/anim/KJSceneDBAnimHelpers.h"
#include "ui/controls/VXWinBtn.h"

namespace {

using nPendra::cJQUIController;
using nQVMKRCore::cIQVKivoOutfitData;

// A screen that handles the age and gender buttons itself (when `callback`), holding the buttons the
// controller keeps in step with the character. The test runs without a window manager, which would keep
// the buttons as children: the screen finds them by id itself.
class cTestScreen : public cVXWin, public nPendra::cIJQAgeGenderCallback {
public:
    explicit cTestScreen(bool callback) : mCallback(callback) {
        cVXWin::Init();
        // The ids form three groups: 0x2xx for gender, 0x3xx for age and 0x4xx for fitness. Within
        // a group an indicator's id is its button's id plus 0x10, so 0x315 belongs to 0x305.
        for (uint32_t id : {0x201u, 0x202u, 0x211u, 0x212u, 0x301u, 0x302u, 0x303u, 0x304u, 0x305u, 0x311u,
                            0x312u, 0x313u, 0x314u, 0x315u, 0x401u, 0x402u, 0x411u, 0x412u}) {
            cKJAutoRefCount<cVXWinBtn> button(new cVXWinBtn());
            button->Init();
            button->SetID(id);
            mButtons.push_back(button);
        }
    }
    cIVXWin* GetChildWindowFromIDRecursive(uint32_t id) override {
        for (const auto& button : mButtons) {
            if (button->GetID() == id) {
                return static_cast<cVXWin*>(button);
            }
        }
        return nullptr;
    }
    // On success the caller receives a reference it must release. An unknown id gives false and
    // leaves the output untouched.
    bool GetChildAsRecursive(uint32_t id, uint32_t iid, void** out) override {
        cIVXWin* child = GetChildWindowFromIDRecursive(id);
        return child != nullptr && child->QueryInterface(iid, out);
    }
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == nPendra::cIJQAgeGenderCallback::kIID) {
            // Refusing the interface is what makes this a plain screen: the controller then
            // applies age, gender and fitness changes to the character itself.
            if (!mCallback) {
                return false;
            }
            *out = static_cast<nPendra::cIJQAgeGenderCallback*>(this);
            AddRef();
            return true;
        }
        return cVXWin::QueryInterface(iid, out);
    }
    // One pair of overrides serves both base classes, so a reference taken through the callback
    // interface lands on the window's own count and can be released through either.
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }
    void AgeGenderChanged(uint32_t age, uint32_t gender, uint32_t previousAge,
                          uint32_t previousGender) override {
        // Stored in argument order, new age and gender first and then the previous ones, which the
        // callback test compares as one vector.
        mChanges.push_back({age, gender, previousAge, previousGender});
    }
    void FitnessChanged(uint32_t fitness) override { mFitness.push_back(fitness); }

    cIVXWinBtn* Button(uint32_t id) {
        cKJAutoRefCount<cIVXWinBtn> button;
        GetChildAsRecursive(id, cIVXWinBtn::kIID, button.AsPPVoidParam());
        // The local reference is released on return, and the raw pointer stays valid because
        // mButtons still holds the button. An unknown id gives null.
        return button;
    }

    bool mCallback;
    std::vector<cKJAutoRefCount<cVXWinBtn>> mButtons;
    std::vector<std::vector<uint32_t>> mChanges;
    std::vector<uint32_t> mFitness;
};

// The screen that MakeTestScreen hands out next. The factory is a plain function with no state of
// its own, so the fixture passes the screen through this global and clears it in TearDown.
cKJAutoRefCount<cTestScreen> gNextScreen;

cKJAutoRefCount<cIVXWin> MakeTestScreen(cJQUIController&, cJQUIController::eUIModes,
                                        cJQUIController::eUIModes) {
    return cKJAutoRefCount<cIVXWin>(static_cast<cVXWin*>(gNextScreen));
}

// Prepares the scene and loads the saved character but does not merge her, so a test can look at
// the controller before there is a preview and choose whether the screen or the character comes
// first.
class JQUIControllerPreview : public nJQPreviewTest::PreviewController {
protected:
    void SetUp() override {
        PreviewController::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        mController->SetupScene();
        mKivo = SavedKivo();
        ASSERT_NE(mKivo, nullptr);
    }
    void TearDown() override {
        // The outfit and the screen are let go before the base TearDown takes down the controller,
        // the packages and the services behind them.
        mKivo = nullptr;
        gNextScreen = nullptr;
        PreviewController::TearDown();
    }

    // Makes a test screen the current screen of the main-menu mode.
    cTestScreen* ShowScreen(bool callback) {
        gNextScreen = new cTestScreen(callback);
        nPendra::tUIModeRow row;
        row.kind = nPendra::eUIModeKind::kScreen;
        row.makeScreen = MakeTestScreen;
        // The row must be replaced before the mode is entered, since entering the mode is what
        // calls the row's factory.
        mController->SetUIModeRow(cJQUIController::kUIModeParts, row);
        mController->SetUIMode(cJQUIController::kUIModeParts);
        // The screen is checked after a tick, so a switch that the controller puts off until its
        // next tick has taken place by then.
        mController->OnTick(1);
        EXPECT_EQ(mController->Screen(), static_cast<cIVXWin*>(static_cast<cVXWin*>(gNextScreen)));
        // A borrowed pointer: gNextScreen keeps the screen alive until the next ShowScreen or
        // TearDown.
        return gNextScreen;
    }

    uint32_t Children(nVXSceneGraph::cICompositionTreeNode* node) {
        uint32_t count = 0;
        // Counts direct children and does not descend, so one skeleton below the object root gives
        // 1 however many bones it has.
        for (auto* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
            ++count;
        }
        return count;
    }
    // The shapes the rebuild dressed the skeleton's shape node with.
    uint32_t DressedShapes() {
        // Gives 0 both when there is no shape node and when the node is empty, so tests that
        // compare counts first check that their baseline is above 0.
        nVXSceneGraph::cIShapeRefNode* shapes =
            nKJSceneGraph::FindFirstShapeRef(mController->PreviewSkeleton());
        return shapes != nullptr ? shapes->NumShapes() : 0;
    }
    std::vector<uint32_t> Tops(uint16_t category = 1) {
        std::vector<uint32_t> instances;
        // Part 4 is the tops, the same part MarkTops adds to. A category without entries has a
        // null list, which comes back here as an empty vector.
        if (const nQVMKRCore::tResourceKeyList* list =
                mController->GetPreviewKivo()->GetEntryList(4, category)) {
            for (const cVXPersistResourceKey& key : *list) {
                instances.push_back(key.instance);
            }
        }
        return instances;
    }
    uint32_t PoseRequests() {
        // The queue hangs on the object root and not on the skeleton, so it can outlast a rebuild.
        // A missing queue counts as 0 requests.
        nVXSceneDBAnim::cIChoreoQueue* queue = nKJSceneDBAnim::ChoreoQueue(mController->ObjectRoot());
        return queue != nullptr ? queue->NumChoreoRequests() : 0;
    }
    // The channel outlets through which the queue's animations drive the skeleton's bones.
    uint32_t PoseOutlets() {
        nVXSceneDBAnim::cIChoreoQueue* queue = nKJSceneDBAnim::ChoreoQueue(mController->ObjectRoot());
        return queue != nullptr ? queue->NumChannelOutlets() : 0;
    }
    // A top no catalog entry randomises to, so that a re-randomised wardrobe shows it gone.
    void MarkTops() {
        mController->GetPreviewKivo()->AddEntry(4, 1, cVXPersistResourceKey(0x12345678, 1, 0x999));
    }
    bool Marked() {
        const std::vector<uint32_t> tops = Tops();
        // 0x999 is the instance of the key MarkTops adds. While it is present the wardrobe has not
        // been re-randomised since the mark.
        return std::find(tops.begin(), tops.end(), 0x999u) != tops.end();
    }

    cKJAutoRefCount<cIQVKivoOutfitData> mKivo;
};

TEST_F(JQUIControllerPreview, MergingTheSavedKivoPutsOneVersionOfHerBelowTheObjectRoot) {
    EXPECT_EQ(mController->GetPreviewKivo(), nullptr);
    mController->MergeWithPreviewKivo(mKivo);
    cIQVKivoOutfitData* preview = mController->GetPreviewKivo();
    ASSERT_NE(preview, nullptr);
    // The preview is a separate object, so later changes to the character leave the saved outfit
    // as it was loaded.
    EXPECT_NE(preview, static_cast<cIQVKivoOutfitData*>(mKivo));
    EXPECT_EQ(preview->Age(), 8u);
    EXPECT_EQ(preview->Gender(), 1u);
    EXPECT_EQ(preview->ValidParts(), 0xFFF7u);
    ASSERT_NE(mController->PreviewSkeleton(), nullptr);
    EXPECT_EQ(mController->PreviewSkeleton()->Parent(),
              static_cast<nVXSceneGraph::cICompositionTreeNode*>(mController->ObjectRoot()));
    EXPECT_EQ(Children(mController->ObjectRoot()), 1u);
    // Shape and outlet counts of the first build serve as the baseline for the rebuilds below,
    // which keeps the test free of the sample's exact numbers.
    const uint32_t dressed = DressedShapes();
    EXPECT_GT(dressed, 0u);
    EXPECT_NE(
        nKJSceneGraph::FindBoneTagInBranch("head", mController->ObjectRoot(), nJQPreviewTest::kTagStopBit),
        nullptr);
    EXPECT_EQ(PoseRequests(), 1u);
    const uint32_t outlets = PoseOutlets();
    EXPECT_GT(outlets, 0u);

    // Rebuilding again, by merge or update: still exactly one skeleton, dressed as before, posed through
    // the outlets of that skeleton only.
    nVXSceneGraph::cICompositionTreeNode* first = mController->PreviewSkeleton();
    // The source here is the controller's own preview outfit, so the merge must cope with being
    // handed the object it already holds.
    mController->MergeWithPreviewKivo(preview);
    mController->UpdatePreviewKivo(-1, false, false);
    EXPECT_EQ(Children(mController->ObjectRoot()), 1u);
    EXPECT_NE(mController->PreviewSkeleton(), first);
    EXPECT_EQ(DressedShapes(), dressed);
    EXPECT_EQ(PoseRequests(), 1u);
    // If the outlets of the replaced skeleton stayed in the queue, this count would grow with each
    // rebuild while the single pose request would look correct.
    EXPECT_EQ(PoseOutlets(), outlets);

    // Null lets her go and leaves the object root empty.
    mController->MergeWithPreviewKivo(nullptr);
    EXPECT_EQ(mController->GetPreviewKivo(), nullptr);
    EXPECT_EQ(Children(mController->ObjectRoot()), 0u);
}

TEST_F(JQUIControllerPreview, ACategoryWithoutClothesShowsTheDefaultCategory) {
    mController->MergeWithPreviewKivo(mKivo);
    // Category 1 is the default category, and its shape count is what the fallback has to
    // reproduce.
    mController->UpdatePreviewKivo(1, false, false);
    const uint32_t inDefault = DressedShapes();
    ASSERT_GT(inDefault, 0u);
    // The saved character has no tops, bottoms or full bodies in category 0x004.
    ASSERT_EQ(mController->GetPreviewKivo()->GetEntryList(4, 0x004), nullptr);
    // Without the fallback this rebuild would find no clothes for the category and dress fewer
    // shapes than the default one did.
    mController->UpdatePreviewKivo(0x004, false, false);
    EXPECT_EQ(DressedShapes(), inDefault);
}

TEST_F(JQUIControllerPreview, AGenderChangeRedressesAndKeepsTheSkeletonAndTheTeenGetsAuskelStretched) {
    mController->MergeWithPreviewKivo(mKivo);
    cIQVKivoOutfitData* preview = mController->GetPreviewKivo();
    // Copied by value, because the outfit's own key may change with the calls that follow.
    const cVXPersistResourceKey skeleton = preview->SkeletonKey();
    MarkTops();
    mController->SetGender(2);
    EXPECT_EQ(preview->Gender(), 2u);
    // A new gender re-randomises the clothes, which removes the marker, while the adult skeleton
    // below serves both genders.
    EXPECT_FALSE(Marked());
    EXPECT_EQ(preview->SkeletonKey(), skeleton);
    EXPECT_FLOAT_EQ(preview->Stretch(), 1.0F);

    mController->SetAge(4);
    cVXPersistResourceKey auskel;
    // Age 4 has no skeleton of its own: it takes the adult one and shrinks it by a stretch of
    // 0.94.
    nKJSceneGraph::CreateKeyFromName(&auskel, "auskel_cres", 0, nullptr);
    EXPECT_EQ(preview->Age(), 4u);
    EXPECT_EQ(preview->SkeletonKey(), auskel);
    EXPECT_FLOAT_EQ(preview->Stretch(), 0.94F);

    // The order matters. The first row follows age 4, so it shows the stretch going back from 0.94
    // to 1, and the closing row returns to the adult, so it shows the pose request coming back
    // after three ages without one.
    const struct {
        uint32_t age;
        const char* skeleton;
        uint32_t poses;
    } ages[] = {{1, "puskel_cres", 0}, {2, "cuskel_cres", 0}, {32, "buskel_cres", 0}, {8, "auskel_cres", 1}};
    for (const auto& a : ages) {
        SCOPED_TRACE(a.age);
        mController->SetAge(a.age);
        cVXPersistResourceKey key;
        nKJSceneGraph::CreateKeyFromName(&key, a.skeleton, 0, nullptr);
        EXPECT_EQ(preview->SkeletonKey(), key);
        EXPECT_FLOAT_EQ(preview->Stretch(), 1.0F);
        // The sample holds the adult pose only; age 32 asks for none.
        EXPECT_EQ(PoseRequests(), a.poses);
    }
}

TEST_F(JQUIControllerPreview, TheSameAgeAndGenderChangeNothingUnlessForced) {
    mController->MergeWithPreviewKivo(mKivo);
    MarkTops();
    // Together with the marker this tells two effects apart: a surviving marker means the clothes
    // were not re-randomised, and an unchanged node means the skeleton was not rebuilt.
    nVXSceneGraph::cICompositionTreeNode* skeleton = mController->PreviewSkeleton();
    mController->SetAgeGender(8, 1, false);
    EXPECT_TRUE(Marked());
    EXPECT_EQ(mController->PreviewSkeleton(), skeleton);
    // Same values, but the force flag skips the comparison with the current ones, so both the
    // redressing and the rebuild happen.
    mController->SetAgeGender(8, 1, true);
    EXPECT_FALSE(Marked());
    EXPECT_NE(mController->PreviewSkeleton(), skeleton);
}

TEST_F(JQUIControllerPreview, ACallbackScreenGetsTheChangesWithTheOldValuesAndTheKivoStaysAsSheIs) {
    mController->MergeWithPreviewKivo(mKivo);
    // The screen offers the callback interface, so from here on the controller reports changes to
    // it and leaves the character alone.
    cTestScreen* screen = ShowScreen(true);
    MarkTops();
    mController->SetAgeGender(4, 2, false);
    mController->SetFitnessLevel(2);
    // Age and gender change in one call and must arrive as one notification, not as one for each
    // value.
    ASSERT_EQ(screen->mChanges.size(), 1u);
    // New age 4 and gender 2, followed by the old age 8 and gender 1 that the saved character came
    // with.
    EXPECT_EQ(screen->mChanges[0], (std::vector<uint32_t>{4, 2, 8, 1}));
    EXPECT_EQ(screen->mFitness, (std::vector<uint32_t>{2}));
    cIQVKivoOutfitData* preview = mController->GetPreviewKivo();
    EXPECT_EQ(preview->Age(), 8u);
    EXPECT_EQ(preview->Gender(), 1u);
    // The screen was told fitness 2, yet the outfit keeps its 0: acting on the change is left to
    // the screen.
    EXPECT_EQ(preview->FitnessLevel(), 0u);
    EXPECT_TRUE(Marked());
}

TEST_F(JQUIControllerPreview, TheIndicatorsShowTheStepOfTheValueAndToggleItsButtonOnly) {
    // Shown without the callback, so the setters below change the character, and the controller
    // brings the screen's buttons in step with her.
    cTestScreen* screen = ShowScreen(false);
    mController->MergeWithPreviewKivo(mKivo);
    // Ages are single bits, and 16 is the fifth of them, so the fifth indicator, 0x315, and its
    // button, 0x305, are expected.
    mController->SetAge(16);
    mController->SetFitnessLevel(2);
    for (uint32_t id : {0x311u, 0x312u, 0x313u, 0x314u, 0x315u}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(screen->Button(id)->AsIVXWin()->IsVisible(), id == 0x315u);
        // Subtracting 0x10 leads from the indicator to its button: 0x315 gives 0x305, the one
        // button of the five that may be on.
        EXPECT_EQ(screen->Button(id - 0x10)->IsOn(), id == 0x315u);
    }
    // The merged character has gender 1, which selects the first indicator and button of the
    // gender group; fitness 2 selects the second pair of its own group below.
    EXPECT_TRUE(screen->Button(0x211)->AsIVXWin()->IsVisible());
    EXPECT_FALSE(screen->Button(0x212)->AsIVXWin()->IsVisible());
    EXPECT_TRUE(screen->Button(0x201)->IsOn());
    EXPECT_FALSE(screen->Button(0x202)->IsOn());
    EXPECT_FALSE(screen->Button(0x411)->AsIVXWin()->IsVisible());
    EXPECT_TRUE(screen->Button(0x412)->AsIVXWin()->IsVisible());
    EXPECT_TRUE(screen->Button(0x402)->IsOn());

    mController->EnableAgeGenderButtons(false);
    // A sample from the three groups, buttons and indicators alike: the call reaches the fitness
    // pair 0x401 and 0x412 too, although its name mentions age and gender.
    for (uint32_t id : {0x201u, 0x212u, 0x303u, 0x315u, 0x401u, 0x412u}) {
        EXPECT_FALSE(screen->Button(id)->AsIVXWin()->IsEnabled()) << id;
    }
    // Enables the gender group by itself; the age button 0x302 must stay disabled from the call
    // before.
    mController->EnableGenderButtons(true);
    EXPECT_TRUE(screen->Button(0x202)->AsIVXWin()->IsEnabled());
    EXPECT_FALSE(screen->Button(0x302)->AsIVXWin()->IsEnabled());
}

TEST_F(JQUIControllerPreview, TheMannequinToneStartsAsTheSampleToneAndCanBeReplaced) {
    cQVLID expected(0xb9a94827, 0x7544450c, 0xa8f46f64, 0x3ae89a71);
    // No character has been merged here, so the tone belongs to the controller and not to the
    // preview outfit.
    EXPECT_EQ(mController->GetMannequinTone(), expected);
    // An arbitrary id that merely has to differ from the starting tone, so that the second
    // comparison cannot pass unless the setter took effect.
    const cQVLID other(1, 2, 3, 4);
    mController->SetMannequinTone(other);
    EXPECT_EQ(mController->GetMannequinTone(), other);
}

} // namespace
