#include "ui/core/library/VXWinIMEBinding.h"

#include <gtest/gtest.h>

#include "framework/VXCOM.h"
#include "system/KJCmdLine.h"
#include "ui/core/library/VXWinIMEServerW32.h"
#include "ui/core/library/tests/ime/VXWinIMETestSupport.h"

namespace {

class VXWinIMEBinding : public vx::imetest::IMETest {
protected:
    // The service of the id as the framework holds it, or null.
    cKJAutoRefCount<cIVXSystemService> Service(uint32_t serviceId) {
        cKJAutoRefCount<cIVXSystemService> service;
        Framework().GetSystemService(serviceId, cIVXSystemService::kIID, service.AsPPVoidParam());
        return service;
    }
};

TEST_F(VXWinIMEBinding, TheIMESwitchTurnsBothServicesOffOrLeavesThemOn) {
    struct Case {
        const char* commandLine;
        uint32_t added;
    };
    const Case cases[] = {
        {"morphery", 2},
        {"morphery -IME:on", 2},
        {"morphery -IME:enabled", 2},
        {"morphery -IME:later", 2},
        {"morphery -IME:OFF", 0},
        {"morphery -IME:off", 0},
        {"morphery -IME:Disabled", 0},
        {"morphery -IME:\"off\"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        cKJCmdLine commandLine(c.commandLine);
        EXPECT_EQ(VXWinAddIMEServices(VXCOM(), &Framework(), &commandLine), c.added);
        cKJAutoRefCount<cIVXSystemService> server = Service(cIVXWinIMEServer::kServiceID);
        cKJAutoRefCount<cIVXSystemService> proxy = Service(cVXWinIMEProxy::kServiceID);
        EXPECT_EQ(server != nullptr, c.added == 2);
        EXPECT_EQ(proxy != nullptr, c.added == 2);
        if (server != nullptr) {
            EXPECT_NE(dynamic_cast<cVXWinIMEServerW32*>(server.operator->()), nullptr) << "the host's server";
            Framework().RemoveSystemService(server);
        }
        if (proxy != nullptr) {
            Framework().RemoveSystemService(proxy);
        }
        KJ::ResetServiceCaches();
    }
    EXPECT_EQ(VXWinAddIMEServices(nullptr, &Framework(), nullptr), 0u);
    EXPECT_TRUE(VXWinIMEServicesWanted(nullptr));
}

} // namespace
