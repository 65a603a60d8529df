// The outfit data's skeletons over the sample installation's body skeletons.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "family/charcore/face/tests/QVFaceSampleSupport.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSGBoneDataExtension.h"
#include "scenegraph/core/VXSGResourceNode.h"
#include "scenegraph/core/VXSGSkinExtension.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "text/KJString.h"

namespace {

using namespace nQVMKRCore;
using namespace nVXSceneGraph;

// Checks how cQVKivoOutfitData copies, dresses, strips and saves skeletons, using the sample
// installation's stored ones. Tests get a fresh copy through Empty, which first gives the outfit
// an age and a skeleton key, and then change that copy with SkinShape, AddShapeToSkeleton or
// RemoveSkinExtension. Results are read back from the copy itself: its bone data, its chain of
// skin extensions and its first shape-reference node. The last test hands several dressed copies
// to SaveSkeletons and looks for the records in a new package.
class OutfitSkeletons : public nQVFaceTest::SampleFace {
protected:
    void SetUp() override {
        SampleFace::SetUp();
        mOutfit = new cQVKivoOutfitData();
    }
    void TearDown() override {
        // The outfit is released before the base fixture takes down the persistence system it
        // loads from.
        mOutfit = nullptr;
        SampleFace::TearDown();
    }

    static cVXPersistResourceKey KeyOf(const char* name) {
        cVXPersistResourceKey key;
        nKJSceneGraph::CreateKeyFromName(&key, name, 0, nullptr);
        return key;
    }

    // Both the age and the key have to be set before the copy is made, since the age decides the
    // stretch axis. They stay set on mOutfit afterwards. The result is null when the skeleton
    // cannot be found.
    cKJAutoRefCount<cICompositionTreeNode> Empty(uint32_t age, const char* skeleton) {
        mOutfit->SetAge(age);
        mOutfit->SetSkeletonKey(KeyOf(skeleton));
        cKJAutoRefCount<cICompositionTreeNode> copy;
        mOutfit->CreateEmptySkeleton(copy.AsPPTypeParam());
        return copy;
    }

    // Gives -1 for a missing bone or one without bone data, so that neither can pass for the valid
    // axis 0.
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
    // The key is the teen's but the age is 0x08, so axis 0 also shows that the stretch follows the
    // age and not the skeleton's name.
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(StretchAxis(again, "l_upperarm"), 0);
}

// The shape is put on the skeleton held by the persistence system before the copy is made. The
// copy must then hold no shape while its source still counts one, so the stripping may touch only
// the copy.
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
    // The shape-reference node has to survive the stripping, because the shapes worn later are
    // added to it. Only its list of shapes is emptied.
    ASSERT_NE(shapes, nullptr);
    EXPECT_EQ(shapes->NumShapes(), 0U);
    EXPECT_EQ(nKJSceneGraph::NextSkin(copy, nullptr), nullptr);
    EXPECT_EQ(nKJSceneGraph::FindFirstShapeRef(loaded)->NumShapes(), 1U);
}

TEST_F(OutfitSkeletons, AMissingSkeletonGivesNoCopy) {
    EXPECT_EQ(Empty(0x08, "noskel_cres"), nullptr);
    // There is no result to compare here: the call only has to return when it is given no
    // skeleton.
    mOutfit->ResetSkeleton(nullptr);
}

TEST_F(OutfitSkeletons, SkinShapeBindsTheShapeAndCanReplaceSkinsOfItsType) {
    cKJAutoRefCount<cICompositionTreeNode> skeleton = Empty(0x08, "auskel_cres");
    ASSERT_NE(skeleton, nullptr);
    cKJAutoRefCount<cShape> first(new cShape());
    cKJAutoRefCount<cShape> second(new cShape());
    // With the last argument false, skins already on the skeleton are kept, so after two calls the
    // node holds two shapes, one for each skin.
    mOutfit->SkinShape(skeleton, skeleton, first, 7, "top", false);
    mOutfit->SkinShape(skeleton, skeleton, second, 8, "bottom", false);
    cISkinExtension* top = nKJSceneGraph::NextSkin(skeleton, "top", nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Type(), 7U);
    ASSERT_EQ(top->NumBindings(), 1U);
    EXPECT_EQ(top->ShapeBinding(0), static_cast<cIShape*>(first));
    EXPECT_EQ(nKJSceneGraph::FindFirstShapeRef(skeleton)->NumShapes(), 2U);

    cKJAutoRefCount<cShape> third(new cShape());
    // With true, the skins of type 7 go first, together with their shapes: \"top\" is dropped and
    // \"bottom\", of type 8, stays. The shape count runs 2 - 1 + 1 and ends at 2 again.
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
    // No shape node and no shape are passed for these skins, as the test is only about their place
    // in the chain. Each new extension goes to the front, which is why \"body\", added first, ends
    // up behind the bone data.
    mOutfit->SkinShape(skeleton, nullptr, nullptr, 9, "face", false);
    mOutfit->SkinShape(skeleton, nullptr, nullptr, 10, "hair", false);

    // The search meets \"hair\" and \"face\", then the bone data, and ends there, so it reports
    // false although \"body\" is still attached.
    EXPECT_FALSE(mOutfit->RemoveSkinExtension(resource, cKJString("body")));
    EXPECT_NE(nKJSceneGraph::NextSkin(skeleton, "body", nullptr), nullptr);
    // Names are compared without regard to case, so \"FACE\" takes off \"face\". A second request
    // for it finds nothing and gives false.
    EXPECT_TRUE(mOutfit->RemoveSkinExtension(resource, cKJString("FACE")));
    EXPECT_EQ(nKJSceneGraph::NextSkin(skeleton, "face", nullptr), nullptr);
    EXPECT_FALSE(mOutfit->RemoveSkinExtension(resource, cKJString("face")));
    EXPECT_TRUE(mOutfit->RemoveSkinExtension(resource, cKJString("hair")));
    EXPECT_FALSE(mOutfit->RemoveSkinExtension(nullptr, cKJString("hair")));
}

// A skeleton is numbered by its place in the list, and a shape adds its own place after that: the
// second shape of skeleton 0 is age3_01_shpe. Geometry leaves out the shape number for the first
// shape, giving age3_0_gmnd, and puts LOD1 before the suffix for level 1, as in age3_01LOD1_gmnd.
// Two skeletons with three shapes of two levels make 2 + 3 + 6 = 11 records.
TEST_F(OutfitSkeletons, SavedSkeletonsGetRelocatedNamesNumberedByShape) {
    constexpr uint32_t kGroup = 0x7F00D001;
    const std::string folder = mSample.Layout().userDataDir + "SavedKivos/";
    // The package is created inside this folder, so the folder has to exist first. Nothing happens
    // if it is already there.
    std::filesystem::create_directories(folder);
    cKJAutoRefCount<cIVXPersistDBSegment> package;
    ASSERT_TRUE(mSample.Persistence()->CreateGameDataSegment(
        cIVXPersistDBSegment::kIID, package.AsPPVoidParam(), 1, folder.c_str(), "Heads",
        cIQVPersistSystem::kSegmentTypePackage, true));
    cIVXPersistResourceManager* manager = mSample.Persistence()->AsIVXPersistResourceManager();
    tSkeletonList skeletons;
    // Skeleton 0 holds two shapes, skeleton 1 one; each shape has levels of detail 0 and 1.
    for (const std::vector<const char*>& names :
         {std::vector<const char*>{"kvface_neutral_f_shpe", "kvface_neutral_m_shpe"},
          std::vector<const char*>{"kvface_neutral_f_shpe"}}) {
        cKJAutoRefCount<cICompositionTreeNode> copy = Empty(0x08, "auskel_cres");
        ASSERT_NE(copy, nullptr);
        cKJAutoRefCount<cIResourceNode> resource;
        ASSERT_TRUE(copy->QueryInterface(cIResourceNode::kIID, resource.AsPPVoidParam()));
        for (const char* name : names) {
            cKJAutoRefCount<cIShape> shape;
            // The same face shape is used in both skeletons, so a private instance is asked for
            // each time. Each one gets its own level 1 and its own saved name without changing the
            // other.
            ASSERT_TRUE(
                manager->GetPrivateResource(KeyOf(name), cIShape::kIID, shape.AsPPVoidParam(), 0, nullptr));
            // A shape read alone holds level 0; level 1 is put in as a viewer asking for it would.
            const std::string lod1 = std::string("kvfaceLOD1_neutral_") + name[15] + "_gmnd";
            // Index 15 of \"kvface_neutral_f_shpe\" is the \"f\", which makes the name
            // kvfaceLOD1_neutral_f_gmnd. The names in the lists above must keep this layout, or
            // another letter would be picked.
            cKJAutoRefCount<cIGeometryNode> geometry;
            ASSERT_TRUE(manager->GetResource(KeyOf(lod1.c_str()), cIGeometryNode::kIID,
                                             geometry.AsPPVoidParam(), 0, nullptr));
            shape->AddGeometry(geometry, 1);
            mOutfit->AddShapeToSkeleton(resource, shape);
        }
        // The position in this list becomes the skeleton's number in the saved names, so the order
        // of the pushes matters.
        skeletons.push_back(resource);
    }
    EXPECT_TRUE(mOutfit->SaveSkeletons(skeletons, package, "age3", kGroup));
    for (const char* name :
         {"age3_0_cres", "age3_1_cres", "age3_00_shpe", "age3_01_shpe", "age3_10_shpe", "age3_0_gmnd",
          "age3_0LOD1_gmnd", "age3_01_gmnd", "age3_01LOD1_gmnd", "age3_1_gmnd", "age3_1LOD1_gmnd"}) {
        SCOPED_TRACE(name);
        cKJString relocated;
        // The relocated name carries the group, so the key made from it lands in kGroup. That is
        // why the lookup has to go through the same relocation as the save.
        nKJSceneGraph::RelocateName(relocated, name, kGroup, nullptr);
        const cVXPersistResourceKey key = KeyOf(relocated.ToChar());
        EXPECT_EQ(key.group, kGroup);
        EXPECT_TRUE(package->TestForRecord(key));
    }
    // The plain names are not used.
    EXPECT_FALSE(package->TestForRecord(KeyOf("age3_0_cres")));
    // Without a package to write to, the save reports failure.
    EXPECT_FALSE(mOutfit->SaveSkeletons(skeletons, nullptr, "age3", kGroup));
}

} // namespace
