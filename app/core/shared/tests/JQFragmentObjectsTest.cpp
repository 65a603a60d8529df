// The thumbnail fragments on the sample character in the sample game's thumbnail-camera scene: the states a
// slot brush sees them go through, the cameras they ask for, the prepared outfit, what the brush hands back
// when it goes, and the character's picture, rendered by the scene-graph service with the materials and
// shaders of tests/data/thumbnail-materials.matscript.

#include "app/core/shared/JQFragmentObjects.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/core/shared/tests/JQFragmentTestSupport.h"

namespace {

using namespace nJQFragmentTest;
using namespace nVXSceneGraph;
using nPendra::cFaceOpFragment;
using nPendra::cFragmentObjects;
using nPendra::cIJQBrush;
using nPendra::cJQBrush;
using nPendra::cSharedResourcesFragment;
using nQVMKRCore::cIQVKivoOutfitData;

// Follows thumbnail fragments through a slot brush: Add creates a fragment and calls SetupScene,
// SetupFragment picks the camera and moves a usable fragment to state 1, and UpdateSlot then takes
// it on until it is ready at state 4. A plain fragment keeps its scene and poses its own object
// node, while the shared and face-operation kinds lend the scene to the brush and pose its global
// root. The raw fragment pointers belong to the brush's slots, so they must not outlive them.
// Counts of lent scenes and animation managers show what is handed back.
TEST_F(Fragments, APlainFragmentIsReadyOnTheSecondUpdate) {
    cKJAutoRefCount<cTestBrush> brush(new cTestBrush(64, 64, 1, 1, 0, 0));
    cFragmentObjects* fragment = brush->Add<cFragmentObjects>();
    // With all bits set as the last argument no category is named, and the fragment falls back to
    // the default one checked below.
    fragment->SetupFragment(mKivo, cIJQBrush::kCameraSavedKivo, 0xFFFFFFFF);
    EXPECT_EQ(fragment->State(), 1);
    ASSERT_NE(fragment->Scene(), nullptr);
    EXPECT_EQ(fragment->CameraName(), "camera_thumbnail_adult_entireKivo_cropH");
    EXPECT_EQ(fragment->Category(), 1u) << "the catalog's default clothing category";
    ASSERT_NE(fragment->ObjectNode(), nullptr);
    EXPECT_STREQ(fragment->ObjectNode()->TagString(), "objectnode");
    EXPECT_EQ(fragment->ObjectNode()->Parent(), fragment->Scene()->GetSceneNode());
    // The prepared copy: every part valid, the character's own age and hair; the given outfit untouched.
    cIQVKivoOutfitData* shown = fragment->Outfit();
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, static_cast<cIQVKivoOutfitData*>(mKivo));
    EXPECT_EQ(shown->ValidParts(), 0xFFFF);
    EXPECT_EQ(shown->Age(), mKivo->Age());
    EXPECT_EQ(shown->HairColor(), mKivo->HairColor());
    // GiveSkeleton is not called in this test, so a skeleton here would mean that the fragment
    // worked on the given outfit and not on its copy.
    EXPECT_EQ(mKivo->CacheSkeleton(), nullptr);

    EXPECT_EQ(States(brush, 2), (std::vector<int32_t>{2, 4})) << "rendered on the second update";
    // Dressed on its own skeleton, posed through a queue of the scene's animation manager.
    cICompositionTreeNode* skeleton = shown->CacheSkeleton();
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->Parent(), static_cast<cICompositionTreeNode*>(fragment->ObjectNode()));
    nVXSceneDBAnim::cIChoreoQueue* queue = nKJSceneDBAnim::ChoreoQueue(fragment->ObjectNode());
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue->NumChoreoHandlers(), 2u);
    ASSERT_EQ(mAnimation->NumAnimManagers(), 1u);
    EXPECT_EQ(mAnimation->NumAnimTimers(), 1u);
    // Every update of the ready slot moves the scene's animation clock on before rendering.
    nVXSceneDBAnim::cIAnimTimerFull* timer = mAnimation->AnimManager(0)->AnimTimerFull();
    ASSERT_NE(timer, nullptr);
    // Read before the pause, so the next update has at least 20 ms to add. There is no upper
    // limit, because a sleep may last longer than asked.
    const int32_t before = timer->FrameTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    brush->UpdateSlot(0);
    EXPECT_GE(timer->FrameTime() - before, 20);
    // Clearing the slot tears the character down and gives the scene back.
    const size_t lent = mScenes->LentCount();
    brush->ClearSlots();
    EXPECT_EQ(mScenes->LentCount(), lent - 1);
    EXPECT_EQ(mAnimation->NumAnimManagers(), 0u);
}

TEST_F(Fragments, SharedAndFaceOperationFragmentsPoseTheGlobalRoot) {
    GiveSkeleton();
    struct Case {
        const char* name;
        bool faceOperation;
        std::vector<int32_t> states;
        const char* camera;
    };
    // The shared kind passes through state 3 and needs three updates to be ready, the face
    // operation needs two. The repeated 4 shows that a ready slot stays ready.
    const std::vector<Case> cases = {
        {"shared", false, {1, 2, 3, 4, 4}, "camera_thumbnail_child_entireKivo_cropH"},
        {"face operation", true, {1, 2, 4, 4, 4}, "camera_thumbnail_adult_entireKivo_cropHShape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cTestBrush> brush = SharedBrush();
        // Taken before Add, so the scene lent for this fragment is the one extra in the count
        // below.
        const size_t lent = mScenes->LentCount();
        cFragmentObjects* fragment = c.faceOperation
                                         ? static_cast<cFragmentObjects*>(brush->Add<cFaceOpFragment>())
                                         : brush->Add<cSharedResourcesFragment>();
        if (!c.faceOperation) {
            // At age 8 the camera would be an adult one for either kind; age 2 makes the shared
            // fragment's child camera visible.
            mKivo->SetAge(2);
        }
        fragment->SetupFragment(mKivo, cIJQBrush::kCameraSavedKivo, 1);
        // The camera name is settled in SetupFragment, so restoring the age does not change it,
        // and the next case starts from the same adult.
        mKivo->SetAge(8);
        EXPECT_EQ(fragment->CameraName(), c.camera);
        ASSERT_NE(brush->GlobalScene(), nullptr) << "the scene is lent to the brush";
        // The scene has moved to the brush, so the fragment no longer holds it and the brush is
        // the one that must give it back.
        EXPECT_EQ(fragment->Scene(), nullptr);
        EXPECT_EQ(mScenes->LentCount(), lent + 1);
        EXPECT_EQ(brush->GlobalRoot()->Parent(), brush->GlobalScene()->GetSceneNode());
        ASSERT_NE(nKJSceneDBAnim::ChoreoQueue(brush->GlobalRoot()), nullptr);
        EXPECT_EQ(fragment->Outfit() == static_cast<cIQVKivoOutfitData*>(mKivo), c.faceOperation)
            << "only the face operations use the outfit as given";
        std::vector<int32_t> states{fragment->State()};
        for (int32_t state : States(brush, 4)) {
            states.push_back(state);
        }
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(fragment->Outfit()->CacheSkeleton()->Parent(),
                  static_cast<cICompositionTreeNode*>(brush->GlobalRoot()));
        EXPECT_EQ(mAnimation->NumAnimManagers(), 1u);
        // The brush gives back the scene and takes its animation manager out of the animation system.
        brush = nullptr;
        // The brush goes inside the loop, so each case has to bring the counts back before the
        // next one measures them.
        EXPECT_EQ(mScenes->LentCount(), lent);
        EXPECT_EQ(mAnimation->NumAnimManagers(), 0u);
    }
}

TEST_F(Fragments, WithoutAnOutfitOrAGlobalRootASlotStaysEmpty) {
    struct Case {
        const char* name;
        bool globalRoot;
        bool outfit;
        int kind;
    };
    // Each row lacks one thing its kind needs: an outfit for the plain and the shared kind, a
    // global root for the shared and the face-operation kind. A plain fragment without a root is
    // the normal case and is not listed.
    const std::vector<Case> cases = {
        {"plain without outfit", false, false, 0},
        {"shared without outfit", true, false, 1},
        {"shared without global root", false, true, 1},
        {"face operation without global root", false, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cTestBrush> brush =
            c.globalRoot ? SharedBrush() : cKJAutoRefCount<cTestBrush>(new cTestBrush(64, 64, 1, 1, 0, 0));
        cFragmentObjects* fragment = c.kind == 0   ? brush->Add<cFragmentObjects>()
                                     : c.kind == 1 ? brush->Add<cSharedResourcesFragment>()
                                                   : brush->Add<cFaceOpFragment>();
        fragment->SetupFragment(c.outfit ? static_cast<cIQVKivoOutfitData*>(mKivo) : nullptr, 3, 1);
        // Three updates, because that is how many a shared fragment takes to become ready; fewer
        // would not rule out a late start.
        EXPECT_EQ(States(brush, 3), (std::vector<int32_t>{0, 0, 0}));
        EXPECT_EQ(brush->GlobalScene(), nullptr);
    }
}

TEST_F(Fragments, CamerasFollowTheAgeTheSettingAndTheKind) {
    struct Case {
        const char* name;
        uint32_t age;
        int32_t setting;
        int kind;
        const char* camera;
    };
    // For a plain fragment ages 2, 8 and 16 all give the adult camera and age 4 keeps its teen
    // one. Setting 25 falls back to the whole-character camera.
    const std::vector<Case> cases = {
        {"child saved character, plain", 2, 18, 0, "camera_thumbnail_adult_entireKivo_cropH"},
        {"teen eyes, plain", 4, 9, 0, "camera_thumbnail_teen_face_eyes_cropV"},
        {"teen eyes, face operation", 4, 9, 2, "camera_thumbnail_teen_face_eyes_cropVShape"},
        {"elder, plain", 16, 3, 0, "camera_thumbnail_adult_entireKivo_cropH"},
        {"unlisted setting", 8, 25, 0, "camera_thumbnail_adult_entireKivo_cropH"},
    };
    GiveSkeleton();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cTestBrush> brush = SharedBrush();
        cFragmentObjects* fragment = c.kind == 0
                                         ? brush->Add<cFragmentObjects>()
                                         : static_cast<cFragmentObjects*>(brush->Add<cFaceOpFragment>());
        // The age must be in place before SetupFragment, which reads it to choose the camera. No
        // update runs here, so the test covers that choice and not the rendering.
        mKivo->SetAge(c.age);
        fragment->SetupFragment(mKivo, c.setting, 1);
        mKivo->SetAge(8);
        EXPECT_EQ(fragment->CameraName(), c.camera);
    }
    EXPECT_STREQ(nPendra::PoseAnimationName(16), "a-pose-neutral-stand_anim");
}

TEST_F(Fragments, TheSharedFaceBuildLeavesTheFaceSystemsTonesAsTheyWere) {
    GiveSkeleton();
    cQVLID before;
    before.FromString("00000007-0000-0000-0000-000000000000");
    // One marker id goes into both tones, so a tone left behind by the build would differ from it.
    mSystem->SetSkinTone(before);
    mSystem->SetHairTone(before);
    cKJAutoRefCount<cTestBrush> brush = SharedBrush();
    cSharedResourcesFragment* fragment = brush->Add<cSharedResourcesFragment>();
    fragment->SetupFragment(mKivo, 3, 1);
    // One update takes the shared fragment from state 1 to 2, and the tones are compared right
    // after that step.
    brush->UpdateSlot(0);
    EXPECT_EQ(fragment->State(), 2);
    EXPECT_EQ(mSystem->GetSkinTone(), before);
    EXPECT_EQ(mSystem->GetHairTone(), before);
}

TEST_F(Fragments, TheSampleCharacterFillsSlotZeroOfItsBrush) {
    StartSceneGraph();
    // An ASSERT inside StartSceneGraph returns from that helper alone, so the test has to stop
    // here by itself.
    if (HasFatalFailure()) {
        return;
    }
    // One column and one row, so the single slot has the full 256 x 256 of the brush.
    cKJAutoRefCount<cTestBrush> brush(new cTestBrush(256, 256, 1, 1, 0, 0));
    cFragmentObjects* fragment = brush->Add<cFragmentObjects>();
    fragment->SetupFragment(mKivo, cIJQBrush::kCameraSavedKivo, 0xFFFFFFFF);
    EXPECT_EQ(States(brush, 2), (std::vector<int32_t>{2, 4})) << "rendered on the second update";
    cKJAutoRefCount<cIVXBuffer> slot;
    brush->GetSlotBuffer(0, slot.AsPPTypeParam());
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(slot->Width(), 256u);
    ASSERT_EQ(slot->Height(), 256u);
    vx::testing::BackBufferPicture picture;
    picture.width = slot->Width();
    picture.height = slot->Height();
    // The pixels are read between Lock and Unlock with the same flag. The loop holds no ASSERT,
    // since one that failed would return with the buffer still locked.
    ASSERT_TRUE(slot->Lock(cIVXBuffer::kLockReadPixels));
    size_t covered = 0;
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            const uint32_t pixel = slot->GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
            // Row by row, so pixel (x, y) lands at index y * width + x.
            picture.pixels.push_back(pixel);
            // The mask drops the top byte, so black counts as uncovered whatever its alpha. Of the
            // 65536 pixels more than 6553 must be covered.
            covered += (pixel & 0xFFFFFF) != 0 ? 1 : 0;
        }
    }
    slot->Unlock(cIVXBuffer::kLockReadPixels);
    // The character covers a good part of the slot, not only its clear colour (black).
    EXPECT_GT(covered, picture.pixels.size() / 10);
    vx::testing::ExpectPicture(picture, "fragment_sample_character", 2);
}

} // namespace
