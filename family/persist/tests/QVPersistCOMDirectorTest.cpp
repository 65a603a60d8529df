/*
 * Checks that the persistence director hands out objects by class id, both its own and those of
 * directors it is chained to, and that starting it installs the persistence system. The fixture
 * adds the director to the COM DLL director and then initialises COM, after which tests ask either
 * VXCOM() or the director itself. Live counts of the two segment classes show whether a failed
 * request leaves an object behind and whether released ones go away.
 */
#include "family/persist/QVPersistCOMDirector.h"

#include <gtest/gtest.h>

#include "family/persist/QVPersistDBRecord.h"
#include "family/persist/QVPersistDBSegments.h"
#include "family/persist/tests/QVPersistTestSupport.h"
#include "framework/VXCOM.h"

namespace {

using namespace nQVPersistTest;

class PersistDirector : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs for each test, but a function-local static runs its initialiser once per
        // process, so the director is added a single time. The comma expression turns the call
        // into a bool that can initialise it.
        static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetQVPersistCOMDirector()), true);
        (void)sChained;
        ASSERT_TRUE(mFramework.COM().RealInit());
    }
    void TearDown() override {
        mFramework.COM().RealShutdown();
        // mFramework is a member and dies with the test, so the service caches are reset before
        // the next test builds another one.
        KJ::ResetServiceCaches();
    }

    ListFrameWork mFramework;
};

TEST_F(PersistDirector, OneDirectorWithItsId) {
    EXPECT_EQ(GetQVPersistCOMDirector(), GetQVPersistCOMDirector());
    EXPECT_EQ(GetQVPersistCOMDirector()->GetDirectorID(), 0xA4FBE888u);
}

TEST_F(PersistDirector, ChainsTheDirectorsItBuildsOn) {
    struct tChained {
        const char* name;
        uint32_t clsid;
        uint32_t iid;
    };
    const tChained cases[] = {
        {"package segment of the resource manager", 0x086D4A89, cIVXPersistDBSegment::kIID},
        {"image buffer resource factory of the resource types", 0x656DDC30, cIVXUnknown::kIID},
        {"image factory of the image library", 0xA2FFB5D3, cIVXUnknown::kIID},
    };
    for (const tChained& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cIVXUnknown> object;
        // The request goes to the persistence director itself, not to VXCOM(), so it has to come
        // up with the object on its own or through its chain.
        EXPECT_TRUE(GetQVPersistCOMDirector()->GetClassObject(c.clsid, c.iid, object.AsPPVoidParam()));
    }
}

TEST_F(PersistDirector, RecordIsLittleEndian) {
    cKJAutoRefCount<cIQVPersistDBRecord> record;
    ASSERT_TRUE(VXCOM()->GetClassObject(0x2B70A71B, cIQVPersistDBRecord::kIID, record.AsPPVoidParam()));
    ASSERT_TRUE(record->AsIVXOStream()->SetUint32(0x11223344));
    ASSERT_EQ(record->GetCurrentSize(), 4u);
    EXPECT_EQ(record->GetDataStart()[0], 0x44);
    EXPECT_EQ(record->GetDataStart()[3], 0x11);
    uint32_t value = 0;
    // Writing left the read position at 0, so the value can be read back without a seek.
    ASSERT_TRUE(record->AsIVXIStream()->GetUint32(value));
    EXPECT_EQ(value, 0x11223344u);
    cKJAutoRefCount<cIVXPersistResourceFactory> factory;
    EXPECT_TRUE(
        VXCOM()->GetClassObject(0xABA91D51, cIVXPersistResourceFactory::kIID, factory.AsPPVoidParam()));
}

TEST_F(PersistDirector, SegmentsByClassId) {
    const uint32_t packages = cQVPersistPackageSegment::LiveCount();
    const uint32_t folders = cQVPersistFolderSegment::LiveCount();
    // A non-null marker: a failed request that wrote anything here, even null, would show in the
    // comparison below.
    void* untouched = this;
    // A foreign interface leaves no object behind.
    EXPECT_FALSE(VXCOM()->GetClassObject(0x9AF5E892, cIVXPersistDBSegmentDirectoryFiles::kIID, &untouched));
    EXPECT_FALSE(VXCOM()->GetClassObject(0x9AF5E881, cIVXDBSegmentPackedFile::kIID, &untouched));
    EXPECT_EQ(untouched, this);
    EXPECT_EQ(cQVPersistPackageSegment::LiveCount(), packages);
    EXPECT_EQ(cQVPersistFolderSegment::LiveCount(), folders);
    {
        // The references live in this inner scope, so both segments are released before the counts
        // are compared with the starting values again.
        cKJAutoRefCount<cIQVPersistDBSegment> package;
        cKJAutoRefCount<cIQVPersistDBSegmentWithRollback> folder;
        ASSERT_TRUE(VXCOM()->GetClassObject(0x9AF5E892, cIQVPersistDBSegment::kIID, package.AsPPVoidParam()));
        ASSERT_TRUE(VXCOM()->GetClassObject(0x9AF5E881, cIQVPersistDBSegmentWithRollback::kIID,
                                            folder.AsPPVoidParam()));
        EXPECT_EQ(cQVPersistPackageSegment::LiveCount(), packages + 1);
        EXPECT_EQ(cQVPersistFolderSegment::LiveCount(), folders + 1);
        cKJAutoRefCount<cIVXPersistDBSegmentNamespace> keyNamespace;
        EXPECT_TRUE(package->AsIVXPersistDBSegment()->GetNamespace(keyNamespace.AsPPTypeParam()));
    }
    EXPECT_EQ(cQVPersistPackageSegment::LiveCount(), packages);
    EXPECT_EQ(cQVPersistFolderSegment::LiveCount(), folders);
}

TEST_F(PersistDirector, StartInstallsThePersistenceSystem) {
    ASSERT_TRUE(GetQVPersistCOMDirector()->OnStart(VXCOM()));
    cKJAutoRefCount<cIQVPersistSystem> system;
    ASSERT_TRUE(mFramework.GetSystemService(0x056B906E, cIQVPersistSystem::kIID, system.AsPPVoidParam()));
    ASSERT_EQ(mFramework.mIdle.size(), 1u);
    cKJAutoRefCount<cIVXSystemService> service;
    // Asks for the interface type used in the comparison below, because different base classes of
    // one object can have different addresses.
    ASSERT_TRUE(system->QueryInterface(cIVXSystemService::kIID, service.AsPPVoidParam()));
    EXPECT_EQ(mFramework.mIdle[0], static_cast<cIVXSystemService*>(service));
    EXPECT_EQ(service->GetServicePriority(), 1750001);
    // Takes back what OnStart registered while COM is still up; TearDown shuts it down next.
    mFramework.RemoveFromOnIdle(service);
    mFramework.RemoveSystemService(service);
}

} // namespace
