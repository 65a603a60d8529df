/*
 * Checks three small helpers: the key filters, the converter between file names and resource keys,
 * and the factory that reads and writes serialisable resources. The filter test needs no framework
 * and runs from a table. The other two share a fixture that starts a fake framework, adds a
 * resource manager as a service and prepares a folder segment in a temporary directory. The
 * converter turns names into keys through the folder's extension association, and keys into names
 * through a resource registered with the manager. The factory test goes from record to object and
 * back, then through the failures.
 */
#include "family/persist/QVPersistKeyFilters.h"
#include "family/persist/QVResourceFactoryForIVXSerializable.h"
#include "family/persist/QVSceneGraphFileNameToResKeyConverter.h"

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "family/persist/QVPersistDBRecord.h"
#include "family/persist/tests/QVPersistTestSupport.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace {

using namespace nQVPersistTest;

// Runs every filter through one loop, so a new filter type or rule needs only another row in the
// table.
TEST(QVPersistKeyFilters, IncludedKeys) {
    struct tFilterCase {
        const char* name;
        // Builds a new filter for the row. The loop puts the raw pointer straight into a
        // cKJAutoRefCount, which releases it at the end of the pass.
        std::function<cIVXPersistResourceKeyFilter*()> make;
        cVXPersistResourceKey key;
        bool included;
    };
    // Keys are written as type, group, instance, second instance. The rejected rows are picked to
    // catch mixed-up fields: {7, 8, 7} holds 7 as type and instance but not as group, and {7, 5,
    // 0} is the wanted pair (5, 7) swapped.
    const tFilterCase cases[] = {
        {"base", [] { return new cQVPersistResourceKeyFilter(); }, {1, 2, 3, 4}, true},
        {"group, same", [] { return new cQVPersistResourceKeyFilterByGroup(7); }, {1, 7, 3}, true},
        {"group, other", [] { return new cQVPersistResourceKeyFilterByGroup(7); }, {7, 8, 7}, false},
        {"group and type, instances ignored",
         [] { return new cQVPersistResourceKeyFilterByGroupAndType(5, 7); },
         {5, 7, 0xFFFFFFFF, 0xFFFFFFFF},
         true},
        {"group and type, other type",
         [] { return new cQVPersistResourceKeyFilterByGroupAndType(5, 7); },
         {7, 5, 0},
         false},
        {"small object STR#", [] { return new cQVPersistSmallObjectKeyFilter(); }, {0x53545223, 0, 0}, true},
        {"small object other",
         [] { return new cQVPersistSmallObjectKeyFilter(); },
         {0x43545353, 0, 0},
         false},
        {"long term 0x4C697E5A",
         [] { return new cQVPersistLongTermObjectKeyFilter(); },
         {0x4C697E5A, 0, 0},
         true},
        {"long term OBJD", [] { return new cQVPersistLongTermObjectKeyFilter(); }, {0x4F424A44, 0, 0}, true},
        {"long term 0x5B12BF90",
         [] { return new cQVPersistLongTermObjectKeyFilter(); },
         {0x5B12BF90, 0, 0},
         true},
        {"long term 0xEBCF3E27",
         [] { return new cQVPersistLongTermObjectKeyFilter(); },
         {0xEBCF3E27, 0, 0},
         true},
        {"long term other",
         [] { return new cQVPersistLongTermObjectKeyFilter(); },
         {0x53545223, 0, 0},
         false},
        {"Kivo BCON", [] { return new cQVPersistKivoKeyFilter(); }, {0x42434F4E, 0, 0}, true},
        {"Kivo BHAV", [] { return new cQVPersistKivoKeyFilter(); }, {0x42484156, 0, 0}, true},
        {"Kivo TTAB", [] { return new cQVPersistKivoKeyFilter(); }, {0x54544142, 0, 0}, true},
        {"Kivo other", [] { return new cQVPersistKivoKeyFilter(); }, {0x4F424A44, 0, 0}, false},
    };
    for (const tFilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cIVXPersistResourceKeyFilter> filter(c.make());
        EXPECT_EQ(filter->IsKeyIncluded(c.key), c.included);
        // Declared after filter, so the reference it gets from QueryInterface is released before
        // the filter's own.
        cKJAutoRefCount<cIVXPersistResourceKeyFilter> again;
        EXPECT_TRUE(filter->QueryInterface(cIVXPersistResourceKeyFilter::kIID, again.AsPPVoidParam()));
    }
}

// A framework with the resource manager as a service and the test classes creatable.
class PersistHelpers : public ::testing::Test {
protected:
    // COM is started before the manager is added as a service, and the folder is given its path
    // and extension before a test uses it as a segment.
    void SetUp() override {
        AddTestDirector();
        ASSERT_TRUE(mFramework.COM().RealInit());
        mManager = new cVXPersistResourceManager();
        ASSERT_TRUE(mFramework.AddSystemService(mManager));
        mFolder = new cVXDBSegmentDirectoryFiles();
        ASSERT_TRUE(mFolder->Init());
        ASSERT_TRUE(mFolder->SetPath(cKJString(mDir.Path())));
        // The one association in the folder. The converter test uses it both ways: "txtr" gives
        // type 0x1C4A276C, and that type gives "txtr".
        ASSERT_TRUE(mFolder->AddExtensionAssociation(0x1C4A276C, cKJString("txtr")));
    }
    // Takes things down roughly in reverse: folder, manager, service entry, then COM. The service
    // caches are reset last, because the framework is a member of the fixture and the next test
    // gets a new one.
    void TearDown() override {
        mFolder->Shutdown();
        mManager->Shutdown();
        mFramework.RemoveSystemService(mManager);
        mFramework.COM().RealShutdown();
        KJ::ResetServiceCaches();
    }

    // Members are destroyed in reverse order, so the folder and manager references go before the
    // framework and the temporary directory they were set up with.
    vx::testing::TempDir mDir;
    vx::testing::FakeFrameWork mFramework;
    cKJAutoRefCount<cVXPersistResourceManager> mManager;
    cKJAutoRefCount<cVXDBSegmentDirectoryFiles> mFolder;
};

TEST_F(PersistHelpers, ConverterMapsNamesAndExtensions) {
    cKJAutoRefCount<cIVXFileNameToResKeyConverter> converter(new cQVSceneGraphFileNameToResKeyConverter());
    cIVXPersistDBSegment* folder = mFolder->AsIDBSegment();
    EXPECT_TRUE(converter->IsFileNameValid(cKJString("abc.txtr"), folder));

    cVXPersistResourceKey key;
    ASSERT_TRUE(converter->FileNameToKey(cKJString("abc.txtr"), key, folder));
    cVXPersistResourceKey expected;
    // The expected key is made from the bare name "abc" and the associated type, so the extension
    // must select the type and stay out of the hashed name.
    nKJSceneGraph::CreateKeyFromName(&expected, "abc", 0x1C4A276C, nullptr);
    EXPECT_EQ(key, expected);
    // No association exists for "unknown", so there is no type to build a key with.
    EXPECT_FALSE(converter->FileNameToKey(cKJString("abc.unknown"), key, folder));

    // A package segment has no extension map.
    cKJAutoRefCount<cVXDBSegmentPackedFile> package = OpenPackage(mDir / "plain.package");
    EXPECT_FALSE(converter->IsFileNameValid(cKJString("abc.txtr"), package->AsIVXPersistDBSegment()));
    EXPECT_FALSE(converter->FileNameToKey(cKJString("abc.txtr"), key, package->AsIVXPersistDBSegment()));
    package->Shutdown();

    // Names come from the loaded resource; a key that cannot be loaded gets none.
    const cVXPersistResourceKey named(0x1C4A276C, 1, 2);
    cKJAutoRefCount<cSerialResource> resource(new cSerialResource());
    resource->mName = "loaded_name";
    // Registering the resource lets the converter reach it through the manager by key. The name
    // then comes from the resource and the extension from the folder.
    ASSERT_TRUE(mManager->RegisterResource(named, resource));
    cKJString name;
    cKJString extension;
    ASSERT_TRUE(converter->CreateFileNameFromKey(named, name, extension, folder));
    EXPECT_EQ(std::string(name), "loaded_name");
    EXPECT_EQ(std::string(extension), "txtr");
    // Type 0x1C4A276C has an extension here, but nothing is registered under instance 3, so the
    // missing resource alone makes this fail.
    EXPECT_FALSE(converter->CreateFileNameFromKey({0x1C4A276C, 1, 3}, name, extension, folder));
    EXPECT_FALSE(converter->CreateFileNameFromKey({0x99, 1, 2}, name, extension, folder));
}

TEST_F(PersistHelpers, SerialisableFactoryReadsAndWrites) {
    cKJAutoRefCount<cQVResourceFactoryForIVXSerializable> factory(new cQVResourceFactoryForIVXSerializable());
    cKJAutoRefCount<cQVPersistDBRecord> record(new cQVPersistDBRecord(cKJOStream::kLittleEndian));
    // The type in the key tells the factory which class to create, as the call below passes only
    // the record and an interface id.
    record->SetKey({cSerialResource::kCLSID, 0, 1});
    record->AsIVXOStream()->SetUint32(42);

    cKJAutoRefCount<nVXSceneGraph::cISGResource> named;
    ASSERT_TRUE(factory->CreateInstance(record, nVXSceneGraph::cISGResource::kIID, named.AsPPVoidParam()));
    // The name carries the 42 from the record, which shows that the object was filled from the
    // stream and not just created.
    EXPECT_STREQ(named->Name(), "named_42");

    cKJAutoRefCount<cIVXPersistResource> made;
    ASSERT_TRUE(
        factory->CreateInstance(cSerialResource::kCLSID, cIVXPersistResource::kIID, made.AsPPVoidParam()));
    // The cast is unchecked. It holds because the object was just created from cSerialResource's
    // own class id.
    static_cast<cSerialResource*>(static_cast<cIVXPersistResource*>(made))->mValue = 7;
    cKJAutoRefCount<cQVPersistDBRecord> target(new cQVPersistDBRecord(cKJOStream::kLittleEndian));
    ASSERT_TRUE(factory->Write(made, target));
    uint32_t value = 0;
    // Read without a seek, so the test relies on the read position being at the front after Write.
    ASSERT_TRUE(target->AsIVXIStream()->GetUint32(value));
    EXPECT_EQ(value, 7u);

    // A type without a class, a record that runs short, and an interface the object lacks all fail.
    void* untouched = &value;
    EXPECT_FALSE(factory->CreateInstance(0x7E57FFFF, cIVXPersistResource::kIID, &untouched));
    cKJAutoRefCount<cQVPersistDBRecord> empty(new cQVPersistDBRecord(cKJOStream::kLittleEndian));
    // The type is valid, so the class is found and the failure comes from reading a value out of a
    // record with no bytes.
    empty->SetKey({cSerialResource::kCLSID, 0, 1});
    EXPECT_FALSE(factory->CreateInstance(empty, cIVXPersistResource::kIID, &untouched));
    EXPECT_FALSE(factory->CreateInstance(record, 0x7E57FFFE, &untouched));
    EXPECT_EQ(untouched, &value);
    // A resource that is not serialisable cannot be read.
    cKJAutoRefCount<cIVXPersistResource> plain(new cVXPersistResource());
    EXPECT_FALSE(factory->Read(plain, record));
    EXPECT_FALSE(factory->Write(plain, record));
}

} // namespace
