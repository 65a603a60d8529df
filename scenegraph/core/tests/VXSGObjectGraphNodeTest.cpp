/*
 * Checks the object-graph level of a scene node: its tag, its chain of extensions, two event
 * bodies and its attributes. Block writes a node through a harness resource and Read feeds bytes
 * back, so stored forms can be compared byte for byte with blocks that GraphBlock builds by hand.
 * ChainOf lists the chain from the front without changing it. Tag and chain are tied together:
 * asking for the tag, setting it or writing the node takes a tag extension out of the chain, so
 * the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event/VXEventHeader.h"
#include "scenegraph/core/tests/VXSGNodeTestSupport.h"
#include "testing/VXRefBalance.h"

namespace {

using namespace nVXSGNodeTest;
using nVXSGBlockTest::cHarnessResource;
using nVXSGRecordTest::AppendText;
using nVXSGRecordTest::AppendWord;
using nVXSGRecordTest::tBytes;
using nVXSceneGraph::cDataListExtension;
using nVXSceneGraph::cGraphConnChanged;
using nVXSceneGraph::cObjectGraphNodeImpl;
using nVXSceneGraph::cObjectGraphNodeT;
using nVXSceneGraph::cSubordinateListChanged;
using nVXSceneGraph::cTagExtension;

// The handle a node without a tag reports. Passing it to SetTag clears the tag.
constexpr uint32_t kNullHandle = 0xFFFFFFFF;

// A node of the object-graph level alone.
class cGraphNode : public cObjectGraphNodeT<cIObjectGraphNode, cObjectGraphNodeImpl> {
public:
    // The template leaves these two methods to the concrete node. No test here clones a node or
    // asks for its resource, so Clone leaves its output pointer untouched.
    void Clone(uint32_t, uint32_t, void**, nVXSceneGraph::cINodeCloneContext*) const override {}
    cIVXPersistResource2* Resource() override { return nullptr; }
};

class VXSGObjectGraphNode : public cNodeFixture {
protected:
    // The node's object-graph block, as the writer stores it inside a record.
    static tBytes Block(const cIObjectGraphNode& node) {
        cKJAutoRefCount<cHarnessResource> resource(new cHarnessResource());
        // The callback keeps a reference to the node, not a copy, so the resource must do its
        // writing while the caller's node is alive; here that happens before Block returns.
        resource->mWrite = [&node](cIVXPersistWriter* writer) {
            return node.AsIVXPersistSerializableReferent()->WriteTo(writer);
        };
        return nVXSGBlockTest::WrittenBlocks(resource);
    }
    // Reads the block into the node; the factory's answer.
    static bool Read(const tBytes& block, cIObjectGraphNode& node) {
        cKJAutoRefCount<cHarnessResource> resource(new cHarnessResource());
        resource->mRead = [&node](cIVXPersistReader* reader) {
            return node.AsIVXPersistSerializableReferent()->ReadFrom(reader);
        };
        return nVXSGBlockTest::ReadBlocks(resource, block);
    }
    // An object-graph block of the version with no extensions and, from version 4, the tag.
    static tBytes GraphBlock(uint32_t version, const std::string& tag) {
        // The type information is a length byte, 16 for the letters of cObjectGraphNode, the name,
        // a class ID of 0 and the version. The word after it counts the extensions. A version 4
        // block with the tag Hips thus takes 1 + 16 + 4 + 4 + 4 + 1 + 4 = 34 bytes.
        tBytes bytes = {16};
        AppendText(bytes, "cObjectGraphNode");
        AppendWord(bytes, 0);
        AppendWord(bytes, version);
        AppendWord(bytes, 0);
        // An empty tag still stores its length byte of 0 in version 4, while a version 3 block
        // ends after the extension count.
        if (version >= 4) {
            bytes.push_back(static_cast<uint8_t>(tag.size()));
            AppendText(bytes, tag);
        }
        return bytes;
    }
};

TEST_F(VXSGObjectGraphNode, EveryEmptyFormOfATagLeavesNone) {
    struct Case {
        const char* name;
        void (*set)(cIObjectGraphNode&);
    };
    const Case cases[] = {
        {"null text", [](cIObjectGraphNode& node) { node.SetTag(static_cast<const char*>(nullptr)); }},
        {"empty text", [](cIObjectGraphNode& node) { node.SetTag(""); }},
        {"null handle", [](cIObjectGraphNode& node) { node.SetTag(kNullHandle); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cGraphNode> node(new cGraphNode());
        // A tag is set first, so the checks show that the empty form removes it and not merely
        // that a new node has none.
        node->SetTag("before");
        c.set(*node);
        EXPECT_EQ(node->TagString(), nullptr);
        EXPECT_EQ(node->TagHandle(), kNullHandle);
        EXPECT_EQ(Block(*node), GraphBlock(4, ""));
    }
}

TEST_F(VXSGObjectGraphNode, TagsArePooledAsWritten) {
    cKJAutoRefCount<cGraphNode> first(new cGraphNode());
    cKJAutoRefCount<cGraphNode> second(new cGraphNode());
    cKJAutoRefCount<cGraphNode> variant(new cGraphNode());
    first->SetTag("Hips");
    second->SetTag("Hips");
    variant->SetTag("hips");
    EXPECT_NE(first->TagHandle(), kNullHandle);
    // Equal text shares one pool entry, so two nodes' tags can be compared by handle alone. Case
    // counts: Hips and hips are two entries.
    EXPECT_EQ(first->TagHandle(), second->TagHandle());
    EXPECT_NE(first->TagHandle(), variant->TagHandle());
    EXPECT_STREQ(variant->TagString(), "hips");
    // By handle the tag is the same entry.
    cKJAutoRefCount<cGraphNode> byHandle(new cGraphNode());
    byHandle->SetTag(first->TagHandle());
    EXPECT_STREQ(byHandle->TagString(), "Hips");
    EXPECT_EQ(Block(*byHandle), GraphBlock(4, "Hips"));

    // Reading enters the text in the same pool as SetTag, so a tag from a stored block gets the
    // handle that the live nodes already use.
    cKJAutoRefCount<cGraphNode> read(new cGraphNode());
    ASSERT_TRUE(Read(GraphBlock(4, "Hips"), *read));
    EXPECT_EQ(read->TagHandle(), first->TagHandle());
}

TEST_F(VXSGObjectGraphNode, ALegacyTagExtensionBecomesTheTagOnFirstUse) {
    auto withLegacyTag = [](const char* text) {
        cKJAutoRefCount<cGraphNode> node(new cGraphNode());
        cKJAutoRefCount<cTagExtension> tag(new cTagExtension());
        tag->SetTag(text);
        node->AddExtension(tag);
        // Added second, this list lands in front of the tag extension. The adoption therefore has
        // to search the chain and not look at its first entry alone.
        node->AddExtension(NamedList("kept"));
        return node;
    };
    // Reading the tag adopts the extension's text and drops the extension.
    cKJAutoRefCount<cGraphNode> read = withLegacyTag("t1");
    // Listing the chain does not count as using the tag, so the tag extension is still there. The
    // same call after TagString shows it gone.
    EXPECT_EQ(ChainOf(*read), (std::vector<std::string>{"kept", "tag:t1"}));
    EXPECT_STREQ(read->TagString(), "t1");
    EXPECT_EQ(ChainOf(*read), std::vector<std::string>{"kept"});

    // Setting a tag drops the extension without taking its text.
    cKJAutoRefCount<cGraphNode> set = withLegacyTag("t1");
    set->SetTag("other");
    EXPECT_EQ(ChainOf(*set), std::vector<std::string>{"kept"});
    EXPECT_STREQ(set->TagString(), "other");

    // Writing takes the tag first, so the extension is not stored beside it.
    cKJAutoRefCount<cGraphNode> written(new cGraphNode());
    cKJAutoRefCount<cTagExtension> tag(new cTagExtension());
    tag->SetTag("t3");
    written->AddExtension(tag);
    EXPECT_EQ(Block(*written), GraphBlock(4, "t3"));
    // Block takes the node as const, yet writing it still moves the tag out of the chain. Code
    // that walks the extensions must not expect them to be unchanged after a write.
    EXPECT_TRUE(ChainOf(*written).empty());
}

TEST_F(VXSGObjectGraphNode, OlderBlocksTakeTheTagFromTheirTagExtension) {
    struct Case {
        const char* name;
        const char* legacy;
        // The chain as it stands after the read and before TagString is called; that call then
        // empties it in both cases.
        std::vector<std::string> chainAfterRead;
    };
    const Case cases[] = {
        {"a text becomes the tag", "t2", {}},
        {"an empty text stays until the tag is read", "", {"tag:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Object 0 refers to object 2, a plain node whose version-3 object-graph block holds object 1, a
        // tag extension; the reader reads them in that order, so the extension has its text when the
        // node reads its block.
        tBytes record = {0x01, 0x00, 0xFF, 0xFF};
        AppendWord(record, 0);
        AppendWord(record, 3);
        // These three class IDs belong to objects 0, 1 and 2 in that order, and the references
        // further down use those positions.
        AppendWord(record, cHarnessResource::kCLSID);
        AppendWord(record, cTagExtension::kCLSID);
        AppendWord(record, cCompositionTreeNode::kCLSID);
        // The last four bytes are the object's index, lowest byte first: 02 00 00 00 is object 2,
        // the node. The similar row in the node's block ends in 01 00 00 00 for object 1, the tag
        // extension.
        record.insert(record.end(), {0x01, 0x00, 0x02, 0x00, 0x00, 0x00});
        // Each length byte must match the name after it: 13 for cTagExtension, 10 for cExtension,
        // 20 for cCompositionTreeNode and 16 for cObjectGraphNode. A wrong one would shift all
        // that follows.
        record.push_back(13);
        AppendText(record, "cTagExtension");
        AppendWord(record, cTagExtension::kCLSID);
        AppendWord(record, 2);
        record.push_back(10);
        AppendText(record, "cExtension");
        AppendWord(record, 0);
        AppendWord(record, 3);
        record.push_back(static_cast<uint8_t>(std::string(c.legacy).size()));
        AppendText(record, c.legacy);
        record.push_back(20);
        AppendText(record, "cCompositionTreeNode");
        AppendWord(record, 0);
        AppendWord(record, 11);
        record.push_back(16);
        AppendText(record, "cObjectGraphNode");
        AppendWord(record, 0);
        // Version 3 has no tag field of its own, so the one extension counted by the next word is
        // the only source of a tag.
        AppendWord(record, 3);
        AppendWord(record, 1);
        record.insert(record.end(), {0x01, 0x00, 0x01, 0x00, 0x00, 0x00});
        AppendWord(record, 0);

        cKJAutoRefCount<cICompositionTreeNode> node;
        cKJAutoRefCount<cHarnessResource> resource(new cHarnessResource());
        // The block of object 0 is nothing but a reference, so the resource's whole read is to
        // follow it and keep the node it yields.
        resource->mRead = [&node](cIVXPersistReader* reader) {
            return reader->SReadObjectRef(cICompositionTreeNode::kIID, node.AsPPVoidParam());
        };
        resource->SetKey(cVXPersistResourceKey(cHarnessResource::kCLSID, 1, 2));
        cKJAutoRefCount<cVXMemoryRecord> memory(new cVXMemoryRecord(resource->GetKey(), nullptr, record));
        ASSERT_TRUE(nVXSceneGraph::cSceneGraphFactory::Instance()->Read(resource, memory));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(ChainOf(*node), c.chainAfterRead);
        const char* expected = c.legacy[0] != '\0' ? c.legacy : nullptr;
        // EXPECT_STREQ treats two null pointers as equal but a null pointer and an empty text as
        // different, so the empty case passes only if the node reports no tag at all.
        EXPECT_STREQ(node->TagString(), expected);
        EXPECT_TRUE(ChainOf(*node).empty());
    }
}

TEST_F(VXSGObjectGraphNode, NewExtensionsGoToTheFrontAndStoredOnesReadBackInOrder) {
    cKJAutoRefCount<cGraphNode> node(new cGraphNode());
    node->AddExtension(NamedList("A"));
    cKJAutoRefCount<cRunTimeExtension> runTime(new cRunTimeExtension());
    node->AddExtension(runTime);
    node->AddExtension(NamedList("B"));
    EXPECT_EQ(ChainOf(*node), (std::vector<std::string>{"B", "run_time", "A"}));

    // The run-time extension is found but neither counted nor written.
    void* found = nullptr;
    ASSERT_TRUE(node->QIExtension(cIExtension::kIID, &found, runTime));
    EXPECT_EQ(found, static_cast<void*>(static_cast<cIExtension*>(runTime.operator->())));
    // QIExtension hands out a reference along with the pointer, so each successful search needs a
    // Release through the interface that was asked for.
    static_cast<cIExtension*>(found)->Release();
    // The search starts at the start extension itself, and the first hit ends it.
    ASSERT_TRUE(node->QIExtension(nVXSceneGraph::cIDataListExtension::kIID, &found, runTime));
    EXPECT_STREQ(static_cast<nVXSceneGraph::cIDataListExtension*>(found)->Name(), "A");
    static_cast<nVXSceneGraph::cIDataListExtension*>(found)->Release();
    EXPECT_FALSE(node->QIExtension(nVXSceneGraph::cITagExtension::kIID, &found, nullptr));

    // A root of a record holds copies of the extensions, so that they are objects of that record.
    cKJAutoRefCount<cResourceRootNode> root(new cResourceRootNode("root", nullptr));
    // Walking from the front while adding to the front reverses the order: B, run_time, A becomes
    // A, run_time, B.
    for (cIExtension* e = node->Extensions(); e != nullptr; e = e->NextExtension()) {
        root->AddExtension(e->Clone());
    }
    EXPECT_EQ(ChainOf(*root), (std::vector<std::string>{"A", "run_time", "B"}));
    // C goes in front, giving C, A, run_time, B. The record then holds B, A, C, and adding each to
    // the front on reading restores C, A, B.
    root->AddExtension(NamedList("C"));
    const cKJAutoRefCount<cICompositionTreeNode> read = StoredAndRead(root);
    ASSERT_NE(read, nullptr);
    // Stored from the last to the first, the chain reads back as it was, without the run-time one.
    EXPECT_EQ(ChainOf(*read), (std::vector<std::string>{"C", "A", "B"}));
}

TEST_F(VXSGObjectGraphNode, TheChainRefusesWhatWouldCorruptIt) {
    cKJAutoRefCount<cGraphNode> node(new cGraphNode());
    cKJAutoRefCount<cGraphNode> other(new cGraphNode());
    cKJAutoRefCount<cDataListExtension> a = NamedList("A");
    cKJAutoRefCount<cDataListExtension> elsewhere = NamedList("E");
    node->AddExtension(a);
    other->AddExtension(elsewhere);
    node->AddExtension(nullptr);
    // An extension of another chain, and one already in this chain, stay where they are.
    node->AddExtension(elsewhere);
    node->AddExtension(a);
    EXPECT_EQ(ChainOf(*node), std::vector<std::string>{"A"});
    // The owner pointer still names the other node, so the refused call did not take the extension
    // over halfway.
    EXPECT_EQ(elsewhere->ExtensionOwner(), other.operator->());
    // Removing an extension the chain does not hold changes neither chain.
    node->RemoveExtension(elsewhere);
    node->RemoveExtension(nullptr);
    EXPECT_EQ(ChainOf(*node), std::vector<std::string>{"A"});
    EXPECT_EQ(ChainOf(*other), std::vector<std::string>{"E"});
    EXPECT_EQ(elsewhere->ExtensionOwner(), other.operator->());
    EXPECT_TRUE(other->HasExtension(elsewhere));
    EXPECT_FALSE(node->HasExtension(elsewhere));
    EXPECT_FALSE(node->HasExtension(nullptr));

    // Removing from the middle and the end joins the rest.
    node->AddExtension(NamedList("B"));
    node->AddExtension(NamedList("C"));
    // The chain is C, B, A here, so the entry behind the front is B. This plain pointer holds no
    // reference and is not used after the removal.
    const cIExtension* middle = node->Extensions()->NextExtension();
    node->RemoveExtension(const_cast<cIExtension*>(middle));
    EXPECT_EQ(ChainOf(*node), (std::vector<std::string>{"C", "A"}));
    node->RemoveExtension(a);
    EXPECT_EQ(ChainOf(*node), std::vector<std::string>{"C"});
    EXPECT_EQ(a->ExtensionOwner(), nullptr);
    EXPECT_EQ(a->NextExtension(), nullptr);
    // The one reference left is the test's own. The chain gave its reference back, and the refused
    // second AddExtension left none behind.
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIExtension*>(a.operator->())), 1u);
}

TEST_F(VXSGObjectGraphNode, ExtensionsHeldElsewhereOutliveTheirNode) {
    cKJAutoRefCount<cDataListExtension> first = NamedList("first");
    cKJAutoRefCount<cDataListExtension> second = NamedList("second");
    {
        cKJAutoRefCount<cGraphNode> node(new cGraphNode());
        node->AddExtension(second);
        node->AddExtension(first);
        // Added last, first stands in front and links to second. The end of this scope drops the
        // node, which has to clear both links, or they would point at a dead owner.
        EXPECT_EQ(first->NextExtension(), static_cast<cIExtension*>(second.operator->()));
    }
    for (cDataListExtension* e : {first.operator->(), second.operator->()}) {
        SCOPED_TRACE(e->Name());
        EXPECT_EQ(e->ExtensionOwner(), nullptr);
        EXPECT_EQ(e->NextExtension(), nullptr);
        EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIExtension*>(e)), 1u);
    }
}

TEST_F(VXSGObjectGraphNode, TheEventBodiesCarryTheirMembersAtTheHostsWidth) {
    struct Case {
        const char* name;
        const nVXEvent::cIEventHeader& body;
        uint32_t typeID;
        uint32_t memberSize;
    };
    const cSubordinateListChanged list(cSubordinateListChanged::kAdded, 0x4512DD13);
    const cGraphConnChanged connection(cGraphConnChanged::kDisconnecting, nullptr, nullptr, 0x4512DD13);
    const Case cases[] = {
        {"subordinate list", list, 0x9D054E5E, 8},
        {"graph connection", connection, 0x3B5CB427, static_cast<uint32_t>(8 + 2 * sizeof(void*))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.body.TypeID(), c.typeID);
        EXPECT_EQ(c.body.MemberDataSize(), c.memberSize);
        // Without this flag a type ID absent from the table would pass unnoticed, since the size
        // check runs only on a matching row.
        bool listed = false;
        for (const nVXEvent::cEventBodyType& row : nVXEvent::kEventBodyTypes) {
            if (row.typeID == c.typeID) {
                EXPECT_EQ(row.memberDataSize, c.memberSize);
                listed = true;
            }
        }
        EXPECT_TRUE(listed);
    }
    cGraphConnChanged copy;
    copy.Assign(connection);
    // kDisconnecting has the value 1, so the copy took its phase from the source.
    EXPECT_EQ(copy.phase, 1u);
    EXPECT_EQ(copy.listID, 0x4512DD13u);
}

TEST_F(VXSGObjectGraphNode, AnObjectGraphNodeAnswersItsFourAttributes) {
    cKJAutoRefCount<cGraphNode> node(new cGraphNode());
    EXPECT_EQ(node->NumAttributes(), 4u);
    // The IDs are compared in order as well as by value, and the order is ascending.
    EXPECT_EQ(vx::testing::Elements(node->AttributeIDs()),
              (std::vector<uint32_t>{0x1D05597B, 0x5B51E806, 0x7B54C99C, 0xE9DD42CF}));
    EXPECT_EQ(node->AttributeInfo(0x7B54C99C).eventTypeID, 0x3B5CB427u);
    // An unknown attribute is answered with empty information, ID 0 and count 0, so callers can
    // test either field.
    EXPECT_EQ(node->AttributeInfo(0x0A884A15).id, 0u);
    EXPECT_EQ(node->AttributeInfo(0x0A884A15).count, 0u);
    EXPECT_TRUE(node->Supports(cIObjectGraphNode::kIID));
    EXPECT_FALSE(node->Supports(cICompositionTreeNode::kIID));
}

} // namespace
