// The fat morphs that follow the fitness level, written into the morph-weight entries of a body branch.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "event/VXEventHeader.h"
#include "event/VXSharedAttributes.h"
#include "family/charcore/face/tests/QVFaceSampleSupport.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJMemPtrIterator.h"
#include "scenegraph/core/VXSGCompositionTreeNodeT.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using nVXSceneGraph::cArrayAttributeEntryName;
using nVXSceneGraph::cCompositionTreeNode;
using tWeight = nVXEvent::cScalarEvent<float>;
constexpr uint32_t kMorphWeight = nVXEvent::nAttributes::kMorphWeight.id;

// A body node with morph-weight entries of the names given, noting each value written (entry, weight).
class cMorphNode : public cCompositionTreeNode {
public:
    explicit cMorphNode(std::vector<cArrayAttributeEntryName> names) : mNames(std::move(names)) {}
    // The size reported here is the number of named entries, and the type is the one
    // WriteAttribute casts to. Other attributes go to the base class.
    nVXEvent::cAttributeInfo AttributeInfo(uint32_t attribute) const override {
        if (attribute == kMorphWeight) {
            return nVXEvent::cAttributeInfo(kMorphWeight, "MorphWeight", uint32_t(mNames.size()),
                                            tWeight::kTypeID, nVXEvent::cAttributeInfo::kValue,
                                            nVXEvent::cAttributeInfo::kFlowIn);
        }
        return cCompositionTreeNode::AttributeInfo(attribute);
    }
    tArrayAttributeNameSequence ArrayAttributeNames(uint32_t attribute) const override {
        if (attribute != kMorphWeight) {
            return cCompositionTreeNode::ArrayAttributeNames(attribute);
        }
        constexpr uint32_t stride = sizeof(cArrayAttributeEntryName);
        // The iterators point straight into mNames, which is filled in the constructor and not
        // changed later, so the addresses hold as long as the node does.
        return {new cKJMemPtrIterator<cArrayAttributeEntryName>(mNames.data(), stride),
                new cKJMemPtrIterator<cArrayAttributeEntryName>(mNames.data() + mNames.size(), stride)};
    }
    void WriteAttribute(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& value) override {
        if (attribute == kMorphWeight) {
            // The cast is valid because AttributeInfo announces this value type for the attribute.
            written.emplace_back(index, static_cast<const tWeight&>(value).value);
        }
    }
    std::vector<std::pair<uint32_t, float>> written;

private:
    std::vector<cArrayAttributeEntryName> mNames;
};

// Runs SetupMorphs over a root with two children and compares the exact writes each child
// received.
TEST(QVOutfitMorphs, TheFatMorphsFollowTheFitnessLevel) {
    // The scene graph's classes, the attribute finder among them.
    nQVFaceTest::ChainSceneGraphClasses();
    vx::testing::FakeFrameWork framework;
    ASSERT_TRUE(framework.COM().RealInit());
    // Only level 2 gives full weight. Levels 0 and 1 still write 0, so a morph set earlier is
    // cleared and not just left alone.
    struct Case {
        uint32_t fitness;
        float weight;
    } const cases[] = {{2, 1.0F}, {0, 0.0F}, {1, 0.0F}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fitness);
        cKJAutoRefCount<cCompositionTreeNode> root(new cCompositionTreeNode());
        cKJAutoRefCount<cMorphNode> body(
            new cMorphNode({{"face", "smile"}, {"topmorphs", "fattop"}, {"botmorphs", "fatbot"}}));
        // Shares the group name "topmorphs" but has no fat entry, so a match on the group alone
        // would show up as a write here.
        cKJAutoRefCount<cMorphNode> other(
            new cMorphNode(std::vector<cArrayAttributeEntryName>{{"topmorphs", "thin"}}));
        root->AddChild(body);
        root->AddChild(other);
        cKJAutoRefCount<nQVMKRCore::cQVKivoOutfitData> outfit(new nQVMKRCore::cQVKivoOutfitData());
        outfit->SetFitnessLevel(c.fitness);
        outfit->SetupMorphs(root);
        // Entry 0, the smile, must not be touched: level 2 gives exactly (1, 1.0) and (2, 1.0), in
        // entry order.
        EXPECT_EQ(body->written, (std::vector<std::pair<uint32_t, float>>{{1, c.weight}, {2, c.weight}}));
        EXPECT_TRUE(other->written.empty());
    }
    // A null root is accepted and does nothing.
    nQVMKRCore::cQVKivoOutfitData().SetupMorphs(nullptr);
    // The nodes and outfits live inside the loop, so their references are gone before the
    // shutdown.
    framework.COM().RealShutdown();
}

} // namespace
