/*
 * Checks how the manager joins a window from the control factory with a window procedure, given
 * either as an object or as a class the COM directors can make. The fixture registers the
 * procedure classes, starts the component object and adds a fake control manager, which remembers
 * the last window it made. Much of the checking is about ownership: the tests compare reference
 * counts after a call, and TearDown expects the live counts of windows, controls and procedures to
 * be back at zero.
 */
#include "framework/VXWinProcMgr.h"

#include <gtest/gtest.h>

#include "framework/KJCOMDllDirector.h"
#include "framework/KJWinProc4.h"
#include "framework/VXCOMDirector.h"
#include "framework/tests/KJWinProcTestSupport.h"
#include "framework/tests/VXTestObjects.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXRefBalance.h"

namespace {

using vx::testing::FakeGenericWindow;
using vx::testing::FakePlainControl;
using vx::testing::FakeWinCtrlMgr;

constexpr uint32_t kProcedureClass = 0x5EED0001;
// Registered like the other class, but it makes a plain control, so creation succeeds and the
// manager has to notice that the object is no window procedure.
constexpr uint32_t kNotAProcedureClass = 0x5EED0002;

// A procedure class of the program, counting its live objects.
class cCountedProcedure : public cKJWinProc4 {
public:
    // Shared by the whole program, so an object leaked by one test would also upset the counts of
    // later ones.
    static inline int sLive = 0;
    cCountedProcedure() { ++sLive; }
    ~cCountedProcedure() override { --sLive; }
};

// Registers once per process, however many tests call it: the static initializer runs a single
// time. The director is static too, because its address is handed to the global director and has
// to stay valid after this function returns.
void RegisterProcedureClasses() {
    static vx::testing::cTestDirector sDirector;
    static const bool sAdded = [] {
        // The cast names the base through which the object is turned into a cIVXUnknown pointer.
        sDirector.AddCls(kProcedureClass,
                         []() -> cIVXUnknown* { return static_cast<cIVXWinProc*>(new cCountedProcedure); });
        sDirector.AddCls(kNotAProcedureClass, []() -> cIVXUnknown* { return new FakePlainControl; });
        KJGetCOMDllDirector()->AddDirector(&sDirector);
        return true;
    }();
    (void)sAdded;
}

class VXWinProcMgr : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterProcedureClasses();
        ASSERT_TRUE(mFramework.COM().RealInit());
        mControls = new FakeWinCtrlMgr;
        ASSERT_TRUE(mFramework.AddSystemService(mControls));
        // The manager is a member, not a heap object. This reference keeps its count above zero,
        // so that a balanced AddRef and Release during a test cannot bring it to the point of
        // deletion.
        mManager.AddRef();
    }
    void TearDown() override {
        // The control manager leaves the framework before the live counts are read.
        mFramework.RemoveSystemService(mControls);
        EXPECT_EQ(FakeGenericWindow::sLive, 0);
        EXPECT_EQ(FakePlainControl::sLive, 0);
        EXPECT_EQ(cCountedProcedure::sLive, 0);
    }

    vx::testing::FakeFrameWork mFramework;
    FakeWinCtrlMgr* mControls = nullptr;
    cVXWinProcMgr mManager;
};

TEST_F(VXWinProcMgr, MakesAGenericWindowHoldingTheProcedure) {
    cKJAutoRefCount<cIVXWinProc> procedure(new cKJWinProc4);
    cIVXUnknown* window = nullptr;
    // The 1 stands in the place of the interface id, where another call below passes
    // cIVXWinGen::kIID.
    ASSERT_TRUE(mManager.CreateVXWin(procedure, 1, reinterpret_cast<void**>(&window)));
    FakeGenericWindow* made = mControls->mLastWindow;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(window, static_cast<cIVXWin*>(made));
    EXPECT_EQ(made->Procedure(), procedure);
    EXPECT_EQ(vx::testing::CurrentRefs(procedure.operator->()), 2u) << "the caller's and the window's";
    // The caller holds the window's only reference.
    EXPECT_EQ(window->Release(), 0u);
    // The window's destruction gave back its reference to the procedure.
    EXPECT_EQ(vx::testing::CurrentRefs(procedure.operator->()), 1u);
}

TEST_F(VXWinProcMgr, MakesTheProcedureFromItsClass) {
    cIVXWin* window = nullptr;
    ASSERT_TRUE(mManager.CreateVXWin(kProcedureClass, 1, reinterpret_cast<void**>(&window)));
    EXPECT_EQ(cCountedProcedure::sLive, 1);
    ASSERT_NE(mControls->mLastWindow->Procedure(), nullptr);
    // The manager made this procedure itself, so it must drop its own reference after handing the
    // object to the window; a count of 2 would mean a leak.
    EXPECT_EQ(vx::testing::CurrentRefs(mControls->mLastWindow->Procedure()), 1u) << "only the window's";
    // The asked interface is the window's answer for it.
    cIVXWinGen* generic = nullptr;
    // This makes a second window and moves mLastWindow on to it. The first one stays alive through
    // `window` until its Release below.
    ASSERT_TRUE(mManager.CreateVXWin(kProcedureClass, cIVXWinCtrlMgr::kGenericWindowCLSID, cIVXWinGen::kIID,
                                     reinterpret_cast<void**>(&generic)));
    EXPECT_EQ(generic, static_cast<cIVXWinGen*>(mControls->mLastWindow));
    generic->Release();
    window->Release();

    void* procedure = nullptr;
    ASSERT_TRUE(mManager.GetWinProc(kProcedureClass, cIVXWinProc::kIID, &procedure));
    // GetWinProc hands over a single reference, so one Release ends the procedure.
    EXPECT_EQ(static_cast<cIVXWinProc*>(procedure)->Release(), 0u);
}

TEST_F(VXWinProcMgr, FailuresLeaveNothingBehind) {
    struct Case {
        const char* name;
        uint32_t procedureClass;
        uint32_t windowClass;
        bool refuse;
        bool clearedAfterRefusal;
    };
    // The rows fail at different points, from a class nobody can make, through an object of the
    // wrong kind, to a window that refuses its procedure. Objects made before the failure have to
    // be released again.
    const Case cases[] = {
        {"unknown window class", kProcedureClass, 0x4444, false, false},
        {"no generic window", kProcedureClass, FakeWinCtrlMgr::kPlainControlCLSID, false, false},
        {"unknown procedure class", 0x4444, cIVXWinCtrlMgr::kGenericWindowCLSID, false, false},
        {"no window procedure", kNotAProcedureClass, cIVXWinCtrlMgr::kGenericWindowCLSID, false, false},
        {"procedure refused", kProcedureClass, cIVXWinCtrlMgr::kGenericWindowCLSID, true, true},
    };
    // Static, so that the lambda below can read it without a capture.
    static bool sRefuse;
    static std::vector<cIVXWinProc*> sCalls;
    mControls->mConfigure = [](FakeGenericWindow* window) {
        window->mRefuseProcedure = sRefuse;
        // Without this extra reference a failed call would destroy the window before the test
        // could inspect it. The test gives it back with its own Release.
        window->AddRef();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sRefuse = c.refuse;
        // Cleared for each case: some make no generic window, and the pointer would otherwise
        // still name the released window of an earlier case.
        mControls->mLastWindow = nullptr;
        // A marker that is not null shows that a failing call leaves the output alone instead of
        // clearing it.
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_FALSE(mManager.CreateVXWin(c.procedureClass, c.windowClass, 1, &out));
        EXPECT_EQ(out, reinterpret_cast<void*>(0x1));
        EXPECT_EQ(cCountedProcedure::sLive, 0);
        EXPECT_EQ(FakePlainControl::sLive, 0);
        if (FakeGenericWindow* window = mControls->mLastWindow) {
            // Kept alive by the extra reference of the configuration, to look at it afterwards.
            EXPECT_EQ(vx::testing::CurrentRefs(window), 1u);
            if (c.clearedAfterRefusal) {
                // The first call offered the procedure and was refused; the second passes null, so
                // that the window is not left with a procedure it turned down.
                ASSERT_EQ(window->mSetWinProcCalls.size(), 2u);
                EXPECT_EQ(window->mSetWinProcCalls[1], nullptr);
            }
            window->Release();
        }
    }
    void* out = nullptr;
    EXPECT_FALSE(mManager.CreateVXWin(nullptr, 1, &out));
    FakeGenericWindow* window = mControls->mLastWindow;
    // The window is made, but the null procedure is never offered to it. That sRefuse is still
    // true from the last case therefore plays no part.
    EXPECT_TRUE(window->mSetWinProcCalls.empty());
    window->Release();
    EXPECT_EQ(FakeGenericWindow::sLive, 0);
}

TEST_F(VXWinProcMgr, WithoutTheControlFactoryNothingIsMade) {
    mFramework.RemoveSystemService(mControls);
    cKJAutoRefCount<cIVXWinProc> procedure(new cKJWinProc4);
    void* out = nullptr;
    // Neither call may leave a reference on the procedure. Whatever the call by class makes is
    // covered by the live counts in TearDown.
    EXPECT_TRUE(vx::testing::RefsBalanced(procedure.operator->(), [&] {
        EXPECT_FALSE(mManager.CreateVXWin(procedure, 1, &out));
        EXPECT_FALSE(mManager.CreateVXWin(kProcedureClass, 1, &out));
    }));
    EXPECT_EQ(out, nullptr);
}

TEST_F(VXWinProcMgr, IsAServiceMadeByItsFactoryPair) {
    EXPECT_TRUE(mManager.RegisterWinProc(7));
    EXPECT_TRUE(mManager.UnregisterWinProc(7));
    EXPECT_TRUE(mManager.Init());
    EXPECT_TRUE(mManager.Shutdown());
    EXPECT_EQ(mManager.GetServiceID(), 0x17AA3541u);
    EXPECT_EQ(mManager.GetServicePriority(), 999999);
    EXPECT_EQ(mManager.GetServiceTickPriority(), 999999);
    // A null output pointer is answered with false, even for an interface the manager has.
    EXPECT_FALSE(mManager.QueryInterface(cIVXWinProcMgr::kIID, nullptr));

    EXPECT_EQ(VXCOM_cVXWinProcMgrCLSID(), 0x77AA34E6u);
    cKJAutoRefCount<cIVXUnknown> created(VXCOM_CreatecVXWinProcMgr());
    cIVXWinProcMgr* manager = nullptr;
    ASSERT_TRUE(created->QueryInterface(cIVXWinProcMgr::kIID, reinterpret_cast<void**>(&manager)));
    cIVXSystemService* service = nullptr;
    ASSERT_TRUE(created->QueryInterface(cIVXSystemService::kIID, reinterpret_cast<void**>(&service)));
    EXPECT_EQ(service->GetServiceID(), 0x17AA3541u);
    // Each successful QueryInterface added a reference that is returned here; `created` gives up
    // its own at the end of the scope.
    service->Release();
    manager->Release();
}

} // namespace
