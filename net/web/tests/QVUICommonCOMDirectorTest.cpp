#include "net/web/QVUICommonCOMDirector.h"

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "net/web/QVAssetTeleporterBox.h"
#include "testing/VXFakeFrameWork.h"

// The UI-common director: one for the process, and the transfer dialog creatable by its class id once the
// started module director chains it, as the application's director does.
namespace {

TEST(QVUICommonCOMDirector, OneDirectorThatMakesTheTransferDialogOnceChained) {
    cKJCOMDllDirector* director = GetQVUICommonCOMDirector();
    ASSERT_NE(director, nullptr);
    EXPECT_EQ(GetQVUICommonCOMDirector(), director);
    EXPECT_EQ(director->GetDirectorID(), 0xCDE2EEFCu);
    EXPECT_TRUE(director->OnStart(nullptr));

    vx::testing::FakeFrameWork framework;
    ASSERT_TRUE(framework.COM().RealInit());
    cKJAutoRefCount<cIQVAssetTeleporterBox> box;
    // The chain is the process's and has no way back: a repeated run finds the director chained already.
    static bool sChained = false;
    if (!sChained) {
        EXPECT_FALSE(VXCOM()->GetClassObject(0x4CBC9FC0, cIQVAssetTeleporterBox::kIID, box.AsPPVoidParam()))
            << "not chained yet";
        KJGetCOMDllDirector()->AddDirector(director);
        sChained = true;
    }
    ASSERT_TRUE(VXCOM()->GetClassObject(0x4CBC9FC0, cIQVAssetTeleporterBox::kIID, box.AsPPVoidParam()));
    ASSERT_TRUE(box);
    cKJAutoRefCount<cIQVLoginBox> login;
    EXPECT_TRUE(box->QueryInterface(cIQVLoginBox::kIID, login.AsPPVoidParam()));
    cKJAutoRefCount<cIVXUnknown> direct;
    EXPECT_TRUE(director->GetClassObject(0x4CBC9FC0, 1, direct.AsPPVoidParam()));
}

} // namespace
