// The character-creation module's director: its class table, and its three services in a started
// framework over the sample installation.

#include "family/charcore/QVMKRCOMDirector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/common/QVPersistSystem.h"
#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/persist/QVPersistCOMDirector.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameworkObject.h"
#include "scenegraph/module/VXSGModuleDirector.h"
#include "system/KJCmdLine.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXSampleGameHome.h"

namespace {

// Checks the character module's director at three depths: alone, against a small object factory
// that refuses one class, and inside a fully started framework. The first test pins the class ids
// and their order. The second reads which services reached a fake framework after OnStart. The
// third writes a sample installation, starts the real framework on it and queries the running
// services. The current framework and the service caches are shared by the whole process, so the
// last test shuts one framework down and resets the caches before it starts another.
constexpr uint32_t kFaceSystemService = 0xEB7D6513;
constexpr uint32_t kBinCatalogService = 0x0C4F252F;
constexpr uint32_t kSkinCatalogService = 0x4BCF1BB0;

TEST(QVMKRCOMDirector, RegistersItsNineClassesInTableOrder) {
    // Asking twice must give the same object, because callers chain the director and start it
    // through separate calls, as cCharacterApp does below.
    EXPECT_EQ(GetQVMKRCOMDirector(), GetQVMKRCOMDirector());
    EXPECT_EQ(GetQVMKRCOMDirector()->GetDirectorID(), 0xABE2FC1Du);
    std::vector<uint32_t> ids;
    for (const cQVMKRCOMDirector::tClassRow& row : cQVMKRCOMDirector::Classes()) {
        ids.push_back(row.clsid());
    }
    // Comparing whole vectors checks count and order as well as the ids, so a row added, dropped
    // or moved in the class table fails here.
    EXPECT_EQ(ids, (std::vector<uint32_t>{0xEB7D6500, 0x2B70B86E, 0x0BCF1B60, 0x2C4F295B, 0x6C4F359D,
                                          0x0C560F39, 0xAC598EAC, 0xCCCEF852, 0x8C6965A7}));
    // The director makes each of them by class id.
    for (uint32_t clsid : ids) {
        SCOPED_TRACE(clsid);
        // Declared inside the loop so that one object is released before the next is made.
        cKJAutoRefCount<cIVXUnknown> object;
        EXPECT_TRUE(GetQVMKRCOMDirector()->GetClassObject(clsid, cIVXUnknown::kIID, object.AsPPVoidParam()));
        EXPECT_NE(object, nullptr);
    }
}

// An object factory that makes the module's three services except the one it is told to refuse, as a
// program would whose class table lacks that class.
class cRefusingCOM : public cIVXCOM {
public:
    explicit cRefusingCOM(uint32_t refused) : mRefused(refused) {}

    bool QueryInterface(uint32_t, void**) override { return false; }
    // The counts are constant because the test keeps this object on its stack, where Release must
    // not delete it.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool GetClassObject(uint32_t clsid, uint32_t iid, void** out) override {
        // Recorded before the refusal, so the list also holds the class that is turned down.
        asked.push_back(clsid);
        if (clsid == mRefused) {
            return false;
        }
        cIVXUnknown* object = nullptr;
        switch (clsid) {
        case 0xEB7D6500:
            object = VXCOM_nQVMKRCore_CreatecQVMKRFaceSystem();
            break;
        case 0x2C4F295B:
            object = nQVMKRCore::VXCOM_nQVMKRCore_CreatecQVBinCatalog();
            break;
        case 0x0BCF1B60:
            object = nQVMKRCore::VXCOM_nQVMKRCore_CreatecQVSkinCatalog();
            break;
        default:
            return false;
        }
        // Holds a reference across the query. If the query fails, the new object goes away with
        // this holder; if it succeeds, the caller's own reference keeps it alive.
        cKJAutoRefCount<cIVXUnknown> held(object);
        return object->QueryInterface(iid, out);
    }
    cIVXFrameWork* FrameWork() override { return nullptr; }
    bool AddLibrary(const cIVXString&) override { return false; }
    void FreeUnusedLibraries() override {}
    bool CreateGuid(uint32_t* id) override {
        *id = 1;
        return true;
    }
    bool CreateGuids(uint32_t*, uint32_t) override { return true; }
    bool RealInit() override { return true; }
    void RealShutdown() override {}
    void SetServiceRunning(bool) override {}
    uint32_t EnumerateLibraries(cIVXCOMLibrary**, uint32_t& count) override { return count = 0; }
    void EnumerateLibraries(LibraryCallback, void*) override {}

    std::vector<uint32_t> asked;

private:
    uint32_t mRefused;
};

TEST(QVMKRCOMDirector, AClassThatCannotBeCreatedIsSkipped) {
    // The refused values are class ids while the sets hold service ids, and the two differ for the
    // same object: the face system is made as 0xEB7D6500 and found as 0xEB7D6513. Each set names
    // the two services that must remain.
    struct Case {
        const char* name;
        uint32_t refused;
        std::set<uint32_t> services;
    } cases[] = {
        {"no face system", 0xEB7D6500, {kBinCatalogService, kSkinCatalogService}},
        {"no bin catalog", 0x2C4F295B, {kFaceSystemService, kSkinCatalogService}},
        {"no skin catalog", 0x0BCF1B60, {kFaceSystemService, kBinCatalogService}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new framework for each case, so a service added in one case can't be found in the
        // next.
        vx::testing::FakeFrameWork framework;
        cRefusingCOM com(c.refused);
        // Not adopted by the program's director, so it creates through the object factory it is given.
        cQVMKRCOMDirector director;
        EXPECT_TRUE(director.OnStart(&com));
        // The same three requests are expected whichever class is refused, so one failure must not
        // stop those after it. With 0xEB7D6500 refused, the other two still follow.
        EXPECT_EQ(com.asked, (std::vector<uint32_t>{0xEB7D6500, 0x2C4F295B, 0x0BCF1B60}));
        std::set<uint32_t> added;
        for (uint32_t id : {kFaceSystemService, kBinCatalogService, kSkinCatalogService}) {
            cKJAutoRefCount<cIVXSystemService> service;
            if (framework.GetSystemService(id, cIVXSystemService::kIID, service.AsPPVoidParam())) {
                added.insert(id);
                framework.RemoveSystemService(service);
            }
        }
        EXPECT_EQ(added, c.services);
    }
}

// The sample application with the persistence, scene-graph and character-creation directors started the
// way the program's director starts them.
class cCharacterApp : public cQVSampleGameApp {
public:
    explicit cCharacterApp(const nQVSampleGame::tLayout& layout) : cQVSampleGameApp(layout) {}

    void AddApplicationServicesHere() override { SetUpDirectories(); }
    void AddCOMDirectorsHere() override {
        // The static makes the chaining run once in the process, even if a second application is
        // made. The comma expression ends in true just to give the static a value; the starts
        // below run on every call.
        static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetQVPersistCOMDirector()),
                                      KJGetCOMDllDirector()->AddDirector(GetVXSceneGraphCOMDllDirector()),
                                      KJGetCOMDllDirector()->AddDirector(GetQVMKRCOMDirector()), true);
        (void)sChained;
        cIVXCOM* com = KJGetFramework()->GetCOMObject();
        // Persistence starts first and the character module last. A failed start skips the
        // directors after it and leaves the flag false.
        started = GetQVPersistCOMDirector()->OnStart(com) && GetVXSceneGraphCOMDllDirector()->OnStart(com) &&
                  GetQVMKRCOMDirector()->OnStart(com);
    }

    bool started = false;
};

TEST(QVMKRCOMDirector, AStartedFrameworkRunsTheThreeServicesInTheLastBand) {
    nQVSampleGame::AddComponentDirectors();
    // The installation is written through the object factory of a framework of its own.
    std::unique_ptr<vx::testing::SampleGameHome> home;
    {
        vx::testing::FakeFrameWork writer;
        ASSERT_TRUE(writer.COM().RealInit());
        home = std::make_unique<vx::testing::SampleGameHome>();
        const bool written = home->Ok() && nQVSampleGame::WriteCharacterData(home->Layout());
        // The caches may hold services of the writer framework, so they are emptied before it
        // shuts down and goes out of scope.
        QV::ResetServiceCaches();
        writer.COM().RealShutdown();
        // Checked after the shutdown, because a failed ASSERT returns at once and would skip the
        // steps above.
        ASSERT_TRUE(written);
    }
    // Declared outside the inner block so that the application outlives the framework that points
    // at it.
    cCharacterApp app(home->Layout());
    {
        auto framework = std::make_unique<cVXFramework>();
        cVXFramework::sSetFrameWork(framework.get());
        cVXFramework::sSetApplication(&app);
        ASSERT_TRUE(cVXFramework::sInit(cKJCmdLine(), false));
        EXPECT_TRUE(app.started);
        for (uint32_t id : {kFaceSystemService, kBinCatalogService, kSkinCatalogService}) {
            SCOPED_TRACE(id);
            cKJAutoRefCount<cIVXSystemService> service;
            ASSERT_TRUE(framework->GetSystemService(id, cIVXSystemService::kIID, service.AsPPVoidParam()));
            EXPECT_TRUE(service->IsServiceRunning());
            EXPECT_EQ(service->GetServicePriority(), -3000000);
            EXPECT_EQ(service->GetServiceTickPriority(), -3000000);
        }
        // The running bin catalog serves its interface and prepares itself on the sample's folders, once
        // the persistence system has scanned them as the program's start-up does.
        cKJAutoRefCount<cIQVPersistSystem> persist;
        ASSERT_TRUE(framework->GetSystemService(cIQVPersistSystem::kServiceID, cIQVPersistSystem::kIID,
                                                persist.AsPPVoidParam()));
        ASSERT_TRUE(persist->BuildGroupMap(0xFFFF));
        // Let go here so that the test holds no reference when the framework shuts down; the bin
        // catalog is released the same way before sShutdown.
        persist = nullptr;
        cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> bins;
        ASSERT_TRUE(framework->GetSystemService(kBinCatalogService, nQVMKRCore::cIQVBinCatalog::kIID,
                                                bins.AsPPVoidParam()));
        // Eleven less the sample's three leaves eight user bins, so a bin added to the sample
        // changes this number too.
        EXPECT_EQ(bins->NumBins(), 11u) << "the user bins and the sample's three";
        EXPECT_NE(bins->GetUserBin(nQVMKRCore::kBITypeGameKivo), nullptr);
        bins = nullptr;
        EXPECT_TRUE(cVXFramework::sShutdown());
        // The application is a local of this test, so the static pointer to it is cleared before
        // it goes away.
        cVXFramework::mpApp = nullptr;
    }
    QV::ResetServiceCaches();
}

} // namespace
