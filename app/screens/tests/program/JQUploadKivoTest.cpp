// The package screen's web upload on the screen program against the exchange server over TLS: the login
// when there is no session (the login-information and waiting dialogs), the name dialog and the upload.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "app/screens/tests/program/JQApplicationStrings.h"
#include "app/screens/tests/program/JQKivoUploadHost.h"
#include "app/screens/upload/JQAsyncLogin.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "shell/KRNStringFile.h"
#include "ui/scripts/VXLegacyControl.h"

namespace nPendra::screenstest {
namespace {

constexpr uint32_t kNoButton = 0;

// The login-information dialog answered with the texts typed.
tAnswer LogInAs(const std::string& name, const std::string& password) {
    return tAnswer{
        DialogAnswers::kYesOK, [name, password](cIVXWin* dialog) {
            for (const auto& [id, text] : {std::pair{0x20001u, name}, std::pair{0x20002u, password}}) {
                if (auto* edit = dynamic_cast<cIVXWinTextEdit*>(dialog->GetChildWindowFromIDRecursive(id))) {
                    edit->SetText(text.c_str(), uint32_t(text.size()), false);
                }
            }
        }};
}

class UploadKivoScreenTest : public KivoUploadTest {
protected:
    void TearDown() override {
        sChangeTooltip = true;
        KivoUploadTest::TearDown();
    }
    // A character wearing one lipstick of the package "Lipsticks", selected on the package screen. (A
    // lipstick adds no thumbnails of its own.)
    Package* EnterWithPartCharacter() {
        tones = saved->Package("Downloads/", "Lipsticks");
        cKJAutoRefCount<nQVMKRCore::cQVTextureOverlayEntry> lipstick(
            new nQVMKRCore::cQVTextureOverlayEntry());
        lipstick->SetSubType(2);
        lipstick->SetFamilyId(cQVLID(0xA1, 0xB2, 0xC3, 0xD4));
        SavedCharacters::tPart part;
        if (tones == nullptr ||
            !saved->AddPart(tones, *lipstick, nQVMKRCore::kTextureOverlayResourceType, 0x100, 8, 40, part) ||
            !saved->Save("Kim", {part.fragmentKey}, character)) {
            ADD_FAILURE() << "the character was not saved";
            return nullptr;
        }
        ForgetBinCache();
        Package* screen = EnterPackage();
        if (screen == nullptr || screen->SelectedKey() != character.outfitKey) {
            ADD_FAILURE() << "the character is not selected";
            return nullptr;
        }
        return screen;
    }
    // The waiting dialog, left to the session result, noting the text switch while it shows.
    tAnswer Waiting() {
        return tAnswer{kNoButton, [this](cIVXWin*) { tooltipWhileWaiting.push_back(sChangeTooltip); }};
    }
    size_t LoginRequests(const vx::testing::ExchangeServer& exchange) {
        const std::vector<std::string> lines = exchange.Requests();
        return size_t(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("/ObtainLkey") != std::string::npos;
        }));
    }
    std::string LastError() { return TextOf(web->GetLastErrorMsg()); }
    // Until `count` session results (the posted ones among them) have arrived.
    void WaitForSessionResult(size_t count = 1) {
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
             recorder.records.size() < count && std::chrono::steady_clock::now() < end;) {
            KJ::MS2()->OnTick(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_GE(recorder.records.size(), count) << "no session result";
    }
    // A session result as the web service posts it; without a code when `code` is negative.
    static void PostSessionResult(int64_t code) {
        cKJAutoRefCount<cKJMessage2Standard> message(new cKJMessage2Standard());
        message->SetType(cAsyncLogin::kMsgSessionResult);
        if (code >= 0) {
            message->SetData1(uintptr_t(code));
        }
        KJ::MS2()->MessagePost(message, false);
    }
    static std::string TextOf(const cIVXString& text) { return std::string(text.Data(), text.Strlen()); }

    ApplicationStrings strings;
    cKJAutoRefCount<cIVXPersistDBSegment> tones;
    std::vector<bool> tooltipWhileWaiting;
};

TEST_F(UploadKivoScreenTest, WithoutASessionItLogsInFirst) {
    Package* screen = EnterWithPartCharacter();
    ASSERT_NE(screen, nullptr);
    const std::string waiting = Localized(1, 79);

    // A reply that makes no session: the refused login's message.
    vx::testing::ExchangeServer noSession;
    ASSERT_TRUE(noSession.Start(R"({"scripts": {"ObtainLkey": {"body": "0,x,,T"}}})"));
    UseExchange(noSession);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(web->IsSessionEstablished());
    {
        DialogAnswers dialogs({LogInAs("kim", "pw"), Waiting(), tAnswer{DialogAnswers::kYesOK, nullptr}});
        screen->UploadKivo();
        EXPECT_EQ(dialogs.unexpected, 0u);
        ASSERT_EQ(dialogs.messages.size(), 3u);
        EXPECT_EQ(dialogs.messages[1], waiting);
        EXPECT_EQ(dialogs.messages[2], Localized(8, 6)) << "a refused login, not the error text";
        EXPECT_EQ(LoginRequests(noSession), 1u);
    }
    noSession.Stop();

    ASSERT_TRUE(server.Start(R"({"users": {"kim": "pw"}, "exists": "0,0"})"));
    UseExchange(server);
    ASSERT_FALSE(HasFatalFailure());
    {
        SCOPED_TRACE("the login-information dialog cancelled");
        sChangeTooltip = false;
        DialogAnswers dialogs({tAnswer{DialogAnswers::kCancel, nullptr}});
        screen->UploadKivo();
        EXPECT_EQ(dialogs.messages.size(), 1u) << "no name dialog";
        EXPECT_EQ(dialogs.unexpected, 0u);
        EXPECT_FALSE(sChangeTooltip) << "left as it was";
        sChangeTooltip = true;
    }
    {
        SCOPED_TRACE("an empty password");
        DialogAnswers dialogs({LogInAs("kim", ""), tAnswer{DialogAnswers::kYesOK, nullptr}});
        screen->UploadKivo();
        EXPECT_EQ(dialogs.unexpected, 0u);
        ASSERT_EQ(dialogs.messages.size(), 2u) << "no waiting dialog";
        EXPECT_EQ(dialogs.messages[1], LastError());
        EXPECT_EQ(web->GetLastError(), 14u);
        EXPECT_EQ(LoginRequests(server), 0u) << "nothing asked of the server";
    }
    {
        SCOPED_TRACE("a wrong password");
        tooltipWhileWaiting.clear();
        DialogAnswers dialogs({LogInAs("kim", "bad"), Waiting(), tAnswer{DialogAnswers::kYesOK, nullptr}});
        screen->UploadKivo();
        EXPECT_EQ(dialogs.unexpected, 0u);
        ASSERT_EQ(dialogs.messages.size(), 3u);
        EXPECT_EQ(web->GetLastError(), 40u) << "the server's 102";
        EXPECT_EQ(dialogs.messages[2], LastError());
        EXPECT_NE(dialogs.messages[2], Localized(8, 6));
        EXPECT_EQ(tooltipWhileWaiting, std::vector<bool>{false});
        EXPECT_TRUE(sChangeTooltip) << "set again after a failed login";
    }
    {
        SCOPED_TRACE("a waiting dialog that could not run modally");
        recorder.records.clear();
        DialogAnswers dialogs(
            {LogInAs("kim", "bad"),
             tAnswer{kNoButton,
                     [](cIVXWin* window) { nQVUI::VXEndDialog(window, cIVXWinMgr::kModalFailed); }},
             tAnswer{DialogAnswers::kYesOK, nullptr}});
        screen->UploadKivo();
        EXPECT_EQ(dialogs.unexpected, 0u) << "a failed login: no name dialog";
        EXPECT_EQ(dialogs.messages.size(), 3u);
        // The request's own result, before the next login waits for one.
        WaitForSessionResult();
    }
    {
        SCOPED_TRACE("logged in, then uploaded");
        tooltipWhileWaiting.clear();
        DialogAnswers dialogs({LogInAs("kim", "pw"), Waiting(),
                               tAnswer{DialogAnswers::kYesOK, Type("Kim's upload", "About Kim")},
                               tAnswer{kNoButton, nullptr}, tAnswer{DialogAnswers::kYesOK, nullptr}});
        screen->UploadKivo();
        EXPECT_EQ(dialogs.unexpected, 0u);
        ASSERT_EQ(dialogs.messages.size(), 5u);
        EXPECT_EQ(dialogs.messages[4], Localized(8, 7));
        EXPECT_EQ(tooltipWhileWaiting, std::vector<bool>{false});
        EXPECT_TRUE(sChangeTooltip) << "set again after the login";
        EXPECT_TRUE(web->IsSessionEstablished());
        // The description, the part's package, the character's own package last, then the thumbnails.
        const std::vector<tPart> parts = UploadedParts();
        std::vector<std::string> files;
        for (const tPart& part : parts) {
            files.push_back(part.file);
        }
        const uint32_t id = character.outfitKey.group;
        char face[32];
        char body[32];
        std::snprintf(face, sizeof(face), "%08x_kivoface.jpg", id);
        std::snprintf(body, sizeof(body), "%08x_fullkivo.jpg", id);
        EXPECT_EQ(files, (std::vector<std::string>{"metaFile.xml", FileOf(tones), FileOf(character.package),
                                                   body, face}));
        EXPECT_TRUE(LeftFiles().empty());
    }
}

TEST_F(UploadKivoScreenTest, TheWebSiteAnswerUploadsWithTheOpenSession) {
    Package* screen = EnterWithPartCharacter();
    ASSERT_NE(screen, nullptr);
    StartExchange(R"({"exists": "1,1", "scripts": {"UploadKivo": {"status": "6005", "message": "full"}}})");
    ASSERT_FALSE(HasFatalFailure());
    nQVWeb::SetPingAddress(cKJString(("127.0.0.1:" + std::to_string(server.Port())).c_str()));
    const size_t logins = server.Requests().size();

    // Upload, the web site (1), the hints left as they are, then a name; the server refuses the upload.
    DialogAnswers dialogs({tAnswer{DialogAnswers::kNo, nullptr}, tAnswer{DialogAnswers::kYesOK, nullptr},
                           tAnswer{DialogAnswers::kYesOK, nullptr},
                           tAnswer{DialogAnswers::kYesOK, Type("Kim's upload", "About Kim")},
                           tAnswer{kNoButton, nullptr}, tAnswer{DialogAnswers::kYesOK, nullptr}});
    ASSERT_TRUE(Press(Package::kUploadID));
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         dialogs.messages.empty() && std::chrono::steady_clock::now() < end;) {
        KJ::MS2()->OnTick(0);
        Deliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(dialogs.unexpected, 0u);
    ASSERT_EQ(dialogs.messages.size(), 6u) << "no login dialogs with a session";
    EXPECT_EQ(dialogs.messages[0], ApplicationStrings::Text(Package::kAskWhereToUploadKey));
    EXPECT_EQ(dialogs.messages[2], Localized(8, 40)) << "untouched hints";
    EXPECT_EQ(dialogs.messages[5], LastError());
    EXPECT_EQ(web->GetLastError(), 5u);
    EXPECT_NE(dialogs.messages[5], Localized(8, 7));
    const std::vector<std::string> lines = server.Requests();
    EXPECT_TRUE(
        std::none_of(lines.begin() + std::ptrdiff_t(logins), lines.end(),
                     [](const std::string& line) { return line.find("/ObtainLkey") != std::string::npos; }));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("/UploadKivo") != std::string::npos;
    }));
    EXPECT_TRUE(LeftFiles().empty());
}

TEST_F(UploadKivoScreenTest, TheWaitingDialogEndsOnTheSessionResultOrCancel) {
    // The server answers the real request a second late, so that the posted result always comes first:
    // a client on a warm connection has its own answer in a few milliseconds.
    ASSERT_TRUE(server.Start(R"({"users": {"kim": "pw"}, "scripts": {"ObtainLkey": {"delay": 1}}})"));
    UseExchange(server);
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* name;
        // The session result posted while the dialog waits (-1: a message without a code).
        int64_t posted;
        int32_t result;
    };
    const Case cases[] = {
        {"a session", 0, 2},
        {"no session made", 11, 1},
        {"a bad password", 40, 3},
        {"no code", -1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.records.clear();
        // The real request's password is wrong, so that its own later result makes no session.
        cKJAutoRefCount<cAsyncLogin> login(new cAsyncLogin());
        login->mUserName = cKJString("kim");
        login->mPassword = cKJString("bad");
        bool registered = false;
        DialogAnswers dialogs({tAnswer{kNoButton, [&](cIVXWin*) {
                                           registered = login->IsRegistered();
                                           PostSessionResult(c.posted);
                                       }}});
        EXPECT_EQ(login->DoDialog(manager->GetMainWindow(), true), c.result);
        EXPECT_TRUE(registered) << "registered while it waits";
        EXPECT_FALSE(login->IsRegistered()) << "and no longer once it is closed";
        EXPECT_EQ(login->GetDialogWindow(), nullptr);
        // The posted result and the request's own.
        WaitForSessionResult(2);
    }
    EXPECT_FALSE(web->IsSessionEstablished());

    // Cancelled while the server has not answered yet: no longer registered, so that no later result of
    // this request ends the next login's dialog.
    vx::testing::ExchangeServer slow;
    ASSERT_TRUE(slow.Start(R"({"scripts": {"ObtainLkey": {"delay": 5}}})"));
    UseExchange(slow);
    ASSERT_FALSE(HasFatalFailure());
    cKJAutoRefCount<cAsyncLogin> login(new cAsyncLogin());
    login->mUserName = cKJString("kim");
    login->mPassword = cKJString("pw");
    bool registered = false;
    DialogAnswers dialogs(
        {tAnswer{DialogAnswers::kCancel, [&](cIVXWin*) { registered = login->IsRegistered(); }}});
    EXPECT_EQ(login->DoDialog(manager->GetMainWindow(), true), 0);
    EXPECT_TRUE(registered);
    EXPECT_FALSE(login->IsRegistered()) << "the cancel ends the registration";
    slow.Stop();
}

} // namespace
} // namespace nPendra::screenstest
