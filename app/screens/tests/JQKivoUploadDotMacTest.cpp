// The online-disk upload dialog on the real window manager, polling real transfers to nginx and to the
// slow Python peer over TLS.
#include "app/screens/upload/JQKivoUploadDotMac.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "app/screens/dotmac/JQDotMac.h"
#include "app/screens/tests/dotmac/JQDotMacServers.h"
#include "app/screens/tests/JQDialogProgram.h"
#include "ui/controls/VXWinBtn.h"

namespace {

using namespace vx::dotmactest;
using nPendra::cKivoUploadDotMac;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kCancelButton = 0x10001;

// Records the bar after every poll and lets the test act there, as the user would between two passes.
class WatchedUpload : public cKivoUploadDotMac {
public:
    bool DoWinProcMessage(cIVXWin* window, cVXMessage& message) override {
        const bool poll = message.mType == kMsgPoll;
        const bool handled = cKivoUploadDotMac::DoWinProcMessage(window, message);
        if (poll && window != nullptr) {
            if (cIVXWin* bar = window->GetChildWindowFromIDRecursive(kProgressBarID)) {
                widths.push_back(bar->GetW());
            }
            if (onPoll) {
                onPoll(window);
            }
        }
        return handled;
    }
    static void Cancel(cIVXWin* dialog) {
        if (auto* button = dynamic_cast<cVXWinBtn*>(dialog->GetChildWindowFromIDRecursive(kCancelButton))) {
            button->ButtonActivated();
        }
    }

    std::vector<int32_t> widths;
    std::function<void(cIVXWin*)> onPoll;
};

class KivoUploadDotMac : public vx::screenstest::DialogProgram {
protected:
    void SetUp() override {
        DialogProgram::SetUp();
        if (HasFatalFailure())
            return;
        mServices.Start(program->Framework());
    }
    void TearDown() override {
        if (mAccount)
            DM_ReleaseMemberAccount(mAccount);
        mServices.Stop();
        DialogProgram::TearDown();
    }
    void* Account(const std::string& server) {
        mServices.StoreAccount(server, kMember, kPassword);
        mAccount = DM_GetMemberAccount();
        return mAccount;
    }
    static void WaitFinished(void* transaction) {
        for (const auto end = Clock::now() + std::chrono::seconds(30);
             !DM_TransactionIsFinished(transaction) && Clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(DM_TransactionIsFinished(transaction));
    }

    DotMacServices mServices;
    void* mAccount = nullptr;
    vx::testing::TempDir mLocal;
};

TEST_F(KivoUploadDotMac, TheBarFollowsAnUploadToItsEnd) {
    DavServer server;
    ASSERT_TRUE(server.Start()) << server.ErrorLog();
    void* account = Account(server.Url());
    ASSERT_NE(account, nullptr);
    ASSERT_TRUE(DM_CreateDirectoryAtPath(account, "/Public/My Kivos"));
    const std::string archive = mLocal / "Anna.Kivos2Pack";
    const std::string bytes = WriteArchive(archive, 16 << 20);
    void* transaction = DM_UploadLocalFile(account, archive.c_str(), "/Public/My Kivos/Anna.Kivos2Pack");
    ASSERT_NE(transaction, nullptr);

    const cKJAutoRefCount<WatchedUpload> dialog(new WatchedUpload());
    dialog->mTransaction = transaction;
    dialog->SetMessageText(cKJString("Logging in"));
    EXPECT_EQ(dialog->DoDialog(main, true), cKivoUploadDotMac::kResultYesOK);
    EXPECT_EQ(dialog->GetState(), cKivoUploadDotMac::kStateFinished);
    DM_ReleaseTransaction(transaction);
    EXPECT_TRUE(ReadAll(server.Root() + "/Public/My Kivos/Anna.Kivos2Pack") == bytes);

    // The bar only grows and never passes its width. A local nginx may take the whole file between two polls
    // of an optimised build, so the widths on the way are shown against the slow peer below.
    const int32_t full = dialog->FullWidth();
    ASSERT_GT(full, 0);
    for (size_t i = 0; i < dialog->widths.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(dialog->widths[i], full);
        if (i > 0) {
            EXPECT_GE(dialog->widths[i], dialog->widths[i - 1]);
        }
    }
}

TEST_F(KivoUploadDotMac, CancelDuringASlowTransferGivesZero) {
    SlowServer server;
    ASSERT_TRUE(server.Start());
    void* account = Account(server.Url());
    ASSERT_NE(account, nullptr);
    const std::string archive = mLocal / "Anna.Kivos2Pack";
    WriteArchive(archive, 16 << 20);
    void* transaction = DM_UploadLocalFile(account, archive.c_str(), "/Public/My Kivos/Anna.Kivos2Pack");
    ASSERT_NE(transaction, nullptr);
    const cKJAutoRefCount<WatchedUpload> dialog(new WatchedUpload());
    dialog->mTransaction = transaction;
    // Cancelled once the bar has grown through three widths short of full.
    // A poll may still come between the cancel and the dialog's end: it is not counted.
    std::set<int32_t> between;
    bool cancelled = false;
    dialog->onPoll = [&](cIVXWin* window) {
        if (cancelled) {
            return;
        }
        const int32_t width = dialog->widths.back();
        if (width > 0 && width < dialog->FullWidth()) {
            between.insert(width);
        }
        if (between.size() >= 3) {
            cancelled = true;
            WatchedUpload::Cancel(window);
        }
    };
    EXPECT_EQ(dialog->DoDialog(main, true), cKivoUploadDotMac::kResultCancel);
    EXPECT_EQ(between.size(), 3u);
    EXPECT_TRUE(std::is_sorted(dialog->widths.begin(), dialog->widths.end()));
    EXPECT_FALSE(DM_TransactionIsFinished(transaction));
    // What the caller does then.
    DM_AbortTransaction(transaction);
    EXPECT_TRUE(DM_RemoveFile(account, "/Public/My Kivos/Anna.Kivos2Pack"));
    DM_ReleaseTransaction(transaction);
    EXPECT_FALSE(std::filesystem::exists(server.Root() + "/Public/My Kivos/Anna.Kivos2Pack"));
}

TEST_F(KivoUploadDotMac, ATransferEndedBeforeTheFirstPollClosesAtOnce) {
    DavServer server;
    ASSERT_TRUE(server.Start()) << server.ErrorLog();
    void* account = Account(server.Url());
    ASSERT_NE(account, nullptr);
    const std::string archive = mLocal / "Small.Kivos2Pack";
    WriteArchive(archive, 70000);
    struct Case {
        const char* name;
        const char* path;
        int32_t result;
    };
    // A transfer the server refused (no such folder) is reported as a failure, not as an upload.
    const Case cases[] = {
        {"taken", "/Public/Small.Kivos2Pack", cKivoUploadDotMac::kResultYesOK},
        {"refused", "/Public/Nowhere/Small.Kivos2Pack", cKivoUploadDotMac::kResultNotShown}};
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        void* transaction = DM_UploadLocalFile(account, archive.c_str(), entry.path);
        ASSERT_NE(transaction, nullptr);
        WaitFinished(transaction);
        const cKJAutoRefCount<WatchedUpload> dialog(new WatchedUpload());
        dialog->mTransaction = transaction;
        EXPECT_EQ(dialog->DoDialog(main, true), entry.result);
        EXPECT_EQ(dialog->widths, std::vector<int32_t>{0});
        EXPECT_EQ(dialog->OnCancel(nullptr), cKivoUploadDotMac::kResultYesOK);
        DM_ReleaseTransaction(transaction);
    }
}

TEST_F(KivoUploadDotMac, WithoutATransactionTheBarFollowsOnlyItsArguments) {
    const cKJAutoRefCount<WatchedUpload> dialog(new WatchedUpload());
    std::vector<int32_t> shown;
    struct Case {
        uint32_t transferred;
        uint32_t length;
    };
    // Half of 40,000,000 bytes overflows a 32-bit product on any bar wider than 214 pixels.
    const Case cases[] = {{20000000, 40000000}, {7, 0}, {4000000000u, 4000000000u}, {5, 4}, {0, 100}};
    dialog->onPoll = [&](cIVXWin* window) {
        EXPECT_EQ(dialog->OnCancel(nullptr), cKivoUploadDotMac::kResultCancel);
        cIVXWin* bar = window->GetChildWindowFromIDRecursive(cKivoUploadDotMac::kProgressBarID);
        for (const Case& entry : cases) {
            dialog->UpdateProgress(entry.transferred, entry.length);
            shown.push_back(bar != nullptr ? bar->GetW() : -1);
        }
        WatchedUpload::Cancel(window);
    };
    EXPECT_EQ(dialog->DoDialog(main, true), cKivoUploadDotMac::kResultCancel);
    const int32_t full = dialog->FullWidth();
    ASSERT_GT(full, 0);
    // A length of 0 leaves the bar as it was; more than the length fills it.
    EXPECT_EQ(shown, (std::vector<int32_t>{full / 2, full / 2, full, full, 0}));
    // A second DoDialog of the same dialog is refused by its setup.
    EXPECT_EQ(dialog->DoDialog(main, true), cKivoUploadDotMac::kResultNotShown);
}

} // namespace
