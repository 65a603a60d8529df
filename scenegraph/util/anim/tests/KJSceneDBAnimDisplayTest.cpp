// The animation billboard of a character: its choreography queue hangs the billboard, and the running
// animations are written into it as its text.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "anim/resources/VXAnimResource.h"
#include "anim/runtime/KJSceneDBAnimDisplay.h"
#include "anim/runtime/VXChoreoRequestAnim.h"
#include "anim/runtime/tests/TestCharacter.h"
#include "framework/VXCOM.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "scenegraph/util/KJSceneGraphTextOutput.h"
#include "scenegraph/util/tests/KJSceneGraphBillboardWorld.h"

namespace {

using namespace nVXSceneDBAnim;
using nKJSceneGraphTest::InBillboardWorld;
using nKJSceneGraphTest::PaintedTexture;

// The queue's own billboard carries this name too: the tag looked up in the test is the
// text-output prefix followed by it.
constexpr const char* kBillboard = "AnimBillboard";
// The lines written by hand must have the colour the display code uses, because whole textures are
// compared.
constexpr nVXGraphic4::cColorARGBPacked kMagenta{255, 0, 255, 255};

// A request playing the resource `name` of `duration` ticks from `start`, brought to `now`.
cKJAutoRefCount<cIChoreoRequestAnim> Playing(const char* name, float duration, int32_t start, int32_t now) {
    cKJAutoRefCount<cAnimResource> resource(new cAnimResource());
    resource->SetDurationTicks(duration);
    // Named only: without a resource manager it is registered nowhere.
    resource->SetNameAndSegment(name, nullptr);
    cKJAutoRefCount<cIChoreoRequestAnim> request;
    EXPECT_TRUE(VXCOM()->GetClassObject(cChoreoRequestAnim::kCLSID, cIChoreoRequestAnim::kIID,
                                        request.AsPPVoidParam()));
    request->SetAnimResource(cKJAutoRefCount<cIAnimResource>(static_cast<cIAnimResource*>(resource.operator->())));
    request->SetStartTicks(start);
    request->SetSpeed(1.0f);
    request->SetNumLoops(1);
    // The update comes last, as it judges the start ticks set above against `now`. With `now` at
    // 100, a start of 40 has passed and one of 5000 has not.
    request->AnimUpdate(now);
    return request;
}

// No expected pixels are stored. The texture painted by DisplayActiveAnims is compared with one
// painted from the same lines added by hand, so the test holds whatever the font looks like.
TEST(DisplayActiveAnims, TheBillboardShowsTheTagAndTheAnimationsRunningNow) {
    InBillboardWorld([](nKJSceneGraphTest::cBillboardSystem&) {
        runtimetest::ChainCharacterDirectors();
        runtimetest::cTestCharacter character(false);
        nVXSceneGraph::cTransformNode* object = character.object;
        // Switching the status on is what hangs the billboard, so it has to come before the tag
        // lookup and before anything is written to it.
        character.queue->SetAnimDisplayBillboardStatus(true);
        ASSERT_NE(nKJSceneGraph::FindBoneTagInBranch("@@TextOutput_AnimBillboard", object, -1), nullptr)
            << "the queue hangs its billboard under the node";

        // Two playing, one not started yet, one ended.
        const cKJAutoRefCount<cIChoreoRequestAnim> requests[] = {
            Playing("wave_anim", 1000.0f, 0, 100), Playing("nod_anim", 1000.0f, 5000, 100),
            Playing("bow_anim", 1000.0f, 0, 100), Playing("stretch_anim", 1000.0f, 40, 100)};
        requests[2]->Abort(100, cIChoreoRequest::kStatusFinished, false);
        // These check the setup itself: if a request were in the wrong state, the texture
        // comparison below would fail for a reason that has nothing to do with the display.
        ASSERT_TRUE(requests[0]->HasStartTicksPassed());
        ASSERT_FALSE(requests[1]->HasStartTicksPassed());
        ASSERT_TRUE(requests[2]->IsExpired());
        for (const auto& request : requests) {
            character.queue->AddChoreoRequest(request);
        }
        nKJSceneDBAnim::DisplayActiveAnims(object, kBillboard);
        // Taken as a copy now, because the same billboard is cleared and rewritten below.
        const std::vector<uint8_t> shown = PaintedTexture(object, kBillboard);

        // The same billboard with the lines written by hand: the tag, then the two running animations.
        nKJSceneGraph::TextOutputMaterialClearTextLines(object, kBillboard);
        // The running animations follow the tag in the order their requests were added: the first
        // and the fourth, with the unstarted second and the ended third left out.
        nKJSceneGraph::TextOutputMaterialAddTextLine(object, kBillboard, kMagenta, "character");
        nKJSceneGraph::TextOutputMaterialAddTextLine(object, kBillboard, kMagenta, "wave_anim");
        nKJSceneGraph::TextOutputMaterialAddTextLine(object, kBillboard, kMagenta, "stretch_anim");
        EXPECT_EQ(PaintedTexture(object, kBillboard), shown);
        // The counter-check: with the tag alone the texture must differ. Otherwise a billboard
        // that never draws its animation lines would pass the comparison above.
        nKJSceneGraph::TextOutputMaterialClearTextLines(object, kBillboard);
        nKJSceneGraph::TextOutputMaterialAddTextLine(object, kBillboard, kMagenta, "character");
        EXPECT_NE(PaintedTexture(object, kBillboard), shown) << "the animation lines are drawn";

        // A node without a queue keeps its billboard's lines.
        cKJAutoRefCount<nVXSceneGraph::cTransformNode> plain(new nVXSceneGraph::cTransformNode());
        // This node has no queue to hang a billboard, so one is added by hand under the same name.
        // That way the display call would find something to overwrite if it did not stop at the
        // missing queue.
        nKJSceneGraph::AddTextOutputBillboard(plain, nVXNumerics::cVector3f(), kBillboard, 64, 64,
                                              nVXGraphic4::cColorARGB{1.0f, 0.0f, 0.0f, 0.0f}, 12);
        nKJSceneGraph::TextOutputMaterialAddTextLine(plain, kBillboard, kMagenta, "kept");
        const std::vector<uint8_t> kept = PaintedTexture(plain, kBillboard);
        nKJSceneDBAnim::DisplayActiveAnims(plain, kBillboard);
        EXPECT_EQ(PaintedTexture(plain, kBillboard), kept);
        // A null node only has to be survived; there is nothing to compare.
        nKJSceneDBAnim::DisplayActiveAnims(nullptr, kBillboard);

        // Empties the queue and takes the billboard down while the character still exists.
        character.queue->RemoveAllChoreoRequests();
        character.queue->SetAnimDisplayBillboardStatus(false);
    });
}

} // namespace
