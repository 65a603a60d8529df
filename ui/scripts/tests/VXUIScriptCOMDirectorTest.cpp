/*
 * Checks that the UI-script COM director is one shared object with a fixed id and four classes,
 * and that its OnStart adds the script service to the running framework. The test's framework
 * takes a reference of its own on a service it accepts, so the service stays alive while it is
 * listed, even if whoever added it lets go. The test then looks the service up by id and asks it
 * for its priorities and interfaces.
 */
#include "ui/scripts/VXUIScriptCOMDirector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "ui/scripts/VXUIScriptService.h"
#include "ui/scripts/tests/VXUIScriptTestSupport.h"

namespace {

// The test framework keeps what it is given, as the real one does.
class HoldingFrameWork : public vx::testing::FakeFrameWork {
public:
    // Gives back the references taken in AddSystemService. Removing a service from the framework
    // does not shorten this list, so a removed service is released here too.
    ~HoldingFrameWork() {
        for (cIVXSystemService* service : held) {
            service->Release();
        }
    }
    bool AddSystemService(cIVXSystemService* service) override {
        if (!FakeFrameWork::AddSystemService(service)) {
            return false;
        }
        service->AddRef();
        held.push_back(service);
        return true;
    }
    std::vector<cIVXSystemService*> held;
};

TEST(cVXUIScriptCOMDirector, RegistersFourClassesAndStartsTheService) {
    cVXUIScriptCOMDirector* director = GetVXUIScriptCOMDirector();
    EXPECT_EQ(director, GetVXUIScriptCOMDirector());
    EXPECT_EQ(director->GetDirectorID(), 0x9A3559B0u);
    std::vector<uint32_t> classes = vx::librarytest::EnumeratedClasses(director);
    // The director promises no order of enumeration, so both lists are compared sorted.
    std::sort(classes.begin(), classes.end());
    EXPECT_EQ(classes, (std::vector<uint32_t>{0x478D1E6F, 0x5A354595, 0xFA3562FB, 0xFA450242}));

    // Must exist before OnStart, which gets a null pointer here and still has to find this
    // framework.
    HoldingFrameWork framework;
    EXPECT_TRUE(director->OnStart(nullptr));
    cKJAutoRefCount<cIVXUIScriptService> service;
    ASSERT_TRUE(framework.GetSystemService(0x5A356E15, 0xFA3562FA, service.AsPPVoidParam()));
    cKJAutoRefCount<cIVXSystemService> system;
    ASSERT_TRUE(service->QueryInterface(cIVXSystemService::kIID, system.AsPPVoidParam()));
    EXPECT_EQ(system->GetServicePriority(), -3000000);
    EXPECT_EQ(system->GetServiceTickPriority(), -3000000);
    for (uint32_t iid : {1u, 0x7A4A48EDu, 0x1A2BDEB8u, 0x1A2BDEB9u, 0x1A2BDEBAu}) {
        cKJAutoRefCount<cIVXUnknown> answer;
        EXPECT_TRUE(service->QueryInterface(iid, answer.AsPPVoidParam())) << std::hex << iid;
    }
    framework.RemoveSystemService(system);
}

} // namespace
