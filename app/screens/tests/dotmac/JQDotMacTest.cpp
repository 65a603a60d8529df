// The iDisk calls against nginx's WebDAV over TLS and the slow Python peer.
#include "app/screens/dotmac/JQDotMac.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "app/screens/tests/dotmac/JQDotMacServers.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using namespace vx::dotmactest;
using Clock = std::chrono::steady_clock;

class DotMac : public ::testing::Test {
protected:
    void SetUp() override { mServices.Start(mFrameWork); }
    void TearDown() override {
        // What a failed assertion left.
        for (void* account : mAccounts)
            DM_ReleaseMemberAccount(account);
        mServices.Stop();
    }

    // The account of the registry values.
    void* Account(const std::string& server, const std::string& password = kPassword) {
        mServices.StoreAccount(server, kMember, password);
        void* account = DM_GetMemberAccount();
        if (account)
            mAccounts.insert(account);
        return account;
    }
    void Release(void* account) {
        mAccounts.erase(account);
        DM_ReleaseMemberAccount(account);
    }

    std::set<void*> mAccounts;

    vx::testing::FakeFrameWork mFrameWork;
    DotMacServices mServices;
};

TEST_F(DotMac, NoAccountMeansNoRequest) {
    DavServer server;
    ASSERT_TRUE(server.Start()) << server.ErrorLog();
    EXPECT_EQ(DM_GetMemberAccount(), nullptr);
    // Either of the two values missing is no account.
    mServices.StoreAccount(server.Url(), "", kPassword);
    EXPECT_EQ(DM_GetMemberAccount(), nullptr);
    EXPECT_FALSE(DM_ValidateCredentials(nullptr));
    EXPECT_FALSE(DM_CreateDirectoryAtPath(nullptr, "/Public/My Kivos"));
    EXPECT_FALSE(DM_RemoveFile(nullptr, "/Public/x"));
    const std::string archive = server.Root() + "/../a.bin";
    WriteArchive(archive, 100);
    EXPECT_EQ(DM_UploadLocalFile(nullptr, archive.c_str(), "/Public/a.bin"), nullptr);
    // The transaction calls pass a null transaction on.
    EXPECT_FALSE(DM_TransactionIsFinished(nullptr));
    EXPECT_FALSE(DM_TransactionSucceeded(nullptr));
    EXPECT_EQ(DM_TransactionContentLength(nullptr), 0);
    EXPECT_EQ(DM_TransactionBytesTransferred(nullptr), 0);
    DM_AbortTransaction(nullptr);
    DM_ReleaseTransaction(nullptr);
    DM_SignUpNewMember();
    EXPECT_EQ(server.AccessLog(), "");
}

TEST_F(DotMac, ValidatesOnlyGoodCredentialsOverTLS) {
    DavServer server;
    ASSERT_TRUE(server.Start()) << server.ErrorLog();
    struct Case {
        const char* name;
        std::string server;
        const char* password;
        bool valid;
    };
    const Case cases[] = {
        {"good credentials", server.Url() + "/", kPassword, true},
        {"wrong password", server.Url(), "wrong", false},
        {"plain http", server.PlainUrl(), kPassword, false},
        {"closed port", "https://localhost:9", kPassword, false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        void* account = Account(entry.server, entry.password);
        ASSERT_NE(account, nullptr);
        EXPECT_EQ(DM_ValidateCredentials(account), entry.valid);
        Release(account);
    }
    // Only the two https requests reached the server: the plain one was never sent the credentials.
    EXPECT_TRUE(server.AccessLogHolds("PROPFIND / ", 2)) << server.AccessLog();
    EXPECT_EQ(vx::testing::TestNginx::Occurrences(server.AccessLog(), "PROPFIND / "), 2u)
        << server.AccessLog();
}

TEST_F(DotMac, MakesFoldersAndRemovesFiles) {
    DavServer server;
    ASSERT_TRUE(server.Start()) << server.ErrorLog();
    void* account = Account(server.Url());
    ASSERT_NE(account, nullptr);
    EXPECT_TRUE(DM_CreateDirectoryAtPath(account, "/Public/My Kivos"));
    EXPECT_TRUE(std::filesystem::is_directory(server.Root() + "/Public/My Kivos"));
    EXPECT_TRUE(server.AccessLogHolds("MKCOL /Public/My%20Kivos/ HTTP/1.1\" 201")) << server.AccessLog();
    EXPECT_TRUE(DM_CreateDirectoryAtPath(account, "/Public/My Kivos"));
    EXPECT_TRUE(server.AccessLogHolds("\" 405")) << server.AccessLog();
    EXPECT_FALSE(DM_CreateDirectoryAtPath(account, "/Public/Missing/Below"));
    EXPECT_FALSE(std::filesystem::exists(server.Root() + "/Public/Missing"));

    WriteArchive(server.Root() + "/Public/My Kivos/Old.Kivos2Pack", 1000);
    EXPECT_TRUE(DM_RemoveFile(account, "/Public/My Kivos/Old.Kivos2Pack"));
    EXPECT_FALSE(std::filesystem::exists(server.Root() + "/Public/My Kivos/Old.Kivos2Pack"));
    EXPECT_FALSE(DM_RemoveFile(account, "/Public/My Kivos/Old.Kivos2Pack"));
    Release(account);
}

TEST_F(DotMac, UploadsAndReplacesAFile) {
    DavServer server;
    ASSERT_TRUE(server.Start()) << server.ErrorLog();
    void* account = Account(server.Url());
    ASSERT_NE(account, nullptr);
    ASSERT_TRUE(DM_CreateDirectoryAtPath(account, "/Public/My Kivos"));
    vx::testing::TempDir local;
    const std::string target = server.Root() + "/Public/My Kivos/Anna.Kivos2Pack";
    WriteArchive(target, 5000);
    const std::string archive = local / "Anna.Kivos2Pack";
    const std::string bytes = WriteArchive(archive, 16 << 20);

    void* transaction = DM_UploadLocalFile(account, archive.c_str(), "/Public/My Kivos/Anna.Kivos2Pack");
    ASSERT_NE(transaction, nullptr);
    EXPECT_EQ(DM_TransactionContentLength(transaction), int64_t(bytes.size()));
    std::set<int64_t> seen;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!DM_TransactionIsFinished(transaction) && Clock::now() < deadline) {
        seen.insert(DM_TransactionBytesTransferred(transaction));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(DM_TransactionIsFinished(transaction));
    EXPECT_TRUE(DM_TransactionSucceeded(transaction));
    EXPECT_EQ(DM_TransactionBytesTransferred(transaction), int64_t(bytes.size()));
    seen.erase(0);
    seen.erase(int64_t(bytes.size()));
    EXPECT_GE(seen.size(), 3u);
    DM_ReleaseTransaction(transaction);
    EXPECT_TRUE(ReadAll(target) == bytes);
    // The local archive is the caller's: the upload leaves it where it was.
    EXPECT_TRUE(ReadAll(archive) == bytes);

    // A refused upload finishes without success: a folder that is not there.
    transaction = DM_UploadLocalFile(account, archive.c_str(), "/Public/Nowhere/Anna.Kivos2Pack");
    ASSERT_NE(transaction, nullptr);
    for (const auto end = Clock::now() + std::chrono::seconds(30);
         !DM_TransactionIsFinished(transaction) && Clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(DM_TransactionIsFinished(transaction));
    EXPECT_FALSE(DM_TransactionSucceeded(transaction));
    DM_ReleaseTransaction(transaction);
    // A missing local file starts nothing.
    EXPECT_EQ(DM_UploadLocalFile(account, (local / "none").c_str(), "/Public/x"), nullptr);
    Release(account);
}

TEST_F(DotMac, AbortStopsASlowTransferAndTheRemovalLeavesNoFile) {
    SlowServer server;
    ASSERT_TRUE(server.Start());
    void* account = Account(server.Url());
    ASSERT_NE(account, nullptr);
    vx::testing::TempDir local;
    const std::string archive = local / "Anna.Kivos2Pack";
    WriteArchive(archive, 16 << 20);
    void* transaction = DM_UploadLocalFile(account, archive.c_str(), "/Public/My Kivos/Anna.Kivos2Pack");
    ASSERT_NE(transaction, nullptr);
    // Wait until the server has a part of the body.
    for (const auto end = Clock::now() + std::chrono::seconds(20);
         server.Status().empty() && Clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(server.Status().empty());
    EXPECT_FALSE(DM_TransactionIsFinished(transaction));

    const auto aborted = Clock::now();
    DM_AbortTransaction(transaction);
    EXPECT_TRUE(DM_TransactionIsFinished(transaction));
    EXPECT_FALSE(DM_TransactionSucceeded(transaction));
    const std::string partial = server.Root() + "/Public/My Kivos/Anna.Kivos2Pack";
    EXPECT_TRUE(std::filesystem::exists(partial));
    EXPECT_TRUE(DM_RemoveFile(account, "/Public/My Kivos/Anna.Kivos2Pack"));
    EXPECT_FALSE(std::filesystem::exists(partial));
    // The release waits for the worker to let the transfer go: the job stopped within a second.
    DM_ReleaseTransaction(transaction);
    EXPECT_LT(Clock::now() - aborted, std::chrono::seconds(1));
    // The server drains what the kernels still held and then sees the connection end before the body's end.
    for (const auto end = Clock::now() + std::chrono::seconds(30);
         server.Status().rfind("closed", 0) != 0 && Clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(server.Status().rfind("closed", 0), 0u) << server.Status();
    EXPECT_FALSE(std::filesystem::exists(partial));
    Release(account);
}

} // namespace
