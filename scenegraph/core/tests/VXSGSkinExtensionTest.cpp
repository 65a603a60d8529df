/*
 * Exercises a skin extension through its interface: identity and class-table row, material
 * overrides, shape bindings, bound extensions, and what a stored block or a clone keeps. The
 * fixture's Block and Read run WriteTo and ReadFrom as callbacks of a harness resource, so one
 * skin can be written and another filled from the bytes. Overrides turns the indexed accessors
 * into a list of pairs, which lets one expectation check content, order and count together.
 * Ownership is checked by comparing reference counts around the calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGSkinExtension.h"
#include "scenegraph/core/VXSGTagExtension.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/core/tests/VXSGRefNodeTestSupport.h"
#include "testing/VXRefBalance.h"

namespace {

using namespace nVXSGBlockTest;
using nVXSceneGraph::cIExtension;
using nVXSceneGraph::cISkinExtension;
using nVXSceneGraph::cSkinExtension;
using nVXSGRefNodeTest::cTestShapeRefNode;

using tOverrides = std::vector<std::pair<std::string, std::string>>;

// Both names must be non-null for each index below NumOverrides, because a std::string can't be
// built from null; null is what the accessors answer past the end.
tOverrides Overrides(const cISkinExtension& skin) {
    tOverrides all;
    for (uint32_t i = 0; i < skin.NumOverrides(); ++i) {
        all.emplace_back(skin.NameMaterialOverride(i), skin.SubsetNameOverride(i));
    }
    return all;
}

cKJAutoRefCount<cSkinExtension> NewSkin() {
    return cKJAutoRefCount<cSkinExtension>(new cSkinExtension());
}

class VXSGSkinExtension : public nVXSGRecordTest::cRecordFixture {
protected:
    // gtest calls only the most derived SetUp, so the base version has to be called by hand, here
    // ahead of the string pool call.
    void SetUp() override {
        cRecordFixture::SetUp();
        UseProcessStringPool();
    }
    // The callback keeps a reference to the extension, not a copy. That holds because the resource
    // is local and the bytes are complete when this returns.
    static tBytes Block(const cIVXPersistSerializable2& extension) {
        cKJAutoRefCount<cHarnessResource> resource(new cHarnessResource());
        resource->mWrite = [&extension](cIVXPersistWriter* writer) { return extension.WriteTo(writer); };
        return WrittenBlocks(resource);
    }
    // The object is filled in place, so state that ReadFrom doesn't touch survives the read; the
    // binding test below depends on this.
    static bool Read(const tBytes& block, cIVXPersistSerializable2& into) {
        cKJAutoRefCount<cHarnessResource> resource(new cHarnessResource());
        resource->mRead = [&into](cIVXPersistReader* reader) { return into.ReadFrom(reader); };
        return ReadBlocks(resource, block);
    }
};

TEST_F(VXSGSkinExtension, IsTheSkinOfItsIdsAndRow) {
    auto skin = NewSkin();
    EXPECT_STREQ(skin->ExtensionName(), "skin");
    EXPECT_STREQ(skin->Name(), "");
    EXPECT_EQ(skin->Type(), 0u);
    EXPECT_TRUE(skin->Supports(0x3CA0E8AB));
    EXPECT_TRUE(skin->Supports(cIExtension::kIID));
    EXPECT_FALSE(skin->Supports(nVXSceneGraph::cTagExtension::kCLSID));
    void* out = nullptr;
    // A null out pointer is refused even though the id is supported.
    EXPECT_FALSE(skin->QueryInterface(0x3CA0E8AB, nullptr));
    ASSERT_TRUE(skin->QueryInterface(0x3CA0E8AB, &out));
    // The answer is compared with the address of the cISkinExtension part, since a base subobject
    // may lie at another address than the object itself.
    EXPECT_EQ(out, static_cast<cISkinExtension*>(skin.operator->()));
    // A successful query hands out a reference, and a raw pointer won't give it back by itself.
    static_cast<cISkinExtension*>(out)->Release();
    const cVXPersistTypeInfo info = skin->TypeInfo();
    EXPECT_STREQ(info.name->Data(), "cSkinExtension");
    EXPECT_EQ(info.typeId, 0xFCA0E8B3u);
    EXPECT_EQ(info.version, 1u);

    EXPECT_EQ(VXCOM_nVXSceneGraph_cSkinExtensionCLSID(), 0xFCA0E8B3u);
    bool listed = false;
    // The expectations inside the loop run only for a matching entry, so without the listed flag a
    // missing row would pass unnoticed.
    for (const nVXSceneGraph::tClassEntry& entry : nVXSceneGraph::CoreClasses()) {
        if (entry.clsid == 0xFCA0E8B3) {
            listed = true;
            EXPECT_EQ(entry.row, 35u);
            EXPECT_TRUE(entry.persisted);
            cKJAutoRefCount<cIVXUnknown> made(entry.create());
            EXPECT_NE(made, nullptr);
        }
    }
    EXPECT_TRUE(listed);
}

TEST_F(VXSGSkinExtension, OverridesAreFoldedAndOnePerSubset) {
    auto skin = NewSkin();
    EXPECT_TRUE(skin->OverrideMaterial("Red", "Arms"));
    // Subsets are matched after folding: "Arms" and "arms" are one key, so blue takes the place of
    // red instead of becoming a second entry.
    EXPECT_TRUE(skin->OverrideMaterial("Blue", "arms"));
    EXPECT_EQ(Overrides(*skin), (tOverrides{{"blue", "arms"}}));
    // Another subset is appended at the end.
    EXPECT_TRUE(skin->OverrideMaterial("Green", "LEGS"));
    EXPECT_EQ(Overrides(*skin), (tOverrides{{"blue", "arms"}, {"green", "legs"}}));
    // A null material records nothing.
    EXPECT_FALSE(skin->OverrideMaterial(nullptr, "arms"));
    // The refused call neither adds an entry nor drops the one already there for arms.
    EXPECT_EQ(skin->NumOverrides(), 2u);
    // Past the end: null.
    EXPECT_EQ(skin->NameMaterialOverride(2), nullptr);
    EXPECT_EQ(skin->SubsetNameOverride(7), nullptr);
}

TEST_F(VXSGSkinExtension, ANullSubsetReplacesEveryOverrideWithOne) {
    auto skin = NewSkin();
    skin->OverrideMaterial("a", "one");
    skin->OverrideMaterial("b", "two");
    skin->OverrideMaterial("c", "three");
    ASSERT_EQ(skin->NumOverrides(), 3u);
    // A null subset stands for the whole skin: the entries for one, two and three give way to a
    // single one, whose material name is folded as usual.
    EXPECT_TRUE(skin->OverrideMaterial("Skin_Base", nullptr));
    EXPECT_EQ(Overrides(*skin), (tOverrides{{"skin_base", ""}}));
}

TEST_F(VXSGSkinExtension, BindingsHoldReferencesAndTheSameNodeMayBeBoundTwice) {
    cKJAutoRefCount<cTestShapeRefNode> node(new cTestShapeRefNode());
    nVXSceneGraph::cIShapeRefNode* asShapeRef = node;
    // The count is taken while the test already holds the node, so later values read as this
    // baseline plus one per binding.
    const uint32_t before = vx::testing::CurrentRefs(asShapeRef);
    auto skin = NewSkin();
    skin->AddBinding(asShapeRef, nullptr);
    skin->AddBinding(asShapeRef, nullptr);
    EXPECT_EQ(skin->NumBindings(), 2u);
    EXPECT_EQ(skin->ShapeRefBinding(0), asShapeRef);
    EXPECT_EQ(skin->ShapeRefBinding(1), asShapeRef);
    // Index 1 is valid, so this null is the shape passed to AddBinding and not an out-of-range
    // answer.
    EXPECT_EQ(skin->ShapeBinding(1), nullptr);
    EXPECT_EQ(vx::testing::CurrentRefs(asShapeRef), before + 2);
    const cISkinExtension& constSkin = *skin;
    EXPECT_EQ(constSkin.ShapeRefBinding(1), asShapeRef);

    // Out of range: nothing.
    skin->RemoveBinding(2);
    skin->UpdateShapeBinding(5, nullptr);
    EXPECT_EQ(skin->ShapeRefBinding(2), nullptr);
    EXPECT_EQ(skin->NumBindings(), 2u);

    // Removal goes by index, not by node: the equal binding at index 1 stays and moves to 0, and
    // just one of the two references is given back.
    skin->RemoveBinding(0);
    EXPECT_EQ(skin->NumBindings(), 1u);
    EXPECT_EQ(vx::testing::CurrentRefs(asShapeRef), before + 1);
    // Dropping the last reference destroys the skin, which must release the binding it still has.
    skin = nullptr;
    EXPECT_EQ(vx::testing::CurrentRefs(asShapeRef), before);
}

TEST_F(VXSGSkinExtension, BoundExtensionsAreHeldInOrder) {
    auto skin = NewSkin();
    cKJAutoRefCount<nVXSceneGraph::cTagExtension> a(new nVXSceneGraph::cTagExtension());
    cKJAutoRefCount<nVXSceneGraph::cTagExtension> b(new nVXSceneGraph::cTagExtension());
    cIExtension* asA = a;
    cIExtension* asB = b;
    skin->AddBoundExtension(asA);
    skin->AddBoundExtension(asB);
    skin->AddBoundExtension(nullptr);
    ASSERT_EQ(skin->NumBoundExtensions(), 2u);
    EXPECT_EQ(skin->BoundExtension(0), asA);
    EXPECT_EQ(skin->BoundExtension(1), asB);
    EXPECT_EQ(skin->BoundExtension(2), nullptr);
    // One reference belongs to the local variable and one to the skin; the ignored null and the
    // lookups add none.
    EXPECT_EQ(vx::testing::CurrentRefs(asA), 2u);
    skin->RemoveBoundExtension(9);
    // Index 9 above changed nothing, while removing index 0 moves b down into its place.
    skin->RemoveBoundExtension(0);
    EXPECT_EQ(skin->BoundExtension(0), asB);
    EXPECT_EQ(vx::testing::CurrentRefs(asA), 1u);
}

TEST_F(VXSGSkinExtension, ABlockKeepsNameAndTypeOnlyAndACloneHasNoBindings) {
    cKJAutoRefCount<cTestShapeRefNode> node(new cTestShapeRefNode());
    auto skin = NewSkin();
    skin->SetName("Top_Shirt");
    skin->SetType(7);
    skin->AddBinding(node, nullptr);
    skin->OverrideMaterial("red", "arms");

    auto read = NewSkin();
    // The reader gets a binding of its own first, so that a read which cleared bindings would
    // show.
    read->AddBinding(node, nullptr);
    ASSERT_TRUE(Read(Block(*skin), *read));
    EXPECT_STREQ(read->Name(), "Top_Shirt");
    EXPECT_EQ(read->Type(), 7u);
    // Reading touches no binding: the one the reader had stays, none came from the block.
    EXPECT_EQ(read->NumBindings(), 1u);
    EXPECT_EQ(read->NumOverrides(), 0u);

    // A reader that starts empty shows the other half: the binding of the written skin doesn't
    // travel in the block.
    auto fresh = NewSkin();
    ASSERT_TRUE(Read(Block(*skin), *fresh));
    EXPECT_EQ(fresh->NumBindings(), 0u);

    cKJAutoRefCount<cIExtension> clone(skin->Clone());
    auto* clonedSkin = dynamic_cast<cISkinExtension*>(clone.operator->());
    ASSERT_NE(clonedSkin, nullptr);
    EXPECT_STREQ(clonedSkin->Name(), "Top_Shirt");
    EXPECT_EQ(clonedSkin->Type(), 7u);
    // The source has a binding and an override at this point, so these zeros show that Clone
    // leaves them behind while name and type are copied.
    EXPECT_EQ(clonedSkin->NumBindings(), 0u);
    EXPECT_EQ(clonedSkin->NumOverrides(), 0u);
    EXPECT_EQ(clonedSkin->NumBoundExtensions(), 0u);
    EXPECT_EQ(clone->ExtensionOwner(), nullptr);
}

} // namespace
