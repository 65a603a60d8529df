#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "framework/VXMessageServer.h"
#include "framework/VXMessageServer2.h"
#include "testing/VXFakeFrameWork.h"
#include "ui/core/library/VXWinCOMDirector.h"
#include "ui/core/tests/VXWinTestSupport.h"

namespace vx::librarytest {

// The test manager of ui/core, counting the windows that come into the live set and leave it.
class CountingWinMgr : public vx::uitest::TestWinMgr {
public:
    bool AddWindowToValidList(cIVXWin* window) override {
        ++added;
        return TestWinMgr::AddWindowToValidList(window);
    }
    bool RemoveWindowFromValidList(cIVXWin* window) override {
        ++removed;
        return TestWinMgr::RemoveWindowFromValidList(window);
    }
    int added = 0;
    int removed = 0;
};

// The window library's director chained under the module director once per test program, as the
// application's director does.
inline void ChainOnce() {
    static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetVXWinCOMDllDirector()), true);
    (void)sChained;
}

// A framework with both message servers, a started counting manager as the window manager service and the
// COM object over the chained directors.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        KJ::ResetServiceCaches();
        ChainOnce();
        ASSERT_TRUE(mFramework.COM().RealInit());
        mFramework.AddSystemService(mServer);
        mFramework.AddSystemService(mServer2);
        mFramework.AddSystemService(mManager);
        ASSERT_TRUE(mManager->Init());
        main = mManager->GetMainWindow();
        main->SetArea(0, 0, 640, 480);
    }
    void TearDown() override {
        mManager->Shutdown();
        mFramework.RemoveSystemService(mManager);
        mFramework.RemoveSystemService(mServer2);
        mFramework.RemoveSystemService(mServer);
        mFramework.COM().RealShutdown();
        KJ::ResetServiceCaches();
        KRN::ResetCursorsForTesting();
    }

    vx::testing::FakeFrameWork mFramework;
    cKJAutoRefCount<cVXMessageServer> mServer{new cVXMessageServer()};
    cKJAutoRefCount<cVXMessageServer2> mServer2{new cVXMessageServer2()};
    cKJAutoRefCount<CountingWinMgr> mManager{new CountingWinMgr()};
    cIVXWin* main = nullptr;
};

// The class ids the director tree enumerates, in enumeration order.
inline std::vector<uint32_t> EnumeratedClasses(cKJCOMDllDirector* director) {
    std::vector<uint32_t> classes;
    director->EnumClassObjects(
        [](uint32_t clsid, uint32_t, void* context) {
            static_cast<std::vector<uint32_t>*>(context)->push_back(clsid);
        },
        &classes);
    return classes;
}

} // namespace vx::librarytest
