/*
 * Checks the director that registers the resource database classes and starts the resource
 * manager. The fixture gives each test its own framework with its class registry initialised, and
 * shuts down the manager if a test started one. The tests compare the registered class ids, make
 * objects through the registry, and follow idle calls from the framework through the manager to a
 * cache strategy.
 */
#include "resdb/VXResManCOMDirector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "resdb/VXPersistBinaryResource.h"
#include "resdb/VXPersistCacheStrategyBasic.h"
#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/tests/VXPersistGraphTestSupport.h"

namespace {

using namespace vx::persisttest;

// Matches the callback that EnumClassObjects expects. The context must point to a vector of
// uint32_t, which collects one entry per call, so a class listed twice shows up twice.
void CountClass(uint32_t clsid, uint32_t, void* context) {
    static_cast<std::vector<uint32_t>*>(context)->push_back(clsid);
}

class VXResManCOMDirector : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGraphClasses();
        ASSERT_TRUE(mFramework.COM().RealInit());
    }
    // Only a test that called OnStart has a manager to shut down; in the others the look-up fails
    // and nothing happens. The local holder lets go before the fixture destroys mFramework.
    void TearDown() override {
        cKJAutoRefCount<cIVXSystemService> manager;
        if (mFramework.GetSystemService(cVXPersistResourceManager::kServiceID, cIVXSystemService::kIID,
                                        manager.AsPPVoidParam())) {
            manager->Shutdown();
        }
    }

    cGraphTestFramework mFramework;
};

TEST_F(VXResManCOMDirector, IsOneDirectorWithItsFifteenClassesRegisteredOnce) {
    cVXResManCOMDirector* director = GetVXResManCOMDirector();
    EXPECT_EQ(director, GetVXResManCOMDirector());
    EXPECT_EQ(director->GetDirectorID(), 0xC3CAEC3Bu);
    std::vector<uint32_t> classes;
    director->EnumClassObjects(CountClass, &classes);
    // Both lists are sorted because the order of enumeration does not matter. Comparing whole
    // vectors still catches a missing, extra or repeated id.
    std::sort(classes.begin(), classes.end());
    std::vector<uint32_t> expected = {0x0A32C0DA, 0x090F8619, 0x086D4A89, 0xA079CE1B, 0x00436EB4,
                                      0x656B8F27, 0x02AE197F, 0x42E411C2, 0xBB194C78, 0x5B101E6B,
                                      0xBB100367, 0x035990A3, 0x0A63DF8C, 0xE953DA68, 0x4C56F767};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(classes, expected);
}

TEST_F(VXResManCOMDirector, MakesItsClassesThroughTheRegistry) {
    cKJAutoRefCount<cIVXPersistResourceFactory> factory;
    // This class id gives a factory, and the binary resource comes from a second step through
    // CreateInstance. The class id used further down gives a binary resource directly, with no
    // data yet.
    ASSERT_TRUE(VXCOM()->GetClassObject(0x0A63DF8C, cIVXPersistResourceFactory::kIID, factory.AsPPVoidParam()));
    cKJAutoRefCount<cIVXPersistBinaryResource> binary;
    ASSERT_TRUE(factory->CreateInstance(0x1234, cIVXPersistBinaryResource::kIID, binary.AsPPVoidParam(), 0, nullptr));

    cKJAutoRefCount<cIVXPersistBinaryResource> empty;
    ASSERT_TRUE(VXCOM()->GetClassObject(0x4C56F767, cIVXPersistBinaryResource::kIID, empty.AsPPVoidParam()));
    EXPECT_EQ(empty->GetDataLength(), 0u);
    EXPECT_EQ(empty->GetData(), nullptr);

    struct Probe {
        uint32_t clsid;
        uint32_t iid;
    };
    // Interface id 1 is the plain unknown interface, so those rows only ask that the class can be
    // made. The other rows also ask for the interface the class is there to provide.
    const Probe probes[] = {
        {0x0A32C0DA, 1}, {0x090F8619, cIVXPersistDBSegment::kIID}, {0x086D4A89, cIVXPersistDBSegment::kIID},
        {0xA079CE1B, cIVXPersistDBSegment::kIID}, {0x00436EB4, cIVXPersistResourceFactory::kIID},
        {0x02AE197F, cIVXPersistResourceFactory::kIID}, {0x42E411C2, cIVXPersistResourceFactory::kIID},
        {0xBB194C78, cIVXPersistSurveyorWriter::kIID}, {0x5B101E6B, cIVXPersistReader::kIID},
        {0xBB100367, cIVXPersistWriter::kIID}, {0x035990A3, 1}, {0xE953DA68, 1},
    };
    for (const Probe& probe : probes) {
        // A new holder for each round releases the object before the next class is tried. It is
        // used only to release, so the base type is enough for every interface asked for.
        cKJAutoRefCount<cIVXUnknown> object;
        EXPECT_TRUE(VXCOM()->GetClassObject(probe.clsid, probe.iid, object.AsPPVoidParam())) << std::hex << probe.clsid;
    }
    // A class asked for an interface it lacks gives nothing.
    cKJAutoRefCount<cIVXUnknown> none;
    EXPECT_FALSE(VXCOM()->GetClassObject(0x5B101E6B, cIVXPersistWriter::kIID, none.AsPPVoidParam()));
}

// A cache strategy that counts the idle calls the manager passes on.
class cIdleCounter : public cVXPersistCacheStrategyBasic {
public:
    bool OnIdle(uint32_t idleCall) override {
        // Counts first and then hands the call to the base class, so the strategy still does its
        // normal idle work and returns the base result.
        ++mCalls;
        return cVXPersistCacheStrategyBasic::OnIdle(idleCall);
    }
    int mCalls = 0;
};

TEST_F(VXResManCOMDirector, StartingAddsTheManagerAsAServiceThatReceivesIdleCalls) {
    EXPECT_TRUE(GetVXResManCOMDirector()->OnStart(&mFramework.COM()));
    cKJAutoRefCount<cIVXPersistResourceManager> manager;
    // The service and interface ids are written as numbers, so the test also fails if either one
    // changes.
    ASSERT_TRUE(mFramework.GetSystemService(0x056B906E, 0x656B8EFC, manager.AsPPVoidParam()));
    cKJAutoRefCount<cIdleCounter> counter(new cIdleCounter());
    ASSERT_TRUE(manager->AddCacheStrategy(counter));
    // Two framework idle calls must reach the strategy exactly twice, which proves the whole
    // chain: framework, manager service, strategy.
    mFramework.OnIdle();
    mFramework.OnIdle();
    EXPECT_EQ(counter->mCalls, 2);

    // Starting again keeps the first manager.
    EXPECT_TRUE(GetVXResManCOMDirector()->OnStart(&mFramework.COM()));
    cKJAutoRefCount<cIVXPersistResourceManager> again;
    ASSERT_TRUE(mFramework.GetSystemService(0x056B906E, 0x656B8EFC, again.AsPPVoidParam()));
    // Compares the raw pointers: a second start that replaced the manager would give another
    // address and lose the strategy added above.
    EXPECT_EQ(again.operator->(), manager.operator->());
    // Taken out while the test still holds both objects, because the manager stays registered as a
    // service until TearDown shuts it down.
    manager->RemoveCacheStrategy(counter);
}

} // namespace
