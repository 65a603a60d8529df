#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

#include "scenegraph/core/VXSGQueries.h"
#include "scenegraph/core/VXSGRenderFrame.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/tests/VXSGShapeRefNodeTestSupport.h"

namespace {

using namespace nVXSGShapeRefTest;
using nVXCompGeom::cOrthogonalTransform;
using nVXSGGeometryTest::cBlockBytes;
using nVXSGRecordTest::tBytes;
using tVector3 = nVXNumerics::cVector3f;

// The first six ids name attributes that the tests read, write or count on the node. The last two
// are notifications that a held shape sends to make the node lay out its data again.
constexpr uint32_t kMorphWeight = 0x69C7EB40;
constexpr uint32_t kMaterialFloat1 = 0x09F5FDB0;
constexpr uint32_t kMaterialFloat2 = 0x09F5FDB6;
constexpr uint32_t kMaterialFloat3 = 0x09F5FDBC;
constexpr uint32_t kMaterialFloat4 = 0x09F5FDC0;
constexpr uint32_t kShapeColor = 0x8C798726;
constexpr uint32_t kPartCountUpdated = 0xEDF79966;
constexpr uint32_t kMaterialBindingsUpdated = 0x3D44B140;

using VXSGShapeRefNode = cShapeRefFixture;

// The body starts at -7, a value no test expects. A read that leaves the body untouched therefore
// shows up as -7, so an expected 0 proves that the node wrote the zero itself.
float ReadFloat(const cShapeRefNode* node, uint32_t attribute, uint32_t index) {
    nVXEvent::cScalarEventFloat body(-7.0f);
    node->ReadAttribute(&body, attribute, index);
    return body.value;
}

} // namespace

// ---- Shapes, bounds and the display list ------------------------------------------------------------

TEST_F(VXSGShapeRefNode, ClassTableRowAndIdentity) {
    // Without this flag the loop would pass silently if the table had no row for the class id.
    bool found = false;
    for (const nVXSceneGraph::tClassEntry& row : nVXSceneGraph::GeometryClasses()) {
        if (row.clsid == 0x65245517) {
            found = true;
            EXPECT_EQ(row.row, 9u);
            EXPECT_TRUE(row.persisted);
        }
    }
    EXPECT_TRUE(found);
    cKJAutoRefCount<cShapeRefNode> node = NewNode();
    EXPECT_TRUE(node->Supports(nVXSceneGraph::cIShapeRefNode::kIID));
    EXPECT_TRUE(node->TestMaskBit(nVXSceneGraph::cICompositionTreeNode::kShapeRefNodeMaskBit));
    EXPECT_EQ(node->TypeInfo().typeId, 0x65245517u);
    EXPECT_EQ(node->TypeInfo().version, 21u);
    // A new node starts with the full count of ten renders before its pose check.
    EXPECT_EQ(node->ImplPart().mPoseCountdown, 10u);
    EXPECT_EQ(node->ImplPart().mShapeColor[3], 255u);
}

TEST_F(VXSGShapeRefNode, WithoutShapesNothingIsAddedTheBoundIsZeroAndNothingIsHit) {
    cKJAutoRefCount<cShapeRefNode> node = NewNode();
    node->SetTransform(cOrthogonalTransform(tVector3(1.0f, 2.0f, 3.0f), nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(0, 0, 0, 1))));
    nVXSceneGraph::cRenderQueryContext context;
    node->AddSelfToDisplayList(context, 0);
    EXPECT_TRUE(mList->renderables.empty());
    const nVXCompGeom::cBoundingBox box = node->NodeBoundingBox();
    // The box collapses to the point the node was moved to: minimum and maximum are both (1, 2,
    // 3), hence k + 1. The bound has zero size but still follows the transform.
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(box.Minimum()[k], static_cast<float>(k + 1));
        EXPECT_FLOAT_EQ(box.Maximum()[k], static_cast<float>(k + 1));
    }
    float best = 100.0f;
    // The ray runs along z through x = 1, y = 2, so it passes exactly through the collapsed box at
    // z = 3. It must still miss, and the best distance must stay at 100.
    cKJAutoRefCount<nVXCompGeom::cIRay3> ray = Ray(nVXCompGeom::cPoint(1, 2, -5), nVXCompGeom::cDirection(0, 0, 1));
    EXPECT_FALSE(node->NearerIntersection(&best, *ray));
    EXPECT_FLOAT_EQ(best, 100.0f);
}

TEST_F(VXSGShapeRefNode, InfiniteExtentIsAddedOutsideTheFrustum) {
    cKJAutoRefCount<cShapeRefNode> node = NewNode();
    cKJAutoRefCount<cStandInShape> shape = NewShape();
    node->AddShape(shape);
    node->SetTransform(cOrthogonalTransform(tVector3(100.0f, 0.0f, 0.0f), nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(0, 0, 0, 1))));
    nVXSceneGraph::cRenderQueryContext context;
    // Six planes that keep |x| <= 1 and |y|, |z| <= 1 (outward normals).
    const float planes[6][4] = {{0, -1, 0, -1}, {0, 1, 0, -1}, {-1, 0, 0, -1}, {1, 0, 0, -1}, {0, 0, 1, -1}, {0, 0, -1, -1}};
    for (int i = 0; i < 6; ++i) {
        // A point is outside when the plane's dot product plus its fourth value is positive. The
        // shape spans -1 to 1 and sits at x = 100, so its nearest side gives 99 - 1 = 98 against
        // the plane {1, 0, 0, -1}, and the node is culled.
        context.frustum[i] = nVXNumerics::cVector4f(planes[i][0], planes[i][1], planes[i][2], planes[i][3]);
    }
    node->AddSelfToDisplayList(context, 0);
    EXPECT_TRUE(mList->renderables.empty());
    // Flag 0x0100 marks the extent as infinite, which makes the node skip the frustum test that
    // has just rejected it.
    node->SetGeomDisplayListFlags(0x0100);
    EXPECT_TRUE(node->InfiniteSpatialExtent());
    node->AddSelfToDisplayList(context, 0);
    ASSERT_EQ(mList->renderables.size(), 1u);
    // The recorded box runs from -1 to 1 although the node sits at x = 100, so the list receives
    // the box in the node's own space, before the transform.
    EXPECT_FLOAT_EQ(mList->renderables[0].box.Minimum()[0], -1.0f);
    EXPECT_FLOAT_EQ(mList->renderables[0].box.Maximum()[0], 1.0f);
    // Inside the frustum it is added without the flag too.
    node->SetGeomDisplayListFlags(0);
    node->SetTransform(cOrthogonalTransform());
    // The entry added under the flag must go first, or the final count of 1 would not show that
    // the plain add worked.
    mList->renderables.clear();
    nVXSceneGraph::cRenderQueryContext wide;
    for (int i = 0; i < 6; ++i) {
        // With -10 as the fourth value the planes lie ten units out, so the box from -1 to 1 is
        // well inside the frustum.
        wide.frustum[i] = nVXNumerics::cVector4f(planes[i][0], planes[i][1], planes[i][2], -10.0f);
    }
    node->AddSelfToDisplayList(wide, 0);
    EXPECT_EQ(mList->renderables.size(), 1u);
}

TEST_F(VXSGShapeRefNode, PartIndicesFollowTheShapes) {
    cKJAutoRefCount<cShapeRefNode> node = NewNode();
    cKJAutoRefCount<cStandInShape> shape = NewShape();
    // 0xFFFFFFFF stands for a part without a material. Such a part still takes an index.
    shape->SetParts({0xFFFFFFFF, 0xFFFFFFFF});
    node->AddShape(shape);
    ASSERT_EQ(node->ImplPart().mShapeInfos.size(), 1u);
    EXPECT_EQ(node->ImplPart().mShapeInfos[0].count, 2u);
    // The list hands out index ranges in sequence. Two parts take 1 and 2, the regrown range of
    // three takes 3 to 5, and the second holding of the shape takes 6 to 8. The log checks below
    // follow from these numbers.
    EXPECT_EQ(node->ImplPart().mShapeInfos[0].handle, 1u);
    EXPECT_EQ(mList->log, (std::vector<std::string>{"realloc 0 0 2"}));

    shape->SetParts({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    mList->log.clear();
    shape->SendNotification(kPartCountUpdated, 0, nVXEvent::cNullEvent());
    // The log shows the new range being requested with the old handle and both counts, then the
    // old range being released. A handle kept from before the notification is stale afterwards.
    EXPECT_EQ(mList->log, (std::vector<std::string>{"realloc 1 2 3", "free 1 2"}));
    EXPECT_EQ(node->ImplPart().mShapeInfos[0].count, 3u);

    // The same shape twice is held twice.
    node->AddShape(shape);
    EXPECT_EQ(node->NumShapes(), 2u);
    EXPECT_EQ(node->ImplPart().mShapeInfos.size(), 2u);
    mList->log.clear();
    node->RemoveShape(shape);
    EXPECT_EQ(node->NumShapes(), 1u);
    // Removing a shape held twice drops its first entry, with handle 3, and leaves the later one
    // in place. The second removal then frees handle 6.
    EXPECT_EQ(mList->log.front(), "free 3 3");
    mList->log.clear();
    node->RemoveShape(shape);
    EXPECT_EQ(node->NumShapes(), 0u);
    EXPECT_EQ(mList->log.front(), "free 6 3");
    // A shape the node does not hold changes nothing.
    mList->log.clear();
    node->RemoveShape(shape);
    EXPECT_TRUE(mList->log.empty());
}

TEST_F(VXSGShapeRefNode, ElementsHandEachShapeItsCursorsAndHandle) {
    // The material has one single-float value, so the value section holds just one slice, starting
    // at its first byte.
    Materials().materials[3] = MakeAttributes("m", {1});
    cKJAutoRefCount<cShapeRefNode> node = NewNode();
    cKJAutoRefCount<cStandInShape> a = NewShape();
    cKJAutoRefCount<cStandInShape> b = NewShape();
    a->SetParts({3, 0xFFFFFFFF});
    a->channels = {{"g", "x"}};
    b->SetParts({3});
    b->channels = {{"g", "y"}, {"g", "z"}};
    node->AddShape(a);
    node->AddShape(b);
    node->AddElementsToDisplayList(nVXSceneGraph::cRenderQueryContext(), 0);
    const cShapeRefNodeImpl& impl = node->ImplPart();
    ASSERT_EQ(a->calls.size(), 1u);
    ASSERT_EQ(b->calls.size(), 1u);
    EXPECT_EQ(a->calls[0].partData, impl.PartEntries());
    // The part entries of the shapes lie end to end in one array. The first shape has two parts,
    // so the second shape's cursor starts at entry 2.
    EXPECT_EQ(b->calls[0].partData, impl.PartEntries() + 2);
    EXPECT_EQ(a->calls[0].weights, impl.mMorphWeights.data());
    // The weights are packed the same way: one channel in the first shape puts the second shape's
    // cursor at index 1. A wrong step here would make a shape read its neighbour's weights.
    EXPECT_EQ(b->calls[0].weights, impl.mMorphWeights.data() + 1);
    EXPECT_EQ(a->calls[0].firstPartIndex, impl.mShapeInfos[0].handle);
    EXPECT_EQ(b->calls[0].firstPartIndex, impl.mShapeInfos[1].handle);
    // The part entries are pointers the display list reads: 8-byte aligned.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(impl.PartEntries()) % 8, 0u);
    EXPECT_EQ(impl.PartEntries()[0], impl.ValueSection());
    // A part without a material gets a null entry instead of being left out, so entry positions
    // still match part positions.
    EXPECT_EQ(impl.PartEntries()[1], nullptr);
    EXPECT_EQ(impl.PartEntries()[2], impl.ValueSection());
}

TEST_F(VXSGShapeRefNode, TheTenthRenderAfterAnUpdateRunsThePoseCheckOnce) {
    cKJAutoRefCount<cShapeRefNode> node = NewNode();
    cKJAutoRefCount<cStandInShape> shape = NewShape();
    // Two inverse poses make the node reserve two bone transforms in its block.
    shape->inversePoses = {cOrthogonalTransform(), cOrthogonalTransform()};
    node->AddShape(shape);
    ASSERT_EQ(node->ImplPart().BoneCount(), 2u);
    // Bring the cached data up to date: bones at the identity match the identity pose.
    (void)node->NodeBoundingBox();
    // The update sets flag 0x0010 without comparing poses. The flag stays on until the delayed
    // check finds that bones and poses agree.
    EXPECT_EQ(node->GeomDisplayListFlags() & 0x0010, 0x0010);
    // The countdown starts at 10, so nine renders must leave the flag as it was. The tenth render,
    // after the loop, does the comparison and clears it.
    for (int i = 0; i < 9; ++i) {
        node->AddElementsToDisplayList(nVXSceneGraph::cRenderQueryContext(), 0);
        EXPECT_EQ(node->GeomDisplayListFlags() & 0x0010, 0x0010) << i;
    }
    node->AddElementsToDisplayList(nVXSceneGraph::cRenderQueryContext(), 0);
    EXPECT_EQ(node->GeomDisplayListFlags() & 0x0010, 0);
    // The value 11 lies above the starting count and marks the check as done. Further renders then
    // leave the flag alone until another update starts the count again.
    EXPECT_EQ(node->ImplPart().mPoseCountdown, 11u);
    // A bone that moved away from its pose sets the flag at the next check, and only then.
    node->ImplPart().BoneTransforms()[1].Translation() = tVector3(5.0f, 0.0f, 0.0f);
    // Twenty renders are twice the countdown, so a check that repeated itself would have noticed
    // the moved bone and set the flag.
    for (int i = 0; i < 20; ++i) {
        node->AddElementsToDisplayList(nVXSceneGraph::cRenderQueryContext(), 0);
    }
    EXPECT_EQ(node->GeomDisplayListFlags() & 0x0010, 0);
    // This update restarts the countdown, which is what lets the next ten renders reach a check
    // again.
    node->ImplPart().ImplUpdateCachedSpatialData(node, cOrthogonalTransform(), nullptr, 0);
    // The bone is moved after the update, so the check finds it displaced whatever the update did
    // to the bone transforms.
    node->ImplPart().BoneTransforms()[1].Translation() = tVector3(5.0f, 0.0f, 0.0f);
    for (int i = 0; i < 10; ++i) {
        node->AddElementsToDisplayList(nVXSceneGraph::cRenderQueryContext(), 0);
    }
    EXPECT_EQ(node->GeomDisplayListFlags() & 0x0010, 0x0010);
}

TEST_F(VXSGShapeRefNode, ThePoseCheckStopsAtTheBlocksBoneCount) {
    // A shape with more pose transforms than the block is not read past it.
    cKJAutoRefCount<cShapeRefNode> node = NewNode();
    cKJAutoRefCount<cStandInShape> shape = NewShape();
    shape->inversePoses = {cOrthogonalTransform(), cOrthogonalTransform()};
    node->AddShape(shape);
    // The shape grows to 40 poses without telling the node, so the block still has room for two
    // bones. A comparison driven by the shape's own count would run past the end of the bone
    // section.
    shape->inversePoses.assign(40, cOrthogonalTransform());
    (void)node->NodeBoundingBox();
    for (int i = 0; i < 10; ++i) {
        node->AddElementsToDisplayList(nVXSceneGraph::cRenderQueryContext(), 0);
    }
    // The flag is cleared because the two bones the block does hold match their poses. The 38
    // surplus poses do not count as a mismatch.
    EXPECT_EQ(node->GeomDisplayListFlags() & 0x0010, 0);
}

// ---- Blocks ---------------------------------------------------------------------------------------------------

namespace {

// The block of a node without shapes at version 21, cut before the weight count; the tail is the test's.
tBytes BlockHead(uint32_t version, const tBytes& written) {
    // The input has to come from a node without shapes. With shapes, the last 12 bytes would no
    // longer be exactly the three words that are cut off here.
    tBytes bytes = written;
    // The type info: the class name (1 + 13 bytes), the type id, the version.
    const uint32_t at = 1 + 13 + 4;
    // The version sits at byte 1 + 13 + 4 = 18. This depends on the class name having 13
    // characters, and another length would make the copy overwrite the wrong bytes. Byte 18 is not
    // a multiple of four, so the word is copied bytewise.
    std::memcpy(bytes.data() + at, &version, 4);
    // The tail of a node without shapes: weight count, value size, colour.
    bytes.resize(bytes.size() - 12);
    return bytes;
}

} // namespace

TEST_F(VXSGShapeRefNode, OlderBlocksAndMismatchedSectionsAreRead) {
    cKJAutoRefCount<cShapeRefNode> plain = NewNode();
    const tBytes written = NodeBlock(plain);
    // The lambda hides the function of the same name, so the leading colons are needed to reach
    // the function from inside it.
    const auto BlockHead = [&written](uint32_t version) { return ::BlockHead(version, written); };
    // Version 19: no colour word, white.
    {
        cBlockBytes tail;
        tail.bytes = BlockHead(19);
        // The two words are a weight count of 0 and a value size of 0. The block ends there, as
        // this version stores no colour.
        tail.Word(0).Word(0);
        cKJAutoRefCount<cShapeRefNode> node = NewNode();
        // The changed channel shows that the read leaves the colour alone instead of setting it to
        // white. The fresh node below is white because it was created that way.
        node->ImplPart().mShapeColor[0] = 7;
        ASSERT_TRUE(ReadInto(node, tail.bytes));
        EXPECT_EQ(node->ImplPart().mShapeColor[0], 7u);
        cKJAutoRefCount<cShapeRefNode> fresh = NewNode();
        ASSERT_TRUE(ReadInto(fresh, tail.bytes));
        for (uint8_t channel : fresh->ImplPart().mShapeColor) {
            EXPECT_EQ(channel, 255u);
        }
    }
    // Version 20: stored weights of another count are skipped, no names follow, the colour word is read.
    {
        cBlockBytes tail;
        tail.bytes = BlockHead(20);
        // The tail holds a count of 2, two weights, a value size of 0 and the colour. The node has
        // no channels, so both weights must be stepped over exactly, or the colour would be taken
        // from the wrong word.
        tail.Word(2).Float(0.5f).Float(0.25f).Word(0).Word(0x11223344);
        cKJAutoRefCount<cShapeRefNode> node = NewNode();
        ASSERT_TRUE(ReadInto(node, tail.bytes));
        // The highest byte of the colour word goes to channel 0 and the lowest to channel 3, so
        // 0x11223344 gives 0x11 first and 0x44 last.
        EXPECT_EQ(node->ImplPart().mShapeColor[0], 0x11u);
        EXPECT_EQ(node->ImplPart().mShapeColor[3], 0x44u);
        EXPECT_TRUE(node->ImplPart().mMorphWeights.empty());
    }
    // Version 21: the names follow the weights; a value section of another size is skipped.
    {
        cBlockBytes tail;
        tail.bytes = BlockHead(21);
        // One weight and its name are followed by a value size of 8 and two words that fill those
        // 8 bytes. The node has no value section to match them, so the reader must pass over all 8
        // to find the colour.
        tail.Word(1).Float(0.5f).Text("g::c").Word(8).Word(1).Word(2).Word(0x01020304);
        cKJAutoRefCount<cShapeRefNode> node = NewNode();
        ASSERT_TRUE(ReadInto(node, tail.bytes));
        EXPECT_EQ(node->ImplPart().mShapeColor[0], 1u);
        EXPECT_EQ(node->ImplPart().mShapeColor[3], 4u);
        // Stored values do not create a block. The block comes from the shapes the node holds, and
        // here there are none.
        EXPECT_EQ(node->ImplPart().AttributeBlock(), nullptr);
    }
}

// Weight counts the record cannot hold (one whose skip of four bytes per weight wraps to 4 bytes in 32
// bits), with the names of version 21 after them: the read ends where the record does, in either kind
// of package record, instead of skipping the wrong amount or reading names for minutes.
TEST_F(VXSGShapeRefNode, AWeightCountTheRecordCannotHoldEndsTheRead) {
    cKJAutoRefCount<cShapeRefNode> plain = NewNode();
    const tBytes written = NodeBlock(plain);
    // The two paddings lead to the two kinds of record. The filler does not compress, so packing
    // cannot shrink the longer record back to a short one.
    for (const size_t padding : {size_t{0}, size_t{600}}) {
        for (const uint32_t version : {20u, 21u}) {
            // Four bytes per weight make 0x40000001 * 4 = 0x100000004, which is 4 in 32 bits, and
            // 0xFFFFFFFF * 4 becomes 0xFFFFFFFC.
            for (const uint32_t count : {0xFFFFFFFFu, 0x40000001u}) {
                SCOPED_TRACE("version " + std::to_string(version) + ", padding " + std::to_string(padding) +
                             ", count " + std::to_string(count));
                cBlockBytes tail;
                tail.bytes = BlockHead(version, written);
                // A skip wrapped to 4 bytes would step over exactly this one float and land on the
                // name, so the damaged record would look well formed at first. The read must fail
                // on the count itself.
                tail.Word(count).Float(0.5f).Text("g::c");
                const tBytes filler = Incompressible(padding);
                tail.bytes.insert(tail.bytes.end(), filler.begin(), filler.end());
                cKJAutoRefCount<cShapeRefNode> node = NewNode();
                const auto start = std::chrono::steady_clock::now();
                EXPECT_FALSE(ReadIntoFromPackage(node, tail.bytes));
                // The time limit catches a reader that does fail in the end, but only after trying
                // to read billions of names.
                EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
            }
        }
    }
}

TEST_F(VXSGShapeRefNode, MatchingWeightsAndValuesAreReadBack) {
    // The material has one single float and one four-float value, so the value section covers two
    // types with a gap between them.
    Materials().materials[2] = MakeAttributes("m", {1, 0, 0, 1});
    cKJAutoRefCount<cShapeRefNode> node = NewNode();
    cKJAutoRefCount<cStandInShape> shape = NewShape();
    shape->SetParts({2});
    shape->channels = {{"g", "a"}, {"g", "b"}};
    node->AddShape(shape);
    // Both weights differ from the 0 that new channels start with, so they cannot reappear merely
    // because the shape is added again.
    node->ImplPart().mMorphWeights = {0.25f, 0.5f};
    nVXEvent::cScalarEventFloat value(9.0f);
    node->WriteAttribute(kMaterialFloat1, 0, value);
    node->ImplPart().mShapeColor[1] = 3;
    const tBytes block = NodeBlock(node);
    // The stored form ends: count 2, weights, names "g::a" "g::b", value size, values, colour.
    ASSERT_GT(block.size(), 20u);

    // A node holding the same shape reads the stored weights and values into its own arrays, skipping
    // the shape reference (written as an object reference).
    cKJAutoRefCount<cShapeRefNode> copy = NewNode();
    copy->AddShape(shape);
    cShapeRefNodeImpl& impl = copy->ImplPart();
    ASSERT_EQ(impl.ValueSize(), node->ImplPart().ValueSize());
    // The second node holds the same shape but still reads the material's default of 1. The 9
    // written above belongs to the first node alone.
    EXPECT_FLOAT_EQ(ReadFloat(copy, kMaterialFloat1, 0), 1.0f);
    // Read only this node's own tail (after the shape count and reference) by cloning instead.
    cKJAutoRefCount<nVXSceneGraph::cIShapeRefNode> clone;
    node->Clone(0, nVXSceneGraph::cIShapeRefNode::kIID, clone.AsPPVoidParam(), nullptr);
    ASSERT_NE(clone, nullptr);
    auto* cloned = static_cast<cShapeRefNode*>(clone.operator->());
    // The checked values 9, 0.5 and 3 differ from the defaults 1, 0 and 255. A clone that only
    // rebuilt its data from the shape would fail here.
    EXPECT_FLOAT_EQ(ReadFloat(cloned, kMaterialFloat1, 0), 9.0f);
    EXPECT_FLOAT_EQ(ReadFloat(cloned, kMorphWeight, 1), 0.5f);
    EXPECT_EQ(cloned->ImplPart().mShapeColor[1], 3u);
    EXPECT_EQ(cloned->NumShapes(), 1u);
}

// ---- Attributes --------------------------------------------------------------------------------

TEST_F(VXSGShapeRefNode, ParkedWeightsComeBackAndDuplicateNamesStartAtZero) {
    cKJAutoRefCount<cShapeRefNode> node = NewNode();
    cKJAutoRefCount<cStandInShape> shape = NewShape();
    shape->channels = {{"face", "smile"}};
    node->AddShape(shape);
    ASSERT_EQ(node->AttributeInfo(kMorphWeight).count, 1u);
    node->WriteAttribute(kMorphWeight, 0, nVXEvent::cScalarEventFloat(0.75f));
    // Removing the shape drops its weight from the array, but the node keeps the value under the
    // group and channel names so that a later add can find it.
    node->RemoveShape(shape);
    EXPECT_EQ(node->AttributeInfo(kMorphWeight).count, 0u);
    EXPECT_FLOAT_EQ(ReadFloat(node, kMorphWeight, 0), 0.0f);
    node->AddShape(shape);
    EXPECT_FLOAT_EQ(ReadFloat(node, kMorphWeight, 0), 0.75f);

    // This second shape has the same group and channel names while the first is still held. It
    // gets a slot of its own starting at 0, and the 0.75 stays with index 0.
    cKJAutoRefCount<cStandInShape> second = NewShape();
    second->channels = {{"face", "smile"}};
    node->AddShape(second);
    EXPECT_EQ(node->AttributeInfo(kMorphWeight).count, 2u);
    EXPECT_FLOAT_EQ(ReadFloat(node, kMorphWeight, 0), 0.75f);
    EXPECT_FLOAT_EQ(ReadFloat(node, kMorphWeight, 1), 0.0f);
}

TEST_F(VXSGShapeRefNode, TheChannelCountSaturatesAndTheCursorsStayRight) {
    // 300 channels give the count 255, and every channel stays in the vectors.
    cKJAutoRefCount<cShapeRefNode> node = NewNode();
    cKJAutoRefCount<cStandInShape> a = NewShape();
    cKJAutoRefCount<cStandInShape> b = NewShape();
    // Two shapes of 200 channels make 400 weights. The reported count stops at 255, while the
    // array keeps its full length.
    for (int i = 0; i < 200; ++i) {
        a->channels.emplace_back("a", std::to_string(i));
        b->channels.emplace_back("b", std::to_string(i));
    }
    node->AddShape(a);
    node->AddShape(b);
    EXPECT_EQ(node->AttributeInfo(kMorphWeight).count, 255u);
    EXPECT_EQ(node->ImplPart().mMorphWeights.size(), 400u);
    node->AddElementsToDisplayList(nVXSceneGraph::cRenderQueryContext(), 0);
    ASSERT_EQ(b->calls.size(), 1u);
    // The second cursor must come from the real array positions. One worked out from the capped
    // count would go wrong as soon as a shape starts beyond 255.
    EXPECT_EQ(b->calls[0].weights, node->ImplPart().mMorphWeights.data() + 200);
    // Writes at or past the count are ignored and read 0.
    node->WriteAttribute(kMorphWeight, 255, nVXEvent::cScalarEventFloat(1.0f));
    // The array has an element 255, so it is the reported count that limits access: 254 is the
    // last index that can be written or read.
    EXPECT_FLOAT_EQ(ReadFloat(node, kMorphWeight, 255), 0.0f);
}

TEST_F(VXSGShapeRefNode, ShapeColourWritesRoundAndClamp) {
    cKJAutoRefCount<cShapeRefNode> node = NewNode();
    node->WriteAttribute(kShapeColor, 0, nVXEvent::cVector4fEvent(nVXNumerics::cVector4f(1.0f, 0.5f, 0.0f, 2.0f)));
    // This points into the node's own array, so the later checks see the current bytes without
    // fetching them again.
    const uint8_t* colour = node->ImplPart().mShapeColor;
    EXPECT_EQ(colour[0], 255u);
    // 0.5 * 255 = 127.5, which rounds up to 128. The 2.0 in the last channel is clamped to 1 and
    // stored as 255.
    EXPECT_EQ(colour[1], 128u);
    EXPECT_EQ(colour[2], 0u);
    EXPECT_EQ(colour[3], 255u);
    nVXEvent::cVector4fEvent read;
    node->ReadAttribute(&read, kShapeColor, 0);
    EXPECT_FLOAT_EQ(read.value[0], 1.0f);
    // The colour is kept in bytes, so the value read back is 128 / 255, about 0.502, and not the
    // 0.5 that was written.
    EXPECT_FLOAT_EQ(read.value[1], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(read.value[2], 0.0f);
    EXPECT_FLOAT_EQ(read.value[3], 1.0f);
    node->WriteAttribute(kShapeColor, 1, nVXEvent::cVector4fEvent(nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 0.0f)));
    // The colour is a single element, so index 1 lies outside it and the black written there must
    // not reach the stored bytes.
    EXPECT_EQ(colour[0], 255u);
    // A body of another type is ignored.
    node->WriteAttribute(kShapeColor, 0, nVXEvent::cScalarEventFloat(0.0f));
    EXPECT_EQ(colour[0], 255u);
    EXPECT_EQ(node->AttributeInfo(kShapeColor).count, 1u);
}

TEST_F(VXSGShapeRefNode, MorphWeightWritesKeepTheMorphFlag) {
    cKJAutoRefCount<cShapeRefNode> node = NewNode();
    cKJAutoRefCount<cStandInShape> shape = NewShape();
    shape->channels = {{"g", "a"}, {"g", "b"}};
    node->AddShape(shape);
    node->WriteAttribute(kMorphWeight, 1, nVXEvent::cScalarEventFloat(0.5f));
    // Flag 0x0020 says that some weight is large enough to matter. The writes below place the
    // limit between 0.0005 and 0.002.
    EXPECT_EQ(node->GeomDisplayListFlags() & 0x0020, 0x0020);
    node->WriteAttribute(kMorphWeight, 1, nVXEvent::cScalarEventFloat(0.0005f));
    // Weight 0 is still 0 and weight 1 is now too small, so nothing is left to morph and the flag
    // goes off. It depends on the whole set of weights, not just on the last write.
    EXPECT_EQ(node->GeomDisplayListFlags() & 0x0020, 0);
    node->WriteAttribute(kMorphWeight, 0, nVXEvent::cScalarEventFloat(0.002f));
    EXPECT_EQ(node->GeomDisplayListFlags() & 0x0020, 0x0020);
    // A vector body is ignored.
    node->WriteAttribute(kMorphWeight, 0, nVXEvent::cVector2fEvent(nVXNumerics::cVector2f(0.0f, 0.0f)));
    EXPECT_FLOAT_EQ(ReadFloat(node, kMorphWeight, 0), 0.002f);
}

TEST_F(VXSGShapeRefNode, MaterialValueChangesBeyondTheToleranceStampTheFrame) {
    Materials().materials[1] = MakeAttributes("m", {0, 0, 1});
    cKJAutoRefCount<cShapeRefNode> node = NewNode();
    cKJAutoRefCount<cStandInShape> shape = NewShape();
    shape->SetParts({1});
    node->AddShape(shape);
    ASSERT_EQ(node->AttributeInfo(kMaterialFloat3).count, 1u);
    nVXEvent::cVector3fEvent read;
    node->ReadAttribute(&read, kMaterialFloat3, 0);
    // The default carries the number of floats in the type, so a three-float value starts at 3.
    // The first write below repeats that in two components and changes the third.
    EXPECT_FLOAT_EQ(read.value[2], 3.0f);

    // A static local can be used by the lambda without a capture, so changing it later changes the
    // frame number the node sees.
    static uint32_t sFrame = 0;
    nVXSceneGraph::SetFrameNumberSource([] { return sFrame; });
    sFrame = 5;
    node->WriteAttribute(kMaterialFloat3, 0, nVXEvent::cVector3fEvent(nVXNumerics::cVector3f(3.0f, 3.0f, 3.001f)));
    EXPECT_EQ(node->LastModifiedFrame(), 5u);
    sFrame = 6;
    // Floats near 3 are about 2.4e-7 apart, so adding 1e-11 gives 3.001 again and the write equals
    // the stored value. The frame stamp must stay at 5 although the current frame is 6.
    node->WriteAttribute(kMaterialFloat3, 0,
                         nVXEvent::cVector3fEvent(nVXNumerics::cVector3f(3.0f, 3.0f, 3.001f + 1e-11f)));
    EXPECT_EQ(node->LastModifiedFrame(), 5u);
    node->ReadAttribute(&read, kMaterialFloat3, 0);
    EXPECT_FLOAT_EQ(read.value[2], 3.001f);
    // Settled: an index past the table is ignored and reads 0.
    node->WriteAttribute(kMaterialFloat3, 1, nVXEvent::cVector3fEvent(nVXNumerics::cVector3f(1.0f, 1.0f, 1.0f)));
    node->ReadAttribute(&read, kMaterialFloat3, 1);
    EXPECT_FLOAT_EQ(read.value[0], 0.0f);
    // The frame source is set through a free function and outlives this node, so it has to be
    // reset or later tests would read this test's counter.
    nVXSceneGraph::SetFrameNumberSource(nullptr);
}

TEST_F(VXSGShapeRefNode, ShapesOfOneMaterialShareOneSlice) {
    Materials().materials[4] = MakeAttributes("shared", {2});
    cKJAutoRefCount<cShapeRefNode> node = NewNode();
    cKJAutoRefCount<cStandInShape> a = NewShape();
    cKJAutoRefCount<cStandInShape> b = NewShape();
    a->SetParts({4, 4});
    b->SetParts({4});
    node->AddShape(a);
    node->AddShape(b);
    // Three parts use the material, yet the count is its own two values and not 3 * 2 = 6, because
    // parts with the same material share the storage.
    EXPECT_EQ(node->AttributeInfo(kMaterialFloat1).count, 2u);
    node->WriteAttribute(kMaterialFloat1, 1, nVXEvent::cScalarEventFloat(42.0f));
    const cShapeRefNodeImpl& impl = node->ImplPart();
    ASSERT_EQ(impl.PartCount(), 3u);
    for (uint32_t p = 0; p < 3; ++p) {
        const auto* slice = static_cast<const uint8_t*>(impl.PartEntries()[p]);
        ASSERT_EQ(slice, impl.ValueSection());
        float stored = 0.0f;
        // The offset of element 1 of the single-float type is measured from the start of the
        // slice. Reading at that offset through every part entry shows that one write reached all
        // three parts.
        const uint32_t offset = static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(impl.ValueSlot(0, 1)) - slice);
        std::memcpy(&stored, slice + offset, 4);
        EXPECT_FLOAT_EQ(stored, 42.0f);
    }
}

TEST_F(VXSGShapeRefNode, WithoutOverridesOrBonesThereIsNoBlock) {
    Materials().materials[5] = MakeAttributes("empty", {});
    cKJAutoRefCount<cShapeRefNode> node = NewNode();
    cKJAutoRefCount<cStandInShape> plain = NewShape();
    // The first part has a material without any values and the second has no material at all.
    // Neither gives the node something to store.
    plain->SetParts({5, 0xFFFFFFFF});
    EXPECT_EQ(AttributeInfosUpdatedDuring(node, [&] { node->AddShape(plain); }), 0);
    EXPECT_EQ(node->ImplPart().AttributeBlock(), nullptr);
    EXPECT_EQ(node->AttributeInfo(kMaterialFloat2).count, 0u);

    cKJAutoRefCount<cStandInShape> boned = NewShape();
    // One bone is enough to require a block, even though no part brings a material value.
    boned->inversePoses = {cOrthogonalTransform()};
    EXPECT_GT(AttributeInfosUpdatedDuring(node, [&] { node->AddShape(boned); }), 0);
    EXPECT_NE(node->ImplPart().AttributeBlock(), nullptr);
    // The rebuild announced before the removal still finds the bones; the one after it frees the block, and
    // both say so; a rebuild without a block says nothing.
    EXPECT_EQ(AttributeInfosUpdatedDuring(node, [&] { node->RemoveShape(boned); }), 2);
    EXPECT_EQ(AttributeInfosUpdatedDuring(node, [&] { node->RemoveShape(plain); }), 0);
    EXPECT_EQ(node->ImplPart().AttributeBlock(), nullptr);
}

TEST_F(VXSGShapeRefNode, TheBlockFollowsRebindingsAndEveryShapeChangePutsTheDefaultsBack) {
    Materials().materials[12] = MakeAttributes("one", {1});
    Materials().materials[13] = MakeAttributes("two", {2});
    cKJAutoRefCount<cShapeRefNode> node = NewNode();
    cKJAutoRefCount<cStandInShape> a = NewShape();
    cKJAutoRefCount<cStandInShape> b = NewShape();
    a->SetParts({12});
    b->SetParts({0xFFFFFFFF});
    // These bones keep the block in existence after the other shape is removed further down, and
    // give the test a bone count to compare.
    b->inversePoses = {cOrthogonalTransform(), cOrthogonalTransform()};
    node->AddShape(a);
    node->AddShape(b);
    EXPECT_EQ(node->AttributeInfo(kMaterialFloat1).count, 1u);

    // A held shape that rebinds and says so is laid out with its new material.
    a->SetParts({13});
    // The shape has already changed its parts, but the node goes by what it laid out earlier. This
    // notification is what makes it ask again.
    a->SendNotification(kMaterialBindingsUpdated, 0, nVXSceneGraph::cMaterialBindingsUpdated(false));
    ASSERT_EQ(node->AttributeInfo(kMaterialFloat1).count, 2u);
    // Defaults rise by ten with the index within a type: element 0 of the single floats is 1 and
    // element 1 is 11.
    EXPECT_FLOAT_EQ(ReadFloat(node, kMaterialFloat1, 1), 11.0f);

    // Written values go back to the defaults when a shape comes or goes; both steps of each are told, and
    // the layout and the bones stay.
    cKJAutoRefCount<cStandInShape> c = NewShape();
    node->WriteAttribute(kMaterialFloat1, 1, nVXEvent::cScalarEventFloat(42.0f));
    EXPECT_EQ(AttributeInfosUpdatedDuring(node, [&] { node->AddShape(c); }), 2);
    EXPECT_FLOAT_EQ(ReadFloat(node, kMaterialFloat1, 1), 11.0f);
    // Adding the shape has reset the value, so 42 is written again and checked. Otherwise the 11
    // after the removal could simply be left over from the add.
    node->WriteAttribute(kMaterialFloat1, 1, nVXEvent::cScalarEventFloat(42.0f));
    EXPECT_FLOAT_EQ(ReadFloat(node, kMaterialFloat1, 1), 42.0f);
    EXPECT_EQ(AttributeInfosUpdatedDuring(node, [&] { node->RemoveShape(c); }), 2);
    EXPECT_FLOAT_EQ(ReadFloat(node, kMaterialFloat1, 1), 11.0f);
    EXPECT_EQ(node->ImplPart().BoneCount(), 2u);
    // The first two shapes have one part each, so two part entries remain once the third shape is
    // gone.
    EXPECT_EQ(node->ImplPart().PartCount(), 2u);

    // A shape rebound while out of the node is asked again when it comes back.
    node->RemoveShape(a);
    EXPECT_EQ(node->AttributeInfo(kMaterialFloat1).count, 0u);
    // No notification is sent here, as the node does not hold the shape at this point. The new
    // material has to be picked up by the add itself.
    a->SetParts({12});
    node->AddShape(a);
    EXPECT_EQ(node->AttributeInfo(kMaterialFloat1).count, 1u);
    EXPECT_FLOAT_EQ(ReadFloat(node, kMaterialFloat1, 0), 1.0f);
}

TEST_F(VXSGShapeRefNode, ArrayAttributeNamesMatchTheCounts) {
    Materials().materials[6] = MakeAttributes("first", {1, 2});
    Materials().materials[7] = MakeAttributes("second", {0, 1});
    cKJAutoRefCount<cShapeRefNode> node = NewNode();
    cKJAutoRefCount<cStandInShape> a = NewShape();
    cKJAutoRefCount<cStandInShape> b = NewShape();
    a->SetParts({6, 7});
    // The second shape lists the same materials in reverse order. Names must follow the order in
    // which materials are first met, without repeats, to stay in step with the value indices.
    b->SetParts({7, 6});
    node->AddShape(a);
    node->AddShape(b);
    // The texts live as long as an iterator over them does.
    const auto colourNames = node->ArrayAttributeNames(kShapeColor);
    const auto colour = vx::testing::Elements(colourNames);
    ASSERT_EQ(colour.size(), 1u);
    EXPECT_STREQ(colour[0].first, "shapeRefGroup");
    EXPECT_STREQ(colour[0].second, "shapeColor");
    const auto float2Names = node->ArrayAttributeNames(kMaterialFloat2);
    const auto names = vx::testing::Elements(float2Names);
    EXPECT_EQ(names.size(), node->AttributeInfo(kMaterialFloat2).count);
    // The first material brings two values of this type and the second brings one, so 2 + 1 = 3,
    // although each material is used by two parts.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_STREQ(names[0].first, "first");
    EXPECT_STREQ(names[0].second, "a0");
    EXPECT_STREQ(names[1].second, "a1");
    EXPECT_STREQ(names[2].first, "second");
    // Element 2 of MaterialFloat2 is the second material's default (2 + 0).
    nVXEvent::cVector2fEvent read;
    node->ReadAttribute(&read, kMaterialFloat2, 2);
    EXPECT_FLOAT_EQ(read.value[0], 2.0f);
    node->ReadAttribute(&read, kMaterialFloat2, 1);
    // Index 1 is the first material's second value, with the default 2 + 10 = 12. This ties the
    // name at position 1 to the value at the same index.
    EXPECT_FLOAT_EQ(read.value[0], 12.0f);
    // The names come from a temporary here, which is fine because just the empty result is checked
    // and no text is read from it.
    const auto names4 = vx::testing::Elements(node->ArrayAttributeNames(kMaterialFloat4));
    EXPECT_TRUE(names4.empty());
    // The iterator's own operations.
    auto sequence = node->ArrayAttributeNames(kMaterialFloat2);
    // Looking at an element by index does not move the iterator: advancing by 2 afterwards still
    // lands on the same element. One step back from there is index 1, named "a1".
    EXPECT_STREQ(sequence.Element(2).first, "second");
    sequence.Advance(2);
    EXPECT_STREQ(sequence.Current().first, "second");
    sequence.Prev();
    EXPECT_STREQ(sequence.Current().second, "a1");
}

TEST_F(VXSGShapeRefNode, TheBlockSizeFollowsTheFormula) {
    const uint32_t none[4] = {0, 0, 0, 0};
    // An empty layout still needs its 72-byte header, but has none of the 4-byte extras that come
    // with the bone, part and type sections.
    EXPECT_EQ(cShapeRefNodeImpl::BlockSize(0, 0, 0, none), 72u);
    for (uint32_t bones : {0u, 3u, 60u}) {
        for (uint32_t types = 1; types <= 4; ++types) {
            std::vector<uint32_t> counts(4, 0);
            for (uint32_t t = 0; t < types; ++t) {
                // The counts differ per type, 1, 2, 3 and 4 when all four are used, so mixing up
                // two types changes the sizes.
                counts[t] = t + 1;
            }
            Materials().materials[9] = MakeAttributes("m", counts);
            cKJAutoRefCount<cShapeRefNode> node = NewNode();
            cKJAutoRefCount<cStandInShape> shape = NewShape();
            // Two parts share the material and the third has none. The values are therefore
            // counted once, while the part section still needs three pointers.
            shape->SetParts({9, 9, 0xFFFFFFFF});
            shape->inversePoses.assign(bones, cOrthogonalTransform());
            node->AddShape(shape);
            const cShapeRefNodeImpl& impl = node->ImplPart();
            uint32_t valueBytes = 0;
            // Example with 3 bones and 2 types: the header takes 72, the bones 4 + 84 = 88, the
            // parts 4 + 24 = 28, the type tables 8 + 12 = 20 and the values 4 + 16 = 20, which
            // makes 228 bytes.
            uint32_t expected = 72 + (bones > 0 ? 4 + 28 * bones : 0) + 4 + 8 * 3;
            for (uint32_t t = 0; t < types; ++t) {
                valueBytes += counts[t] * 4 * (t + 1);
                expected += 4 + 4 * counts[t];
            }
            expected += valueBytes;
            // This stops the test before the header is read through a null block.
            ASSERT_NE(impl.AttributeBlock(), nullptr);
            EXPECT_EQ(impl.HeaderWord(0), expected) << bones << " " << types;
            EXPECT_EQ(impl.ValueSize(), valueBytes);
            EXPECT_EQ(impl.BoneCount(), bones);
            // Offsets, not addresses: the sections follow the header in their stored order.
            const uint8_t* base = impl.AttributeBlock();
            // The values start right behind the bones, or right behind the header when there are
            // none. With 3 bones that is 72 + 88 = 160.
            const uint32_t valueAt = 72 + (bones > 0 ? 4 + 28 * bones : 0);
            EXPECT_EQ(impl.ValueSection() - base, valueAt);
            // Header word 4 holds the address just behind the values, so for 3 bones and 2 types
            // it is 160 + 20 = 180 bytes from the start.
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(impl.HeaderWord(4)) - base, valueAt + valueBytes);
            if (bones > 0) {
                EXPECT_EQ(reinterpret_cast<const uint8_t*>(impl.HeaderWord(1)) - base, 72);
            } else {
                // An absent section is stored as 0 and not as the address where it would have
                // started, so code reading the header has to test for 0 first.
                EXPECT_EQ(impl.HeaderWord(1), 0u);
            }
            for (uint32_t t = 0; t < 4; ++t) {
                EXPECT_EQ(impl.TypeCount(t), counts[t]);
                // Both sides are truth values: a type's table address is 0 exactly when the type
                // has no values.
                EXPECT_EQ(impl.HeaderWord(5 + t) == 0, counts[t] == 0);
            }
            // The type tables hold byte offsets into the value section, in the material's layout.
            const nVXSceneGraph::tMaterialAttributeInfo first =
                Materials().materials[9]->MaterialAttributeInfo(0u, cShapeRefNodeImpl::kTypeIDs[types - 1]);
            // The highest type in use is checked because the values of the lower types lie beside
            // it in the section. With a single material its slice starts at 0, so the material's
            // own offset is also the offset in the section.
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(impl.ValueSlot(types - 1, 0)) - impl.ValueSection(), first.offset);
        }
    }
}
