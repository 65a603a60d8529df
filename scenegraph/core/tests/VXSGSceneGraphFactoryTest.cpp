/*
 * Checks the factory that writes scene-graph resources to records and reads them back: the bytes
 * it stores, the input it refuses, its choice of writer, its life as a shared object, and its work
 * for the resource manager. Each test starts as the only holder of the factory, so a mode or
 * writer set in one test does not reach the next. Resources are written through WriteResource
 * under one fixed key, and reading fills a second resource from the same key, so that the two can
 * be compared.
 */
#include "scenegraph/core/VXSGSceneGraphFactory.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/VXCOM.h"
#include "resdb/VXPersistBinaryWriter.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/tests/VXSGRecordTestSupport.h"
#include "testing/VXQueryInterfaceCases.h"
#include "testing/VXRefBalance.h"

namespace {

using namespace nVXSGRecordTest;
using nVXSceneGraph::cISceneGraphFactory;
using nVXSceneGraph::cSceneGraphFactory;

// The type part is the class id of cNamedResource. The manager picks a factory by this type, so
// loading by this key works only once the factory is registered for that class.
const cVXPersistResourceKey kKey(cNamedResource::kCLSID, 0x1C0532FA, 0xFF000002, 0x12345678);
// It matters only that this is not the default mode; the tests rely on nothing else about the
// value 1.
constexpr auto kOtherWriteMode = static_cast<cISceneGraphFactory::eWriteMode>(1);

// Each test starts with a factory of its own: the fixture holds the only reference and drops it at the end,
// which ends the factory.
class VXSGSceneGraphFactory : public cRecordFixture {
protected:
    void SetUp() override {
        cRecordFixture::SetUp();
        mFactory = cSceneGraphFactory::Instance();
        // A count above 1 would mean that something still holds the factory of an earlier test,
        // together with the mode and writer set there.
        ASSERT_EQ(vx::testing::CurrentRefs(mFactory.operator->()), 1u);
    }
    void TearDown() override {
        mFactory = nullptr;
        cRecordFixture::TearDown();
    }

    // Closes the record even when the write failed, so that no open record is left behind. The
    // result is the factory's answer alone; a failed Close is reported here.
    bool WriteResource(cNamedResource* resource) {
        cKJAutoRefCount<cIVXPersistDBRecord> record = NewRecord(kKey);
        const bool written = mFactory->Write(resource, record);
        EXPECT_TRUE(record->Close());
        return written;
    }

    cKJAutoRefCount<cSceneGraphFactory> mFactory;
};

// Compares the whole record, frame included, with bytes put together by hand, then reads it into a
// second resource. A mistake made alike in writing and reading would pass the second half but not
// the first.
TEST_F(VXSGSceneGraphFactory, AWrittenRecordIsTheFramedBlockAndReadsBack) {
    cKJAutoRefCount<cNamedResource> resource(new cNamedResource());
    resource->mName = std::string(200, 'r');
    resource->mValue = 0xA1B2C3D4;
    resource->mSegment = mSegment.operator->();
    ASSERT_TRUE(WriteResource(resource));

    // The frame of the record: four fixed bytes, the number of dependencies, 0, the number of
    // objects, 1, and the class id of that one object. The object's block follows.
    tBytes expected = {0x01, 0x00, 0xFF, 0xFF};
    AppendWord(expected, 0);
    AppendWord(expected, 1);
    AppendWord(expected, cNamedResource::kCLSID);
    expected.push_back(14);
    AppendText(expected, "cNamedResource");
    AppendWord(expected, cNamedResource::kCLSID);
    AppendWord(expected, 1);
    // The length of the 200-character name: 0xC8 carries 72 and the sign that a byte follows, and
    // 0x01 adds 128.
    expected.insert(expected.end(), {0xC8, 0x01});
    AppendText(expected, resource->mName);
    AppendWord(expected, 0xA1B2C3D4);
    EXPECT_EQ(StoredBytes(kKey), expected);

    cKJAutoRefCount<cNamedResource> copy(new cNamedResource());
    copy->SetKey(kKey);
    cKJAutoRefCount<cIVXPersistDBRecord> record = OpenForReading(kKey);
    EXPECT_TRUE(mFactory->Read(copy, record));
    EXPECT_EQ(copy->mName, resource->mName);
    EXPECT_EQ(copy->mValue, 0xA1B2C3D4u);
}

// Damaged records have to make Read answer false. The bytes go into the segment directly, since
// the factory itself would not write such records.
TEST_F(VXSGSceneGraphFactory, ReadAnswersWhatTheReaderMet) {
    struct Case {
        const char* name;
        tBytes stored;
    };
    // Ends after the counts of 0 dependencies and 1 object, so the class id announced for that
    // object is missing.
    tBytes cutShort = {0x01, 0x00, 0xFF, 0xFF};
    AppendWord(cutShort, 0);
    AppendWord(cutShort, 1);
    // In the last case the count is 0x0FFFFFFF, low byte first, with no bytes behind it.
    const Case cases[] = {
        {"empty record", {}},
        {"object table missing", cutShort},
        {"more dependencies than bytes", {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(mSegment->WriteRecord(kKey, c.stored.data(), static_cast<uint32_t>(c.stored.size())));
        cKJAutoRefCount<cNamedResource> resource(new cNamedResource());
        resource->SetKey(kKey);
        cKJAutoRefCount<cIVXPersistDBRecord> record = OpenForReading(kKey);
        EXPECT_FALSE(mFactory->Read(resource, record));
        // The record is closed and released before it is deleted, so that the next case can store
        // its own bytes under the same key.
        record->Close();
        record = nullptr;
        ASSERT_TRUE(mSegment->DeleteRecord(kKey));
    }
}

// A record that offers no stream is refused before the resource is involved: its read count stays
// 0 and its fields keep their values.
TEST_F(VXSGSceneGraphFactory, RecordsWithoutTheirStreamAreRefusedUntouched) {
    cKJAutoRefCount<cNamedResource> resource(new cNamedResource());
    resource->mName = "kept";
    resource->mValue = 5;
    cKJAutoRefCount<cIVXPersistDBRecord> bare(new cBareRecord());
    EXPECT_FALSE(mFactory->Read(resource, bare));
    EXPECT_FALSE(mFactory->Write(resource, bare));
    EXPECT_EQ(resource->mReads, 0);
    EXPECT_EQ(resource->mName, "kept");
    EXPECT_EQ(resource->mValue, 5u);
    // A resource that is no scene-graph resource is not written.
    cKJAutoRefCount<cVXPersistResource> plain(new cVXPersistResource());
    cKJAutoRefCount<cIVXPersistDBRecord> record = NewRecord(kKey);
    EXPECT_FALSE(mFactory->Write(plain, record));
    // The refusal comes before the first byte, so the record is still empty.
    EXPECT_EQ(record->GetSize(), 0u);
    ASSERT_TRUE(record->Abort());
    EXPECT_FALSE(mFactory->SerialRead(resource, nullptr));
    EXPECT_FALSE(mFactory->SerialWrite(resource, nullptr));
}

// Follows the current writer through changes of mode. The steps build on one another, since the
// writer in use depends on what was set before and not on the present mode alone.
TEST_F(VXSGSceneGraphFactory, TheWriteModeChoosesTheWriter) {
    // In another mode, with no writer installed, there is none, and nothing is written.
    mFactory->SetWriteMode(kOtherWriteMode);
    EXPECT_EQ(mFactory->Writer(), nullptr);
    cKJAutoRefCount<cNamedResource> resource(new cNamedResource());
    resource->mName = "unwritten";
    EXPECT_FALSE(WriteResource(resource));
    EXPECT_TRUE(StoredBytes(kKey).empty());
    // Back in the default mode the factory's own writer is used.
    mFactory->SetWriteMode(cISceneGraphFactory::kWriteModeDefault);
    cIVXPersistWriter* own = mFactory->Writer();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(mFactory->Writer(), own);

    // An installed writer is used in any mode until the default mode is set again.
    cKJAutoRefCount<cIVXPersistWriter> installed(new cVXPersistBinaryWriter());
    // An installed writer takes the place of the factory's own even though the mode is still the
    // default one. Only setting the default mode again, further down, removes it.
    mFactory->SetWriter(installed);
    EXPECT_EQ(mFactory->Writer(), installed.operator->());
    mFactory->SetWriteMode(kOtherWriteMode);
    EXPECT_EQ(mFactory->Writer(), installed.operator->());
    mFactory->SetWriteMode(kOtherWriteMode);
    EXPECT_EQ(mFactory->Writer(), installed.operator->());
    mFactory->SetWriteMode(cISceneGraphFactory::kWriteModeDefault);
    EXPECT_EQ(mFactory->Writer(), own);
    mFactory->SetWriteMode(kOtherWriteMode);
    // At the start this mode had no writer. Here the default mode has already put the factory's
    // own writer in place, and leaving that mode does not take it away.
    EXPECT_EQ(mFactory->Writer(), own);
    // The refused write above still closed its record, so an empty one lies under the key. It is
    // removed to let the next write start with a new record.
    ASSERT_TRUE(mSegment->DeleteRecord(kKey));
    EXPECT_TRUE(WriteResource(resource));

    // The read mode changes nothing.
    mFactory->SetReadMode(static_cast<cISceneGraphFactory::eReadMode>(3));
    cKJAutoRefCount<cNamedResource> copy(new cNamedResource());
    copy->SetKey(kKey);
    EXPECT_TRUE(mFactory->Read(copy, OpenForReading(kKey)));
    EXPECT_EQ(copy->mName, "unwritten");
}

// Compares the pointers got from Instance, from the class table and from VXCOM, which all have to
// lead to one object, and then shows that this object ends with its last reference.
TEST_F(VXSGSceneGraphFactory, IsOneObjectUntilItsLastRelease) {
    EXPECT_EQ(cSceneGraphFactory::Instance(), mFactory.operator->());
    cISceneGraphFactory* asFactory = mFactory;
    cIVXPersistResourceFactory* asResourceFactory = mFactory->AsIVXResourceFactory();
    EXPECT_EQ(asResourceFactory, static_cast<cIVXPersistResourceFactory*>(mFactory.operator->()));
    vx::testing::ExpectQueryInterface(asFactory, asFactory,
                                      {{"scene-graph factory", 0x85259C23, true, true}});
    vx::testing::ExpectQueryInterface(asFactory, asResourceFactory,
                                      {{"resource factory", 0xA56B8F17, true, true},
                                       {"null out", 0x85259C23, false, false},
                                       {"other", 0x25074B4D, true, false}});

    // The class table's creator hands out the same object, also through VXCOM.
    ASSERT_FALSE(nVXSceneGraph::CoreClasses().empty());
    const nVXSceneGraph::tClassEntry& row = nVXSceneGraph::CoreClasses()[0];
    EXPECT_EQ(row.row, 2u);
    EXPECT_EQ(row.clsid, 0xE5259C1Bu);
    EXPECT_FALSE(row.persisted);
    EXPECT_EQ(row.create(), static_cast<cIVXUnknown*>(asResourceFactory));
    void* created = nullptr;
    ASSERT_TRUE(VXCOM()->GetClassObject(0xE5259C1B, cISceneGraphFactory::kIID, &created));
    EXPECT_EQ(created, static_cast<void*>(asFactory));
    // Returns the reference that GetClassObject added. If it were kept, the factory would outlive
    // the fixture's pointer and the last step would meet the old object.
    asFactory->Release();

    // Creation by class id goes through VXCOM.
    void* made = &created;
    EXPECT_FALSE(mFactory->CreateInstance(cNamedResource::kCLSID, cIVXPersistResource::kIID, nullptr));
    ASSERT_TRUE(mFactory->CreateInstance(cNamedResource::kCLSID, cIVXPersistResource::kIID, &made));
    EXPECT_NE(made, nullptr);
    static_cast<cIVXPersistResource*>(made)->Release();
    // Set to something other than null, so that the null found below can only come from the failed
    // call.
    made = &created;
    EXPECT_FALSE(mFactory->CreateInstance(0x7E5C0BAD, cIVXPersistResource::kIID, &made));
    EXPECT_EQ(made, nullptr);

    // After the last release a new factory, in the default mode again, takes its place.
    mFactory->SetWriteMode(kOtherWriteMode);
    EXPECT_EQ(mFactory->Writer(), nullptr);
    // The pointer is cleared in a step of its own. Assigning Instance() directly would ask for the
    // factory while the old one was still held, and would get that same object back.
    mFactory = nullptr;
    mFactory = cSceneGraphFactory::Instance();
    // The old factory had no writer in its mode, so a writer here shows that this one is new.
    EXPECT_NE(mFactory->Writer(), nullptr);
}

// Registers first without and then with a manager, loads a resource through the manager, and
// finally checks that the manager's shutdown leaves no reference to the factory.
TEST_F(VXSGSceneGraphFactory, RegistersWithTheResourceManagerWhenThereIsOne) {
    // Without a resource manager nothing happens.
    EXPECT_TRUE(vx::testing::RefsBalanced(mFactory.operator->(),
                                          [&] { mFactory->RegisterAsObjectFactory(0x25232B11); }));

    // Starting the director makes the resource manager available as a service, so registering has
    // an effect from here on.
    ASSERT_TRUE(GetVXResManCOMDirector()->OnStart(&mFramework.COM()));
    cKJAutoRefCount<cIVXPersistResourceManager> manager;
    ASSERT_TRUE(mFramework.GetSystemService(cVXPersistResourceManager::kServiceID,
                                            cIVXPersistResourceManager::kIID, manager.AsPPVoidParam()));
    mFactory->RegisterAsObjectFactory(0x25232B11);
    cKJAutoRefCount<cIVXPersistResourceFactory> found;
    ASSERT_TRUE(manager->FindObjectFactory(0x25232B11, found.AsPPTypeParam()));
    EXPECT_EQ(found.operator->(), mFactory->AsIVXResourceFactory());
    EXPECT_FALSE(manager->FindObjectFactory(0x65246462, found.AsPPTypeParam()));

    // The manager loads resources of a registered type through the factory, which creates them through
    // VXCOM and reads them from their record.
    mFactory->RegisterAsObjectFactory(cNamedResource::kCLSID);
    ASSERT_TRUE(manager->RegisterDBSegment(mSegment));
    cKJAutoRefCount<cNamedResource> resource(new cNamedResource());
    resource->mName = "managed";
    resource->mValue = 9;
    resource->mSegment = mSegment.operator->();
    // Written by the factory itself, without the manager, which is asked only for the loading.
    ASSERT_TRUE(WriteResource(resource));
    cKJAutoRefCount<nVXSceneGraph::cISGResource> loaded;
    ASSERT_TRUE(
        manager->GetResource(kKey, nVXSceneGraph::cISGResource::kIID, loaded.AsPPVoidParam(), 0, nullptr));
    EXPECT_STREQ(loaded->Name(), "managed");
    // The loaded object is not the one that was written, so its name must have come from the
    // record.
    EXPECT_NE(loaded.operator->(), static_cast<nVXSceneGraph::cISGResource*>(resource.operator->()));
    loaded = nullptr;
    // This pointer holds a reference to the factory. Kept, it would raise the count that is
    // compared with 1 at the end.
    found = nullptr;
    ASSERT_TRUE(manager->UnregisterDBSegment(mSegment));
    // Shutting the manager down ends its references to the factory.
    cKJAutoRefCount<cIVXSystemService> service;
    ASSERT_TRUE(manager->QueryInterface(cIVXSystemService::kIID, service.AsPPVoidParam()));
    EXPECT_TRUE(service->Shutdown());
    // The one reference left is the fixture's, so those taken for both registered types are gone.
    EXPECT_EQ(vx::testing::CurrentRefs(mFactory.operator->()), 1u);
}

} // namespace
