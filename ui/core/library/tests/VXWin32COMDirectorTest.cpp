/*
 * Checks the host part's class director: one shared instance, two class ids in a fixed order, and
 * behind each an object that answers the service interface with its own service id and priority.
 */
#include "ui/core/library/VXWin32COMDirector.h"

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "ui/core/VXWinMgrW32.h"
#include "ui/core/library/VXWinIMEServerW32.h"
#include "ui/core/library/tests/VXWinLibraryTestSupport.h"

namespace {

TEST(VXWin32COMDirector, RegistersTheWindowManagerBridgeAndTheHostInputMethodServer) {
    cKJCOMDllDirector* director = GetVXWin32COMDllDirector();
    EXPECT_EQ(director, GetVXWin32COMDllDirector());
    EXPECT_EQ(director->GetDirectorID(), 0x041740BAu);
    EXPECT_EQ(vx::librarytest::EnumeratedClasses(director), (std::vector<uint32_t>{0x2AC4516B, 0x84174448}));
    cKJAutoRefCount<cIVXSystemService> service;
    ASSERT_TRUE(director->GetClassObject(0x84174448, cIVXSystemService::kIID, service.AsPPVoidParam()));
    // The service interface does not tell which class was made, so the cast checks the concrete
    // type. Class id and service id are different numbers: class 0x84174448 gives service
    // 0xA417445E.
    auto* bridge = dynamic_cast<cVXWinMgrW32*>(service.operator->());
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(service->GetServiceID(), 0xA417445Eu);
    EXPECT_EQ(service->GetServicePriority(), 1250000);
    cKJAutoRefCount<cIVXSystemService> ime;
    ASSERT_TRUE(director->GetClassObject(0x2AC4516B, cIVXSystemService::kIID, ime.AsPPVoidParam()));
    EXPECT_NE(dynamic_cast<cVXWinIMEServerW32*>(ime.operator->()), nullptr);
    EXPECT_EQ(ime->GetServiceID(), 0x2AC45447u);
    EXPECT_EQ(ime->GetServicePriority(), -999999);
    void* none = nullptr;
    EXPECT_FALSE(director->GetClassObject(0xE2BA00EE, 1, &none)) << "the plain window is the library's";
}

} // namespace
