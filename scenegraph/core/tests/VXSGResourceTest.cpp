/*
 * Checks what scene-graph resources share: the block that holds the name, the key and its
 * registration, saving, and the numbering of objects in a record. A harness resource takes the
 * place of a real class, and each test puts the reading or writing it needs into mRead and mWrite.
 * Tests that register, save or load call StartManager first, which sets a real resource manager
 * over the fixture's segment and registers the factory for the harness's type. TearDown takes that
 * down again, so that no registration reaches the next test.
 */
#include "scenegraph/core/VXSceneGraphResource.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/KJServiceGetters.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace {

using namespace nVXSGBlockTest;
using nVXSGRecordTest::AppendText;
using nVXSGRecordTest::AppendWord;

// An object of the harness's record that refers back to it.
class cRecordObject : public cIVXPersistSerializableReferent {
public:
    // The owner is a plain pointer and is not counted, so it has to outlive this object. In the
    // byte test the objects are declared after the resource and are destroyed before it.
    explicit cRecordObject(cIVXPersistResource2* owner) : mOwner(owner) {}
    // A null out is refused before anything is stored. Each accepted id gives the same pointer,
    // with one reference added for the caller.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != kIID && iid != cIVXPersistSerializable2::kIID && iid != 1)) {
            return false;
        }
        *out = static_cast<cIVXPersistSerializableReferent*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mCount; }
    // Counts but does not delete at zero, because the objects are local variables of a test and
    // end with its scope.
    uint32_t Release() override { return --mCount; }
    bool ReadFrom(cIVXPersistReader*) override { return true; }
    cVXPersistTypeInfo TypeInfo() const override { return {nullptr, cHarnessResource::kCLSID, 1}; }
    bool WriteTo(cIVXPersistWriter*) const override { return true; }
    cIVXPersistResource2* Resource() override { return mOwner; }

private:
    cIVXPersistResource2* mOwner;
    uint32_t mCount = 1;
};

class VXSGResource : public nVXSGRecordTest::cRecordFixture {
protected:
    // The factory is fetched here because StartManager registers through it.
    void SetUp() override {
        cRecordFixture::SetUp();
        UseProcessStringPool();
        mFactory = nVXSceneGraph::cSceneGraphFactory::Instance();
    }
    // The order matters: the segment is unregistered while the manager still works, then the
    // manager shuts down and leaves the framework, and the base fixture goes last. A test that did
    // not call StartManager has a null mManager and skips the middle part.
    void TearDown() override {
        mFactory = nullptr;
        if (mManager != nullptr) {
            mManager->UnregisterDBSegment(mSegment);
            // Drops the factory's registrations, so that the next test starts with a factory of its own.
            mManager->Shutdown();
            mFramework.RemoveSystemService(mManager);
            mManager = nullptr;
        }
        cRecordFixture::TearDown();
    }

    // The real resource manager as a service, over the package segment, with the factory for the
    // harness's type.
    void StartManager() {
        mManager = new cVXPersistResourceManager();
        ASSERT_TRUE(mFramework.AddSystemService(mManager));
        // Done after the service is added, so that later lookups do not rest on an answer cached
        // while there was no manager.
        KJ::ResetServiceCaches();
        ASSERT_TRUE(mManager->RegisterDBSegment(mSegment));
        mFactory->RegisterAsObjectFactory(cHarnessResource::kCLSID);
    }

    cKJAutoRefCount<nVXSceneGraph::cSceneGraphFactory> mFactory;
    cKJAutoRefCount<cVXPersistResourceManager> mManager;
};

// Each case gives the harness a name and a write function and compares all bytes of the result.
// The first two cover the resource block with a short and a long name, the others the forms of an
// object reference.
TEST_F(VXSGResource, BlocksHaveTheirByteForms) {
    cKJAutoRefCount<cHarnessResource> resource(new cHarnessResource());
    cRecordObject first(resource.operator->());
    cRecordObject second(resource.operator->());
    struct Case {
        const char* name;
        std::string resourceName;
        std::function<bool(cIVXPersistWriter*)> write;
        // How many objects the record has, passed on to WrittenBlocks: 1 for the harness alone, 3
        // when the two record objects follow it as numbers 1 and 2.
        uint32_t objects;
        tBytes expected;
    };
    // 0x0B is 11, the length of "cSGResource". The id 0 and the version 2 follow as words, then
    // the resource's name with its own length.
    tBytes abc = {0x0B};
    AppendText(abc, "cSGResource");
    AppendWord(abc, 0);
    AppendWord(abc, 2);
    abc.push_back(3);
    AppendText(abc, "abc");
    tBytes longName = {0x0B};
    AppendText(longName, "cSGResource");
    AppendWord(longName, 0);
    AppendWord(longName, 2);
    // Lengths are stored seven bits to a byte, low bits first, with the top bit set when another
    // byte follows. 200 is 72 + 1 * 128, so the bytes are 0x48 | 0x80 = 0xC8 and 0x01.
    longName.insert(longName.end(), {0xC8, 0x01});
    AppendText(longName, std::string(200, 'n'));
    // The functions capture this plain pointer. A counted pointer captured by value would end up
    // in the resource's own mWrite, and the resource would then keep itself alive.
    cHarnessResource* harness = resource;
    const Case cases[] = {
        {"named abc", "abc", [harness](cIVXPersistWriter* w) { return harness->WriteBase(w); }, 1, abc},
        {"200 characters", std::string(200, 'n'),
         [harness](cIVXPersistWriter* w) { return harness->WriteBase(w); }, 1, longName},
        {"null reference",
         "",
         [](cIVXPersistWriter* w) { return w->SWriteObjectRef(static_cast<cIVXUnknown*>(nullptr)); },
         1,
         {0x00}},
        {"object 2 of the record",
         "",
         [&first, &second](cIVXPersistWriter* w) {
             // Each reference takes six bytes: 1 for not null, 0 for an object of this same
             // record, and the object's number as a word. The numbers are 1 and 2 because 0 is the
             // resource itself.
             return w->SWriteObjectRef(&first) && w->SWriteObjectRef(&second);
         },
         3,
         {0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a segment the call answers false but still sets the name, which is all that the
        // block needs, so the answer is not checked.
        resource->SetNameAndSegment(c.resourceName.c_str(), nullptr);
        resource->mWrite = c.write;
        EXPECT_EQ(WrittenBlocks(resource, c.objects), c.expected);
    }
}

// The block holds the name but no segment. The reading resource is given only a key, and its
// segment is expected to be the one the key's record lies in.
TEST_F(VXSGResource, ABlockReadsBackItsNameAndTheSegmentOfItsKey) {
    StartManager();
    cKJAutoRefCount<cHarnessResource> written(new cHarnessResource());
    written->mWrite = [&written](cIVXPersistWriter* w) { return written->WriteBase(w); };
    ASSERT_TRUE(written->SetNameAndSegment("r_test", mSegment));
    written->SetDirty(true);
    ASSERT_TRUE(written->Serialize());
    // Frees the key, so that the second resource can take it without meeting the first one in the
    // manager.
    mManager->UnregisterResource(written->GetKey());

    cKJAutoRefCount<cHarnessResource> read(new cHarnessResource());
    read->mRead = [&read](cIVXPersistReader* r) { return read->ReadBase(r); };
    read->SetKey(written->GetKey());
    cKJAutoRefCount<cIVXPersistDBRecord> record = OpenForReading(written->GetKey());
    ASSERT_TRUE(mFactory->Read(read, record));
    EXPECT_STREQ(read->Name(), "r_test");
    EXPECT_TRUE(read->HasValidKey());
    EXPECT_EQ(read->Segment(), mSegment.operator->());
    // 0xFFFFFFFF is the size given when there is no record.
    EXPECT_NE(read->RecordSize(), 0xFFFFFFFFu);
}

// Takes one resource through a series of names and segments. Each call depends on the state that
// the one before it left behind, so the order of the steps is part of the test.
TEST_F(VXSGResource, SetNameAndSegmentRegistersTheKeyOfTheName) {
    StartManager();
    cKJAutoRefCount<cHarnessResource> resource(new cHarnessResource());
    ASSERT_TRUE(resource->SetNameAndSegment("r_cres", mSegment));
    cVXPersistResourceKey expected;
    // The key is computed here from the name and the type alone, apart from the resource, and
    // serves as the measure for the steps below.
    nKJSceneGraph::CreateKeyFromName(&expected, "r_cres", cHarnessResource::kCLSID, nullptr);
    EXPECT_EQ(resource->GetKey(), expected);
    EXPECT_EQ(resource->GetType(), cHarnessResource::kCLSID);
    EXPECT_TRUE(resource->HasValidKey());
    EXPECT_TRUE(mManager->HasRegisteredResource(expected));
    EXPECT_STREQ(resource->Name(), "r_cres");
    // No record yet.
    EXPECT_EQ(resource->RecordSize(), 0xFFFFFFFFu);

    // A null segment: the old registration goes, the key stays, the key is valid.
    EXPECT_FALSE(resource->SetNameAndSegment("other", nullptr));
    EXPECT_EQ(resource->GetKey(), expected);
    EXPECT_TRUE(resource->HasValidKey());
    EXPECT_FALSE(mManager->HasRegisteredResource(expected));
    EXPECT_EQ(resource->RecordSize(), 0xFFFFFFFFu);

    // An empty name gives no name and no valid key.
    EXPECT_FALSE(resource->SetNameAndSegment("", mSegment));
    EXPECT_FALSE(resource->HasValidKey());
    EXPECT_STREQ(resource->Name(), "");

    // The given group replaces the one that comes from the name, while the instance is still
    // derived from "r_cres" and equals the one computed above.
    ASSERT_TRUE(resource->SetNameAndGroupAndSegment("r_cres", 0x1234, mSegment));
    EXPECT_EQ(resource->GetGroup(), 0x1234u);
    EXPECT_EQ(resource->GetInstance(), expected.instance);
    EXPECT_TRUE(mManager->HasRegisteredResource(resource->GetKey()));
}

// A key set by numbers no longer follows from a name, so the name is cleared. The type and the
// last part of the key stay, which gives the harness's type, 0x55, 0x66 and the old last part, and
// the registration moves from the old key to the new one.
TEST_F(VXSGResource, SetGroupAndInstanceIDDropsTheNameAndKeepsTheSecondInstance) {
    StartManager();
    cKJAutoRefCount<cHarnessResource> resource(new cHarnessResource());
    ASSERT_TRUE(resource->SetNameAndSegment("r_cres", mSegment));
    const cVXPersistResourceKey named = resource->GetKey();
    ASSERT_TRUE(resource->SetGroupAndInstanceID(0x55, 0x66));
    EXPECT_STREQ(resource->Name(), "");
    EXPECT_EQ(resource->GetKey(),
              cVXPersistResourceKey(cHarnessResource::kCLSID, 0x55, 0x66, named.resource));
    EXPECT_FALSE(mManager->HasRegisteredResource(named));
    EXPECT_TRUE(mManager->HasRegisteredResource(resource->GetKey()));
}

// Serialize answers false without a valid key, true without writing when nothing has changed, and
// true with a new record after a change. When it fails, the mark stays, so that a later call can
// save the change.
TEST_F(VXSGResource, SerializeSavesOnlyChangesAndKeepsAFailedOneMarked) {
    StartManager();
    cKJAutoRefCount<cHarnessResource> resource(new cHarnessResource());
    resource->mWrite = [&resource](cIVXPersistWriter* w) {
        return resource->WriteBase(w) && w->SWriteUint32(7);
    };
    EXPECT_FALSE(resource->Serialize()) << "no valid key";
    ASSERT_TRUE(resource->SetNameAndSegment("r_cres", mSegment));

    // Clean: nothing is written.
    EXPECT_TRUE(resource->Serialize());
    EXPECT_EQ(mSegment->GetRecordSize(resource->GetKey()), 0xFFFFFFFFu);

    resource->SetDirty(true);
    EXPECT_TRUE(resource->Serialize());
    EXPECT_FALSE(resource->IsDirty());
    const tBytes stored = StoredBytes(resource->GetKey());
    uint32_t value = 0;
    cKJAutoRefCount<cHarnessResource> copy(new cHarnessResource());
    // Reads in the order of mWrite, the base block and then the word. If the base block fails,
    // value stays 0 and the check for 7 cannot pass by chance.
    copy->mRead = [&copy, &value](cIVXPersistReader* r) {
        if (!copy->ReadBase(r)) {
            return false;
        }
        value = r->SReadUint32();
        return true;
    };
    copy->SetKey(resource->GetKey());
    ASSERT_TRUE(mFactory->Read(copy, OpenForReading(resource->GetKey())));
    EXPECT_STREQ(copy->Name(), "r_cres");
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(resource->RecordSize(), stored.size());

    // Without a segment the change stays marked; a failing write too.
    resource->SetDirty(true);
    resource->SetSegment(nullptr);
    EXPECT_FALSE(resource->Serialize());
    EXPECT_TRUE(resource->IsDirty());
    // With the segment back in place, the next failure can come only from the write function.
    resource->SetSegment(mSegment);
    resource->mWrite = [](cIVXPersistWriter*) { return false; };
    EXPECT_FALSE(resource->Serialize());
    EXPECT_TRUE(resource->IsDirty());
}

// The number 0 stands for the resource itself in both directions, from object to number and back.
// An object of another resource has no number here, which is answered with 0xFFFFFFFF, and a
// number without an object resolves to null.
TEST_F(VXSGResource, TheResourceIsObjectZeroOfItsRecord) {
    cKJAutoRefCount<cHarnessResource> resource(new cHarnessResource());
    cKJAutoRefCount<cHarnessResource> other(new cHarnessResource());
    EXPECT_EQ(resource->InstanceID(static_cast<nVXSceneGraph::cISGResource*>(resource.operator->())), 0u);
    EXPECT_EQ(resource->InstanceID(static_cast<nVXSceneGraph::cISGResource*>(other.operator->())),
              0xFFFFFFFFu);
    EXPECT_EQ(resource->ResolveReference(0),
              static_cast<nVXSceneGraph::cISGResource*>(resource.operator->()));
    EXPECT_EQ(resource->ResolveReference(1), nullptr);

    struct Case {
        uint32_t iid;
        bool answered;
        bool asSGResource;
    };
    // For the first four ids the pointer itself is compared. The last two answered ids may lead to
    // another base class with another address, so for them only the answer counts.
    const Case cases[] = {{0x5B0AAA74, true, true},  {0x9B11BF70, true, true},  {0xBB11A53E, true, true},
                          {0x9B4BBCA3, true, true},  {0x456B8F1D, true, false}, {1, true, false},
                          {0x12345678, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iid);
        void* out = nullptr;
        EXPECT_EQ(resource->QueryInterface(c.iid, &out), c.answered);
        if (c.answered) {
            // Gives back the reference that the successful query added.
            resource->Release();
        }
        if (c.asSGResource) {
            EXPECT_EQ(out, static_cast<nVXSceneGraph::cISGResource*>(resource.operator->()));
        }
    }
    // The id 1 was answered above, so the refusal here is due to the null pointer alone.
    EXPECT_FALSE(resource->QueryInterface(1, nullptr));
}

} // namespace
