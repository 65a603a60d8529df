#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event/VXEventSystemService.h"
#include "event/tests/VXEventTestSupport.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistBinaryReader.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGCompositionTreeNodeT.h"
#include "scenegraph/core/VXSGDataListExtension.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "scenegraph/core/VXSGTagExtension.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"

// Nodes that write what they hear into a shared trace, extensions that live only at run time, and a
// fixture with the string pool, the connection manager and a real package segment.
namespace nVXSGNodeTest {

using nVXSceneGraph::cCompositionTreeNode;
using nVXSceneGraph::cCompositionTreeNodeImpl;
using nVXSceneGraph::cCompositionTreeNodeT;
using nVXSceneGraph::cICompositionTreeNode;
using nVXSceneGraph::cIExtension;
using nVXSceneGraph::cIObjectGraphNode;
using vx::testing::EventTrace;
using vx::testing::Hex;

// The trace's form of a notification: "name<-SLC phase list", "name<-GCC phase superior subordinate list"
// or "name<-N id".
inline std::string Describe(const nVXEvent::cIEventHeader& body, uint32_t attribute) {
    if (body.TypeID() == nVXSceneGraph::cSubordinateListChanged::kTypeID) {
        const auto& change = static_cast<const nVXSceneGraph::cSubordinateListChanged&>(body);
        return "SLC " + std::to_string(change.phase) + " " + Hex(change.listID);
    }
    if (body.TypeID() == nVXSceneGraph::cGraphConnChanged::kTypeID) {
        const auto& change = static_cast<const nVXSceneGraph::cGraphConnChanged&>(body);
        auto name = [](const cIObjectGraphNode* node) {
            auto& names = vx::testing::cRecorder::Names();
            auto found = names.find(static_cast<const nVXEvent::cIAbstractBehaviorType*>(node));
            return found != names.end() ? found->second : std::string("?");
        };
        return "GCC " + std::to_string(change.phase) + " " + name(change.superior) + " " + name(change.subordinate) +
               " " + Hex(change.listID);
    }
    return "N " + Hex(attribute);
}

// A plain tree node that writes into the trace what its own HandleNotification and HandleRequest receive,
// then handles them as every node does. It is known to the traces by its name.
class cTracedNode : public cCompositionTreeNode {
public:
    cTracedNode(const char* name, EventTrace* trace, bool* alive = nullptr)
        : mName(name), mTrace(trace), mAlive(alive) {
        vx::testing::cRecorder::Names()[static_cast<nVXEvent::cIAbstractBehaviorType*>(
            static_cast<cICompositionTreeNode*>(this))] = name;
        if (mAlive != nullptr) {
            *mAlive = true;
        }
    }
    ~cTracedNode() override {
        // From here the node answers as a plain node; what the base's destructor sends is not traced.
        mTrace = nullptr;
        if (mAlive != nullptr) {
            *mAlive = false;
        }
    }

    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override {
        if (mTrace != nullptr && attribute != nVXEvent::cIAbstractBehaviorType::kConnectionChangedID) {
            mTrace->push_back(mName + "<-" + Describe(body, attribute));
        }
        cCompositionTreeNode::HandleNotification(attribute, index, body, sender);
    }
    bool HandleRequest(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override {
        if (mTrace != nullptr) {
            mTrace->push_back(mName + "<-R " + Hex(attribute));
        }
        return cCompositionTreeNode::HandleRequest(attribute, index, body);
    }

    const std::string mName;

private:
    EventTrace* mTrace;
    bool* mAlive;
};

inline cKJAutoRefCount<cTracedNode> MakeNode(const char* name, EventTrace* trace, bool* alive = nullptr) {
    return cKJAutoRefCount<cTracedNode>(new cTracedNode(name, trace, alive));
}

// A traced node that a resource holds as its root: the objects below it belong to that resource's record.
class cResourceRootNode : public cTracedNode {
public:
    using cTracedNode::cTracedNode;
    cIVXPersistResource2* Resource() override { return owner; }
    cIVXPersistResource2* owner = nullptr;
};

// An extension that only lives at run time: its node neither counts nor stores it.
class cRunTimeExtension : public nVXSceneGraph::cExtension {
public:
    cIExtension* Clone() const override { return new cRunTimeExtension(); }
    bool IsNativeToSceneDB() const override { return false; }
    const char* ExtensionName() const override { return "run_time"; }
};

// A data-list extension of that name, count 0.
inline cKJAutoRefCount<nVXSceneGraph::cDataListExtension> NamedList(const char* name) {
    cKJAutoRefCount<nVXSceneGraph::cDataListExtension> list(new nVXSceneGraph::cDataListExtension());
    list->SetName(name);
    return list;
}

// The names of the data lists of the chain, and "run_time" or "tag:text" for the others, first first.
inline std::vector<std::string> ChainOf(const cIObjectGraphNode& node) {
    std::vector<std::string> chain;
    for (const cIExtension* e = node.Extensions(); e != nullptr; e = e->NextExtension()) {
        if (const auto* list = dynamic_cast<const nVXSceneGraph::cIDataListExtension*>(e)) {
            chain.push_back(list->Name());
        } else if (const auto* tag = dynamic_cast<const nVXSceneGraph::cITagExtension*>(e)) {
            chain.push_back(std::string("tag:") + tag->Tag());
        } else {
            chain.push_back(e->ExtensionName());
        }
    }
    return chain;
}

// The names of the children, first first.
inline std::vector<std::string> ChildrenOf(const cICompositionTreeNode& node) {
    std::vector<std::string> names;
    for (const cICompositionTreeNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) {
        const auto* traced = dynamic_cast<const cTracedNode*>(child);
        names.push_back(traced != nullptr ? traced->mName : (child->TagString() ? child->TagString() : "?"));
    }
    return names;
}

// Records the calls the tree makes through the spatial-update hook; installed for the fixture's lifetime.
class cRecordingSpatialUpdate : public nVXSceneGraph::cISpatialUpdate {
public:
    explicit cRecordingSpatialUpdate(EventTrace* trace) : mTrace(trace) {}

    void UpdateBranchCachedSpatialData(const cICompositionTreeNode*) override { Note("update"); }
    void NodeSpatialExtentModified(cICompositionTreeNode*) override { Note("extent"); }
    void BranchSpatialExtentModified(cICompositionTreeNode*) override { Note("branch"); }
    void SetNodePartitioningUpdateReq(nVXSceneGraph::cIBoundedNode*) override { Note("request"); }
    void NodeAddedToParent(cICompositionTreeNode* node) override { Note("added", node); }
    void PreRemoveBranchFromParent(cICompositionTreeNode* node) override { Note("removing", node); }

private:
    void Note(const char* what, cICompositionTreeNode* node = nullptr) {
        std::string entry = std::string("hook ") + what;
        if (const auto* traced = dynamic_cast<const cTracedNode*>(node)) {
            // Where the node stands when the hook runs.
            entry += " " + traced->mName + (node->Parent() != nullptr ? " linked" : " unlinked");
        }
        mTrace->push_back(entry);
    }

    EventTrace* mTrace;
};

// The string pool the tags use, the connection manager, the core's classes made and read from records,
// and a package segment.
class cNodeFixture : public nVXSGRecordTest::cRecordFixture {
protected:
    void SetUp() override {
        cRecordFixture::SetUp();
        nVXSGBlockTest::UseProcessStringPool();
        cKJAutoRefCount<cIVXSystemService> events(new nVXEvent::cEventSystemService());
        ASSERT_TRUE(mFramework.AddSystemService(events));
        for (const nVXSceneGraph::tClassEntry& entry : nVXSceneGraph::CoreClasses()) {
            if (entry.persisted) {
                cVXPersistBinaryReader::RegisterPersistableClass(entry.clsid);
            }
        }
    }
    void TearDown() override {
        nVXSceneGraph::SetSpatialUpdate(nullptr);
        cRecordFixture::TearDown();
    }

    // Writes the root through the factory into a new record of the segment, then reads that record into
    // a fresh resource; the root read back, or null when either step failed.
    cKJAutoRefCount<cICompositionTreeNode> StoredAndRead(cICompositionTreeNode* root) {
        const cVXPersistResourceKey key(nVXSGBlockTest::cHarnessResource::kCLSID, 1, ++mRecords);
        cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> writing(new nVXSGBlockTest::cHarnessResource());
        writing->mWrite = [root](cIVXPersistWriter* writer) {
            return writer->SWriteObjectRef(static_cast<cIVXUnknown*>(root));
        };
        if (auto* held = dynamic_cast<cResourceRootNode*>(root)) {
            held->owner = writing.operator->();
        }
        cKJAutoRefCount<cIVXPersistDBRecord> record = NewRecord(key);
        const bool written = nVXSceneGraph::cSceneGraphFactory::Instance()->Write(writing, record);
        EXPECT_TRUE(record->Close());
        if (auto* held = dynamic_cast<cResourceRootNode*>(root)) {
            held->owner = nullptr;
        }
        cKJAutoRefCount<cICompositionTreeNode> read;
        if (!written) {
            ADD_FAILURE() << "not written";
            return read;
        }
        cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> reading(new nVXSGBlockTest::cHarnessResource());
        reading->mRead = [&read](cIVXPersistReader* reader) {
            return reader->SReadObjectRef(cICompositionTreeNode::kIID, read.AsPPVoidParam());
        };
        reading->SetKey(key);
        record = OpenForReading(key);
        if (!nVXSceneGraph::cSceneGraphFactory::Instance()->Read(reading, record)) {
            ADD_FAILURE() << "not read";
            read = nullptr;
        }
        return read;
    }

    EventTrace mTrace;
    uint32_t mRecords = 0;
};

} // namespace nVXSGNodeTest
