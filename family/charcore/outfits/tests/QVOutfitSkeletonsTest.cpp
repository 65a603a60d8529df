// The outfit data's skeletons over the sample installation's body skeletons.

#include <gtest/gtest.h>

#include "family/charcore/face/tests/QVFaceSampleSupport.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGBoneDataExtension.h"
#include "scenegraph/core/VXSGResourceNode.h"
#include "scenegraph/core/VXSGSkinExtension.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "text/KJString.h"

namespace {

using namespace nQVMKRCore;
using namespace nVXSceneGraph;

class OutfitSkeletons : public nQVFaceTest::SampleFace {
protected:
    void SetUp() override {
        SampleFace::SetUp();
        mOutfit = new cQVKivoOutfitData();
    }
    void TearDown() override {
        mOutfit = nullptr;
        SampleFace::TearDown();
    }

    static cVXPersistResourceKey KeyOf(const char* name) {
        cVXPersistResourceKey key;
        nKJSceneGraph::CreateKeyFromName(&key, name, 0, nullptr);
        return key;
    }

    cKJAutoRefCount<cICompositionTreeNode> Empty(uint32_t age, const char* skeleton) {
        mOutfit->SetAge(age);
        mOutfit->SetSkeletonKey(KeyOf(skeleton));
        cKJAutoRefCount<cICompositionTreeNode> copy;
        mOutfit->CreateEmptySkeleton(copy.AsPPTypeParam());
        return copy;
    }

    static int StretchAxis(cICompositionTreeNode* skeleton, const char* tag) {
        cITransformNode* bone = nKJSceneGraph::FindBoneTagInBranch(tag, skeleton, 14);
        cKJAutoRefCount<cIBoneDataExtension> data;
        if (bone == nullptr || !bone->QIExtension(cIBoneDataExtension::kIID, data.AsPPVoidParam(), nullptr)) {
            return -1;
        }
        return data->StretchAxis();
    }

    cKJAutoRefCount<cQVKivoOutfitData> mOutfit;
};

TEST_F(OutfitSkeletons, OnlyATeenStretchesItsUpperArms) {
    struct Case {
        uint32_t age;
        const char* skeleton;
        int axis;
    } const cases[] = {{0x04, "tuskel_cres", 1}, {0x08, "auskel_cres", 0}, {0x01, "puskel_cres", 0},
                       {0x20, "buskel_cres", 0}, {0x10, "auskel_cres", 0}, {0x02, "cuskel_cres", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skeleton);
        cKJAutoRefCount<cICompositionTreeNode> copy = Empty(c.age, c.skeleton);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(StretchAxis(copy, "l_upperarm"), c.axis);
        EXPECT_EQ(StretchAxis(copy, "r_upperarm"), c.axis);
        EXPECT_NE(nKJSceneGraph::FindBoneTagInBranch("glasses_grip", copy, 14), nullptr);
    }
    // The teen's copy changed nothing of the stored skeleton.
    cKJAutoRefCount<cICompositionTreeNode> again = Empty(0x08, "tuskel_cres");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(StretchAxis(again, "l_upperarm"), 0);
}

TEST_F(OutfitSkeletons, TheCopyHasItsShapesTakenOff) {
    cKJAutoRefCount<cICompositionTreeNode> loaded;
    ASSERT_TRUE(mSample.Persistence()->GetResource(KeyOf("auskel_cres"), cICompositionTreeNode::kIID,
                                                   loaded.AsPPVoidParam(), 0, nullptr));
    cKJAutoRefCount<cIResourceNode> resource;
    ASSERT_TRUE(loaded->QueryInterface(cIResourceNode::kIID, resource.AsPPVoidParam()));
    cKJAutoRefCount<cShape> shape(new cShape());
    mOutfit->AddShapeToSkeleton(resource, shape);
    ASSERT_EQ(nKJSceneGraph::FindFirstShapeRef(loaded)->NumShapes(), 1U);

    cKJAutoRefCount<cICompositionTreeNode> copy = Empty(0x08, "auskel_cres");
    ASSERT_NE(copy, nullptr);
    cIShapeRefNode* shapes = nKJSceneGraph::FindFirstShapeRef(copy);
    ASSERT_NE(shapes, nullptr);
    EXPECT_EQ(shapes->NumShapes(), 0U);
    EXPECT_EQ(nKJSceneGraph::NextSkin(copy, nullptr), nullptr);
    EXPECT_EQ(nKJSceneGraph::FindFirstShapeRef(loaded)->NumShapes(), 1U);
}

TEST_F(OutfitSkeletons, AMissingSkeletonGivesNoCopy) {
    EXPECT_EQ(Empty(0x08, "noskel_cres"), nullptr);
    mOutfit->ResetSkeleton(nullptr);
}

TEST_F(OutfitSkeletons, SkinShapeBindsTheShapeAndCanReplaceSkinsOfItsType) {
    cKJAutoRefCount<cICompositionTreeNode> skeleton = Empty(0x08, "auskel_cres");
    ASSERT_NE(skeleton, nullptr);
    cKJAutoRefCount<cShape> first(new cShape());
    cKJAutoRefCount<cShape> second(new cShape());
    mOutfit->SkinShape(skeleton, skeleton, first, 7, "top", false);
    mOutfit->SkinShape(skeleton, skeleton, second, 8, "bottom", false);
    cISkinExtension* top = nKJSceneGraph::NextSkin(skeleton, "top", nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Type(), 7U);
    ASSERT_EQ(top->NumBindings(), 1U);
    EXPECT_EQ(top->ShapeBinding(0), static_cast<cIShape*>(first));
    EXPECT_EQ(nKJSceneGraph::FindFirstShapeRef(skeleton)->NumShapes(), 2U);

    cKJAutoRefCount<cShape> third(new cShape());
    mOutfit->SkinShape(skeleton, skeleton, third, 7, "top2", true);
    EXPECT_EQ(nKJSceneGraph::NextSkin(skeleton, "top", nullptr), nullptr);
    EXPECT_NE(nKJSceneGraph::NextSkin(skeleton, "top2", nullptr), nullptr);
    EXPECT_NE(nKJSceneGraph::NextSkin(skeleton, "bottom", nullptr), nullptr);
    EXPECT_EQ(nKJSceneGraph::FindFirstShapeRef(skeleton)->NumShapes(), 2U);
}

TEST_F(OutfitSkeletons, RemovingASkinStopsAtTheFirstOtherExtension) {
    cKJAutoRefCount<cICompositionTreeNode> skeleton = Empty(0x08, "auskel_cres");
    ASSERT_NE(skeleton, nullptr);
    cKJAutoRefCount<cIResourceNode> resource;
    ASSERT_TRUE(skeleton->QueryInterface(cIResourceNode::kIID, resource.AsPPVoidParam()));
    // The chain is put together front first: "hair", "face", bone data, "body".
    mOutfit->SkinShape(skeleton, nullptr, nullptr, 3, "body", false);
    cKJAutoRefCount<cBoneDataExtension> other(new cBoneDataExtension());
    skeleton->AddExtension(other);
    mOutfit->SkinShape(skeleton, nullptr, nullptr, 9, "face", false);
    mOutfit->SkinShape(skeleton, nullptr, nullptr, 10, "hair", false);

    EXPECT_FALSE(mOutfit->RemoveSkinExtension(resource, cKJString("body")));
    EXPECT_NE(nKJSceneGraph::NextSkin(skeleton, "body", nullptr), nullptr);
    EXPECT_TRUE(mOutfit->RemoveSkinExtension(resource, cKJString("FACE")));
    EXPECT_EQ(nKJSceneGraph::NextSkin(skeleton, "face", nullptr), nullptr);
    EXPECT_FALSE(mOutfit->RemoveSkinExtension(resource, cKJString("face")));
    EXPECT_TRUE(mOutfit->RemoveSkinExtension(resource, cKJString("hair")));
    EXPECT_FALSE(mOutfit->RemoveSkinExtension(nullptr, cKJString("hair")));
}

} // namespace
