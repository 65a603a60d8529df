// The common directors together: the common library's class table and the services the common director
// starts.

#include "family/common/system/QVCommonSystemCOMDirector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "family/cameras/QVCameraAnimatedController.h"
#include "family/cameras/QVCameraCOMDirector.h"
#include "family/cameras/QVCameraControllerManagerImpl.h"
#include "family/cameras/QVCameraMayaController.h"
#include "family/cameras/QVCameraMouseController.h"
#include "family/cameras/QVCameraParserState.h"
#include "family/cameras/QVCameraSmoothKivos1ControllerImpl.h"
#include "family/cameras/QVCommonPoolWater.h"
#include "family/cameras/QVCustomStatisticsTraversal.h"
#include "family/cameras/QVEffectsExtension.h"
#include "family/cameras/QVRenderTargetTextureManager.h"
#include "family/cameras/QVTextureRecipeImageData.h"
#include "family/common/QVArchiveReader.h"
#include "family/common/QVArchiveWriter.h"
#include "family/common/QVCommonCOMDirector.h"
#include "family/common/QVContentRegistry.h"
#include "family/common/QVDataImporterExporter.h"
#include "family/common/QVPatternCatalog.h"
#include "family/common/QVSaveGameInfo.h"
#include "family/common/system/QVCommonSystem.h"
#include "family/config/QVCheatSystem.h"
#include "family/config/QVConfigCOMDirector.h"
#include "family/config/QVConfigurationChangeManager.h"
#include "family/config/QVConfigurationManager.h"
#include "family/config/QVWinCheatConsole.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXWinProcMgr.h"
#include "testing/VXFakeFrameWork.h"

namespace {

// A root of the test's own, so that the process's module director is left alone.
class cRoot : public cKJCOMDllDirector {
public:
    uint32_t GetDirectorID() override { return 0x7E57D1E0; }
};

// Pairs a class id written out as a number with the function that returns the same id, so that a
// change on either side alone shows up as a mismatch in the test.
struct Row {
    uint32_t clsid;
    uint32_t (*clsidFunction)();
};

// The common table in its order.
const std::vector<Row>& Rows() {
    // Built at the first call and shared after that. The tests look each row up by its own id, so
    // a row out of place would not fail them; a wrong id or a missing class would.
    static const std::vector<Row> sRows = {
        {0x4AF76D96, VXCOM_cQVCommonSystemCLSID},
        {0x4C181525, VXCOM_cQVCommonPoolWaterCLSID},
        {0xE777F79D, VXCOM_cQVWinCheatConsoleCLSID},
        {0x2A490DDA, VXCOM_cQVCheatSystemCLSID},
        {0xED0E4590, VXCOM_cQVRenderTargetTextureManagerCLSID},
        {0x8AF06940, VXCOM_cQVCameraMouseControllerCLSID},
        {0xAAFC73D2, VXCOM_cQVCameraMayaControllerCLSID},
        {0x0AF75334, VXCOM_cQVCameraSmoothKivos1ControllerCLSID},
        {0xCD374E0F, VXCOM_cQVCameraAnimatedControllerCLSID},
        {0x6AFA13BE, VXCOM_cQVCameraControllerManagerCLSID},
        {0xCB12BAC8, VXCOM_cQVCameraParserStateCLSID},
        {0x6AEDE879, VXCOM_cQVTextureRecipeImageDataCLSID},
        {0x2BA6A6FC, VXCOM_nQVCommon_cCustomStatisticsTraversalCLSID},
        {0xABB263DA, VXCOM_cQVEffectsExtensionCLSID},
        {0x77AA34E6, VXCOM_cVXWinProcMgrCLSID},
        {0x4C8CC5B8, VXCOM_cQVPatternCatalogCLSID},
        {0xCDB467B8, VXCOM_cQVContentRegistryCLSID},
        {0xAD50AC22, VXCOM_cQVArchiveWriterCLSID},
        {0x2D524D58, VXCOM_cQVArchiveReaderCLSID},
        {0x0A1D8285, VXCOM_cQVConfigurationManagerCLSID},
        {0x2D1A2550, VXCOM_cQVConfigurationChangeManagerCLSID},
        {0x4DB5C310, VXCOM_cQVDataImporterExporterCLSID},
        {0xCDCBE0E3, VXCOM_cQVSaveGameInfoCLSID},
    };
    return sRows;
}

// The directors are chained under a local root, and each lookup by class id goes through that
// root. A row passes when its function gives the written id and the root can create an object for
// it.
TEST(QVCommonSystemCOMDirector, TheCommonDirectorsTogetherCreateEveryClassOfTheTable) {
    cRoot root;
    nQVCommonSystem::AddCommonDirectors(&root);
    EXPECT_EQ(GetQVCommonSystemCOMDirector()->GetDirectorID(), 0xC93EF230u);
    // The loop below would also pass for a shorter list, so the count is checked by itself. A
    // class added to the table needs a new row and a new count here.
    EXPECT_EQ(Rows().size(), 23u);
    for (const Row& row : Rows()) {
        // Puts the class id, in decimal, in front of a failure from this pass, since the checks
        // themselves do not say which row they belong to.
        SCOPED_TRACE(row.clsid);
        EXPECT_EQ(row.clsidFunction(), row.clsid);
        // A new holder for each row, so the object of one class is released before the next class
        // is created.
        cKJAutoRefCount<cIVXUnknown> object;
        EXPECT_TRUE(root.GetClassObject(row.clsid, cIVXUnknown::kIID, object.AsPPVoidParam()));
        EXPECT_NE(object, nullptr);
    }
    // The common system is a service of its own id.
    cKJAutoRefCount<cIVXSystemService> service;
    // A fatal check, because the lines after it call through the pointer. The id is the one in the
    // table's first row, asked for here by the service interface instead of the base one.
    ASSERT_TRUE(root.GetClassObject(0x4AF76D96, cIVXSystemService::kIID, service.AsPPVoidParam()));
    EXPECT_EQ(service->GetServiceID(), 0x8AF76DC8u);
    EXPECT_EQ(service->GetServicePriority(), -999999);
    EXPECT_EQ(service->GetServiceTickPriority(), -999999);
    cKJAutoRefCount<cIQVCommonSystem> common;
    EXPECT_TRUE(service->QueryInterface(cIQVCommonSystem::kIID, common.AsPPVoidParam()));
}

// The second lookup is the control: the common director does create 0x77AA34E6, so the refusal of
// 0x4AF76D96 comes from that class belonging to another director and not from a director that
// creates nothing.
TEST(QVCommonSystemCOMDirector, TheCommonDirectorAloneCannotMakeTheCommonSystem) {
    cKJAutoRefCount<cIVXUnknown> object;
    EXPECT_FALSE(
        GetQVCommonCOMDirector()->GetClassObject(0x4AF76D96, cIVXUnknown::kIID, object.AsPPVoidParam()));
    EXPECT_TRUE(
        GetQVCommonCOMDirector()->GetClassObject(0x77AA34E6, cIVXUnknown::kIID, object.AsPPVoidParam()));
}

// A framework that records the order in which services are added.
class cRecordingFrameWork : public vx::testing::FakeFrameWork {
public:
    // The id is noted before the call is passed on, so the list holds the order of the calls
    // whatever the base answers. The base must still take the service, because the test later
    // fetches each one by its id and removes it.
    bool AddSystemService(cIVXSystemService* service) override {
        added.push_back(service->GetServiceID());
        return FakeFrameWork::AddSystemService(service);
    }
    // Service ids in the order of the calls. Nothing clears the list, so each case needs a
    // framework of its own.
    std::vector<uint32_t> added;
};

// An object factory that creates through a director of the test's choosing.
class cDirectorCOM : public cIVXCOM {
public:
    // Keeps a reference and not a copy: the director has to outlive this object. In the test below
    // the root is declared first and so is destroyed after it.
    explicit cDirectorCOM(cKJCOMDllDirector& director) : mDirector(director) {}

    bool QueryInterface(uint32_t, void**) override { return false; }
    // The counts are constant because the object lives on the test's stack; a Release that reached
    // zero and deleted it would free memory that was never allocated.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    // The one call here that does real work. A director that starts its services through this
    // object can create only what the root's chained directors offer, which is how a case makes a
    // service unavailable.
    bool GetClassObject(uint32_t clsid, uint32_t iid, void** out) override {
        return mDirector.GetClassObject(clsid, iid, out);
    }
    // Gives no framework, so the services that the recording framework receives do not reach it by
    // way of this object.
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
    // The assignment is also the return value, so the count given back and the result both say
    // that there are no libraries.
    uint32_t EnumerateLibraries(cIVXCOMLibrary**, uint32_t& count) override { return count = 0; }
    void EnumerateLibraries(LibraryCallback, void*) override {}

private:
    cKJCOMDllDirector& mDirector;
};

// Each case chains the directors under a fresh root and compares the ids added by the common
// director's start. Without the configuration director, 0x2A4915EA drops out, the other three keep
// their order and OnStart still returns true: a class that cannot be created is passed over and
// does not stop the start.
TEST(QVCommonSystemCOMDirector, StartingAddsTheFourCommonServicesInOrder) {
    struct Case {
        const char* name;
        bool withConfig;
        std::vector<uint32_t> services;
    } cases[] = {
        {"all directors", true, {0x8AF76DC8, 0x2A4915EA, 0x8C8CC5ED, 0x0DC7057A}},
        {"no configuration director", false, {0x8AF76DC8, 0x8C8CC5ED, 0x0DC7057A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cRoot root;
        root.AddDirector(GetQVCommonSystemCOMDirector());
        root.AddDirector(GetQVCameraCOMDirector());
        if (c.withConfig) {
            root.AddDirector(GetQVConfigCOMDirector());
        }
        root.AddDirector(GetQVCommonCOMDirector());
        cRecordingFrameWork framework;
        cDirectorCOM com(root);
        // The common director's own OnStart; the others start nothing.
        EXPECT_TRUE(GetQVCommonSystemCOMDirector()->OnStart(&com));
        // The common system's own director has started by now and the list is still empty. That
        // 0x8AF76DC8 heads the list afterwards is therefore the work of the common director's
        // start.
        EXPECT_TRUE(framework.added.empty());
        EXPECT_TRUE(GetQVCommonCOMDirector()->OnStart(&com));
        EXPECT_EQ(framework.added, c.services);
        // Goes by the recorded ids and not by the expected ones, so the services are taken out
        // again even when the comparison above has failed. Removing does not change the recorded
        // list, so it can be walked meanwhile.
        for (uint32_t id : framework.added) {
            cKJAutoRefCount<cIVXSystemService> service;
            // The holder keeps a reference of its own while the framework gives up the service.
            ASSERT_TRUE(framework.GetSystemService(id, cIVXSystemService::kIID, service.AsPPVoidParam()));
            framework.RemoveSystemService(service);
        }
    }
}

} // namespace
