// The face overlay actions on the editor's history and the real face system, over the sample's make-up.
#include "app/editor/JQFaceOverlayActions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/editor/tests/JQEditorTestHost.h"
#include "family/charcore/face/QVFaceSystemTypes.h"
#include "family/charcore/tools/QVSampleEditorContent.h"
#include "family/charcore/tools/QVSampleEditorMakeup.h"
#include "family/common/QVPersistSystem.h"

namespace nJQEditorTest {
namespace {

using nPendra::AddFaceOverlayAction;
using nPendra::cJQActionFaceMeshOverlay;
using nPendra::cJQActionFaceTextureOverlay;
using nPendra::cJQActionRemoveOverlays;
using nPendra::OverlayName;
using nQVMKRCore::cMeshOp;

constexpr uint32_t kAdultFace = 3;
constexpr uint32_t kFemaleFace = 1;

cQVLID E(uint32_t number) {
    return cQVLID(nQVSampleGame::kEditorGroup, 0, 0, number);
}

template <typename Entry> cKJAutoRefCount<Entry> Load(uint32_t type, uint32_t group, uint32_t instance) {
    cKJAutoRefCount<Entry> entry;
    QV::PersistSystem()->GetResource(cVXPersistResourceKey(type, group, instance, 0), Entry::kIID,
                                     entry.AsPPVoidParam(), 0, nullptr);
    return entry;
}

cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> Makeup(uint32_t number) {
    return Load<nQVMKRCore::cIQVTextureOverlayEntry>(0x2C1FD8A1, nQVSampleGame::kEditorGroup, number);
}

// One operation as text, every field the undo must bring back.
std::string Describe(const cMeshOp& op) {
    std::string text = op.name + " kind " + std::to_string(op.kind) + " amount " + std::to_string(op.amount);
    for (float amount : op.ageAmounts) {
        text += " " + std::to_string(amount);
    }
    return text;
}

class EditorOverlayActions : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        MakeEditor();
        faces = program->Faces();
        faces->RemoveAllOperations();
        // A stack the face edits build on: an archetype, a modifier with its amounts per age and the eye
        // colour C-21 worn in bin 2.
        cMeshOp archetype{"round", nQVMKRCore::kMeshOpArchetype, 0.5F, {}};
        cMeshOp modifier{"nose_width", nQVMKRCore::kMeshOpModifier, 0.25F, {}};
        for (float amount : {0.1F, 0.2F, 0.3F, 0.4F, 0.5F, 0.6F}) {
            modifier.ageAmounts.push_back(amount);
        }
        cMeshOp eyes{OverlayName(cQVLID(0x7F00C001, 0, 0, 21)), nQVMKRCore::kMeshOpOverlay, 1.0F, {}};
        faces->TestOperations().push_back(archetype);
        faces->TestOperations().push_back(modifier);
        faces->TestOperations().push_back(eyes);
    }
    void TearDown() override {
        if (faces != nullptr) {
            faces->RemoveAllOperations();
        }
        EditorTest::TearDown();
    }

    std::vector<std::string> Stack() {
        std::vector<std::string> stack;
        for (const cMeshOp& op : faces->TestOperations()) {
            stack.push_back(Describe(op));
        }
        return stack;
    }
    bool Worn(const cQVLID& family) {
        return faces->OverlayOperation(kAdultFace, kFemaleFace, OverlayName(family).c_str());
    }

    nQVMKRCore::cQVMKRFaceSystem* faces = nullptr;
};

TEST_F(EditorOverlayActions, TheNameIsTheFamilyIdInItsHyphenatedLowerCaseForm) {
    EXPECT_EQ(OverlayName(cQVLID(1, 2, 3, 4)), "00000001-0000-0002-0000-000300000004");
    EXPECT_EQ(OverlayName(cQVLID(0xABCDEF01, 0x23456789, 0xA1B2C3D4, 0xFFFFFFFF)),
              "abcdef01-2345-6789-a1b2-c3d4ffffffff");
}

// An overlay switched on, undone and redone, for the texture overlay E-80 (blush) and the mesh overlay C-24
// (glasses).
TEST_F(EditorOverlayActions, UndoBringsTheStackBackRecordByRecordAndRedoWearsItAgain) {
    struct tCase {
        const char* name;
        cQVLID family;
        bool mesh;
    };
    for (const tCase& c : {tCase{"texture E-80", E(nQVSampleGame::kMakeupBlush), false},
                           tCase{"mesh C-24", cQVLID(0x7F00C001, 0, 0, 24), true}}) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> before = Stack();
        const std::size_t position = editor->GetHistoryPosition();
        controller().Clear();
        if (c.mesh) {
            cKJAutoRefCount<nQVMKRCore::cIQVMeshOverlayEntry> glasses =
                Load<nQVMKRCore::cIQVMeshOverlayEntry>(0x0C1FE246, 0x7F00C001, 24);
            ASSERT_NE(glasses, nullptr);
            AddFaceOverlayAction(editor, new cJQActionFaceMeshOverlay(glasses, true));
        } else {
            cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> blush = Makeup(nQVSampleGame::kMakeupBlush);
            ASSERT_NE(blush, nullptr);
            AddFaceOverlayAction(editor, new cJQActionFaceTextureOverlay(blush, true));
        }
        ASSERT_EQ(editor->GetHistoryPosition(), position + 1);
        EXPECT_TRUE(Worn(c.family));
        const std::vector<std::string> after = Stack();
        EXPECT_EQ(after.size(), before.size() + 1) << "a new bin appends its operation";
        // Apply rebuilt the face for the character's category; undo and redo rebuild it fully.
        EXPECT_EQ(controller().mUpdates, (std::vector<RecordingController::tUpdate>{
                                             {controller().mPreview->ActiveCategory(), false, false}}));
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(round);
            ASSERT_TRUE(editor->UndoAction());
            EXPECT_EQ(Stack(), before);
            EXPECT_FALSE(Worn(c.family));
            ASSERT_TRUE(editor->RedoAction());
            EXPECT_EQ(Stack(), after);
            EXPECT_TRUE(Worn(c.family));
        }
        EXPECT_EQ(controller().mUpdates.back(), (RecordingController::tUpdate{0xFFFFFFFF, false, true}));
        ASSERT_TRUE(editor->UndoAction());
    }
}

TEST_F(EditorOverlayActions, AnOverlayOfTheSameBinReplacesTheFirstAndItsUndoBringsTheFirstBack) {
    AddFaceOverlayAction(editor, new cJQActionFaceTextureOverlay(Makeup(nQVSampleGame::kMakeupBlush), true));
    const std::vector<std::string> first = Stack();
    AddFaceOverlayAction(editor,
                         new cJQActionFaceTextureOverlay(Makeup(nQVSampleGame::kAdultMakeupBlush), true));
    EXPECT_EQ(Stack().size(), first.size()) << "the blush bin's operation was not replaced";
    EXPECT_TRUE(Worn(E(nQVSampleGame::kAdultMakeupBlush)));
    EXPECT_FALSE(Worn(E(nQVSampleGame::kMakeupBlush)));
    ASSERT_TRUE(editor->UndoAction());
    EXPECT_EQ(Stack(), first);
    EXPECT_TRUE(Worn(E(nQVSampleGame::kMakeupBlush)));

    // Switched off: an operation of amount 0 in the bin, and the overlay is off the face.
    AddFaceOverlayAction(editor, new cJQActionFaceTextureOverlay(Makeup(nQVSampleGame::kMakeupBlush), false));
    EXPECT_FALSE(Worn(E(nQVSampleGame::kMakeupBlush)));
    EXPECT_EQ(
        Stack().back(),
        Describe(cMeshOp{OverlayName(E(nQVSampleGame::kMakeupBlush)), nQVMKRCore::kMeshOpOverlay, 0.0F, {}}));
}

TEST_F(EditorOverlayActions, ARemoveIsOneStepEvenWithNothingWornAndItsUndoRestoresEveryAmount) {
    const std::vector<std::string> bare = Stack();
    AddFaceOverlayAction(editor, new cJQActionRemoveOverlays(6, -1));
    EXPECT_EQ(Stack(), bare);
    cKJAutoRefCount<nPendra::cIJQUndoable> remove;
    ASSERT_TRUE(
        editor->CurrentAction()->QueryInterface(cJQActionRemoveOverlays::kIID, remove.AsPPVoidParam()));
    EXPECT_TRUE(IsEnabled(nPendra::cJQUICreateKivo::kUndoButton));
    ASSERT_TRUE(editor->UndoAction());
    EXPECT_EQ(Stack(), bare);

    // Eye make-up of bins 6 and 7 and a blush: (7, -1) takes off both eye make-ups, (7, 6) only one.
    for (uint32_t number :
         {nQVSampleGame::kMakeupEyesBin6, nQVSampleGame::kMakeupEyesBin7, nQVSampleGame::kMakeupBlush}) {
        AddFaceOverlayAction(editor, new cJQActionFaceTextureOverlay(Makeup(number), true));
    }
    const std::vector<std::string> worn = Stack();
    AddFaceOverlayAction(editor, new cJQActionRemoveOverlays(7, -1));
    EXPECT_FALSE(Worn(E(nQVSampleGame::kMakeupEyesBin6)));
    EXPECT_FALSE(Worn(E(nQVSampleGame::kMakeupEyesBin7)));
    EXPECT_TRUE(Worn(E(nQVSampleGame::kMakeupBlush)));
    EXPECT_TRUE(Worn(cQVLID(0x7F00C001, 0, 0, 21))) << "the eye colour is another sub type";
    ASSERT_TRUE(editor->UndoAction());
    EXPECT_EQ(Stack(), worn);
    AddFaceOverlayAction(editor, new cJQActionRemoveOverlays(7, 6));
    EXPECT_FALSE(Worn(E(nQVSampleGame::kMakeupEyesBin6)));
    EXPECT_TRUE(Worn(E(nQVSampleGame::kMakeupEyesBin7)));
    ASSERT_TRUE(editor->UndoAction());
    ASSERT_TRUE(editor->RedoAction());
    EXPECT_FALSE(Worn(E(nQVSampleGame::kMakeupEyesBin6)));
    EXPECT_TRUE(Worn(E(nQVSampleGame::kMakeupEyesBin7)));
}

TEST_F(EditorOverlayActions, AnOverlayTheCatalogDoesNotKnowChangesNothingButIsStillUndoable) {
    const std::vector<std::string> before = Stack();
    cKJAutoRefCount<nQVMKRCore::cQVTextureOverlayEntry> unknown(new nQVMKRCore::cQVTextureOverlayEntry());
    unknown->SetFamilyId(E(0x999));
    cJQActionFaceTextureOverlay* action = new cJQActionFaceTextureOverlay(unknown, true);
    EXPECT_EQ(action->Overlay(), static_cast<nQVMKRCore::cIQVTextureOverlayEntry*>(unknown));
    EXPECT_TRUE(action->State());
    const std::size_t history = editor->GetHistorySize();
    AddFaceOverlayAction(editor, action);
    EXPECT_EQ(editor->GetHistorySize(), history + 1);
    EXPECT_EQ(Stack(), before);
    ASSERT_TRUE(editor->UndoAction());
    EXPECT_EQ(Stack(), before);
    // Without an editor nothing is stored or added, and the action is let go.
    AddFaceOverlayAction(nullptr, new cJQActionRemoveOverlays(3, -1));
    EXPECT_EQ(Stack(), before);
}

TEST(EditorOverlayActionIdentity, EachAnswersItsOwnIdOneAndTheActionIdButNoOtherActionsId) {
    cKJAutoRefCount<cJQActionFaceTextureOverlay> texture(new cJQActionFaceTextureOverlay(nullptr, true));
    cKJAutoRefCount<cJQActionFaceMeshOverlay> mesh(new cJQActionFaceMeshOverlay(nullptr, false));
    cKJAutoRefCount<cJQActionRemoveOverlays> remove(new cJQActionRemoveOverlays(7, 6));
    struct tCase {
        const char* name;
        nPendra::cIJQUndoable* action;
        uint32_t own;
    };
    const uint32_t kOwnIds[] = {cJQActionFaceTextureOverlay::kIID, cJQActionFaceMeshOverlay::kIID,
                                cJQActionRemoveOverlays::kIID};
    for (const tCase& c :
         {tCase{"texture", texture.operator->(), 0xAD2636C8}, tCase{"mesh", mesh.operator->(), 0x0D288EF9},
          tCase{"remove", remove.operator->(), 0x2D4ACFD2}}) {
        SCOPED_TRACE(c.name);
        for (uint32_t iid : {1u, 0xED2219E8u, c.own}) {
            void* out = nullptr;
            ASSERT_TRUE(c.action->QueryInterface(iid, &out));
            EXPECT_EQ(out, static_cast<void*>(c.action));
            c.action->Release();
        }
        for (uint32_t other : kOwnIds) {
            if (other == c.own) {
                continue;
            }
            void* out = &other;
            EXPECT_FALSE(c.action->QueryInterface(other, &out));
            EXPECT_EQ(out, static_cast<void*>(&other)) << "the out pointer was written";
        }
        EXPECT_TRUE(c.action->IsUndoable());
        EXPECT_FALSE(c.action->IsCollapsible());
    }
    EXPECT_FALSE(mesh->State());
    EXPECT_EQ(remove->SubType(), 7u);
    EXPECT_EQ(remove->Bin(), 6);
    // Keys are never 0 and never shared among living actions.
    const std::set<uint32_t> keys = {texture->SnapshotKey(), mesh->SnapshotKey(), remove->SnapshotKey()};
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys.count(0), 0u);
}

} // namespace
} // namespace nJQEditorTest
