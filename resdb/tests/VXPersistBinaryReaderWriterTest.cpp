/*
 * Tests the binary writer and reader of persistent object graphs, by round trips and by records
 * assembled byte by byte. The fixture's Write and Read get their objects from the class registry
 * and run them over a memory stream or a cVXMemoryRecord, whose string forms differ. A record
 * holds a table of dependent resources, a table of object classes and then the objects' data, in
 * which references are indexes into either table. Dependents are looked up in the resource
 * manager, so a test registers them before reading. Nodes may refer to each other in cycles, which
 * tests break by hand so that reference counting can free them.
 */
#include "resdb/VXPersistBinaryReader.h"
#include "resdb/VXPersistBinaryWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "files/KJSerializableStream.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "resdb/tests/VXPersistGraphTestSupport.h"
#include "text/KJString.h"

namespace {

using namespace vx::persisttest;
using Bytes = std::vector<uint8_t>;
using Graph = cKJAutoRefCount<cGraph>;

// The arguments are type, group and instance. The two keys differ in group and instance, so a
// mix-up of those words shows in the checks below.
const cVXPersistResourceKey kRootKey(kGraphType, 0x100, 0x200);
const cVXPersistResourceKey kOtherKey(kGraphType, 0x101, 0x300);

// Appends the low byte first: 0x55 becomes 55 00 00 00.
void PutU32(Bytes& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
}
// Reads four bytes in the host's own order, which agrees with PutU32 on a little-endian host. The
// caller makes sure that at + 4 lies within the bytes; memcpy is used because the offset need not
// be aligned.
uint32_t U32At(const Bytes& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}
// The base-128 string form of a short text.
void PutString(Bytes& bytes, const std::string& text) {
    // One length byte is enough below 128, where the base-128 form needs no continuation. "cGraph"
    // takes 1 + 6 = 7 bytes.
    bytes.push_back(static_cast<uint8_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}
// This block stands before the data of each object: name, type id, version. For "cGraph" it is 7 +
// 4 + 4 = 15 bytes.
void PutTypeInfo(Bytes& bytes, const std::string& name, uint32_t typeId, uint32_t version) {
    PutString(bytes, name);
    PutU32(bytes, typeId);
    PutU32(bytes, version);
}

class cNamespaceSegment;

// Brings up a framework with a resource manager as system service for each test, so registered
// resources and collected error text do not carry over from one test to the next.
class VXPersistBinaryGraph : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGraphClasses();
        ASSERT_TRUE(mFramework.COM().RealInit());
        mFramework.AddSystemService(mManager);
    }
    // Shuts the manager down while the framework, a member of this fixture, still exists.
    void TearDown() override { mManager->Shutdown(); }

    Graph NewGraph(const cVXPersistResourceKey& key) {
        Graph graph(new cGraph());
        graph->SetKey(key);
        return graph;
    }

    // Through a memory stream (strings in the base-128 form), or through a record (strings as string
    // fields, typed arrays through the record's getters).
    Bytes Write(cGraph* graph, cIVXPersistDBSegment* segment = nullptr, bool viaRecord = false) {
        // The writer is asked for by class id rather than made directly, so its registration is
        // tested as well.
        cKJAutoRefCount<cIVXPersistWriter> writer;
        EXPECT_TRUE(VXCOM()->GetClassObject(cVXPersistBinaryWriter::kCLSID, cIVXPersistWriter::kIID,
                                            writer.AsPPVoidParam()));
        if (viaRecord) {
            cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord());
            EXPECT_TRUE(writer->WriteRoot(graph, record, segment));
            return record->GetBytes();
        }
        cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
        EXPECT_TRUE(writer->WriteRoot(graph, stream->AsIVXOStream(), segment));
        const uint8_t* data = stream->GetDataStart();
        // A stream that was given nothing may have no data pointer, and the result is then an
        // empty vector.
        return data == nullptr ? Bytes() : Bytes(data, data + stream->GetCurrentSize());
    }

    // Returns what ReadRoot answered, so that tests of bad input can expect false. The graph must
    // already have its key, as NewGraph gives it.
    bool Read(cGraph* graph, const Bytes& bytes, cIVXPersistDBSegment* segment = nullptr,
              bool viaRecord = false) {
        cKJAutoRefCount<cIVXPersistReader> reader;
        EXPECT_TRUE(VXCOM()->GetClassObject(cVXPersistBinaryReader::kCLSID, cIVXPersistReader::kIID,
                                            reader.AsPPVoidParam()));
        bool read = false;
        if (viaRecord) {
            cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord(bytes));
            read = reader->ReadRoot(graph, record, segment);
        } else {
            cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
            stream->SetVoid(bytes.data(), static_cast<uint32_t>(bytes.size()));
            read = reader->ReadRoot(graph, stream->AsIVXIStream(), segment);
        }
        EXPECT_EQ(reader->InputStream(), nullptr) << "no stream outside ReadRoot";
        return read;
    }

    cGraphTestFramework mFramework;
    cKJAutoRefCount<cVXPersistResourceManager> mManager{new cVXPersistResourceManager()};
};

TEST_F(VXPersistBinaryGraph, LoneRootIsWrittenWithTheKeyedMarkerAndEmptyTables) {
    Graph graph = NewGraph(kRootKey);
    graph->mValue = 0x55;
    const Bytes bytes = Write(graph);
    // Four marker bytes, a dependent count of 0 and an object count of 1, followed by the class id
    // of that object. After the type info, the graph's own data is its value and its number of
    // references.
    Bytes expected = {0x01, 0x00, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0};
    PutU32(expected, kGraphCLSID);
    PutTypeInfo(expected, "cGraph", kGraphCLSID, 2);
    PutU32(expected, 0x55);
    PutU32(expected, 0);
    EXPECT_EQ(bytes, expected);

    Graph back = NewGraph(kRootKey);
    EXPECT_TRUE(Read(back, bytes));
    EXPECT_EQ(back->mValue, 0x55u);
    // The root was registered only while it was read.
    EXPECT_FALSE(mManager->HasRegisteredResource(kRootKey));
}

TEST_F(VXPersistBinaryGraph, SharedObjectIsWrittenOnceAndCyclesRoundTrip) {
    Graph graph = NewGraph(kRootKey);
    cNode* a = graph->AddNode(1);
    cNode* b = graph->AddNode(2);
    a->mNext = b;
    b->mNext = a;
    // The root refers to b twice; b and a refer to each other.
    graph->mRefs.emplace_back(b);
    const Bytes bytes = Write(graph);
    // With no dependents the object count stands at offset 8 and the class ids follow from 12, the
    // root's first. The second reference to b adds no entry.
    EXPECT_EQ(U32At(bytes, 8), 3u) << "root, a and b";
    EXPECT_EQ(U32At(bytes, 12), kGraphCLSID);
    EXPECT_EQ(U32At(bytes, 16), kNodeCLSID);
    EXPECT_EQ(U32At(bytes, 20), kNodeCLSID);
    EXPECT_EQ(a->mWrites, 2) << "once surveyed, once written";

    Graph back = NewGraph(kRootKey);
    ASSERT_TRUE(Read(back, bytes));
    ASSERT_EQ(back->mRefs.size(), 3u);
    cNode* readA = AsNode(back->mRefs[0]);
    cNode* readB = AsNode(back->mRefs[1]);
    // Both references must lead to the same object, not to two equal copies.
    EXPECT_EQ(back->mRefs[2].operator->(), back->mRefs[1].operator->());
    EXPECT_EQ(readA->mValue, 1u);
    EXPECT_EQ(readB->mValue, 2u);
    EXPECT_EQ(readA->mNext.operator->(), static_cast<cIVXPersistSerializableReferent*>(readB));
    EXPECT_EQ(readB->mNext.operator->(), static_cast<cIVXPersistSerializableReferent*>(readA));
    EXPECT_EQ(readA->mReads, 1);
    // Break the cycles so that the nodes go.
    readA->mNext = nullptr;
    // Cutting one link of each ring is enough: once a is free of b, the releases run through both
    // nodes.
    a->mNext = nullptr;
}

TEST_F(VXPersistBinaryGraph, ForeignReferenceGoesThroughTheDependentTable) {
    Graph other = NewGraph(kOtherKey);
    cNode* foreignNode = other->AddNode(9);
    Graph graph = NewGraph(kRootKey);
    cNode* node = graph->AddNode(1);
    // The node belongs to another resource, so the reference is stored as one to that resource and
    // comes back as the resource itself, not as the node.
    node->mNext = foreignNode;
    graph->mRefs.emplace_back(other.operator->());
    const Bytes bytes = Write(graph);
    // Two references into the same foreign resource share one entry. The entry takes 16 bytes from
    // offset 8: group, instance, a word that is 0 here, and type.
    ASSERT_EQ(U32At(bytes, 4), 1u);
    EXPECT_EQ(U32At(bytes, 8), kOtherKey.group);
    EXPECT_EQ(U32At(bytes, 12), kOtherKey.instance);
    EXPECT_EQ(U32At(bytes, 16), 0u);
    EXPECT_EQ(U32At(bytes, 20), kOtherKey.type);
    EXPECT_EQ(other->mSerializeCalls, 1) << "a dependent is saved with the resource";

    // The reader finds dependents through the manager, so the resource has to be registered before
    // Read.
    ASSERT_TRUE(mManager->RegisterResource(kOtherKey, other));
    Graph back = NewGraph(kRootKey);
    ASSERT_TRUE(Read(back, bytes));
    ASSERT_EQ(back->mRefs.size(), 2u);
    // Both foreign references resolve to the dependent resource itself.
    EXPECT_EQ(AsNode(back->mRefs[0])->mNext.operator->(),
              static_cast<cIVXPersistSerializableReferent*>(other));
    EXPECT_EQ(back->mRefs[1].operator->(), static_cast<cIVXPersistSerializableReferent*>(other));
    mManager->UnregisterResource(kOtherKey);
}

TEST_F(VXPersistBinaryGraph, MissingDependentReadsAsNullWithOneMessageAndTheRestReads) {
    Graph other = NewGraph(kOtherKey);
    Graph graph = NewGraph(kRootKey);
    graph->mValue = 77;
    graph->mRefs.emplace_back(other.operator->());
    graph->AddNode(5);
    const Bytes bytes = Write(graph);
    // Drops anything reported while writing, so that the count below covers the read alone.
    mFramework.ClearErrors();
    Graph back = NewGraph(kRootKey);
    EXPECT_TRUE(Read(back, bytes));
    // A dependent that cannot be found keeps its place as a null reference, so the node after it
    // is still at index 1. The read as a whole succeeds.
    ASSERT_EQ(back->mRefs.size(), 2u);
    EXPECT_EQ(back->mRefs[0].operator->(), nullptr);
    EXPECT_EQ(AsNode(back->mRefs[1])->mValue, 5u);
    EXPECT_EQ(back->mValue, 77u);
    const std::string errors = mFramework.ErrorText();
    EXPECT_EQ(CountOf(errors, "Cannot load dependent resource with group ID = "), 1u) << errors;
    // The numbers are printed in hexadecimal without a prefix: group 0x101 appears as 101u.
    EXPECT_NE(errors.find("group ID = 101u, instance ID = 300u, type = 7e570020u"), std::string::npos)
        << errors;
}

TEST_F(VXPersistBinaryGraph, OlderFormHasTheDependentCountFirstAndThreeWordKeys) {
    Bytes bytes;
    // No marker comes first here, so the first word is the dependent count itself. Each key then
    // takes 12 bytes, without the extra word of the keyed form.
    PutU32(bytes, 2);
    for (const cVXPersistResourceKey& key : {kOtherKey, cVXPersistResourceKey(0, 1, 2)}) {
        PutU32(bytes, key.group);
        PutU32(bytes, key.instance);
        PutU32(bytes, key.type);
    }
    PutU32(bytes, 1);
    PutU32(bytes, kGraphCLSID);
    PutTypeInfo(bytes, "cGraph", kGraphCLSID, 2);
    PutU32(bytes, 3);
    PutU32(bytes, 2);
    for (uint8_t index : {0, 1}) {
        // A reference is a byte saying it is present, a byte choosing the table (1 for dependents,
        // 0 for objects) and a 32-bit index. These two name dependents 0 and 1.
        bytes.insert(bytes.end(), {1, 1, index, 0, 0, 0});
    }
    Graph other = NewGraph(kOtherKey);
    ASSERT_TRUE(mManager->RegisterResource(kOtherKey, other));
    Graph back = NewGraph(kRootKey);
    EXPECT_TRUE(Read(back, bytes));
    EXPECT_EQ(back->mValue, 3u);
    ASSERT_EQ(back->mRefs.size(), 2u);
    EXPECT_EQ(back->mRefs[0].operator->(), static_cast<cIVXPersistSerializableReferent*>(other));
    EXPECT_EQ(back->mRefs[1].operator->(), nullptr) << "a type of 0 is a null dependent";
    EXPECT_NE(mFramework.ErrorText().find("Null dependent resource with group ID = 1u"), std::string::npos);
    mManager->UnregisterResource(kOtherKey);
}

TEST_F(VXPersistBinaryGraph, EmbeddedObjectsCarryTheirReferencesWithoutAnEntry) {
    Graph graph = NewGraph(kRootKey);
    cNode* a = graph->AddNode(1);
    auto* embedded = new cEmbedded();
    embedded->mValue = 42;
    a->mEmbedded = embedded;
    // Only the embedded object refers to this node.
    auto* hidden = new cNode();
    // The node is made without AddNode to keep it out of the root's own references, so its owner
    // is set by hand.
    hidden->mOwner = graph;
    hidden->mValue = 8;
    embedded->mTarget = hidden;
    const Bytes bytes = Write(graph);
    EXPECT_EQ(U32At(bytes, 8), 3u) << "root, a and the node found through the embedded object";

    Graph back = NewGraph(kRootKey);
    ASSERT_TRUE(Read(back, bytes));
    // An embedded object is stored in place inside the node's data and has no entry in the class
    // table, so it is reached through its node.
    auto* readEmbedded = static_cast<cEmbedded*>(AsNode(back->mRefs[0])->mEmbedded.operator->());
    ASSERT_NE(readEmbedded, nullptr);
    EXPECT_EQ(readEmbedded->mValue, 42u);
    ASSERT_NE(readEmbedded->mTarget.operator->(), nullptr);
    EXPECT_EQ(AsNode(readEmbedded->mTarget)->mValue, 8u);
}

TEST_F(VXPersistBinaryGraph, RoundTripsThroughARecord) {
    Graph graph = NewGraph(kRootKey);
    graph->mValue = 12;
    cNode* a = graph->AddNode(3);
    a->mNext = graph.operator->();
    const Bytes bytes = Write(graph, nullptr, true);
    // The record's own string form: a 32-bit length, then the bytes.
    EXPECT_EQ(U32At(bytes, 20), 6u);
    Graph back = NewGraph(kRootKey);
    ASSERT_TRUE(Read(back, bytes, nullptr, true));
    EXPECT_EQ(back->mValue, 12u);
    ASSERT_EQ(back->mRefs.size(), 1u);
    EXPECT_EQ(AsNode(back->mRefs[0])->mValue, 3u);
    EXPECT_EQ(AsNode(back->mRefs[0])->mNext.operator->(), static_cast<cIVXPersistSerializableReferent*>(back))
        << "a reference to the root resolves to the object being read";
    // The node refers back to the root that holds it. Both the graph read and the one written need
    // this link cut to be freed.
    AsNode(back->mRefs[0])->mNext = nullptr;
    a->mNext = nullptr;
}

TEST_F(VXPersistBinaryGraph, EmbeddedObjectsWithoutEndAreRefusedAndNothingIsWritten) {
    Graph graph = NewGraph(kRootKey);
    cNode* node = graph->AddNode(1);
    auto* embedded = new cEmbedded();
    node->mEmbedded = embedded;
    // The object contains itself, so a walk through its embedded objects would have no end.
    embedded->mInner = embedded;
    cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
    // The writer is used directly because the fixture's Write expects success.
    cKJAutoRefCount<cVXPersistBinaryWriter> writer(new cVXPersistBinaryWriter());
    mFramework.ClearErrors();
    EXPECT_FALSE(writer->WriteRoot(graph, stream->AsIVXOStream(), nullptr));
    // The refusal comes while the graph is surveyed, before the first byte goes out, so the
    // caller's stream stays untouched.
    EXPECT_EQ(stream->GetCurrentSize(), 0u);
    EXPECT_NE(mFramework.ErrorText().find("cannot be walked"), std::string::npos);
    // Ends the object's reference to itself, which would otherwise keep it alive.
    embedded->mInner = nullptr;
}

TEST_F(VXPersistBinaryGraph, AbsentReferenceConsumesOneByte) {
    Bytes bytes = {0x01, 0x00, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0};
    PutU32(bytes, kGraphCLSID);
    PutTypeInfo(bytes, "cGraph", kGraphCLSID, 2);
    PutU32(bytes, 9);
    PutU32(bytes, 2);
    // Each absent reference is a single 0 byte with no table or index after it. The record ends
    // right after the second, so a reader taking more than one byte for either would run out of
    // data.
    bytes.push_back(0);
    bytes.push_back(0);
    Graph back = NewGraph(kRootKey);
    EXPECT_TRUE(Read(back, bytes));
    ASSERT_EQ(back->mRefs.size(), 2u);
    EXPECT_EQ(back->mRefs[0].operator->(), nullptr);
    EXPECT_EQ(back->mRefs[1].operator->(), nullptr);
}

// The head of a keyed record with the given object classes.
Bytes Head(std::vector<uint32_t> classes) {
    // Marker, no dependents, then the object count and one class id per object. One class gives 12
    // + 4 = 16 bytes; the caller appends the data of the objects in the same order.
    Bytes bytes = {0x01, 0x00, 0xFF, 0xFF, 0, 0, 0, 0};
    PutU32(bytes, static_cast<uint32_t>(classes.size()));
    for (uint32_t clsid : classes) {
        PutU32(bytes, clsid);
    }
    return bytes;
}

// Type info, value and one reference. The class id of the node's embedded object comes next in a
// record and is left to the caller.
Bytes NodeData(uint32_t value, std::vector<uint8_t> reference) {
    Bytes bytes;
    PutTypeInfo(bytes, "cNode", kNodeCLSID, 1);
    PutU32(bytes, value);
    bytes.insert(bytes.end(), reference.begin(), reference.end());
    return bytes;
}

struct CorruptCase {
    const char* name;
    Bytes bytes;
};

std::vector<CorruptCase> CorruptRecords() {
    std::vector<CorruptCase> cases;
    // Builds a root with value 0 and exactly one reference, so a case differs only in its class
    // table and the bytes of that reference.
    auto graphWithOneRef = [](std::vector<uint32_t> classes, std::vector<uint8_t> reference) {
        Bytes bytes = Head(std::move(classes));
        PutTypeInfo(bytes, "cGraph", kGraphCLSID, 2);
        PutU32(bytes, 0);
        PutU32(bytes, 1);
        bytes.insert(bytes.end(), reference.begin(), reference.end());
        return bytes;
    };
    cases.push_back({"empty record", {}});
    cases.push_back({"marker only", {0x01, 0x00, 0xFF, 0xFF}});
    {
        Bytes bytes = {0x01, 0x00, 0xFF, 0xFF};
        // No bytes follow this count, so a reader must compare it with what is left rather than
        // make room for that many entries.
        PutU32(bytes, 0x10000000);
        cases.push_back({"dependent count larger than the bytes left", bytes});
    }
    {
        Bytes bytes = {0x01, 0x00, 0xFF, 0xFF, 0, 0, 0, 0};
        PutU32(bytes, 0x40000000);
        cases.push_back({"object count larger than the bytes left", bytes});
    }
    {
        Bytes bytes = {0x01, 0x00, 0xFF, 0xFF, 0, 0, 0, 0};
        PutU32(bytes, 0);
        cases.push_back({"no objects", bytes});
    }
    // The reference names object 1, the second class in the table, which is the one that cannot be
    // created.
    cases.push_back({"unknown class id", graphWithOneRef({kGraphCLSID, 0x12345678}, {1, 0, 1, 0, 0, 0})});
    // The resource manager is a registered class, but not one a record may create.
    cases.push_back({"class that is not persistable",
                     graphWithOneRef({kGraphCLSID, cVXPersistResourceManager::kCLSID}, {1, 0, 1, 0, 0, 0})});
    // The table has one object, so 0 is the only valid index and 5 is outside it.
    cases.push_back({"object index beyond the table", graphWithOneRef({kGraphCLSID}, {1, 0, 5, 0, 0, 0})});
    // The dependent table is empty, so even index 0 is outside it.
    cases.push_back({"dependent index beyond the table", graphWithOneRef({kGraphCLSID}, {1, 1, 0, 0, 0, 0})});
    {
        Bytes bytes = graphWithOneRef({kGraphCLSID, kNodeCLSID}, {1, 0, 1, 0, 0, 0});
        Bytes node = NodeData(4, {0});
        // The node's data is 14 bytes of type info, 4 of value and 1 of reference, 19 together.
        // Dropping 3 leaves 16, so the data ends in the middle of the value.
        bytes.insert(bytes.end(), node.begin(), node.end() - 3);
        cases.push_back({"object data cut short", bytes});
    }
    {
        Bytes bytes = graphWithOneRef({kGraphCLSID, kNodeCLSID}, {1, 0, 1, 0, 0, 0});
        Bytes node = NodeData(4, {0});
        bytes.insert(bytes.end(), node.begin(), node.end());
        // Embedded objects inside each other, far deeper than any real graph.
        for (int i = 0; i < 200; ++i) {
            // Each level takes 9 bytes: class id, value and an absent reference. The class id of
            // the next level follows directly, which is what nests them.
            PutU32(bytes, kEmbeddedCLSID);
            PutU32(bytes, 1);
            bytes.push_back(0);
        }
        // A class id of 0 means no embedded object and closes the innermost level, so the data
        // itself is complete and the depth is what gets refused.
        PutU32(bytes, 0);
        cases.push_back({"embedded objects nested beyond the limit", bytes});
    }
    {
        Bytes bytes = Head({kGraphCLSID});
        // The type id does not match the graph's class. The bytes are complete, so the refusal
        // comes from the object itself and must reach the caller.
        PutTypeInfo(bytes, "cGraph", 0x0BADBAD0, 2);
        PutU32(bytes, 0);
        PutU32(bytes, 0);
        cases.push_back({"object refusing its data", bytes});
    }
    return cases;
}

TEST_F(VXPersistBinaryGraph, CorruptRecordsAreRefusedWithAReason) {
    for (bool viaRecord : {false, true}) {
        for (const CorruptCase& corrupt : CorruptRecords()) {
            SCOPED_TRACE(std::string(corrupt.name) + (viaRecord ? " (record)" : " (stream)"));
            mFramework.ClearErrors();
            Graph back = NewGraph(kRootKey);
            EXPECT_FALSE(Read(back, corrupt.bytes, nullptr, viaRecord));
            EXPECT_NE(mFramework.ErrorText().find("Cannot read the object graph of type = 7e570020"),
                      std::string::npos)
                << mFramework.ErrorText();
            // The root is registered while it is read, and a failed read has to take that back
            // too.
            EXPECT_FALSE(mManager->HasRegisteredResource(kRootKey));
        }
    }
}

// A root that makes one read the reader refuses without its stream failing, then looks at what is left.
class cProbe final : public cGraph {
public:
    explicit cProbe(std::function<void(cIVXPersistReader*)> step) : mStep(std::move(step)) {}
    // Runs the step, then notes the stream's state and tries two more reads. It returns true
    // whatever happened, so a failing ReadRoot shows that the reader itself remembered the
    // refusal.
    bool ReadFrom(cIVXPersistReader* reader) override {
        mStep(reader);
        cIVXIStream* stream = reader->InputStream();
        mStreamFailed = stream == nullptr || stream->GetError();
        mAfter = reader->SReadUint32();
        cKJString text;
        mStringRead = reader->SReadString(text);
        return true;
    }

    std::function<void(cIVXPersistReader*)> mStep;
    bool mStreamFailed = false;
    // The starting values are the opposite of what the test expects, so 0 here and false below
    // prove that the reads ran and were refused.
    uint32_t mAfter = 0xDEADBEEF;
    bool mStringRead = true;
};

struct RefusedReadCase {
    const char* name;
    // The bytes the step reads.
    Bytes stepBytes;
    // Whether the case is also read through a record (whose strings have a form of their own).
    bool viaRecordToo;
    // Makes the one refused read. It has to consume exactly stepBytes, or the value placed after
    // them would not be next in line.
    std::function<void(cIVXPersistReader*)> step;
};

TEST_F(VXPersistBinaryGraph, AfterARefusedReadTheFrameReadsNothingMore) {
    const std::vector<RefusedReadCase> cases = {
        // Five length groups, the last with more than four bits: no string of a record has that length.
        {"type info whose name length no record holds",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         false,
         [](cIVXPersistReader* reader) { reader->ReadTypeInfo(); }},
        {"reference beyond the object table",
         {1, 0, 5, 0, 0, 0},
         true,
         [](cIVXPersistReader* reader) {
             void* out = nullptr;
             EXPECT_FALSE(reader->SReadObjectRef(cIVXPersistSerializableReferent::kIID, &out));
         }},
        {"reference beyond the dependent table",
         {1, 1, 0, 0, 0, 0},
         true,
         [](cIVXPersistReader* reader) {
             void* out = nullptr;
             EXPECT_FALSE(reader->SReadObjectRef(cIVXPersistSerializableReferent::kIID, &out));
         }},
        {"embedded object of a class that is not persistable",
         {0x78, 0x56, 0x34, 0x12},
         true,
         [](cIVXPersistReader* reader) {
             void* out = nullptr;
             EXPECT_FALSE(reader->SReadObject(cIVXPersistSerializable2::kIID, &out));
         }},
    };
    for (const RefusedReadCase& refused : cases) {
        for (bool viaRecord : {false, true}) {
            // A record starts a string with a 32-bit length instead of base-128 groups, so these
            // bytes would mean something else there.
            if (viaRecord && !refused.viaRecordToo) {
                continue;
            }
            SCOPED_TRACE(std::string(refused.name) + (viaRecord ? " (record)" : " (stream)"));
            // What follows would read well: a value and an empty string in either form.
            Bytes bytes = Head({kGraphCLSID});
            bytes.insert(bytes.end(), refused.stepBytes.begin(), refused.stepBytes.end());
            // A reader that carried on after the refusal would deliver this 0x55 in mAfter instead
            // of 0.
            PutU32(bytes, 0x55);
            if (viaRecord) {
                // The empty string is a 32-bit zero length in a record and a single zero byte in a
                // stream.
                PutU32(bytes, 0);
            } else {
                bytes.push_back(0);
            }
            cKJAutoRefCount<cProbe> probe(new cProbe(refused.step));
            probe->SetKey(kRootKey);
            EXPECT_FALSE(Read(probe, bytes, nullptr, viaRecord));
            EXPECT_TRUE(probe->mStreamFailed) << "the objects still reading see the failure";
            EXPECT_EQ(probe->mAfter, 0u) << "nothing more is read";
            EXPECT_FALSE(probe->mStringRead);
        }
    }
}

// A segment with a namespace: local keys have their group replaced by the namespace id.
class cNamespaceSegment : public cVXMemorySegment, public cIVXPersistDBSegmentNamespace {
public:
    // Answers the namespace interface here, with a reference for the caller, and leaves other ids
    // to the memory segment, which knows nothing of this second base.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cIVXPersistDBSegmentNamespace::kIID) {
            *out = static_cast<cIVXPersistDBSegmentNamespace*>(this);
            AddRef();
            return true;
        }
        return cVXMemorySegment::QueryInterface(iid, out);
    }
    // Both bases declare the counting calls. Sending them to the memory segment gives the object
    // one count, whichever interface it is held through.
    uint32_t AddRef() override { return cVXMemorySegment::AddRef(); }
    uint32_t Release() override { return cVXMemorySegment::Release(); }
    // Local form is group 0 with type and instance kept: group 0x101 becomes 0, whatever the
    // namespace id is.
    bool TranslateToLocalKey(const cVXPersistResourceKey& key, cVXPersistResourceKey& local) override {
        local = key;
        local.group = 0;
        return true;
    }
    // Uses a fixed group that differs from both test keys, so a lookup under the translated key
    // can be told from one under the root's group.
    bool TranslateToGlobalKey(const cVXPersistResourceKey& key, cVXPersistResourceKey& global) override {
        global = key;
        global.group = kGlobalGroup;
        return true;
    }
    uint32_t GetNamespaceID() override { return mNamespaceId; }
    void SetNamespaceID(uint32_t id) override {
        mNamespaceId = id;
        // Keeps the ids in the order they were set, so the test can see a temporary change that
        // was undone again.
        mSeen.push_back(id);
    }

    static constexpr uint32_t kGlobalGroup = 0x4444;
    uint32_t mNamespaceId = 0xFFFFFFFF;
    std::vector<uint32_t> mSeen;
};

TEST_F(VXPersistBinaryGraph, UnsetNamespaceLooksDependentsUpInTheRootsGroupFirst) {
    cKJAutoRefCount<cNamespaceSegment> segment(new cNamespaceSegment());
    Graph other = NewGraph(kOtherKey);
    Graph graph = NewGraph(kRootKey);
    graph->mRefs.emplace_back(other.operator->());
    // Assigned directly rather than through SetNamespaceID, so mSeen stays empty. A value other
    // than 0xFFFFFFFF means the namespace is set while writing.
    segment->mNamespaceId = 0x77;
    const Bytes bytes = Write(graph, segment);
    EXPECT_EQ(U32At(bytes, 8), 0u) << "keys are stored in local form";

    // The dependent is found under the root's group, not under the translated one.
    const cVXPersistResourceKey inRootGroup(kOtherKey.type, kRootKey.group, kOtherKey.instance);
    ASSERT_TRUE(mManager->RegisterResource(inRootGroup, other));
    // 0xFFFFFFFF marks the namespace as unset, which is the state this lookup depends on.
    segment->mNamespaceId = 0xFFFFFFFF;
    Graph back = NewGraph(kRootKey);
    ASSERT_TRUE(Read(back, bytes, segment));
    ASSERT_EQ(back->mRefs.size(), 1u);
    EXPECT_EQ(back->mRefs[0].operator->(), static_cast<cIVXPersistSerializableReferent*>(other));
    EXPECT_EQ(segment->mNamespaceId, 0xFFFFFFFFu);
    // The reader sets the namespace to the root's group, 0x100, for the time of the read and then
    // puts the unset value back. Two entries also show that writing did not change it.
    EXPECT_EQ(segment->mSeen, (std::vector<uint32_t>{kRootKey.group, 0xFFFFFFFF}));
    mManager->UnregisterResource(inRootGroup);
}

} // namespace
