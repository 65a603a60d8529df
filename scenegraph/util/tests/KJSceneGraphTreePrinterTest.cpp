#include "scenegraph/util/KJSceneGraphTreePrinter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/KJMemPtrIterator.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGCompositionTreeNodeT.h"
#include "scenegraph/core/VXSGObjectGraphNodeT.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/core/tests/VXSGReferentTestSupport.h"
#include "scenegraph/core/tests/VXSGViewerTestSupport.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGLights.h"
#include "scenegraph/util/tests/KJSceneGraphSkinTestSupport.h"
#include "text/KJString.h"

namespace {

using namespace nKJSceneGraphSkinTest;
using nVXSceneGraph::cCompositionTreeNode;
using nVXSceneGraph::cICompositionTreeNode;
using nVXSceneGraph::cIPrintCompositionTree;
using nVXSceneGraph::cPrintCompositionTree;
using nVXSceneGraph::cTransformNode;

// Each of the three lines is 80 characters plus a newline, 81 in all. The filter test depends on
// that length when it swaps the middle line by offset.
const char* const kHeader =
    "================================================================================\n"
    "=                               Composition tree                               =\n"
    "================================================================================\n";
// Has to stay exactly as long as the title line it replaces, 81 characters with the newline.
const char* const kFilteredTitle =
    "=                               Composition tree (filtered)                    =\n";

// Builds the closing table of a dump. The position in the vector selects the name, so the order of
// the names is part of the expected output, and the caller must pass at least ten counts because
// the loop indexes without checking. A count of 1 at position 0 gives "TransformNode count: 1".
std::string Counts(const std::vector<int>& counts) {
    static const char* const kNames[] = {
        "TransformNode",  "BoundedNode",   "LightRefNode", "ResourceNode",      "ShapeRefNode",
        "RenderableNode", "PartitionNode", "SceneNode",    "ViewerRefNodeBase", "ExplicitBoundNode"};
    std::string text;
    for (int bit = 0; bit < 10; ++bit) {
        text +=
            std::string("\n  ") + kNames[bit] + " count: " + std::to_string(counts[static_cast<size_t>(bit)]);
    }
    return text + "\n";
}

class KJSceneGraphTreePrinter : public ::testing::Test {
protected:
    // Declared first, so it is set up before the capture and the printer and torn down after both
    // have been released.
    cProcessPoolScope mPool;

    // Clears the capture first, so the result holds this dump alone even when a test prints
    // several times. The text also stays in the capture afterwards, where failure messages can
    // pick it up.
    std::string Print(const cICompositionTreeNode* root) {
        capture->mText.clear();
        printer->TraverseOver(root);
        return capture->mText;
    }

    cKJAutoRefCount<nVXSGBlockTest::cTextCapture> capture{new nVXSGBlockTest::cTextCapture()};
    // The initialiser reads the capture, and members are initialised in declaration order, so this
    // must stay below it. Setting the stream here keeps the printer from falling back on its
    // default one.
    cKJAutoRefCount<cPrintCompositionTree> printer = [this] {
        cKJAutoRefCount<cPrintCompositionTree> made(new cPrintCompositionTree());
        made->SetStream(capture);
        return made;
    }();
};

TEST_F(KJSceneGraphTreePrinter, IsCreatedByItsRowAndHasTheDefaultState) {
    // Without this flag the test would pass when no entry has the class id, since the checks
    // inside the loop would not run.
    bool listed = false;
    for (const nVXSceneGraph::tClassEntry& entry : nVXSceneGraph::CoreClasses()) {
        if (entry.clsid == 0xBBF93BBE) {
            listed = true;
            EXPECT_EQ(entry.row, 24u);
            EXPECT_FALSE(entry.persisted);
            cKJAutoRefCount<cIVXUnknown> made(entry.create());
            void* out = nullptr;
            ASSERT_TRUE(made->QueryInterface(cIPrintCompositionTree::kIID, &out));
            auto* asPrinter = static_cast<cIPrintCompositionTree*>(out);
            // The default mask contains 0x200, 0x8000, 0x10000 and 0x40000 but not 0x1, 0x20,
            // 0x400 or 0x2000. Tests that need one of the latter have to set the display state
            // themselves.
            EXPECT_EQ(asPrinter->DisplayState(), 0x7DA80u);
            // The successful query handed out a reference of its own, separate from the one held
            // by the smart pointer, so it is given back by hand.
            asPrinter->Release();
            EXPECT_TRUE(made->QueryInterface(nVXSceneGraph::cICompositionTreeReadOnlyTraversal::kIID, &out));
            static_cast<cIVXUnknown*>(out)->Release();
        }
    }
    EXPECT_TRUE(listed);
    EXPECT_EQ(VXCOM_nVXSceneGraph_cPrintCompositionTreeCLSID(), 0xBBF93BBEu);
}

TEST_F(KJSceneGraphTreePrinter, ARootWithOneTransformChild) {
    cKJAutoRefCount<cCompositionTreeNode> root(new cCompositionTreeNode());
    cKJAutoRefCount<cTransformNode> child(new cTransformNode());
    root->AddChild(child);
    // Two nodes are visited but the table adds up to one: the plain composition root belongs to
    // none of the ten listed types, so it shows up in the total alone.
    const std::string expected = std::string(kHeader) +
                                 "\nComposition [Tag NULL]\n  Transform [Tag NULL]\n\n[Total num nodes: 2]\n"
                                 "[Node counts by type]" +
                                 Counts({1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Print(root), expected);
    // The counts start again with every dump.
    EXPECT_EQ(Print(root), expected);
}

// Refuses the nodes tagged "skip".
class cSkipFilter : public cKJUnknownImplT<nVXSceneGraph::cICompositionTreeNodeFilter> {
public:
    // Notes the depth of each node it is asked about, refused ones included, so the test can see
    // how far the traversal went. The method is const, which is why the list is mutable.
    bool IsNodeIncluded(const cICompositionTreeNode* node, int32_t depth) const override {
        depths.push_back(depth);
        const char* tag = node->TagString();
        // The null check comes first because a std::string must not be built from a null pointer;
        // untagged nodes such as the root are let through.
        return tag == nullptr || std::string(tag) != "skip";
    }
    mutable std::vector<int32_t> depths;
};

TEST_F(KJSceneGraphTreePrinter, AFilteredNodeIsLeftOutButItsChildrenKeepTheirDepth) {
    cKJAutoRefCount<cCompositionTreeNode> root(new cCompositionTreeNode());
    cKJAutoRefCount<cTransformNode> skipped(new cTransformNode());
    cKJAutoRefCount<cTransformNode> leaf(new cTransformNode());
    skipped->SetTag("skip");
    leaf->SetTag("leaf");
    leaf->SetBoneID(3);
    // The chain is root, skipped, leaf, so the leaf sits at depth 2 below a node that will not be
    // printed.
    root->AddChild(skipped);
    skipped->AddChild(leaf);
    cKJAutoRefCount<cSkipFilter> filter(new cSkipFilter());
    printer->SetNodeFilter(filter);
    // Offset 81 is the start of the header's second line, and 81 characters are replaced, newline
    // included. The leaf keeps its indent of four spaces, two per level, although its parent's
    // line is missing. The total is 2 because the refused node is not counted either.
    const std::string expected = std::string(kHeader).replace(81, 81, kFilteredTitle) +
                                 "\nComposition [Tag NULL]\n    Transform [Tag leaf] [boneID 3]\n\n"
                                 "[Total num nodes: 2]\n[Node counts by type]" +
                                 Counts({1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Print(root), expected);
    // One question per node, in tree order: the refusal at depth 1 does not cut off the node at
    // depth 2.
    EXPECT_EQ(filter->depths, (std::vector<int32_t>{0, 1, 2}));
    printer->SetNodeFilter(nullptr);
    // Several spaces after the word "tree" occur only in the unfiltered title; the filtered one
    // has a single space and then a bracket. Finding them shows that a null filter brings the
    // plain title back.
    EXPECT_NE(Print(root).find("Composition tree    "), std::string::npos);
}

TEST_F(KJSceneGraphTreePrinter, MaskBitsByNameAndAppBitsByNumber) {
    cKJAutoRefCount<cCompositionTreeNode> root(new cCompositionTreeNode());
    root->SetMaskBit(15, true);
    // The new state replaces the default instead of adding to it, which is why the expected line
    // reads "Composition" with no tag behind it.
    printer->SetDisplayState(0x1);
    // Bit 15 is 1 shifted left by 15, or 0x8000, printed with eight hex digits. The bit has no
    // name to print, so its number appears.
    EXPECT_EQ(Print(root), std::string(kHeader) +
                               "\nComposition\n  [Mask bits: 0x00008000]\n      App bit 15\n\n"
                               "[Total num nodes: 1]\n[Node counts by type]" +
                               Counts({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // No mask bit is set by hand here: the transform node brings its own type bit, and that one is
    // listed by name.
    cKJAutoRefCount<cTransformNode> transform(new cTransformNode());
    const std::string text = Print(transform);
    EXPECT_NE(text.find("\n      kTransformNodeMaskBit"), std::string::npos) << text;
}

TEST_F(KJSceneGraphTreePrinter, BoundingBoxesOfUnboundedNodes) {
    cKJAutoRefCount<cTransformNode> transform(new cTransformNode());
    printer->SetDisplayState(0x2000);
    // The newlines on both sides pin the whole line, so a tag or any other extra on it would fail
    // the search.
    EXPECT_NE(Print(transform).find("\nTransform [Bounding box: None]\n"), std::string::npos);
}

// A vertex format of two components (20 and 12 bytes, or one of 12).
class cTestVertexFormat : public cKJUnknownImplT<nVXGraphic4::cIVertexFormat> {
public:
    // Takes one byte size per component; their sum is the size of a vertex, so {20, 12} means 32
    // bytes. The name is kept as a bare pointer and must outlive the format, which the string
    // literals used here do.
    explicit cTestVertexFormat(std::vector<uint32_t> sizes, const char* name)
        : mSizes(std::move(sizes)), mName(name) {}
    uint32_t FormatID() const override { return 1; }
    int32_t NumComponents() const override { return static_cast<int32_t>(mSizes.size()); }
    int32_t NumElements() const override { return 0; }
    int32_t NumElements(int32_t) const override { return 0; }
    nVXGraphic4::cVertexElement Element(int32_t, int32_t) const override { return {}; }
    nVXGraphic4::cVertexElement ElementByType(uint32_t, uint8_t) const override { return {}; }
    nVXGraphic4::cVertexElement ElementByType(int32_t, uint32_t, uint8_t) const override { return {}; }
    int32_t ElementRangeByType(uint32_t) const override { return -1; }
    // Does no range check, so the component must lie between 0 and the number of components minus
    // one.
    uint32_t ComponentDataSize(int32_t component) const override {
        return mSizes[static_cast<size_t>(component)];
    }
    uint32_t ElementDataSize(int32_t, int32_t) const override { return 0; }
    uint32_t ElementDataOffset(int32_t, int32_t) const override { return 0; }
    uint32_t ElementDataOffsetByType(uint32_t, uint8_t) const override { return 0; }
    uint32_t ElementDataOffsetByType(int32_t, uint32_t, uint8_t) const override { return 0; }
    void DisplayName(cIVXString* out) const override { out->FromChar(mName); }

private:
    std::vector<uint32_t> mSizes;
    const char* mName;
};

// A geometry of one subset "body" with one part per entry of `parts`.
class cTestGeometry : public nVXSceneGraph::cObjectGraphNodeT<nVXSceneGraph::cIGeometryNode,
                                                              nVXSceneGraph::cObjectGraphNodeImpl>,
                      public nVXSceneGraph::cIGeometryRender {
public:
    // The loop reads mParts because the parameter has already been moved from. The indices 0, 1, 2
    // and so on are stored as a member since the part sequence hands out pointers into them;
    // neither vector changes after construction, so those pointers hold for the geometry's
    // lifetime.
    explicit cTestGeometry(std::vector<nVXSceneGraph::cGeomPartInfo> parts) : mParts(std::move(parts)) {
        for (int32_t i = 0; i < static_cast<int32_t>(mParts.size()); ++i) {
            mIndices.push_back(i);
        }
    }
    // This and the next two functions pass on to tBase, so the class has a single reference count
    // even though it has two base classes.
    bool QueryInterface(uint32_t iid, void** out) override { return tBase::QueryInterface(iid, out); }
    uint32_t AddRef() override { return tBase::AddRef(); }
    uint32_t Release() override { return tBase::Release(); }
    cIVXPersistResource2* Resource() override { return nullptr; }
    void Clone(uint32_t, uint32_t, void**, nVXSceneGraph::cINodeCloneContext*) const override {}

    // Leads from the node interface to the render interface, which the same object implements;
    // part counts come from the former, part details from the latter.
    nVXSceneGraph::cIGeometryRender* AsIGeometryRender() override { return this; }
    void SetFlags(uint32_t) override {}
    void AddGeometryBuilder(nVXSceneGraph::cIGeometryBuilder*) override {}
    void RemoveGeometryBuilders() override {}
    bool BuildGeometry() override { return false; }
    bool QueryGeometryBuilder(uint32_t, void**) override { return false; }
    void AddGeometryNodeManager(nVXSceneGraph::cIObjectGraphNode*) override {}
    void RemoveGeometryNodeManager(nVXSceneGraph::cIObjectGraphNode*) override {}
    void SetGeometryDataContainer(nVXSceneGraph::cIGeometryDataContainer*) override {}
    bool GeometryDataContainer(nVXSceneGraph::cIGeometryDataContainer**) override { return false; }
    void SetBoneIntersectionBounds(uint32_t, nVXCompGeom::cIBound* const*) override {}
    const nVXSceneGraph::cIGeometryRender* AsIGeometryRender() const override { return this; }
    uint32_t Flags() const override { return 0; }
    // Treats the single member as an array of one: the pair runs from its address to the address
    // just past it. The end pointer may be compared but not dereferenced. The pointers refer into
    // this object, so the sequence must not outlive it.
    tSubsetNameSequence SubsetNames() const override {
        return {new cKJMemPtrIterator<const char*>(&mSubset, sizeof(const char*)),
                new cKJMemPtrIterator<const char*>(&mSubset + 1, sizeof(const char*))};
    }
    // The name is ignored, here and in the index sequence below, because all the parts belong to
    // the one subset.
    int32_t NumPartsInSubset(const char*) const override { return static_cast<int32_t>(mParts.size()); }
    tPartIndexSequence SubsetPartIndices(const char*) const override {
        return {new cKJMemPtrIterator<int32_t>(mIndices.data(), sizeof(int32_t)),
                new cKJMemPtrIterator<int32_t>(mIndices.data() + mIndices.size(), sizeof(int32_t))};
    }
    const char* PartSubsetName(int32_t) const override { return mSubset; }
    nKJSceneGraph::cStringHandleRef PartSubsetNameHandle(int32_t) const override { return {}; }
    const char* MorphTargetGroupName(uint32_t) const override { return nullptr; }
    const char* MorphTargetChannelName(uint32_t) const override { return nullptr; }
    const nVXSceneGraph::cGeometryNodeBoundInfo& BoundInfo() const override { return mBoundInfo; }

    bool CreateVertexDataForHWVP(bool) override { return true; }
    const nVXSceneGraph::cGeomInfo* Info() const override { return &mInfo; }
    // The pointer leads into the vector itself, and the index is not checked, so the part must be
    // below the number of parts.
    const nVXSceneGraph::cGeomPartInfo* PartInfo(uint32_t part) const override { return &mParts[part]; }
    int32_t ProcessPartVertices(uint32_t, const nVXSceneGraph::cRenderContext&,
                                nVXGraphic4::cIVertexDeclaration*, bool) override {
        return -1;
    }
    void DrawPart(uint32_t, const nVXSceneGraph::cRenderContext&, uint32_t) override {}
    uint32_t SetVertexDataStateAndDrawPart(uint32_t, const nVXSceneGraph::cRenderContext&, bool,
                                           bool) override {
        return 0;
    }

private:
    using tBase =
        nVXSceneGraph::cObjectGraphNodeT<nVXSceneGraph::cIGeometryNode, nVXSceneGraph::cObjectGraphNodeImpl>;
    std::vector<nVXSceneGraph::cGeomPartInfo> mParts;
    std::vector<int32_t> mIndices;
    const char* mSubset = "body";
    nVXSceneGraph::cGeomInfo mInfo;
    nVXSceneGraph::cGeometryNodeBoundInfo mBoundInfo;
};

// A shape with one level of detail, level 0, of the given geometry.
class cOneLevelShape : public cTestShape {
public:
    // The member is a counted reference, so the shape keeps its geometry alive for as long as it
    // exists itself.
    explicit cOneLevelShape(nVXSceneGraph::cIGeometryNode* geometry)
        : cTestShape("geometry"), mGeometry(geometry) {}
    // The arguments are a count and a value: one entry, which is level 0.
    void LODsInUse(ivector<int32_t>& levels) const override { levels.assign(1, 0); }
    // Agrees with the level list above: level 0 has the geometry, any other level gets null.
    const nVXSceneGraph::cIGeometryNode* GeometryRepresentationForLOD(int32_t level) const override {
        return level == 0 ? static_cast<const nVXSceneGraph::cIGeometryNode*>(mGeometry) : nullptr;
    }
    // Gives the same material for whatever subset is asked, which yields the line "subset 'body'
    // bound to 'skin_mat'" in the storage test.
    const char* BoundMaterialName(const char*) const override { return "skin_mat"; }

private:
    cKJAutoRefCount<nVXSceneGraph::cIGeometryNode> mGeometry;
};

TEST_F(KJSceneGraphTreePrinter, PartStorageInKilobytesOrBytes) {
    cKJAutoRefCount<cTestVertexFormat> wide(new cTestVertexFormat({20, 12}, "pos_norm_uv"));
    cKJAutoRefCount<cTestVertexFormat> narrow(new cTestVertexFormat({12}, "pos"));
    // Works out above a kilobyte: 1000 vertices of 20 + 12 bytes are 32000, and 500 triangles have
    // 1500 indices of 2 bytes, 3000 more. The 35000 bytes divided by 1024 give 34.18, shown as
    // 34K. It leaves the hardware flag alone and is listed as swvp.
    nVXSceneGraph::cGeomPartInfo big;
    big.numVertices = 1000;
    big.numPrimitives = 500;
    big.vertexFormat = wide;
    // Stays below a kilobyte and is therefore shown in bytes: 10 vertices of 12 bytes are 120, and
    // 4 triangles have 12 indices of 2 bytes, 24 more, which makes 144B.
    nVXSceneGraph::cGeomPartInfo small;
    small.numVertices = 10;
    small.numPrimitives = 4;
    small.vertexFormat = narrow;
    small.hardwareCompatible = true;
    // The part info refers to this array by pointer, so it has to stay alive until the tree has
    // been printed.
    const uint32_t bones[] = {4, 7};
    small.numBoneIndices = 2;
    small.boneIndices = bones;
    cKJAutoRefCount<cTestGeometry> geometry(new cTestGeometry({big, small}));
    cKJAutoRefCount<cOneLevelShape> shape(new cOneLevelShape(geometry));
    cKJAutoRefCount<cHoldingShapeRefNode> node(new cHoldingShapeRefNode());
    node->AddShape(shape);
    printer->SetDisplayState(0x200 | 0x400 | 0x40000);
    const std::string text = Print(node);
    // The total is 35000 + 144 = 35144 bytes, or 34.32 kilobytes, which again prints as 34K. The
    // bone list appears for the second part alone, the one that has bone indices.
    EXPECT_NE(
        text.find("\nShapeRef\n  ->Shape #0\n    ->Geometry #0 [LOD 0]\n      subset 'body'"
                  "\n        part #0 [swvp] [pos_norm_uv] [storage 34K] [#verts 1000] [#indices 1500]"
                  "\n        part #1 [hwvp] [bonesUsed 4 7] [pos] [storage 144B] [#verts 10] [#indices 12]"
                  "\n      subset 'body' bound to 'skin_mat'"
                  "\n      Total geom storage: 34K\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("ShapeRefNode count: 1"), std::string::npos);
}

// A shape-reference node with two array attributes: MorphWeight of float values and MaterialFloat1 of a
// body type the printer does not know; MaterialFloat2 has no entries.
class cAttributeShapeRef : public cHoldingShapeRefNode {
public:
    // Describes the two attributes this node adds and leaves other ids to the base class. The
    // third argument, 2 and then 1, matches the number of entry names given out below. The type id
    // tells the reader which event body to supply: float for the first, unsigned integer for the
    // second.
    nVXEvent::cAttributeInfo AttributeInfo(uint32_t attribute) const override {
        if (attribute == 0x69C7EB40) {
            return nVXEvent::cAttributeInfo(attribute, "MorphWeight", 2, nVXEvent::cScalarEventFloat::kTypeID,
                                            nVXEvent::cAttributeInfo::kValue,
                                            nVXEvent::cAttributeInfo::kFlowIn);
        }
        if (attribute == 0x09F5FDB0) {
            return nVXEvent::cAttributeInfo(
                attribute, "MaterialFloat1", 1, nVXEvent::cScalarEventUint32::kTypeID,
                nVXEvent::cAttributeInfo::kValue, nVXEvent::cAttributeInfo::kFlowIn);
        }
        return cHoldingShapeRefNode::AttributeInfo(attribute);
    }
    tArrayAttributeNameSequence ArrayAttributeNames(uint32_t attribute) const override {
        // Picks the name array by attribute id, and the count below has to follow the same choice
        // or the end pointer would miss the end of the array. Null means the attribute is not one
        // of these two, and the base class answers.
        const nVXSceneGraph::cArrayAttributeEntryName* first = attribute == 0x69C7EB40   ? mWeights
                                                               : attribute == 0x09F5FDB0 ? mOther
                                                                                         : nullptr;
        const size_t count = attribute == 0x69C7EB40 ? 2 : attribute == 0x09F5FDB0 ? 1 : 0;
        if (first == nullptr) {
            return cHoldingShapeRefNode::ArrayAttributeNames(attribute);
        }
        constexpr uint32_t stride = sizeof(nVXSceneGraph::cArrayAttributeEntryName);
        return {new cKJMemPtrIterator<nVXSceneGraph::cArrayAttributeEntryName>(first, stride),
                new cKJMemPtrIterator<nVXSceneGraph::cArrayAttributeEntryName>(first + count, stride)};
    }
    // The cast holds only if the caller passes a float event body, as the attribute's type id
    // announces. Entry 0 reads 0.5 and entry 1 reads 0.25, both of which a float represents
    // exactly, so they print without rounding digits.
    void ReadAttribute(nVXEvent::cIEventHeader* body, uint32_t attribute, uint32_t index) const override {
        if (attribute == 0x69C7EB40) {
            static_cast<nVXEvent::cScalarEventFloat*>(body)->value = index == 0 ? 0.5f : 0.25f;
            return;
        }
        cHoldingShapeRefNode::ReadAttribute(body, attribute, index);
    }

private:
    // The two strings of an entry are printed joined by a double colon, so the first one appears
    // as "face::smile".
    nVXSceneGraph::cArrayAttributeEntryName mWeights[2] = {{"face", "smile"}, {"face", "frown"}};
    nVXSceneGraph::cArrayAttributeEntryName mOther[1] = {{"skin", "tint"}};
};

TEST_F(KJSceneGraphTreePrinter, ArrayAttributesWithTheirValuesOrQuestionMarks) {
    cKJAutoRefCount<cAttributeShapeRef> node(new cAttributeShapeRef());
    printer->SetDisplayState(0x20);
    const std::string text = Print(node);
    // Running on to "[Total" proves that nothing follows the last entry. The question marks stand
    // in for the value whose body type is unsigned integer, while its index and names are still
    // printed.
    EXPECT_NE(
        text.find("\nShapeRef\n  [kMorphWeight attributes]\n   #0 face::smile 0.5\n   #1 face::frown 0.25"
                  "\n  [kMaterialFloat1 attributes]\n   #0 skin::tint ????\n\n[Total"),
        std::string::npos)
        << text;
    // An attribute without entries gets no heading at all, not an empty section.
    EXPECT_EQ(text.find("kMaterialFloat2"), std::string::npos);
}

TEST_F(KJSceneGraphTreePrinter, TheDefaultStreamIsMadeOnce) {
    // Made apart from the fixture's printer because that one already has a stream. SetStream is
    // not called here, so the first traversal has to manage without one; the test asks no more
    // than that both calls return, the second with a null root.
    cKJAutoRefCount<cPrintCompositionTree> fresh(new cPrintCompositionTree());
    cKJAutoRefCount<cCompositionTreeNode> root(new cCompositionTreeNode());
    fresh->TraverseOver(root);
    fresh->TraverseOver(nullptr);
    SUCCEED();
}

// A standard light of any type with fixed values: colour (1, 0.5, 0.25), diffuse scale 2, relative
// specular scale 0.5, cone 0.25 and penumbra 0.125, falloff 2, range 50.
class cStandardTestLight
    : public nVXSGReferentTest::cKindLight<cStandardTestLight, nVXSceneGraph::cIStandardLight, 0,
                                           nVXSceneGraph::cILight::kSpot> {
public:
    // The type is kept per object and returned by Type(), so this one class can pose as a spot,
    // point or directional light although its template argument says spot.
    explicit cStandardTestLight(uint32_t type = nVXSceneGraph::cILight::kSpot) : mType(type) {}
    uint32_t Type() const override { return mType; }
    nVXSceneGraph::cIStandardLight* AsIStandardLight() override { return this; }
    const nVXSceneGraph::cIStandardLight* AsIStandardLight() const override { return this; }

    void SetLightName(const char*) override {}
    void SetColor(const nVXGraphic4::cColorRGB&) override {}
    void SetDiffuseScale(float) override {}
    void SetRelSpecularScale(float) override {}
    void SetFalloffRate(float) override {}
    void SetRange(float) override {}
    void ComputeRange() override {}
    void SetConeAngle(float) override {}
    void SetConePenumbra(float) override {}
    const char* LightName() const override { return nullptr; }
    void RadianceInfo(cRadianceInfo*, const nVXSceneGraph::cGeomPartRenderInfo&) override {}
    nVXGraphic4::cColorRGB Color() const override { return {1.0f, 0.5f, 0.25f}; }
    float DiffuseScale() const override { return 2.0f; }
    float RelSpecularScale() const override { return 0.5f; }
    float FalloffRate() const override { return 2.0f; }
    float Range() const override { return 50.0f; }
    float ConeAngle() const override { return 0.25f; }
    float ConePenumbra() const override { return 0.125f; }

private:
    uint32_t mType;
};

TEST_F(KJSceneGraphTreePrinter, LightsShowTheValuesOfTheirKind) {
    printer->SetDisplayState(0x10000);
    // Diffuse is the colour times the diffuse scale: (1, 0.5, 0.25) times 2 is 2 1 0.5. Specular
    // is that result times the relative specular scale of 0.5, which leads back to 1 0.5 0.25. The
    // placeholder takes the name of the light's kind.
    const std::string colours =
        "\n  ->Light \n    [%s]\n     Diffuse color  2 1 0.5\n     Specular color 1 0.5 0.25";
    struct Case {
        uint32_t type;
        const char* name;
        const char* rest;
    };
    // The light returns the same cone, falloff and range whatever its type, so the differences
    // between the rows come from the printer's choice: a spot shows everything, a point light
    // drops the cone, and a directional light shows its colours alone.
    const Case cases[] = {
        {3, "spot", "\n     ConeAngle 0.25\n     Penumbra 0.125\n     FalloffRate 2\n     Range 50"},
        {2, "point", "\n     FalloffRate 2\n     Range 50"},
        {1, "directional", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<nVXSGRefNodeTest::cTestLightRefNode> node(new nVXSGRefNodeTest::cTestLightRefNode());
        cKJAutoRefCount<cStandardTestLight> light(new cStandardTestLight(c.type));
        node->SetLight(light);
        char expected[512];
        std::snprintf(expected, sizeof expected, colours.c_str(), c.name);
        // The blank line and the total directly after the last value matter most for the shorter
        // kinds: they would fail if a directional light also printed its range, for instance.
        EXPECT_NE(
            Print(node).find(std::string("\nLightRef") + expected + c.rest + "\n\n[Total num nodes: 1]"),
            std::string::npos)
            << capture->mText;
    }
    // A light-ref node without a light shows no light.
    cKJAutoRefCount<nVXSGRefNodeTest::cTestLightRefNode> empty(new nVXSGRefNodeTest::cTestLightRefNode());
    // With the total right after the node's name there is no room for even an empty light heading.
    EXPECT_NE(Print(empty).find("\nLightRef\n\n[Total"), std::string::npos) << capture->mText;
}

TEST_F(KJSceneGraphTreePrinter, ViewersShowTheirClearValuesAndViews) {
    cKJAutoRefCount<nVXSGViewerTest::cTestViewer> viewer(new nVXSGViewerTest::cTestViewer());
    // One view is enough to show the numbering, which starts at 0.
    viewer->SetNumberOfViews(1);
    printer->SetDisplayState(0x8000);
    const std::string text = Print(viewer);
    // The expected text stops at "rot:", so the test settles the viewer's clear values, the
    // viewport, the clip distances and the translation but leaves the printed rotation open.
    EXPECT_NE(
        text.find(
            "\nViewerRef [View count: 1]\n   Clear flags:3 ARGB:(0.0,0.0,0.0,0.0) Z:1 Stencil:0"
            "\n  ->View #0\n     Viewport X:0, Y:0, W:1, H:1, Zmin:0, Zmax:1"
            "\n     Near clip:1, far clip:100\n     FOV:60\n     COP:(0,0)\n     RelTf trans:(0,0,0) rot:"),
        std::string::npos)
        << text;
    // The test viewer is counted under the base type of viewer nodes, as the table has no separate
    // entry for it.
    EXPECT_NE(text.find("ViewerRefNodeBase count: 1"), std::string::npos);
}

} // namespace
