/*
 * Checks how a resource node is cloned, written and read back, by its exact bytes as well as by
 * the nodes in memory. A node is either local, with a resource block of its own, or refers to
 * another node, and then its blocks end in a reference and the skin type. The helpers turn a node
 * into bytes and build the expected type information, and the byte just after that information
 * tells the two forms apart: 1 for local, 0 for referring. Tests that load a stored model first
 * unregister it, so that it comes from its record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenegraph/core/VXSGResourceNodeClass.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/core/tests/VXSGSceneTestSupport.h"

namespace {

using namespace nVXSGSceneTest;
using nVXSceneGraph::cIResourceNode;
using nVXSceneGraph::cResourceNode;
using nVXSGRecordTest::tBytes;

// The length of the node's type information: the name's length byte, "cResourceNode", id and version.
constexpr size_t kTypeInfoSize = 1 + 13 + 8;

// Runs the node's WriteTo inside a harness resource, so the node needs neither key nor segment. A
// trailer other than 0 is written as one more word behind the node, where a reader finds it only
// after consuming exactly the node's bytes; 0 means no trailer.
tBytes BlocksOf(const cResourceNode* node, uint32_t trailer = 0) {
    cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> resource(new nVXSGBlockTest::cHarnessResource());
    resource->mWrite = [node, trailer](cIVXPersistWriter* writer) {
        return node->WriteTo(writer) && (trailer == 0 || writer->SWriteUint32(trailer));
    };
    return nVXSGBlockTest::WrittenBlocks(resource);
}

// The length is written as one byte, so the name has to be shorter than 128 characters; longer
// strings take more length bytes. The 9 reserved bytes are that byte and the two words:
// "cResourceNode" gives 1 + 13 + 4 + 4 = 22, which is kTypeInfoSize.
tBytes TypeInfo(const std::string& name, uint32_t id, uint32_t version) {
    tBytes bytes;
    bytes.reserve(name.size() + 9);
    bytes.push_back(static_cast<uint8_t>(name.size()));
    nVXSGRecordTest::AppendText(bytes, name);
    nVXSGRecordTest::AppendWord(bytes, id);
    nVXSGRecordTest::AppendWord(bytes, version);
    return bytes;
}

bool Contains(const tBytes& bytes, const tBytes& part) {
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

cKJAutoRefCount<nVXSceneGraph::cTransformNode> Tagged(const char* tag) {
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> node(new nVXSceneGraph::cTransformNode());
    node->SetTag(tag);
    return node;
}

// Walks the direct children in order. A child without a tag gives an empty string and is not left
// out, so the size of the result is the number of children.
std::vector<std::string> TagsOf(const cICompositionTreeNode& node) {
    std::vector<std::string> tags;
    for (const cICompositionTreeNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) {
        tags.emplace_back(child->TagString() != nullptr ? child->TagString() : "");
    }
    return tags;
}

// Clone hands out an interface pointer, and the cast leads back to the concrete class. An object
// of another class would give null, so the result is to be checked before use.
cKJAutoRefCount<cResourceNode> CloneOf(const cResourceNode* node, uint32_t mode) {
    cKJAutoRefCount<cIResourceNode> clone;
    node->Clone(mode, cIResourceNode::kIID, clone.AsPPVoidParam(), nullptr);
    return cKJAutoRefCount<cResourceNode>(dynamic_cast<cResourceNode*>(clone.operator->()));
}

class VXSGResourceNode : public cSceneFixture {
protected:
    void SetUp() override {
        cSceneFixture::SetUp();
        StartManager();
    }

    // A local model named "model_cres" in the segment, with the children tagged a, b and c.
    cKJAutoRefCount<cResourceNode> Model() {
        cKJAutoRefCount<cResourceNode> model(new cResourceNode());
        // Each child goes in front.
        for (const char* tag : {"c", "b", "a"}) {
            // The list grows from c to b, c and then to a, b, c.
            model->AddChild(Tagged(tag));
        }
        // An EXPECT, since the ASSERT macros return without a value and so cannot stand in a
        // function that returns one.
        EXPECT_TRUE(model->SetNameAndSegment("model_cres", mSegment));
        return model;
    }
};

// Checks the defaults of a node that has no target, the interfaces it answers, and the local form
// of its blocks.
TEST_F(VXSGResourceNode, ANewNodeIsLocal) {
    cKJAutoRefCount<cIVXUnknown> made(VXCOM_nVXSceneGraph_CreatecResourceNode());
    cKJAutoRefCount<cIResourceNode> asked;
    ASSERT_TRUE(made->QueryInterface(cIResourceNode::kIID, asked.AsPPVoidParam()));
    EXPECT_EQ(VXCOM_nVXSceneGraph_cResourceNodeCLSID(), 0xE519C933u);
    cKJAutoRefCount<cResourceNode> node(new cResourceNode());
    EXPECT_EQ(node->Mask(), 0x8u);
    EXPECT_EQ(node->SkinType(), 0u);
    EXPECT_EQ(node->ReferencedNode(), nullptr);
    EXPECT_STREQ(node->NameSuffix(), "_cres");
    EXPECT_STREQ(node->NameExtension(), "5cr");
    for (uint32_t iid : {0x9B11BF70u, nVXSceneGraph::cISGResource::kIID, cIResourceNode::kIID,
                         cICompositionTreeNode::kIID}) {
        SCOPED_TRACE(vx::testing::Hex(iid));
        EXPECT_TRUE(node->Supports(iid));
    }
    const tBytes blocks = BlocksOf(node);
    // An ASSERT, because the next lines take the first 22 bytes and the one behind them and would
    // run past the end of a shorter array.
    ASSERT_GT(blocks.size(), kTypeInfoSize);
    EXPECT_EQ(tBytes(blocks.begin(), blocks.begin() + kTypeInfoSize), TypeInfo("cResourceNode", 0xE519C933, 7));
    EXPECT_EQ(blocks[kTypeInfoSize], 1);
    EXPECT_TRUE(Contains(blocks, TypeInfo("cSGResource", 0, 2)));
}

// Shallow and deep clones alike refer to the source and take over its skin type. A blank clone has
// no target and starts with skin type 0.
TEST_F(VXSGResourceNode, AClonePointsAtTheSourceOrItsTarget) {
    cKJAutoRefCount<cResourceNode> model = Model();
    model->SetSkinType(3);
    for (uint32_t mode : {nVXSceneGraph::kCloneShallow, nVXSceneGraph::kCloneDeep}) {
        SCOPED_TRACE(mode);
        cKJAutoRefCount<cResourceNode> clone = CloneOf(model, mode);
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->ReferencedNode(), static_cast<cIResourceNode*>(model.operator->()));
        EXPECT_EQ(clone->SkinType(), 3u);
        // The record's frame names the source as a dependency before the blocks.
        const tBytes written = BlocksOf(clone);
        const tBytes head = TypeInfo("cResourceNode", 0xE519C933, 7);
        const auto start = std::search(written.begin(), written.end(), head.begin(), head.end());
        ASSERT_NE(start, written.end());
        const tBytes blocks(start, written.end());
        ASSERT_GT(blocks.size(), kTypeInfoSize + 1);
        // The flag 0 stands at offset 22, and the graph node's type information begins right
        // behind it at 23, with no resource block between.
        EXPECT_EQ(blocks[kTypeInfoSize], 0);
        const tBytes graph = TypeInfo("cObjectGraphNode", 0, 4);
        EXPECT_EQ(tBytes(blocks.begin() + kTypeInfoSize + 1, blocks.begin() + kTypeInfoSize + 1 + graph.size()),
                  graph);
        EXPECT_FALSE(Contains(blocks, TypeInfo("cSGResource", 0, 2)));
        // A reference to the first dependency, then the skin type.
        EXPECT_EQ(tBytes(blocks.end() - 10, blocks.end()), (tBytes{1, 1, 0, 0, 0, 0, 3, 0, 0, 0}));

        // A clone of the clone refers to the same target.
        cKJAutoRefCount<cResourceNode> again = CloneOf(clone, nVXSceneGraph::kCloneShallow);
        EXPECT_EQ(again->ReferencedNode(), static_cast<cIResourceNode*>(model.operator->()));
    }
    cKJAutoRefCount<cResourceNode> blank = CloneOf(model, nVXSceneGraph::kCloneBlank);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->ReferencedNode(), nullptr);
    EXPECT_EQ(blank->SkinType(), 0u);
}

// The referring node is stored with its reference alone. When it is read, the target is loaded and
// its children are cloned below the node, in the same order.
TEST_F(VXSGResourceNode, AReferringRecordClonesTheTargetsChildrenInOrder) {
    cKJAutoRefCount<cResourceNode> model = Model();
    // Serialize writes only a resource that is marked as changed; without the mark it would
    // succeed and leave no record to load.
    model->SetDirty(true);
    ASSERT_TRUE(model->Serialize());
    // Copied now, because the model's pointer is dropped before the key is used.
    const cVXPersistResourceKey key = model->GetKey();
    cKJAutoRefCount<cResourceNode> referring = CloneOf(model, nVXSceneGraph::kCloneShallow);
    model = nullptr;
    // With the key gone from the manager, resolving the stored reference cannot find the model in
    // memory and has to read its record.
    mManager->UnregisterResource(key);

    // Stored below another record's root, the referring node stores no children.
    cKJAutoRefCount<nVXSGNodeTest::cResourceRootNode> root(new nVXSGNodeTest::cResourceRootNode("root", &mTrace));
    root->AddChild(referring);
    cKJAutoRefCount<cICompositionTreeNode> stored = StoredAndRead(root);
    ASSERT_NE(stored, nullptr);
    auto* read = dynamic_cast<cResourceNode*>(stored->FirstChild());
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->ReferencedNode(), nullptr);
    EXPECT_EQ(TagsOf(*read), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(TagsOf(*read->ReferencedNode()), (std::vector<std::string>{"a", "b", "c"}));
    // Equal tags but different objects: the children are copies, and the target keeps its own.
    EXPECT_NE(read->FirstChild(), read->ReferencedNode()->FirstChild());
}

// The model is stored with a child that refers to the model itself. Cloning the target's children
// into that child would copy the very tree it stands in, so it is expected back with neither
// target nor children.
TEST_F(VXSGResourceNode, AReferenceToItsOwnTreeLeavesTheNodeLocal) {
    cKJAutoRefCount<cResourceNode> model = Model();
    cKJAutoRefCount<cResourceNode> inner = CloneOf(model, nVXSceneGraph::kCloneShallow);
    model->AddChild(inner);
    model->SetDirty(true);
    ASSERT_TRUE(model->Serialize());
    const cVXPersistResourceKey key = model->GetKey();
    // The two refer to each other in memory.
    model->RemoveChild(inner);
    inner = nullptr;
    model = nullptr;
    mManager->UnregisterResource(key);

    cKJAutoRefCount<cIResourceNode> loaded;
    ASSERT_TRUE(mManager->GetResource(key, cIResourceNode::kIID, loaded.AsPPVoidParam(), 0, nullptr));
    ASSERT_NE(loaded, nullptr);
    const cICompositionTreeNode* first = loaded->FirstChild();
    ASSERT_NE(first, nullptr);
    const auto* innerRead = dynamic_cast<const cResourceNode*>(first);
    ASSERT_NE(innerRead, nullptr);
    EXPECT_EQ(innerRead->ReferencedNode(), nullptr);
    EXPECT_FALSE(innerRead->HasChildren());
    // The children a, b and c and the inner node, which was added last and is therefore first.
    EXPECT_EQ(TagsOf(*loaded).size(), 4u);
}

// Makes a version 6 block out of a version 7 one and reads both. The trailer comes back as 0xABCD
// only if ReadFrom stops exactly at the end of the node's data, with the old string skipped.
TEST_F(VXSGResourceNode, OlderBlocksEndInAStringThatIsSkipped) {
    cKJAutoRefCount<cResourceNode> node(new cResourceNode());
    node->SetSkinType(5);
    const tBytes current = BlocksOf(node, 0xABCD);
    // The version word of the type information, then the string before the trailer.
    tBytes older(current.begin(), current.end() - 4);
    // The version is the last word of the type information, so its low byte is at 22 - 4 = 18. The
    // other three bytes are 0 for 7 and for 6.
    older[kTypeInfoSize - 4] = 6;
    // A string in its stored form: the length 3, then the letters of "old".
    for (uint8_t byte : tBytes{3, 'o', 'l', 'd'}) {
        older.push_back(byte);
    }
    nVXSGRecordTest::AppendWord(older, 0xABCD);
    for (const tBytes* blocks : std::vector<const tBytes*>{&current, &older}) {
        cKJAutoRefCount<cResourceNode> read(new cResourceNode());
        uint32_t trailer = 0;
        cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> resource(new nVXSGBlockTest::cHarnessResource());
        resource->mRead = [&read, &trailer](cIVXPersistReader* reader) {
            if (!read->ReadFrom(reader)) {
                return false;
            }
            trailer = reader->SReadUint32();
            return true;
        };
        ASSERT_TRUE(nVXSGBlockTest::ReadBlocks(resource, *blocks));
        EXPECT_EQ(read->SkinType(), 5u);
        EXPECT_EQ(trailer, 0xABCDu);
    }
}

// Giving a referring node a segment makes it a resource of its own. The target is dropped, and the
// next write has the flag 1 with the blocks of the resource and of the tree node.
TEST_F(VXSGResourceNode, ASegmentMakesAReferringNodeLocal) {
    cKJAutoRefCount<cResourceNode> model = Model();
    cKJAutoRefCount<cResourceNode> clone = CloneOf(model, nVXSceneGraph::kCloneShallow);
    ASSERT_NE(clone->ReferencedNode(), nullptr);
    EXPECT_TRUE(clone->SetSegment(mSegment));
    EXPECT_EQ(clone->ReferencedNode(), nullptr);
    EXPECT_EQ(clone->Segment(), mSegment.operator->());
    const tBytes blocks = BlocksOf(clone);
    EXPECT_EQ(blocks[kTypeInfoSize], 1);
    EXPECT_TRUE(Contains(blocks, TypeInfo("cSGResource", 0, 2)));
    EXPECT_TRUE(Contains(blocks, TypeInfo("cCompositionTreeNode", 0, 11)));
}

} // namespace
