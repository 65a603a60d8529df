/*
 * Tests the functions that add, find, remove and recolour skins on a skeleton, and those that
 * search the tree by tag, bone id or shape reference. Most tests build a small tree from the
 * helpers, call one function and check the nodes, the extension chain and the bindings the skin
 * recorded. The base fixture supplies the string pool, the framework and the class director; the
 * derived one adds a skeleton and a model to copy from. Two orders matter throughout: new
 * extensions and new children go to the front, while shapes and bindings are kept in the order
 * they were added.
 */
#include "scenegraph/util/KJSceneGraphSkins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/KJHash.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSGCompositionTreeNodeT.h"
#include "scenegraph/core/VXSGDataListExtension.h"
#include "scenegraph/core/VXSGResourceNodeClass.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/util/KJSceneGraphQueries.h"
#include "scenegraph/util/tests/KJSceneGraphSkinTestSupport.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXRefBalance.h"

namespace {

using namespace nKJSceneGraphSkinTest;
using nVXSceneGraph::cCompositionTreeNode;
using nVXSceneGraph::cDataListExtension;
using nVXSceneGraph::cICompositionTreeNode;
using nVXSceneGraph::cIDataListExtension;
using nVXSceneGraph::cISkinExtension;
using nVXSceneGraph::cITransformNode;
using nVXSceneGraph::cTransformNode;
using tNames = std::vector<std::string>;

// The default id stands for no id given, and SetBoneID is then not called, so the node keeps the
// id it was constructed with. The tag may be null, which makes an untagged bone.
cKJAutoRefCount<cTransformNode> Bone(const char* tag, uint32_t id = 0x7FFFFFFF) {
    cKJAutoRefCount<cTransformNode> bone(new cTransformNode());
    bone->SetTag(tag);
    if (id != 0x7FFFFFFF) {
        bone->SetBoneID(id);
    }
    return bone;
}

// The names of the node's shapes, in its order, whichever shape-reference class made it.
tNames ShapeNamesOf(cIShapeRefNode* node) {
    // Goes through the node's public iterator, where ShapeNames reads the test class's own list.
    tNames names;
    for (cIShapeRefNode::tShapeSequence shapes = node->Shapes(); !shapes.AtEnd(); shapes.Next()) {
        names.push_back(NameOf(shapes.Current()));
    }
    return names;
}

cKJAutoRefCount<cHoldingShapeRefNode> ShapeRef(const char* tag = nullptr) {
    cKJAutoRefCount<cHoldingShapeRefNode> node(new cHoldingShapeRefNode());
    node->SetTag(tag);
    return node;
}

cKJAutoRefCount<cDataListExtension> List(const char* name) {
    cKJAutoRefCount<cDataListExtension> list(new cDataListExtension());
    list->SetName(name);
    return list;
}

// The names of the node's data lists, front of the chain first.
tNames DataLists(cITransformNode* node) {
    tNames names;
    // Each round searches from the extension after the last list found, and a null start means the
    // front of the chain. When the last list has no successor the loop must end by itself: passing
    // that null on would begin again at the front and never finish.
    for (cIDataListExtension* list = nullptr;;) {
        cIDataListExtension* next = nullptr;
        nVXSceneGraph::cIExtension* start = list != nullptr ? list->NextExtension() : nullptr;
        if ((list != nullptr && start == nullptr) ||
            !node->QIExtension(cIDataListExtension::kIID, reinterpret_cast<void**>(&next), start)) {
            return names;
        }
        // The query added a reference, which is given back at once. The node's chain still holds
        // the list, so the plain pointer stays good for reading the name and for the next step.
        next->Release();
        names.emplace_back(next->Name());
        list = next;
    }
}

float X(const cICompositionTreeNode* node) {
    return node->Transform().Translation()[0];
}

class KJSceneGraphSkins : public ::testing::Test {
protected:
    void SetUp() override {
        ChainSkinTestDirector();
        ASSERT_TRUE(mFramework.COM().RealInit());
    }
    void TearDown() override { mFramework.COM().RealShutdown(); }

    // Declared before the framework, so it is constructed first and destroyed last, and the
    // accessors stay set while the framework is torn down.
    cProcessPoolScope mPool;
    vx::testing::FakeFrameWork mFramework;
};

// The skin extension holds shape-reference nodes and shapes through their core parts, which must start at
// the object's own address.
TEST_F(KJSceneGraphSkins, TheCorePartsOfShapesAndShapeReferencesStartAtTheirAddress) {
    auto node = ShapeRef();
    auto shape = Shape("s");
    cIShapeRefNode* asShapeRef = node;
    cIShape* asShape = shape;
    // Compared as void pointers so that the raw addresses are tested. Comparing the typed pointers
    // would let the compiler convert one to the other and hide an offset between them.
    EXPECT_EQ(static_cast<void*>(static_cast<nVXSceneGraph::cIRenderableNode*>(asShapeRef)),
              static_cast<void*>(asShapeRef));
    EXPECT_EQ(static_cast<void*>(static_cast<nVXSceneGraph::cIReferentNode*>(asShape)),
              static_cast<void*>(asShape));
    cKJAutoRefCount<nVXSceneGraph::cSkinExtension> skin(new nVXSceneGraph::cSkinExtension());
    const uint32_t before = vx::testing::CurrentRefs(asShape);
    skin->AddBinding(asShapeRef, asShape);
    // The binding holds one reference of its own to the shape.
    EXPECT_EQ(vx::testing::CurrentRefs(asShape), before + 1);
    EXPECT_EQ(skin->ShapeBinding(0), asShape);
    auto other = Shape("t");
    skin->UpdateShapeBinding(0, other);
    // Replacing the shape in a binding gives up the reference to the old one, so its count is back
    // where it started.
    EXPECT_EQ(vx::testing::CurrentRefs(asShape), before);
    EXPECT_EQ(NameOf(skin->ShapeBinding(0)), "t");
    skin->UpdateShapeBinding(0, other);
    // Setting the shape that is already bound must leave the count as it was: one reference for
    // the local holder and one for the binding.
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIShape*>(other)), 2u);
}

TEST_F(KJSceneGraphSkins, NextSkinWalksTheSkinsAmongOtherExtensions) {
    auto root = Bone("root", 0);
    EXPECT_EQ(nKJSceneGraph::NextSkin(root, nullptr), nullptr);
    cISkinExtension* top = nKJSceneGraph::CreateInitialSkin(root, "Top", 1, -1);
    // Sits between the two skins, so the chain becomes Bottom, between, Top, and the step from
    // Bottom to Top has to pass over an extension that is no skin.
    root->AddExtension(List("between"));
    cISkinExtension* bottom = nKJSceneGraph::CreateInitialSkin(root, "Bottom", 2, -1);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bottom, nullptr);
    EXPECT_STREQ(top->Name(), "Top");
    EXPECT_EQ(top->Type(), 1u);
    // New extensions go to the front of the chain.
    EXPECT_EQ(nKJSceneGraph::NextSkin(root, nullptr), bottom);
    EXPECT_EQ(nKJSceneGraph::NextSkin(root, bottom), top);
    EXPECT_EQ(nKJSceneGraph::NextSkin(root, top), nullptr);
    // The search by name ignores case. It starts after the skin given, so looking for "top" from
    // Top itself finds nothing, and a null name matches no skin.
    EXPECT_EQ(nKJSceneGraph::NextSkin(root, "TOP", nullptr), top);
    EXPECT_EQ(nKJSceneGraph::NextSkin(root, "top", top), nullptr);
    EXPECT_EQ(nKJSceneGraph::NextSkin(root, nullptr, nullptr), nullptr);
}

TEST_F(KJSceneGraphSkins, AnInitialSkinBindsTheShapesOfBonesThatAreShapeReferences) {
    auto root = Bone("root", 0);
    auto arm = ShapeRef(); // untagged, still a bone of an initial skin
    auto hidden = ShapeRef("hidden");
    auto a = Shape("a");
    auto b = Shape("b");
    auto c = Shape("c");
    arm->AddShape(a);
    arm->AddShape(b);
    hidden->AddShape(c);
    // The skin is created below with mask bit 7, so this node is left out and shape c gets no
    // binding. That leaves two bindings where there would otherwise be three.
    hidden->SetMaskBit(7, true);
    root->AddChild(hidden);
    root->AddChild(arm);
    cISkinExtension* skin = nKJSceneGraph::CreateInitialSkin(root, "body", 4, 7);
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->NumBindings(), 2u);
    // There is one binding per shape, not per node: arm appears in bindings 0 and 1, with its
    // shapes in the order they were added.
    EXPECT_EQ(skin->ShapeRefBinding(0), static_cast<cIShapeRefNode*>(arm));
    EXPECT_EQ(NameOf(skin->ShapeBinding(0)), "a");
    EXPECT_EQ(NameOf(skin->ShapeBinding(1)), "b");
}

TEST_F(KJSceneGraphSkins, AddSkinWithAMissingResourceAddsNothing) {
    cKJAutoRefCount<cVXPersistResourceManager> manager(new cVXPersistResourceManager());
    // The manager is installed but holds no resource, so the lookup by name runs and comes back
    // with nothing.
    ASSERT_TRUE(mFramework.AddSystemService(manager));
    auto root = Bone("root", 0);
    EXPECT_EQ(nKJSceneGraph::AddSkin(root, "nobody_here", nullptr, 1, -1), nullptr);
    // A failed call must leave the root as it was, with neither an empty skin in the chain nor a
    // new child.
    EXPECT_EQ(root->Extensions(), nullptr);
    EXPECT_FALSE(root->HasChildren());
    mFramework.RemoveSystemService(manager);
}

// The skeleton: root (bone 0) with the bones "spine1" (1) and "Spine1" (2). The model: a node tagged
// "Spine1" whose shape-reference child holds two shapes, with dynamics and morph data lists.
class KJSceneGraphAddSkin : public KJSceneGraphSkins {
protected:
    void SetUp() override {
        KJSceneGraphSkins::SetUp();
        root->AddChild(upper);
        root->AddChild(lower);
        model->AddChild(part);
        part->AddChild(partShapes);
        partShapes->AddShape(s1);
        partShapes->AddShape(s2);
        // Each list goes to the front, so the chain on the part ends up as IKTargetMorphDelta,
        // IKTargetMorphBase, qvDynamicsBehavior.s.
        auto dynamics = List("qvDynamicsBehavior.s");
        // The list is meant for skins of type 5. The tests that add a skin of that type expect it
        // on the bones, and the one with type 6 expects it to stay behind.
        dynamics->SetSint32Value("DynamicsBehaviorSkinType", 5);
        // The rest translation is copied to the receiving bone's own transform, where X reads it
        // back as 4.
        dynamics->SetVector3fValue("DynamicsBehaviorRestTrans", nVXNumerics::cVector3f(4.0f, 0.0f, 0.0f));
        part->AddExtension(dynamics);
        auto base = List("IKTargetMorphBase");
        base->SetSint32Value("IKTargetMorphSkinType", 5);
        part->AddExtension(base);
        // The delta list carries no skin type of its own. It is expected to travel with its base,
        // and to stay behind when the base's type does not match.
        part->AddExtension(List("IKTargetMorphDelta"));
    }

    // These members are built after the base fixture's, so the string pool is already in place
    // when the tags are set, and they are released before it goes.
    cKJAutoRefCount<cTransformNode> root = Bone("root", 0);
    cKJAutoRefCount<cTransformNode> lower = Bone("spine1", 1);
    cKJAutoRefCount<cTransformNode> upper = Bone("Spine1", 2);
    cKJAutoRefCount<cCompositionTreeNode> model =
        cKJAutoRefCount<cCompositionTreeNode>(new cCompositionTreeNode());
    // Spelled like upper, but with the bone id of lower.
    cKJAutoRefCount<cTransformNode> part = Bone("Spine1", 1);
    cKJAutoRefCount<cHoldingShapeRefNode> partShapes = ShapeRef();
    cKJAutoRefCount<cTestShape> s1 = Shape("s1");
    cKJAutoRefCount<cTestShape> s2 = Shape("s2");
};

TEST_F(KJSceneGraphAddSkin, ShapesGoToTheBonesOfTheFoldedTagAndDataToBothCases) {
    cISkinExtension* skin = nKJSceneGraph::AddSkin(root, "Shirt", model, 5, -1);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(nKJSceneGraph::NextSkin(root, nullptr), skin);
    EXPECT_STREQ(skin->Name(), "Shirt");
    EXPECT_EQ(skin->Type(), 5u);

    // The lower-case bone received a new shape-reference child with both shapes; "Spine1" none.
    cIShapeRefNode* made = nKJSceneGraph::BoneAsShapeRefOrFirstShapeRefChild(lower);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ShapeNamesOf(made), (tNames{"s1", "s2"}));
    EXPECT_EQ(nKJSceneGraph::BoneAsShapeRefOrFirstShapeRefChild(upper), nullptr);
    ASSERT_EQ(skin->NumBindings(), 2u);
    EXPECT_EQ(skin->ShapeRefBinding(1), made);
    EXPECT_EQ(NameOf(skin->ShapeBinding(1)), "s2");

    // Dynamics and morph data reached both bones, without regard to case.
    for (cTransformNode* bone : {lower.operator->(), upper.operator->()}) {
        SCOPED_TRACE(bone->TagString());
        // The copies stand in the same order as on the model. As new extensions go to the front, a
        // plain front-to-back copy would come out reversed.
        EXPECT_EQ(DataLists(bone),
                  (tNames{"IKTargetMorphDelta", "IKTargetMorphBase", "qvDynamicsBehavior.s"}));
        EXPECT_EQ(X(bone), 4.0f);
    }
    // Six lists were copied, three to each of two bones, but only the two dynamics lists are bound
    // to the skin. This is why the morph lists are still there after the skin is removed below.
    EXPECT_EQ(skin->NumBoundExtensions(), 2u);

    // Removing the skin takes its shapes out and its dynamics off the bones.
    EXPECT_TRUE(nKJSceneGraph::RemoveSkin(skin));
    EXPECT_EQ(nKJSceneGraph::NextSkin(root, nullptr), nullptr);
    EXPECT_TRUE(ShapeNamesOf(made).empty());
    EXPECT_EQ(DataLists(lower), (tNames{"IKTargetMorphDelta", "IKTargetMorphBase"}));
}

TEST_F(KJSceneGraphAddSkin, WithoutASourceTheResourceNodeIsLoadedAndItsSkinTypeWins) {
    cKJAutoRefCount<cVXPersistResourceManager> manager(new cVXPersistResourceManager());
    ASSERT_TRUE(mFramework.AddSystemService(manager));
    cKJAutoRefCount<nVXSceneGraph::cResourceNode> resource(new nVXSceneGraph::cResourceNode());
    // Differs on purpose from the type 1 that is passed to AddSkin below, so the check on the type
    // shows which of the two was used.
    resource->SetSkinType(5);
    resource->AddChild(model);
    cVXPersistResourceKey key;
    // AddSkin is given the plain name "Dress" and has to arrive at the key made from "Dress_cres".
    ASSERT_TRUE(nKJSceneGraph::CreateKeyFromName(&key, "Dress_cres", 0xE519C933, nullptr));
    ASSERT_TRUE(manager->RegisterResource(key, static_cast<cIVXPersistResource*>(resource.operator->())));

    cISkinExtension* skin = nKJSceneGraph::AddSkin(root, "Dress", nullptr, 1, -1);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->Type(), 5u);
    EXPECT_EQ(skin->NumBindings(), 2u);
    // This also depends on the type taken from the resource: the model's dynamics are for type 5,
    // so a skin left at type 1 would have bound none of them.
    EXPECT_EQ(skin->NumBoundExtensions(), 2u);
    // The registration and the service are undone here, in reverse order, before the local holders
    // release the resource and the manager.
    manager->UnregisterResource(key);
    mFramework.RemoveSystemService(manager);
}

TEST_F(KJSceneGraphAddSkin, ASkinOfAnotherTypeTakesNoDynamics) {
    // Type 6 does not match the 5 stored in the model's lists. Shapes are bound whatever the type,
    // so both bindings are still made, while the lists and the rest translation stay behind.
    cISkinExtension* skin = nKJSceneGraph::AddSkin(root, "Shirt", model, 6, -1);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->NumBindings(), 2u);
    EXPECT_TRUE(DataLists(lower).empty());
    EXPECT_EQ(X(lower), 0.0f);
}

TEST_F(KJSceneGraphSkins, RemovingSkinsWithoutOwnerOrByType) {
    // This skin was never added to a node, so there is no chain to take it from and the call
    // reports false, as it does for null.
    cKJAutoRefCount<nVXSceneGraph::cSkinExtension> loose(new nVXSceneGraph::cSkinExtension());
    EXPECT_FALSE(nKJSceneGraph::RemoveSkin(loose));
    EXPECT_FALSE(nKJSceneGraph::RemoveSkin(nullptr));

    auto root = Bone("root", 0);
    nKJSceneGraph::CreateInitialSkin(root, "a", 1, -1);
    nKJSceneGraph::CreateInitialSkin(root, "b", 2, -1);
    nKJSceneGraph::CreateInitialSkin(root, "c", 1, -1);
    // The chain reads c, b, a, with the two skins of type 1 at its ends. The removal has to go on
    // after taking one skin out and also past b, which stays.
    nKJSceneGraph::RemoveSkinByType(root, 1);
    cISkinExtension* left = nKJSceneGraph::NextSkin(root, nullptr);
    ASSERT_NE(left, nullptr);
    EXPECT_STREQ(left->Name(), "b");
    EXPECT_EQ(nKJSceneGraph::NextSkin(root, left), nullptr);
}

TEST_F(KJSceneGraphSkins, TypeThreeSkinsTakeMorphDataOfTypesThreeSevenAndEight) {
    auto target = Bone("root", 0);
    auto model = Bone("model", 0);
    // The source for bone i is made for skin type types[i]. The 9 is the counterexample that a
    // skin of type 3 must not accept.
    const int32_t types[] = {3, 7, 8, 9};
    const char* tags[] = {"a", "b", "c", "d"};
    std::vector<cKJAutoRefCount<cTransformNode>> bones;
    for (int i = 0; i < 4; ++i) {
        auto bone = Bone(tags[i], static_cast<uint32_t>(i + 1));
        target->AddChild(bone);
        bones.push_back(bone);
        // The source has the same tag and id as its target bone, so each list has exactly one
        // place to go.
        auto source = Bone(tags[i], static_cast<uint32_t>(i + 1));
        auto base = List("IKTargetMorphBase");
        base->SetSint32Value("IKTargetMorphSkinType", types[i]);
        source->AddExtension(base);
        model->AddChild(source);
    }
    cKJAutoRefCount<nVXSceneGraph::cFindBonesTraversal> finder(new nVXSceneGraph::cFindBonesTraversal());
    // The finder gathers the bones of the target, and the copy works from what it found, so it has
    // to run before the first copy.
    finder->TraverseOver(target);

    cKJAutoRefCount<nVXSceneGraph::cSkinExtension> three(new nVXSceneGraph::cSkinExtension());
    three->SetType(3);
    EXPECT_TRUE(nKJSceneGraph::CopyDataListExtensions(target, model, {three}, finder, -1));
    EXPECT_EQ(DataLists(bones[0]).size(), 1u);
    EXPECT_EQ(DataLists(bones[1]).size(), 1u);
    EXPECT_EQ(DataLists(bones[2]).size(), 1u);
    EXPECT_TRUE(DataLists(bones[3]).empty());
    // A second copy replaces the lists instead of adding more.
    EXPECT_TRUE(nKJSceneGraph::CopyDataListExtensions(target, model, {three}, finder, -1));
    EXPECT_EQ(DataLists(bones[0]).size(), 1u);

    // Clears what the type 3 skin brought in. Otherwise the lists left on bones 0 and 2 would fail
    // the checks for type 7.
    for (auto& bone : bones) {
        nKJSceneGraph::RemoveDataListsByName(bone, "IKTargetMorphBase");
    }
    cKJAutoRefCount<nVXSceneGraph::cSkinExtension> seven(new nVXSceneGraph::cSkinExtension());
    seven->SetType(7);
    EXPECT_TRUE(nKJSceneGraph::CopyDataListExtensions(target, model, {seven}, finder, -1));
    // The wider match holds for type 3 alone: a skin of type 7 takes the list for 7 and leaves
    // those for 3 and 8.
    EXPECT_TRUE(DataLists(bones[0]).empty());
    EXPECT_EQ(DataLists(bones[1]).size(), 1u);
    EXPECT_TRUE(DataLists(bones[2]).empty());

    // Missing arguments.
    EXPECT_FALSE(nKJSceneGraph::CopyDataListExtensions(target, model, {}, finder, -1));
    // A null model and a null finder are refused in the same way as an empty list of skins.
    EXPECT_FALSE(nKJSceneGraph::CopyDataListExtensions(target, nullptr, {seven}, finder, -1));
    EXPECT_FALSE(nKJSceneGraph::CopyDataListExtensions(target, model, {seven}, nullptr, -1));
}

TEST_F(KJSceneGraphSkins, BoneAdjustmentsMatchTheTagCaseSensitively) {
    auto target = Bone("root", 0);
    auto exact = Bone("Hand", 1);
    auto other = Bone("hand", 2);
    target->AddChild(other);
    target->AddChild(exact);
    auto model = Bone("model", 0);
    auto adjust = List("bone_adjust");
    // The list names its bone in a value, so it can sit on the model's root, whose own tag is
    // "model", and still reach the bone tagged "Hand".
    adjust->SetStringValue("bone_adjust_bone_tag", "Hand");
    adjust->SetVector3fValue("bone_adjust_translation", nVXNumerics::cVector3f(2.0f, 0.0f, 0.0f));
    model->AddExtension(adjust);
    cKJAutoRefCount<nVXSceneGraph::cFindBonesTraversal> finder(new nVXSceneGraph::cFindBonesTraversal());
    finder->TraverseOver(target);
    // No type is set on this skin, and the adjustment is applied all the same.
    cKJAutoRefCount<nVXSceneGraph::cSkinExtension> skin(new nVXSceneGraph::cSkinExtension());
    EXPECT_TRUE(nKJSceneGraph::CopyDataListExtensions(target, model, {skin}, finder, -1));
    // The bone started at 0 and the adjustment is 2. The bone tagged "hand" stays at 0, whereas
    // shapes, dynamics and morph lists are matched without regard to case.
    EXPECT_EQ(X(exact), 2.0f);
    EXPECT_EQ(X(other), 0.0f);
}

TEST_F(KJSceneGraphSkins, OverridingASharedShapeClonesItForThisSkinOnly) {
    auto shared = Shape("shared");
    auto own = Shape("own");
    auto mine = ShapeRef();
    auto theirs = ShapeRef();
    mine->AddShape(shared);
    mine->AddShape(own);
    theirs->AddShape(shared);
    // Two managers make this shape a shared one. The shape named own has only mine, so it can be
    // changed in place.
    ASSERT_EQ(shared->NumReferentNodeManagers(), 2u);
    cKJAutoRefCount<nVXSceneGraph::cSkinExtension> skin(new nVXSceneGraph::cSkinExtension());
    skin->AddBinding(mine, shared);
    skin->AddBinding(mine, own);

    EXPECT_TRUE(nKJSceneGraph::OverrideSkinMaterial(skin, "Red", "Arms"));
    // The list was shared, own. The shared shape is taken out and its clone added at the end,
    // which gives own, shared'.
    EXPECT_EQ(mine->ShapeNames(), (tNames{"own", "shared'"}));
    EXPECT_EQ(theirs->ShapeNames(), (tNames{"shared"}));
    // The original keeps its bindings unchanged, because the other node still shows it.
    EXPECT_TRUE(shared->bindings.empty());
    // The clone moved to the end of the node's list, but in the skin it takes over binding 0, so
    // binding indices stay stable across an override.
    EXPECT_EQ(NameOf(skin->ShapeBinding(0)), "shared'");
    const auto* clone = static_cast<const cTestShape*>(skin->ShapeBinding(0));
    EXPECT_EQ(clone->cloneMode, 1u);
    // The clone copied an empty list from the original and then received this one binding, so the
    // material was set after cloning.
    EXPECT_EQ(clone->bindings, (std::vector<std::pair<std::string, std::string>>{{"Red", "Arms"}}));
    EXPECT_EQ(own->bindings, (std::vector<std::pair<std::string, std::string>>{{"Red", "Arms"}}));
    EXPECT_EQ(skin->NumOverrides(), 1u);
    // The skin records the material name in lower case, while the shapes were given "Red" as it
    // was passed.
    EXPECT_STREQ(skin->NameMaterialOverride(0), "red");

    // The clone is the skin's own now: a null subset binds it in place, for every subset.
    EXPECT_TRUE(nKJSceneGraph::OverrideSkinMaterial(skin, "Blue", nullptr));
    // A second clone would have been named with two marks, so the unchanged name shows that none
    // was made.
    EXPECT_EQ(mine->ShapeNames(), (tNames{"own", "shared'"}));
    // The earlier binding to "Arms" is still in the list, so the new one is looked for at its end.
    EXPECT_EQ(clone->bindings.back(), (std::pair<std::string, std::string>{"Blue", "*"}));
    EXPECT_FALSE(nKJSceneGraph::OverrideSkinMaterial(nullptr, "Blue", nullptr));
}

TEST_F(KJSceneGraphSkins, BoneNamespaceRoots) {
    auto scene = Bone("scene", 0);
    auto spine = Bone("spine", 1);
    auto hand = Bone("hand", 2);
    scene->AddChild(spine);
    spine->AddChild(hand);
    // The search climbs from the hand past the spine, with ids 2 and 1, to the first node of bone
    // id 0. A node that has id 0 itself is its own root.
    EXPECT_EQ(nKJSceneGraph::BoneNamespaceRoot(hand), static_cast<cICompositionTreeNode*>(scene));
    EXPECT_EQ(nKJSceneGraph::BoneNamespaceRoot(scene), static_cast<cICompositionTreeNode*>(scene));
    // A bone-0 node that is a scene node is no namespace root.
    scene->SetMaskBit(cICompositionTreeNode::kSceneNodeMaskBit, true);
    EXPECT_EQ(nKJSceneGraph::BoneNamespaceRoot(hand), nullptr);
    // Leaving the tree: no node of bone id 0 above.
    auto loose = Bone("loose", 3);
    EXPECT_EQ(nKJSceneGraph::BoneNamespaceRoot(loose), nullptr);
    EXPECT_EQ(nKJSceneGraph::BoneNamespaceRoot(static_cast<cICompositionTreeNode*>(nullptr)), nullptr);
}

TEST_F(KJSceneGraphSkins, NamespaceTransformsFillTheSlotsOfItsBones) {
    auto root = Bone("root", 0);
    auto spine = Bone("spine", 1);
    auto hand = Bone("hand", 2);
    // Bone id 0 starts a namespace of its own, so this node and the bone below it do not belong to
    // the one under root.
    auto other = Bone("other", 0);
    auto otherBone = Bone("otherBone", 3);
    // A plain tree node among the bones, with no slot of its own to fill.
    auto plain = cKJAutoRefCount<cCompositionTreeNode>(new cCompositionTreeNode());
    root->AddChild(other);
    root->AddChild(spine);
    spine->AddChild(hand);
    spine->AddChild(plain);
    other->AddChild(otherBone);
    spine->SetTranslation(nVXNumerics::cVector3f(1.0f, 0.0f, 0.0f));
    hand->SetTranslation(nVXNumerics::cVector3f(0.0f, 2.0f, 0.0f));

    nVXCompGeom::cOrthogonalTransform slots[5];
    // A value that no sum in this tree gives, so the last check can tell an untouched slot from
    // one that was written.
    slots[3].Translation() = nVXNumerics::cVector3f(9.0f, 9.0f, 9.0f);
    nVXCompGeom::cOrthogonalTransform start;
    start.Translation() = nVXNumerics::cVector3f(0.0f, 0.0f, 5.0f);
    // Each slot gets the start transform combined with those from the root down to its bone. There
    // are no rotations here, so the translations add up: (0,0,5) for the root, plus (1,0,0) gives
    // (1,0,5) for the spine, plus (0,2,0) gives (1,2,5) for the hand.
    nKJSceneGraph::AccumulateBoneNamespaceTransforms(slots, 3, root, start);
    EXPECT_EQ(slots[0].Translation(), nVXNumerics::cVector3f(0.0f, 0.0f, 5.0f));
    EXPECT_EQ(slots[1].Translation(), nVXNumerics::cVector3f(1.0f, 0.0f, 5.0f));
    EXPECT_EQ(slots[2].Translation(), nVXNumerics::cVector3f(1.0f, 2.0f, 5.0f));
    // The other namespace's bone keeps its slot.
    EXPECT_EQ(slots[3].Translation(), nVXNumerics::cVector3f(9.0f, 9.0f, 9.0f));
}

TEST_F(KJSceneGraphSkins, ShapeReferencesAreFoundLevelByLevel) {
    auto root = Bone("root");
    auto a = Bone("a");
    auto deep = ShapeRef("deep");
    auto near = ShapeRef("near");
    root->AddChild(near);
    root->AddChild(a); // children: a (with deep below), near
    a->AddChild(deep);
    // Going depth first would enter a and return deep. The search finishes the level of the root's
    // children first, so near is found.
    EXPECT_EQ(nKJSceneGraph::FindFirstShapeRef(root), static_cast<cIShapeRefNode*>(near));
    EXPECT_EQ(nKJSceneGraph::FindFirstShapeRef(a), static_cast<cIShapeRefNode*>(deep));
    // The starting node counts too, so a shape reference is its own first result.
    EXPECT_EQ(nKJSceneGraph::FindFirstShapeRef(deep), static_cast<cIShapeRefNode*>(deep));
    EXPECT_EQ(nKJSceneGraph::FindFirstShapeRef(nullptr), nullptr);
    EXPECT_EQ(nKJSceneGraph::BoneAsShapeRefOrFirstShapeRefChild(root), static_cast<cIShapeRefNode*>(near));
    // Only direct children count for a bone.
    auto outer = Bone("outer");
    auto middle = Bone("middle");
    auto inner = ShapeRef("inner");
    outer->AddChild(middle);
    middle->AddChild(inner);
    // The node inner lies two levels down, out of reach for the bone lookup but not for the full
    // search in the next check.
    EXPECT_EQ(nKJSceneGraph::BoneAsShapeRefOrFirstShapeRefChild(outer), nullptr);
    EXPECT_EQ(nKJSceneGraph::FindFirstShapeRef(outer), static_cast<cIShapeRefNode*>(inner));
    EXPECT_EQ(nKJSceneGraph::BoneAsShapeRefOrFirstShapeRefChild(a), static_cast<cIShapeRefNode*>(deep));
    EXPECT_EQ(nKJSceneGraph::BoneAsShapeRefOrFirstShapeRefChild(nullptr), nullptr);
}

TEST_F(KJSceneGraphSkins, TagsAndTagSearches) {
    auto root = Bone("root", 0);
    auto masked = Bone("masked", 1);
    auto hiddenHand = Bone("LeftHand", 2);
    auto group = cKJAutoRefCount<cCompositionTreeNode>(new cCompositionTreeNode());
    // The tag is set later through the function under test.
    auto hand = Bone(nullptr, 3);
    root->AddChild(group);
    root->AddChild(masked); // children: masked, group
    masked->AddChild(hiddenHand);
    // Hides the whole branch from a search with mask bit 7, including hiddenHand, whose own bit is
    // not set.
    masked->SetMaskBit(7, true);
    group->SetTag("lefthand"); // not a transform node
    group->AddChild(hand);
    nKJSceneGraph::SetTag(hand, "LeftHand");
    EXPECT_STREQ(nKJSceneGraph::Tag(hand), "LeftHand");
    // A missing tag is reported as null and not as an empty string.
    EXPECT_EQ(nKJSceneGraph::Tag(Bone(nullptr)), nullptr);

    // With mask 7 the masked branch is skipped. The group has a matching tag but is no transform
    // node, so it is passed over, yet its children are still searched and hand is found.
    EXPECT_EQ(nKJSceneGraph::FindBoneTagInBranch("LEFTHAND", root, 7), static_cast<cITransformNode*>(hand));
    // With -1 no mask bit hides anything. The masked branch comes first among the children, so its
    // bone is found before the one under the group.
    EXPECT_EQ(nKJSceneGraph::FindBoneTagInBranch("LEFTHAND", root, -1),
              static_cast<cITransformNode*>(hiddenHand));
    EXPECT_EQ(nKJSceneGraph::FindBoneTagInBranch("RightHand", root, -1), nullptr);
    EXPECT_EQ(nKJSceneGraph::FindBoneTagInBranch(nullptr, root, -1), nullptr);
    // The hash is taken over the lower-case spelling and still finds the node tagged "LeftHand".
    const uint32_t hash = nKJHash::CRC32("lefthand", true);
    EXPECT_EQ(nKJSceneGraph::FindBoneTagInBranch_DEPRECATED(hash, root, 7),
              static_cast<cITransformNode*>(hand));

    // The found node comes with a reference for the caller.
    const uint32_t before = vx::testing::CurrentRefs(static_cast<cICompositionTreeNode*>(group));
    void* out = nullptr;
    // This search accepts any node that supports the interface asked for, so the group itself is
    // the match and not the bone below it.
    ASSERT_TRUE(nKJSceneGraph::FindTagInBranch("LeftHand", root, 7, cICompositionTreeNode::kIID, &out));
    EXPECT_EQ(out, static_cast<cICompositionTreeNode*>(group));
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cICompositionTreeNode*>(group)), before + 1);
    // Gives back the reference that the search added for the caller.
    static_cast<cICompositionTreeNode*>(out)->Release();
    out = nullptr;
    // The pointer was reset just before, so the last check shows that a failed search leaves no
    // stale result in it.
    EXPECT_FALSE(nKJSceneGraph::FindTagInBranch("nobody", root, 7, cICompositionTreeNode::kIID, &out));
    EXPECT_EQ(out, nullptr);
}

} // namespace
